#pragma once
// The printed boletos of a batch in one of the four layouts, laid out on A4
// pages for the preview, the printer and the PDF file. Every layout ends in
// the bank's payment slip (ficha de compensação) with the digitable line and
// the Interleaved 2 of 5 bar code.
#include "cash_receivables/boletos/Bancos.h"
#include "platform/print/RenderedDocument.h"

#include <QImage>
#include <QList>

namespace boletos {

// The shop as the invoice layout heads it.
struct EmpresaBoleto {
    QString NomeFantasia, RazaoSocial, CNPJ, Endereco, Telefone, Email;
};

struct DadosImpressao {
    const Banco *banco = nullptr;
    Cedente cedente;
    LayoutImpressao layout = LayoutImpressao::Padrao;
    QImage logo; // the bank's logo; its name is printed when null
    QString softwareHouse;
    EmpresaBoleto empresa;
    QList<Titulo> titulos;
};

pdv::print::RenderedDocument DocumentoBoletos(const DadosImpressao &dados);

// The bank's logo in the logo folder: a picture named after the bank's
// number ("341.png", ".bmp", ".jpg"); null when none is there.
QImage LogoBanco(const QString &pasta, const QString &numeroBanco);

} // namespace boletos
