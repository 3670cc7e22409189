/*
 * Lists sales with an NFC-e number page by page, reads the details of one, and turns a sale into a
 * print, an e-mail or an SMS. The list and detail reads go through LeServidor, which runs one
 * statement and hands back its result set. LeVendaNFCe reads from DM->IBDatabase instead, and the
 * NFCeDaVenda it fills is what the print, e-mail and SMS routines take and judge before going
 * ahead. Printing and the single e-mail load the stored XML into the component held by DM, so a
 * note reference is good only until the next load.
 */
#include "sale/data/DocumentoGuardado.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/EtapasNFCe.h"
#include "sale/data/GerenciaNFCe.h"
#include "sale/data/LeituraBanco.h"
#include "sale/data/ServicosNFCe.h"

#include "core/data/Modulos.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/ui/PromptService.h"
#include "platform/xml/XmlSign.h"

#include <QDir>
#include <QSaveFile>

#include <stdexcept>

using pdv::db::Query;
using pdv::db::ResultSetPtr;

namespace {

// More numbers than one statement should carry.
constexpr int kMaximoNumeros = 500;

// The sale columns of the list (the documents are read one at a time).
const QString kColunasLista = QStringLiteral(
    "V.COD_VEN, V.DATA_VEN, V.DATA_HORA_VEN, V.COD_EMP, V.COD_CAI, V.COD_USU, V.COD_CLI, V.COD_VEND, V.COD_TPV, "
    "V.TOTAL_VEN, V.DESCONTO_VEN, V.CANCELADA_VEN, V.COD_DAV, V.NUMERO_NOTA_FISCAL, V.R04_NOME_CLIENTE, "
    "V.R04_CNPJ_CLIENTE, V.R04_CELULAR_CLIENTE, V.TAXA_GORJETA, V.TAXA_COVER, V.VALOR_FRETE_ORC, "
    "V.VALOR_SEGURO_ORC, V.OUTRAS_DESPESAS_ORC, V.NFCE_NUM, V.NFCE_SERIE, V.NFCE_CHAVE, V.NFCE_PROTOCOLO, "
    "V.NFCE_EMISSAO, V.NFCE_AMBIENTE, V.NFCE_PROT_CANCELAMENTO, V.NFCE_MOTIVO_CANCELAMENTO, V.INUTILIZADA, "
    "V.STATUS_FISCAL");

// In SQL a sum with one null operand is null, hence a COALESCE for each column: a service fee of
// 5.00 with the other four null gives 5.00. SqlListaNFCe uses the expression twice, for
// CALC_ACRESCIMO and inside CALC_TOTAL, so both columns follow a change made here.
const QString kAcrescimo = QStringLiteral(
    "(COALESCE(V.TAXA_GORJETA, 0) + COALESCE(V.TAXA_COVER, 0) + COALESCE(V.VALOR_FRETE_ORC, 0) + "
    "COALESCE(V.VALOR_SEGURO_ORC, 0) + COALESCE(V.OUTRAS_DESPESAS_ORC, 0))");

// Each clause starts with " AND " because it is appended to a WHERE that already has conditions.
// The column names carry no table alias, so a joined table that gained a column of the same name
// would make them ambiguous. The situations overlap: a contingency sale with no protocol is found
// under both NaoAutorizadas and Contingencia.
QString ClausulaSituacao(SituacaoLista s)
{
    switch (s) {
    case SituacaoLista::Autorizadas:
        // A document stored before it was sent carries an empty protocol.
        return QStringLiteral(" AND COALESCE(NFCE_PROTOCOLO, '') <> '' AND NFCE_PROT_CANCELAMENTO IS NULL "
                              "AND INUTILIZADA = 'N'");
    // A missing protocol may be null or empty, and both count here, which makes this the exact
    // opposite of the protocol test for Autorizadas.
    case SituacaoLista::NaoAutorizadas:
        return QStringLiteral(" AND (NFCE_PROTOCOLO IS NULL or NFCE_PROTOCOLO = '') AND INUTILIZADA = 'N'");
    case SituacaoLista::Canceladas:
        return QStringLiteral(" AND NFCE_PROT_CANCELAMENTO IS NOT NULL AND INUTILIZADA = 'N'");
    case SituacaoLista::Inutilizadas: return QStringLiteral(" AND INUTILIZADA = 'S'");
    // The same test as NFCeDaVenda::contingencia(). The protocol is not looked at, so a sale
    // authorized later is still listed while its STATUS_FISCAL stays above zero.
    case SituacaoLista::Contingencia: return QStringLiteral(" AND STATUS_FISCAL > 0");
    // Todas adds no condition and leaves through the empty string below. Without a default label
    // the compiler can warn when a new situation has no case.
    case SituacaoLista::Todas: break;
    }
    return QString();
}

// A read on the shop's server database.
template <typename F>
ResultSetPtr LeServidor(F &&monta, bool manterComandos = false)
{
    // Leitura supplies the query and runs the lambda; manterComandos is handed on to it as
    // received.
    return Leitura(
        DM->IBDatabaseServer,
        [&](Query &q) {
            // monta only sets the SQL and its parameters. It must not open the query, since that
            // is done here once everything is bound.
            monta(q);
            q.open();
            return q.resultSet();
        },
        manterComandos);
}

// Ends one line of an e-mail body; called with an empty string it makes a blank line.
QString Anexa(const QString &linha)
{
    return linha + QLatin1Char('\n');
}

} // namespace

// ---- The list -----------------------------------------------------------------

std::optional<QList<int>> LeNumerosNFCe(const QString &texto, QString *erro)
{
    // An empty list is a valid answer meaning no filter, while a refusal is nullopt, so a caller
    // must test the optional before looking at the list.
    QList<int> numeros;
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return numeros;
    // The caller may pass no erro; the refusal is then told by the nullopt alone.
    const auto recusa = [&](const QString &motivo) -> std::optional<QList<int>> {
        if (erro)
            *erro = motivo;
        return std::nullopt;
    };
    // split keeps empty parts, so "12,,15" and "12," each yield an empty part, which is refused
    // below instead of being skipped.
    for (const QString &parte : t.split(QLatin1Char(','))) {
        const QString p = parte.trimmed();
        bool ok = !p.isEmpty();
        // Digits are checked one by one because toInt alone would also take a sign, as in "+12".
        for (const QChar c : p)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // toInt clears ok when the number does not fit an int, so 99999999999 is refused like any
        // other bad text. Zero is refused by n <= 0, and "007" is read as 7.
        const int n = ok ? p.toInt(&ok) : 0;
        if (!ok || n <= 0)
            return recusa(QStringLiteral("Número do NFC-e inválido: [") + p +
                          QStringLiteral("]\rInforme um número, ou vários separados por vírgula (12,15,20)."));
        // Repeated numbers are dropped and the typed order is kept: "12,15,12" gives 12 and 15, so
        // each number costs one parameter in the statement.
        if (!numeros.contains(n))
            numeros << n;
    }
    // Counted after the repeats are gone: 500 different numbers pass, 501 do not.
    if (numeros.size() > kMaximoNumeros)
        return recusa(QStringLiteral("Informe no máximo %1 números de NFC-e por pesquisa.").arg(kMaximoNumeros));
    return numeros;
}

// Builds the text only; values go in as named parameters that ListaNFCe binds. The conditions that
// add a parameter here are repeated there, so a change to one must be made in both.
QString SqlListaNFCe(const FiltroNFCe &f)
{
    // NFCE_NUM > 0 also leaves out sales whose number is null, because a comparison with null is
    // not true.
    QString sql = QStringLiteral("SELECT ") + kColunasLista + QStringLiteral(", ") + kAcrescimo +
                  QStringLiteral(" CALC_ACRESCIMO, V.TOTAL_VEN + ") + kAcrescimo +
                  QStringLiteral(" CALC_TOTAL, C.NOME_CLI, T.NOME_TPV, VE.NOME_VEND, "
                                 "CAST(V.DATA_HORA_VEN AS TIME) HORA, U.NOME_USU, C.ESTRES_CLI, C.CIDRES_CLI, "
                                 "C.BAIRES_CLI FROM VENDAS V "
                                 // A sale whose customer, type, user or seller row is missing is listed all the same.
                                 "LEFT JOIN CLIENTE C ON (C.COD_CLI = V.COD_CLI) "
                                 "LEFT JOIN TIPO_VENDA T ON (T.COD_TPV = V.COD_TPV) "
                                 "LEFT JOIN USUARIO U ON (U.COD_USU = V.COD_USU) "
                                 "LEFT JOIN VENDEDOR VE ON (VE.COD_VEND = V.COD_VEND) "
                                 "WHERE NFCE_NUM > 0 and (NFCE_AMBIENTE = 'P' OR NFCE_AMBIENTE = 'H')");
    // A sale passes by its sale date or by its emission date. One sold on the last day of a month
    // and emitted the next morning is therefore found when searching either month.
    if (!f.bTodasAsDatas)
        // The whole last day: an emission at 23:59:30 is in it. Both sides
        // are indexed, so the engine reads only the window's sales.
        sql += QStringLiteral(" AND ((V.DATA_VEN BETWEEN :DATAINI AND :DATAFIN) OR "
                              "(V.NFCE_EMISSAO >= :DATAINIH AND V.NFCE_EMISSAO < :DATAFIMH))");
    sql += QStringLiteral(" AND V.COD_EMP = :CODEMP");
    sql += ClausulaSituacao(f.situacao);
    if (f.iCaixa > 0)
        sql += QStringLiteral(" AND V.COD_CAI = :CODCAI");
    // One placeholder for each number, counted from zero: three numbers give "IN (:NF0, :NF1,
    // :NF2)". An empty list must skip the clause, as "IN ()" is not valid SQL.
    if (!f.numeros.isEmpty()) {
        QStringList nomes;
        for (int i = 0; i < f.numeros.size(); ++i)
            nomes << QStringLiteral(":NF%1").arg(i);
        sql += QStringLiteral(" AND V.NFCE_NUM IN (") + nomes.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // COD_VEN settles the order among sales of the same date; without it two pages could repeat or
    // miss a sale. ROWS counts from 1 and includes both ends, so pages of 50 are 1 to 50, then 51
    // to 100.
    sql += QStringLiteral(" ORDER BY V.DATA_VEN, V.COD_VEN ROWS :PRIMEIRA TO :ULTIMA");
    return sql;
}

ResultSetPtr ListaNFCe(const FiltroNFCe &f, int primeira, int ultima)
{
    const QString sql = SqlListaNFCe(f);
    // Parameters are bound under the same tests on the filter that SqlListaNFCe used to write
    // them, so the names set here are those found in the text.
    return LeServidor([&](Query &q) {
        q.setSQL(sql);
        if (!f.bTodasAsDatas) {
            q.paramByName(QStringLiteral("DATAINI")).setDate(f.dDataIni);
            q.paramByName(QStringLiteral("DATAFIN")).setDate(f.dDataFin);
            q.paramByName(QStringLiteral("DATAINIH")).setDateTime(f.dDataIni.startOfDay());
            // The upper bound is midnight after the last day and is compared with "<". For a
            // window ending on the 31st it is the 1st at 00:00, which itself stays out.
            q.paramByName(QStringLiteral("DATAFIMH")).setDateTime(f.dDataFin.addDays(1).startOfDay());
        }
        // The company comes from the global iCodEmpresa, not from the filter, so the list follows
        // the company the program is working with.
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        if (f.iCaixa > 0)
            q.paramByName(QStringLiteral("CODCAI")).setInteger(f.iCaixa);
        // The index ties each value to its placeholder: numeros[0] goes to NF0, numeros[1] to NF1.
        for (int i = 0; i < f.numeros.size(); ++i)
            q.paramByName(QStringLiteral("NF%1").arg(i)).setInteger(f.numeros[i]);
        q.paramByName(QStringLiteral("PRIMEIRA")).setInteger(primeira);
        q.paramByName(QStringLiteral("ULTIMA")).setInteger(ultima);
    }, /*manterComandos=*/true); // every page and F5 runs it again
}

ResultSetPtr ItensDaNFCe(int iCodVenda)
{
    // The inner join returns an item only when its product row exists, unlike the list, whose left
    // joins keep a sale with missing rows.
    return LeServidor([&](Query &q) {
        q.setSQL(QStringLiteral("SELECT I.*, P.NOME_PRO, P.COD_NCM, P.CEST, P.CODIGO_BARRA_PRO, "
                                "P.CFOP_VENDAS_CONT_EST, P.CST_CONT_EST FROM ITENS_VENDA I "
                                "INNER JOIN PRODUTO P ON (I.COD_PRO = P.COD_PRO) WHERE I.COD_VEN = :CODVEN "
                                "ORDER BY I.ORDEM"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
    });
}

ResultSetPtr LogDaNFCe(int iCodVenda)
{
    // CODIGO breaks ties between messages written at the same DATA_HORA, so their order does not
    // change from one read to the next.
    return LeServidor([&](Query &q) {
        q.setSQL(QStringLiteral("SELECT COD_VEN, DATA_HORA, COD_USU, MENSAGEM FROM VENDAS_NFCE_LOG "
                                "WHERE COD_VEN = :CODVEN ORDER BY DATA_HORA DESC, CODIGO DESC"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
    });
}

QString XmlDaNFCe(int iCodVenda)
{
    // The row is read by position further down: 0 is the text column and 1 the compressed one.
    // Reordering the SELECT means changing both indexes.
    const ResultSetPtr rs = LeServidor([&](Query &q) {
        q.setSQL(QStringLiteral("SELECT NFCE_XML, NFCE_XML_GZ FROM VENDAS WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
    });
    // A missing sale gives the same empty string as a sale with no document; a caller cannot tell
    // them apart.
    if (!rs || rs->rows.empty())
        return QString();
    return DocumentoGuardado(rs->rows.front()[0].asString(), rs->rows.front()[1].asBytes());
}

// ---- One sale ---------------------------------------------------------------------

std::optional<NFCeDaVenda> LeVendaNFCe(int iCodVenda)
{
    // An absent sale is reported as nullopt, while a failed read is not caught here.
    return Leitura(DM->IBDatabase, [&](Query &q) -> std::optional<NFCeDaVenda> {
        q.setSQL(QStringLiteral(
            "SELECT COD_VEN, COD_EMP, NFCE_NUM, NFCE_SERIE, NFCE_CHAVE, NFCE_PROTOCOLO, NFCE_XML, NFCE_XML_GZ, NFCE_AMBIENTE, "
            "STATUS_FISCAL, INUTILIZADA, CANCELADA_VEN, NFCE_PROT_CANCELAMENTO, R04_NOME_CLIENTE, R04_CNPJ_CLIENTE, "
            "R04_CELULAR_CLIENTE, TOTAL_VEN, DESCONTO_VEN, DATA_HORA_VEN, COD_CLI, COD_VEND, COD_DAV, "
            "NUMERO_NOTA_FISCAL, NFCE_ETAPA FROM VENDAS WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        // Short readers by column name. The order of the SELECT does not matter to them, but a
        // field read below must be listed in it.
        const auto s = [&q](const char *c) { return q.fieldByName(QString::fromLatin1(c)).asString(); };
        const auto i = [&q](const char *c) { return q.fieldByName(QString::fromLatin1(c)).asInteger(); };
        NFCeDaVenda v;
        v.iCodVenda = i("COD_VEN");
        v.iCodEmpresa = i("COD_EMP");
        v.iNumero = i("NFCE_NUM");
        v.iSerie = i("NFCE_SERIE");
        v.sChave = s("NFCE_CHAVE").trimmed();
        v.sProtocolo = s("NFCE_PROTOCOLO").trimmed();
        v.sXml = DocumentoGuardado(s("NFCE_XML"), q.fieldByName(QStringLiteral("NFCE_XML_GZ")).asBytes());
        v.sAmbiente = s("NFCE_AMBIENTE").trimmed();
        v.iStatusFiscal = i("STATUS_FISCAL");
        // Just "S" marks the number as voided; other values leave the flag false.
        v.bInutilizada = s("INUTILIZADA").trimmed() == QLatin1String("S");
        v.bCancelada = i("CANCELADA_VEN") == 1;
        v.sProtCancelamento = s("NFCE_PROT_CANCELAMENTO").trimmed();
        v.sNomeCliente = s("R04_NOME_CLIENTE");
        v.sCnpjCliente = s("R04_CNPJ_CLIENTE");
        v.sCelularCliente = s("R04_CELULAR_CLIENTE");
        v.cTotal = q.fieldByName(QStringLiteral("TOTAL_VEN")).asCurrency();
        v.cDesconto = q.fieldByName(QStringLiteral("DESCONTO_VEN")).asCurrency();
        v.dhVenda = q.fieldByName(QStringLiteral("DATA_HORA_VEN")).asDateTime();
        v.iCodCliente = i("COD_CLI");
        v.iCodVendedor = i("COD_VEND");
        v.iCodDav = i("COD_DAV");
        v.iNumeroNotaFiscal = i("NUMERO_NOTA_FISCAL");
        // Trimmed because impressaoPendente() compares with exactly "R"; a padded value would hide
        // a pending reprint.
        v.sEtapa = s("NFCE_ETAPA").trimmed();
        return v;
    });
}

QString PastaTrabalhoNFCe()
{
    const QString pasta = pdv::paths::mapPath(QStringLiteral("c:\\Temp\\"));
    // The result of mkpath is not looked at: a folder that could not be created shows up when a
    // file is written to it, as in GravaXmlTrabalho, which then raises.
    QDir().mkpath(pasta);
    // The path is returned with a closing slash so that callers can append a file name directly.
    return pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/');
}

QString GravaXmlTrabalho(const NFCeDaVenda &v)
{
    const QString arquivo = PastaTrabalhoNFCe() + v.sChave + QStringLiteral("-nfce.xml");
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves an earlier file of the same key as it was. The name depends on the key alone, and
    // writing a sale again replaces its file.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(v.sXml.toUtf8()) < 0 || !f.commit())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, f.errorString()).toStdString());
    return arquivo;
}

NotaFiscal &CarregaNotaDaVenda(const NFCeDaVenda &v)
{
    // The strict form, used for the e-mail: a QR code that is not the document's own makes the
    // load fail instead of being made again.
    return CarregaNotaDaVenda(v, TQRCodeNaCarga::Recusar);
}

NotaFiscal &CarregaNotaDaVenda(const NFCeDaVenda &v, TQRCodeNaCarga qrCode)
{
    TNotasFiscais &notas = DM->NFCe().NotasFiscais();
    // The component is shared, so earlier notes must go first: the count below has to be exactly
    // 1, and Items(0) has to be this sale's note. References returned by earlier calls are no
    // longer valid after this.
    notas.Clear();
    // The tests run left to right: an empty XML never reaches the reader, and a text that loads
    // but holds several notes is refused too. A raise here comes after Clear, so the previous note
    // is already gone.
    if (v.sXml.trimmed().isEmpty() || !notas.LoadFromString(v.sXml, false, qrCode) || notas.Count() != 1)
        throw std::runtime_error(QStringLiteral("O XML da NFC-e %1 gravado na venda %2 não pôde ser lido")
                                     .arg(v.iNumero)
                                     .arg(v.iCodVenda)
                                     .toStdString());
    return notas.Items(0);
}

// ---- Print, e-mail, SMS ----------------------------------------------------------

namespace {

// A loaded document of an authorized row is the authorized one: an
// envelope's protocol was checked by the reader; a signed document stored
// without it (its protocol kept in the row) must be the row's, unchanged
// since it was signed. Raises naming what differs.
void ConfereAutorizada(const NFCeDaVenda &v, NotaFiscal &nota)
{
    // Stays empty while nothing differs; a text in it is what makes the function raise.
    QString motivo;
    QString erro;
    // The key is compared first, and only when the row has one. The signature is verified just for
    // a note that carries no protocol of its own, so this must run before ImprimeNFCe copies the
    // row's protocol into the note.
    if (!v.sChave.isEmpty() && nota.NumID() != v.sChave)
        motivo = QStringLiteral("o XML é da chave %1 e a venda, da chave %2.").arg(nota.NumID(), v.sChave);
    else if (nota.NFe().procNFe.nProt.trimmed().isEmpty()
             && !xml::verifyXml(nota.XMLOriginal(), &erro, QStringLiteral("Id"), QStringLiteral("infNFe")))
        motivo = QStringLiteral("o XML não traz o protocolo de autorização, e a sua assinatura não confere: %1").arg(erro);
    // motivo is filled in last, so a "%1" inside it is not taken for a placeholder by a later arg.
    if (!motivo.isEmpty())
        throw std::runtime_error(QStringLiteral("A NFC-e %1 da venda %2 não é impressa como autorizada: %3")
                                     .arg(v.iNumero)
                                     .arg(v.iCodVenda)
                                     .arg(motivo)
                                     .toStdString());
}

} // namespace

void ImprimeNFCe(const NFCeDaVenda &v)
{
    // Tested before anything else, so a voided number is refused even when the row also has a
    // protocol.
    if (v.bInutilizada) {
        MensagemAtencao(QStringLiteral("NFCe INUTILIZADA\rNão pode ser impressa!"));
        return;
    }
    // A contingency receipt whose print failed at the sale is the one
    // printed contingency receipt the customer is owed.
    const bool semImpressao = v.impressaoPendente() && !v.sXml.trimmed().isEmpty();
    // With STATUS_FISCAL 1 and no protocol, stage "R" with a stored XML goes on to print, while
    // another stage stops here. A contingency sale that has since been authorized passes as well.
    if (v.contingencia() && !v.autorizada() && !semImpressao) {
        MensagemAtencao(QStringLiteral("NFCe em CONTINGENCIA\rNão pode ser impressa!"));
        return;
    }
    // Also stops an authorized sale whose XML is empty, since the print is made from the stored
    // document.
    if (v.sXml.trimmed().isEmpty() || (!v.autorizada() && !semImpressao)) {
        MensagemAtencao(QStringLiteral("CUPOM FISCAL sem autorização"));
        return;
    }
    DM->ConfiguraNFCe();
    // The reader refuses a document that is not what was authorized; the
    // screen tells why and nothing is printed. Its QR code, outside the
    // signature, is made again from the document when it is another's.
    NotaFiscal &nota = CarregaNotaDaVenda(v, TQRCodeNaCarga::RefazerNaImpressao);
    // A pending contingency receipt has no protocol in its row to answer for, so it skips this
    // check.
    if (v.autorizada())
        ConfereAutorizada(v, nota);
    // The authorization may be kept only in the row; it is copied into the loaded note for the
    // print. This has to follow ConfereAutorizada, which takes an empty nProt as its cue to verify
    // the signature.
    if (v.autorizada() && nota.NFe().procNFe.nProt.trimmed().isEmpty())
        nota.NFe().procNFe.nProt = v.sProtocolo;
    // Empty when no QR code was dropped in the load; otherwise it opens the log message of both
    // outcomes below.
    const QString qrCode = nota.QRCodeDescartado();
    try {
        ImprimeDANFCe(nota.NFe());
    } catch (const std::exception &e) {
        // The failure is logged only when a QR code was dropped. The exception goes on to the
        // caller either way, and the reprint stays pending because the end of the function is not
        // reached.
        if (!qrCode.isEmpty())
            GravaLogNFCe(qrCode + QStringLiteral(" A NFC-e não foi impressa: ") + TextoErro(e), v.iCodVenda, true);
        throw;
    }
    if (!qrCode.isEmpty())
        GravaLogNFCe(qrCode + QStringLiteral(" A NFC-e foi impressa com o QR Code refeito a partir dela."), v.iCodVenda,
                     true);
    // Must come after the print: a printer error leaves before this line, so the receipt can be
    // tried again. v itself is not changed and still says pending.
    if (v.impressaoPendente())
        ConcluiReimpressaoNFCe(v.iCodVenda);
}

std::optional<EmailNFCe> MontaEmailNFCe(const NFCeDaVenda &v)
{
    // The protocol alone decides here, so a contingency receipt that was authorized later can be
    // mailed.
    if (!v.autorizada()) {
        MensagemAtencao(QStringLiteral("NFCe não autorizada"));
        return std::nullopt;
    }
    EmailNFCe e;
    // Written before the note is loaded; if the load then raises, the XML file remains in the work
    // folder.
    e.anexos << GravaXmlTrabalho(v);
    DM->ConfiguraNFCe();
    NotaFiscal &nota = CarregaNotaDaVenda(v);
    // A copy of the shared settings, so the folder set for this PDF does not change DM->DANFE_NFCE
    // for later prints.
    TDANFCeConfig pdf = DM->DANFE_NFCE;
    // Drops the closing slash that PastaTrabalhoNFCe guarantees, leaving the bare folder.
    pdf.PathPDF = PastaTrabalhoNFCe().chopped(1);
    e.anexos << ImprimePDFDANFCe(nota.NFe(), pdf);

    // The customer's addresses, which the operator may change.
    if (v.iCodCliente > 0) {
        // Blank addresses and a second one equal to the first are left out; two different ones are
        // joined as "a;b". Without a customer code sPara stays empty.
        QStringList para;
        for (const char *coluna : {"EMAIL_CLI", "EMAIL_CONTADOR_CLI"}) {
            const QString email = DM->RetornaStringTabela(QString::fromLatin1(coluna), QStringLiteral("CLIENTE"),
                                                          QStringLiteral("COD_CLI"), v.iCodCliente)
                                      .trimmed();
            if (!email.isEmpty() && !para.contains(email))
                para << email;
        }
        e.sPara = para.join(QLatin1Char(';'));
    }
    const QString numero = QString::number(v.iNumero);
    e.sAssunto = QStringLiteral("NFC-e N. ") + numero + QStringLiteral(" Enviado: ") + DateToStr(DataHoraAtual().date());
    QString m = Anexa(QStringLiteral("Esta mensagem refere-se a Nota Fiscal Consumiro Eletronica de numero [") + numero +
                      QStringLiteral("] emitida para:")) +
                Anexa(QString()) + Anexa(QString());
    // The name and document lines appear only when filled, so an unidentified sale has no empty
    // labels.
    if (!v.sNomeCliente.trimmed().isEmpty())
        m += Anexa(QStringLiteral("Nome: ") + v.sNomeCliente);
    if (!v.sCnpjCliente.trimmed().isEmpty())
        m += Anexa(QStringLiteral("CPF/CNPJ: ") + v.sCnpjCliente);
    m += Anexa(QString()) + Anexa(QString()) + Anexa(QStringLiteral("Chave de acesso: ") + v.sChave) +
         Anexa(QStringLiteral("Protocolo: ") + v.sProtocolo) + Anexa(QString()) + Anexa(QString()) +
         Anexa(QStringLiteral("Este e-mail foi enviado automaticamente pelo Sistema de Nota Fiscal Eletronica (NF-e) da ")) +
         Anexa(QStringLiteral("<b>") + sRazaoSocial + QStringLiteral("</b>")) + Anexa(QString()) + Anexa(QString());
    e.sMensagem = m;
    return e;
}

EmailNFCe MontaEmailNFCeLote(const QList<NFCeDaVenda> &vendas)
{
    // sPara is left empty, since the sales may belong to different customers, and no PDF is made.
    // If no sale qualifies, the message still comes back, with anexos empty.
    EmailNFCe e;
    e.sAssunto = QStringLiteral("NFC-e [") + sNomeFantasia + QStringLiteral("] Enviado: ") +
                 DateToStr(DataHoraAtual().date());
    QString m = Anexa(QStringLiteral("Esta mensagem refere-se a NFC-e emitida por:")) + Anexa(QString()) +
                Anexa(QString()) + Anexa(QStringLiteral("Razao Social: ") + sRazaoSocial) +
                Anexa(QStringLiteral("CNPJ: ") + sCNPJEmpresa) + Anexa(QString()) + Anexa(QString()) +
                Anexa(QStringLiteral("Veja abaixo as NFC-e anexada(s) "));
    for (const NFCeDaVenda &v : vendas) {
        // A receipt without its authorization is left out.
        if (v.sXml.trimmed().isEmpty() || !v.autorizada())
            continue;
        // File names come from the access key, so the attachments of different receipts do not
        // overwrite one another.
        e.anexos << GravaXmlTrabalho(v);
        m += Anexa(QStringLiteral("Número: ") + QString::number(v.iNumero) + QStringLiteral("      Série: ") +
                   QString::number(v.iSerie)) +
             Anexa(QStringLiteral("Chave de acesso: ") + v.sChave) + Anexa(QStringLiteral("Protocolo: ") + v.sProtocolo);
        // A cancelled receipt that still has its protocol passes the test above, so it is attached
        // and marked in the text.
        if (v.bCancelada)
            m += Anexa(QStringLiteral("<b>CANCELADA</b>"));
        m += Anexa(QString());
    }
    m += Anexa(QString()) + Anexa(QString()) +
         Anexa(QStringLiteral("Este e-mail foi enviado automaticamente pelo Sistema de NFC-e")) + Anexa(QString()) +
         Anexa(QString());
    e.sMensagem = m;
    return e;
}

QString TextoSmsNFCe(const NFCeDaVenda &v)
{
    // For shop "Loja", with no customer name and no discount, the text runs "Compra realizada
    // Loja: #####Valor RS ", then the total, the date and the closing words.
    const QString q = QStringLiteral("#####");
    QString t;
    if (!v.sNomeCliente.trimmed().isEmpty())
        t += v.sNomeCliente + q;
    t += QStringLiteral("Compra realizada ") + sNomeFantasia + QStringLiteral(": ") + q + QStringLiteral("Valor RS ") +
         FormatFloat(QStringLiteral("0.00"), v.cTotal) + QStringLiteral(": ") + q;
    // Currency() is zero, so the discount part appears only for an amount above it.
    if (v.cDesconto > Currency())
        t += QStringLiteral("Desconto de RS ") + FormatFloat(QStringLiteral("0.00"), v.cDesconto) +
             QStringLiteral(": ") + q;
    // The closing words lead into the link, which EnviaSmsNFCe queues as a separate message after
    // this one.
    t += QStringLiteral("em ") + v.dhVenda.toString(QStringLiteral("dd/MM/yyyy hh:mm")) + QStringLiteral(" ") + q +
         QStringLiteral("Comprovante Digital em:");
    return t;
}

void EnviaSmsNFCe(const NFCeDaVenda &v)
{
    if (v.bInutilizada) {
        MensagemAtencao(QStringLiteral("NFCe INUTILIZADA\rNão pode enviar sms!"));
        return;
    }
    if (v.contingencia() && !v.autorizada()) {
        MensagemAtencao(QStringLiteral("NFCe em CONTINGENCIA\rNão pode enviar sms!"));
        return;
    }
    // The setting is read for the current company, iCodEmpresa, not for the company stored in the
    // sale.
    if (DM->RetornaStringTabela(QStringLiteral("EVENTO_SMS_FECHA_VENDA"), QStringLiteral("PARAMETROS"),
                                QStringLiteral("COD_EMP"), iCodEmpresa)
            .trimmed() != QLatin1String("S")) {
        MensagemAtencao(QStringLiteral("SMS não habilitado"));
        return;
    }
    if (!v.autorizada()) {
        MensagemAtencao(QStringLiteral("NFCe não autorizada"));
        return;
    }
    QString numero = v.sCelularCliente.trimmed();
    if (numero.isEmpty()) {
        const PromptAnswer r = PromptService::current().inputBox(QStringLiteral("NFC-e por SMS"),
                                                                 QStringLiteral("Informe o numero do Celular "));
        // A cancelled prompt becomes an empty number and ends in the message below, the same as
        // leaving the field blank.
        numero = r.aceito() ? r.texto.trimmed() : QString();
    }
    // Only the presence of a digit is tested; the number is then passed on as typed, with its
    // punctuation.
    if (SomenteNumeros(numero).isEmpty()) {
        MensagemAtencao(QStringLiteral("Numero de Celular não informado"));
        return;
    }
    // Unlike the refusals above, which show a message and return, a missing SMS module is raised
    // to the caller.
    if (!dmSms)
        throw std::runtime_error("O módulo de SMS não está disponível");
    // The same variable goes to both inserts, the text first and the link second.
    int lote = 0;
    dmSms->InsereSmsMysql(QString(), QString(), numero, TextoSmsNFCe(v), lote, QString(), true);
    const QString site = LeServico(QStringLiteral("SiteNFCe"));
    if (!site.isEmpty()) {
        // One closing slash is cut from the configured site, so the path does not start with two.
        // The page gets the protocol and the company's CNPJ reduced to its digits.
        const QString endereco = (site.endsWith(QLatin1Char('/')) ? site.chopped(1) : site) +
                                 QStringLiteral("/nfce.aspx?p=") + v.sProtocolo + QStringLiteral("&c=") +
                                 SomenteNumeros(sCNPJEmpresa) + QStringLiteral("&m=65");
        dmSms->InsereSmsMysql(QString(), QString(), numero, endereco, lote, QString(), true);
    }
}
