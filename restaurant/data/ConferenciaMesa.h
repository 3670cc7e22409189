#pragma once
// The checks of a tab ("Conferência"): the 48-column texts that go through
// the management print (table service screen, simple table screen,
// self-service comanda) and the graphic checks of 72 and 55 mm.
#include "restaurant/data/ContasMesa.h"
#include "restaurant/data/RegrasMesa.h"

#include "platform/print/ReportModel.h"

#include <QImage>
#include <QStringList>

#include <memory>

// ---- Text checks (48 columns) -------------------------------------------------------------

// The table service screen's check: the non-cancelled lines with
// description, quantity, price and total, then the sub-total, fee, cover,
// total and the value per person.
QStringList LinhasConferenciaMesa(int conta, const QDate &data, const QTime &hora, const QList<ItemConta> &itens,
                                  const ValoresMesa &valores);

// The check of a comanda (self-service) or of the simple table screen:
// every line numbered, cancelled ones marked, then the total of the
// non-cancelled ones. `mesa` picks the simple table screen's heading.
QStringList LinhasConferenciaComanda(int conta, const QDate &data, const QTime &hora, const QList<ItemConta> &itens,
                                     bool mesa);

// ---- Graphic checks -----------------------------------------------------------------------------

struct LinhaConferencia {
    QString produto;
    QString quantidadeValor; // "2 x 10,00"
    Currency total;
    QString observacao;
    int contaOrigem = 0;
};

struct ConferenciaGrafica {
    QString numero;           // "Mesa: 0005" or "Ficha: 0012"
    QString observacao;       // the tab's note
    bool mostraObservacao = false; // a comanda: "Obs.:" and the note
    QString abertura;         // "Abertura: dd/MM/yyyy hh:mm:ss"
    QString empresa;
    QStringList dadosEmpresa; // address, district, phone, e-mail (shown without a logo)
    QImage logo;
    bool comprovante = false; // the pick-up stub with the tab code
    int codigoConta = 0;
    QImage logoSenha;
    bool delivery = false;
    QString tipoDelivery;     // "ENTREGA", "A RETIRAR", "..."
    QStringList linhasCliente; // "Nome: ...", "End.: ", ...
    bool mensagemCupom = true; // "AGUARDE A EMISSÃO DO CUPOM FISCAL"
    bool subtotais = true;
    QString legendaGorjeta = QStringLiteral("Gorjeta Opcional:");
    QList<LinhaConferencia> linhas;
    ValoresMesa valores;
    Currency totalTela;       // the compact check prints the screen's total
    QString telefone;         // the compact check's header and stub
};

// 72 mm check ("ppRPTConferenciaMesa80").
std::shared_ptr<pdv::print::Report> MontaConferencia80(const ConferenciaGrafica &c);
// 55 mm compact check ("ppRPTConferenciaMesa55").
std::shared_ptr<pdv::print::Report> MontaConferencia55(const ConferenciaGrafica &c);
// The simple table screen's 72 mm check ("ppRPTConferencia"): grouped lines,
// sub-total, service fee and total.
std::shared_ptr<pdv::print::Report> MontaConferenciaSimples(const ConferenciaGrafica &c);

// Lines grouped by product and price, by product name (the grouped list);
// a line whose amount would change the group's (weights rounded to cents
// each) stays a line of its own, so the check adds up what the sale charges.
QList<ItemConta> AgrupaItens(const QList<ItemConta> &itens);
