#pragma once
// The back office of the receipts the checkout emitted: the list of the sales
// that carry an NFC-e number, the details of one, the receipt printed again,
// its e-mail and its SMS. The commands that change a receipt's fiscal state
// are in ReenviaNFCe.h and CancelaNFCe.h. No widgets: the NFC-e management
// screen drives these routines; everything said to the user goes through
// the shared message routines.
//
// The list and the details are read from the shop's server database. A
// command reads the sale again from the register's database and writes
// there, as the emission does, so it never acts on a row that changed since
// the list was read.
#include "platform/base/Currency.h"
#include "platform/db/ResultSet.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// ---- The list -----------------------------------------------------------------

// The items of the situation combo, in order.
enum class SituacaoLista { Todas, Autorizadas, NaoAutorizadas, Canceladas, Inutilizadas, Contingencia };

struct FiltroNFCe {
    bool bTodasAsDatas = false;
    QDate dDataIni, dDataFin;
    SituacaoLista situacao = SituacaoLista::NaoAutorizadas;
    int iCaixa = 0;      // 0: every register
    QList<int> numeros;  // empty: any number
};

// The numbers typed in the number field: one, or several separated by
// commas ("12,15,20"); blanks around them do not matter and an empty text
// is no filter. Anything else is refused with the reason in *erro.
std::optional<QList<int>> LeNumerosNFCe(const QString &texto, QString *erro = nullptr);

// Rows `primeira` to `ultima` (1-based) of the sales of the current company
// with an NFC-e number that pass the filter, by sale date and code. Columns:
// the sale's own (no documents), NOME_CLI, NOME_TPV, NOME_VEND, NOME_USU,
// the customer's address, HORA, CALC_ACRESCIMO (service fee, cover,
// freight, insurance, other expenses) and CALC_TOTAL (the total with them).
// Errors reach the caller.
pdv::db::ResultSetPtr ListaNFCe(const FiltroNFCe &filtro, int primeira, int ultima);
// The statement ListaNFCe runs for the filter (parameters DATAINI, DATAFIN,
// DATAINIH, DATAFIMH, CODEMP, CODCAI, NF0..., PRIMEIRA, ULTIMA as the
// filter needs them), for checking the engine's plan.
QString SqlListaNFCe(const FiltroNFCe &filtro);
// The sale's items with their product's name, NCM, CEST, bar code, CFOP
// and CST, by item order.
pdv::db::ResultSetPtr ItensDaNFCe(int iCodVenda);
// The sale's NFC-e log, newest first.
pdv::db::ResultSetPtr LogDaNFCe(int iCodVenda);
// The stored document of the sale ("" when none).
QString XmlDaNFCe(int iCodVenda);

// ---- One sale ---------------------------------------------------------------------

struct NFCeDaVenda {
    int iCodVenda = 0;
    int iCodEmpresa = 0;
    int iNumero = 0, iSerie = 0;
    QString sChave, sProtocolo, sXml, sAmbiente;
    int iStatusFiscal = 0;
    bool bInutilizada = false, bCancelada = false;
    QString sProtCancelamento;
    QString sNomeCliente, sCnpjCliente, sCelularCliente;
    Currency cTotal, cDesconto;
    QDateTime dhVenda;
    int iCodCliente = 0, iCodVendedor = 0, iCodDav = 0, iNumeroNotaFiscal = 0;
    QString sEtapa; // VENDAS.NFCE_ETAPA

    bool contingencia() const { return iStatusFiscal > 0; }
    // Settled, but its print failed: waits for a reprint.
    bool impressaoPendente() const { return sEtapa == QLatin1String("R"); }
    bool autorizada() const { return !sProtocolo.trimmed().isEmpty(); }
};

// The sale as it stands in the register's database; nothing when it is not
// there. Errors reach the caller.
std::optional<NFCeDaVenda> LeVendaNFCe(int iCodVenda);

// The folder where documents are written for printing and attaching (the
// program's "c:\Temp\"), created when missing.
QString PastaTrabalhoNFCe();
// The stored document written there as <key>-nfce.xml (UTF-8); its path.
QString GravaXmlTrabalho(const NFCeDaVenda &v);
// The stored document loaded as the NF-e component's only note; raises when
// the sale has none or it cannot be read. A QR code that is not the
// document's own is refused, or, for a print, dropped to be made again.
class NotaFiscal;
enum class TQRCodeNaCarga;
NotaFiscal &CarregaNotaDaVenda(const NFCeDaVenda &v);
NotaFiscal &CarregaNotaDaVenda(const NFCeDaVenda &v, TQRCodeNaCarga qrCode);

// ---- Print, e-mail, SMS ----------------------------------------------------------

// Prints the DANFC-e of an authorized receipt (or of one in contingency
// whose print failed at the sale) from its stored document, or tells why
// not. Printer errors reach the caller.
void ImprimeNFCe(const NFCeDaVenda &v);

struct EmailNFCe {
    QString sPara, sAssunto, sMensagem;
    QStringList anexos;
};
// The e-mail of one authorized receipt: its document and its DANFC-e as PDF
// attached, the recipient prefilled from the customer's e-mail addresses.
// Nothing (after telling why) when the receipt is not authorized.
std::optional<EmailNFCe> MontaEmailNFCe(const NFCeDaVenda &v);
// The e-mail of several receipts: the documents of the authorized ones.
EmailNFCe MontaEmailNFCeLote(const QList<NFCeDaVenda> &vendas);

// The receipt's SMS text ("#####" breaks the lines).
QString TextoSmsNFCe(const NFCeDaVenda &v);
// Queues the receipt's SMS (and the link to its page on the site named by
// VidOdo.ini [Servicos] SiteNFCe, when set), asking for the mobile number
// when the receipt has none; or tells why not.
void EnviaSmsNFCe(const NFCeDaVenda &v);
