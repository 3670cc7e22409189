#pragma once
// Kitchen and bar order tickets. Each product belongs to a section
// (SECAO) that names its order printers (IMPRESSORA_PEDIDO, one or more
// separated by ";" or ",") and its kind of ticket (PEDIDO_MESA_TIPO):
// "1" and "2" one grouped ticket per section ("2" also a pick-up number),
// "W" a ticket per line on a report printer, "D" a text ticket per line on
// a text printer, "C" a customer ticket per line with the logo.
#include "platform/base/Currency.h"
#include "platform/db/Transaction.h"
#include "platform/print/ReportModel.h"
#include "platform/print/TextPrinter.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QTime>

#include <memory>

// The section of a product (query of the tickets).
struct SecaoProduto {
    bool encontrada = false;
    int codProduto = 0;
    QString nomeProduto;
    QString impressoraPedido;
    QString nomeSecao;
    QString pedidoMesaTipo;
};
SecaoProduto BuscaSecaoProduto(pdv::db::Transaction &tr, int codProduto);

// ---- Layouts ----------------------------------------------------------------------------

// The section ticket of a line (or of the parts of a fraction), 72 mm.
struct TicketSecao {
    QString titulo;        // ppPD_Pedido
    QString atendimento;   // ppPD_CODIGO
    QString mesaObs;       // the physical table of a comanda ("Mesa: 7"), may be empty
    QString numero;        // ppPD_MESA3
    QString emissao;       // ppPD_DATAABERTURA
    QString hora;          // ppPD_HORA
    QStringList cabecalho; // the company lines
    QString vendedor;      // ppPD_VENDEDOR, may be empty
    struct Produto {
        QString codigo;     // "Cod.: 12"
        QString nome;
        QString quantidade; // "Qtd.: 2"
        QString observacao; // the part's notes, one per line
    };
    QList<Produto> produtos; // 1 to 4
};
std::shared_ptr<pdv::print::Report> MontaTicketSecao(const TicketSecao &t);

// The text ticket of a line: 23 lines of 55 columns.
struct TicketTexto {
    QString empresa;
    QString nomeSecao;
    int codigoConta = 0;
    int conta = 0;
    QString tipoDelivery; // "R": a delivery order its customer collects
    QDate dataAbertura;
    QTime horaAbertura;
    QTime hora;
    bool comVendedor = false;
    int codVendedor = 0;
    QString nomeVendedor;
    int codProduto = 0;
    QString nomeProduto;
    QString quantidade;
    QString observacao;
};
pdv::print::TextPrinter MontaTicketTexto(const TicketTexto &t);

// The customer ticket of a line, 72 mm, with the logo.
struct TicketCliente {
    QImage logo;
    int codigoConta = 0;
    QString emissao;
    QString empresa;
    int codProduto = 0;
    QString nomeProduto;
    QString quantidade;
    QString observacao;
};
std::shared_ptr<pdv::print::Report> MontaTicketCliente(const TicketCliente &t);

// The grouped ticket of a section and the pick-up number.
struct LinhaAgrupada {
    Currency quant;
    QString nomeProduto;
    QString observacao;
};
// `tipo` says what the order is ("ENTREGA") under the section.
std::shared_ptr<pdv::print::Report> MontaTicketAgrupado(const QString &secao, const QString &empresa,
                                                         const QString &emissao, const QString &tipo,
                                                         const QString &senha, const QList<LinhaAgrupada> &linhas);
std::shared_ptr<pdv::print::Report> MontaTicketSenha(const QString &senha, const QString &empresa,
                                                     const QString &emissao);

// The order of the new lines of a tab on one printer (finishing the order).
struct TicketPedidoFinal {
    QString mesa;       // "Mesa: 005", "Entrega: 3001"
    QString abertura;   // "Data Abertura: ..."
    QString hora;       // "Hora Pedido: ..."
    QString empresa;
    QList<LinhaAgrupada> linhas;
};
std::shared_ptr<pdv::print::Report> MontaTicketPedidoFinal(const TicketPedidoFinal &t);

// A quantity as the tickets write it: "2", "0,5", "1,25".
QString TextoQuantidade(Currency quant);

// ---- The tickets of a tab ----------------------------------------------------------------

// Prints the order tickets of tab iCodAtendimento, of its lines the kitchen
// never got (IMPRESSO 0): a printed line is never printed again. One grouped
// ticket per section of kind "1" or "2" on each of its printers, whose
// number line names the table ("MESA: 005") for a table, else "SENHA: "
// with bExibirCodigo (last three digits of the tab code) or what the order
// is and its number ("ENTREGA: 3001"), which the header says as well; the
// pick-up number for the first line of kind "2" on the
// register's IMPRESSORA_SENHA. When no grouped line was found and
// bSoNaoImpresso is false, one ticket per line of the "W", "C" and "D"
// sections, when the register's setting for the tab's kind is 3. True when
// grouped lines were found.
//
// With `reservar`, each line is first marked printed in `tr`
// (ReservaImpressao) and only the lines this call marked are printed, so
// that a ticket goes out once when two stations or two roads print the same
// tab; the caller commits after printing or rolls back when printing
// failed. Without it lines are not marked here.
bool EmitePedido(pdv::db::Transaction &tr, int iCodAtendimento, bool bExibirCodigo, bool bSoNaoImpresso,
                 bool reservar = false);
// The same on the server database in a transaction of its own (committed).
bool EmitePedido(int iCodAtendimento, bool bExibirCodigo, bool bSoNaoImpresso);
