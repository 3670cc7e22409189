#pragma once
// Remittance files for the bank: one header, the titles of the batch (to be
// registered or written off) and the trailer, in the bank's CNAB 240 or 400
// layout.
#include "cash_receivables/boletos/Bancos.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace boletos {

struct DadosRemessa {
    const Banco *banco = nullptr;
    Cedente cedente;
    LayoutRemessa layout = LayoutRemessa::C400;
    int numeroRemessa = 0;
    QDateTime geracao;
    QList<Titulo> titulos;
};

// The lines of the file, without line ends. Throws ErroBoleto when the bank
// has no such layout here or a value does not fit its field.
QStringList LinhasRemessa(const DadosRemessa &dados);
QStringList LinhasRemessa240(const DadosRemessa &dados);
QStringList LinhasRemessa400(const DadosRemessa &dados);

// The file's name in the remittance folder: "CB" + day and month of the
// generation + the remittance number (6 digits) + ".REM".
QString NomeArquivoRemessa(const DadosRemessa &dados);

// The occurrence code of a title in the files: 01 register, 02 write off.
QString CodigoOcorrencia(TipoOcorrencia o);
// Days from the due date to the protest date (0 without protest).
int DiasProtesto(const Titulo &t);
// "01" for a person's CPF, "02" for a CNPJ.
QString TipoInscricaoSacado(const Titulo &t);
QString TipoInscricaoCedente(const Cedente &c);

} // namespace boletos
