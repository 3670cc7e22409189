/*
 * Keeps a text journal of SmartTEF orders and settles the ones an earlier run left open.
 * GuardaOrdemSmartTef and EsqueceOrdemSmartTef read the whole file, change the list and write it
 * back through Grava, so the file is the only shared state. The closing takes approved orders from
 * it, and EstornaOrdemSmartTef gives a payment back. At the start ResolveSmartTefPendente drops
 * the orders recorded with their sale and asks the service about the others, which are then kept
 * for the closing, reversed, cancelled or forgotten. An order that cannot be settled stays in the
 * journal for the next start.
 */
#include "tef/SmartTefPendente.h"

#include "core/data/UDM.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/ui/ChamadaServico.h"
#include "tef/ServicosTef.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Replaces the whole journal, one line per order with seven fields split by a bar, such as
// 120|3|C1|P9|50.00|S|X NSU 77 for an approved order. An empty list removes the file, which reads
// back as no orders. Throws when the file cannot be written.
void Grava(const QList<OrdemSmartTefPendente> &ordens)
{
    const QString arquivo = ArquivoSmartTefPendente();
    if (ordens.isEmpty()) {
        QFile::remove(arquivo);
        return;
    }
    QByteArray bytes;
    // A bar or line break in the detail would change the number of fields and make the reader
    // reject the line, so both are replaced. The other texts are written as they are and must
    // contain neither. The five texts go in through one arg call, so a percent sign inside one is
    // not taken for a placeholder.
    for (const OrdemSmartTefPendente &o : ordens)
        bytes += QStringLiteral("%1|%2|%3|%4|%5|%6|%7\n")
                     .arg(o.iCodVenda)
                     .arg(o.iCodFormaPagamento)
                     .arg(o.sChargeId, o.sPayIdent, o.sValor, o.bAprovada ? QStringLiteral("S") : QString(),
                          QString(o.sDetalhe).replace(QLatin1Char('|'), QLatin1Char('/')).simplified())
                     .toUtf8();
    // QSaveFile writes to a temporary file and replaces the journal at commit, so a stop halfway
    // leaves the previous journal whole.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(
            QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(arquivo, f.errorString()).toStdString());
}

} // namespace

// Joins status and message: status 401 with message "negado" gives "HTTP 401: negado", and without
// a message just "HTTP 401". With status 0 the message stands alone. The result is empty when
// there is neither, so a caller that needs a reason must supply its own.
QString TextoErroSmartTef(const TVUZoSmartTEFError &e)
{
    QString t;
    if (const TVUZoSmartTEFErrorData *d = e.dataPtr())
        t = d->message.trimmed();
    if (e.status != 0)
        t = QStringLiteral("HTTP %1").arg(e.status) + (t.isEmpty() ? QString() : QStringLiteral(": ") + t);
    return t;
}

QString ArquivoSmartTefPendente()
{
    return PastaLocalTef() + QStringLiteral("/SMARTTEF.TXT");
}

// Reads the journal afresh at each call. A file that is missing or cannot be opened gives an empty
// list, the same as no pending orders.
QList<OrdemSmartTefPendente> OrdensSmartTefPendentes()
{
    QList<OrdemSmartTefPendente> r;
    QFile f(ArquivoSmartTefPendente());
    if (!f.open(QIODevice::ReadOnly))
        return r;
    for (const QString &linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Lines of an earlier version carry the first five fields only.
        const QStringList c = linha.trimmed().split(QLatin1Char('|'));
        // A line with another number of fields is skipped, and it disappears from the file at the
        // next write, since Grava writes only the orders read here.
        if (c.size() < 5 || c.size() > 7)
            continue;
        OrdemSmartTefPendente o;
        o.iCodVenda = c.at(0).toInt();
        o.iCodFormaPagamento = c.at(1).toInt();
        o.sChargeId = c.at(2);
        o.sPayIdent = c.at(3);
        o.sValor = c.at(4);
        // value() returns an empty string past the end, so a five-field line reads as not approved
        // and without detail, where at() would go out of range.
        o.bAprovada = c.value(5) == QLatin1String("S");
        o.sDetalhe = c.value(6);
        // Without a charge id or a payment identifier the service could not be asked about the
        // order.
        if (!o.sChargeId.isEmpty() || !o.sPayIdent.isEmpty())
            r << o;
    }
    return r;
}

// Updates the matching order or adds a new one. A stored order that has no payment identifier yet
// matches any order of its charge: C1 alone is replaced when C1 with P9 arrives. After that C1
// with P10 is a different order and gets its own line.
void GuardaOrdemSmartTef(const OrdemSmartTefPendente &ordem)
{
    QList<OrdemSmartTefPendente> ordens = OrdensSmartTefPendentes();
    bool achou = false;
    for (OrdemSmartTefPendente &o : ordens)
        if (o.sChargeId == ordem.sChargeId && (o.sPayIdent.isEmpty() || o.sPayIdent == ordem.sPayIdent)) {
            // An approval once seen stays known.
            const OrdemSmartTefPendente antes = o;
            o = ordem;
            // A later, unapproved state of the same payment must not erase the approval, so flag,
            // value and detail are carried over together. If the identifier changed, nothing is
            // carried over.
            if (antes.bAprovada && !o.bAprovada && antes.sPayIdent == o.sPayIdent) {
                o.bAprovada = true;
                o.sValor = antes.sValor;
                o.sDetalhe = antes.sDetalhe;
            }
            achou = true;
            break;
        }
    if (!achou)
        ordens << ordem;
    Grava(ordens);
}

// An empty identifier on either side matches the whole charge. Forgetting C1 without an identifier
// removes C1 with P9 and C1 with P10; forgetting C1 with P9 also removes a C1 stored without an
// identifier, but leaves C1 with P10.
void EsqueceOrdemSmartTef(const QString &sChargeId, const QString &sPayIdent)
{
    QList<OrdemSmartTefPendente> ordens = OrdensSmartTefPendentes();
    const qsizetype antes = ordens.size();
    ordens.removeIf([&](const OrdemSmartTefPendente &o) {
        return o.sChargeId == sChargeId && (sPayIdent.isEmpty() || o.sPayIdent.isEmpty() || o.sPayIdent == sPayIdent);
    });
    // The file is rewritten only if an order was removed, so forgetting an unknown order costs no
    // write and cannot fail on one.
    if (ordens.size() != antes)
        Grava(ordens);
}

// Keeps the order of the journal, which matters because callers looking for one payment end up
// with the last.
QList<OrdemSmartTefPendente> OrdensAprovadasDaVenda(int iCodVenda)
{
    QList<OrdemSmartTefPendente> r;
    for (const OrdemSmartTefPendente &o : OrdensSmartTefPendentes())
        if (o.bAprovada && o.iCodVenda == iCodVenda)
            r << o;
    return r;
}

Currency ValorOrdemSmartTef(const OrdemSmartTefPendente &ordem)
{
    // Text that is not a valid amount counts as zero, so such an order does not match a positive
    // amount at the closing.
    return Currency::parse(ordem.sValor).value_or(Currency());
}

// Loads the credentials from the row of the payment form, so each form can have its own account
// and terminal. DM must not be null here; ResolveSmartTefPendente tests it before coming this far.
// Database errors are thrown.
ConfiguracaoSmartTef ConfiguraSmartTef(TVUZoSmartTEF &smartTef, int iCodFormaPagamento)
{
    ConfiguracaoSmartTef c;
    pdv::db::Transaction tr(&DM->IBDatabase);
    tr.setReadOnly(true);
    pdv::db::Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("SELECT SMARTTEF_TOKEN_INTEGRADOR, SMARTTEF_TOKEN_JWT, SMARTTEF_TOKEN_LOJA, "
                            "SMARTTEF_CNPJ_INTEGRADOR, SMARTTEF_CNPJ_LOJA, SMARTTEF_SERIAL_POS, TABELA_PRECO, "
                            "SMARTTEF_TIPO_RECEBIMENTO FROM FORMAS_PAGAMENTO WHERE CODIGO = :CODIGO"));
    q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodFormaPagamento);
    q.open();
    const auto campo = [&](const char *n) { return q.fieldByName(QString::fromLatin1(n)).asString().trimmed(); };
    smartTef.GWTokenIntegrador = campo("SMARTTEF_TOKEN_INTEGRADOR");
    smartTef.JWTTokenIntegrador = campo("SMARTTEF_TOKEN_JWT");
    smartTef.GWTokenLoja = campo("SMARTTEF_TOKEN_LOJA");
    smartTef.CNPJIntegrador = campo("SMARTTEF_CNPJ_INTEGRADOR");
    smartTef.CNPJLoja = campo("SMARTTEF_CNPJ_LOJA");
    c.sSerialPOS = campo("SMARTTEF_SERIAL_POS");
    c.iTipoRecebimento = q.fieldByName(QStringLiteral("SMARTTEF_TIPO_RECEBIMENTO")).asInteger();
    tr.commit();
    // The service's address is the station's: VidOdo.ini [SmartTEF].
    const QString url = LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("SmartTEF"), QStringLiteral("URL")).trimmed();
    // An empty entry leaves the address smartTef already has, so the setting is optional.
    if (!url.isEmpty())
        smartTef.URLBase = url;
    const QString ca =
        LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("SmartTEF"), QStringLiteral("ArquivoCA")).trimmed();
    // Also optional: the certificate file is changed only when the station names one, after its
    // path has been mapped for the platform.
    if (!ca.isEmpty())
        smartTef.ConfiguracaoHttp().caFile = pdv::paths::mapPath(ca);
    return c;
}

// The test that separates settled orders from open ones. It looks for a payment of the sale on
// that form with a value above zero and compares neither the amount nor the order itself. DM must
// not be null, and a database error is thrown, so each caller decides what an unknown answer
// means.
bool VendaRegistradaComForma(int iCodVenda, int iCodFormaPagamento)
{
    pdv::db::Transaction tr(&DM->IBDatabase);
    tr.setReadOnly(true);
    pdv::db::Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = :VENDA AND COD_FORMA = "
                            ":FORMA AND VALOR > 0"));
    q.paramByName(QStringLiteral("VENDA")).setInteger(iCodVenda);
    q.paramByName(QStringLiteral("FORMA")).setInteger(iCodFormaPagamento);
    q.open();
    const bool registrada = q.field(0).asInteger() > 0;
    tr.commit();
    return registrada;
}

// True for a sale with a total above zero or with the cancelled flag at 1; a sale that is not in
// the table counts as still open. Unlike VendaRegistradaComForma it ignores the payment form, so
// when that one says no and this one yes, the sale ended without this payment.
bool VendaEncerrada(int iCodVenda)
{
    pdv::db::Transaction tr(&DM->IBDatabase);
    tr.setReadOnly(true);
    pdv::db::Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("SELECT TOTAL_VEN, CANCELADA_VEN FROM VENDAS WHERE COD_VEN = :VENDA"));
    q.paramByName(QStringLiteral("VENDA")).setInteger(iCodVenda);
    q.open();
    const bool encerrada = !q.isEmpty() && (q.field(0).asCurrency() > Currency() || q.field(1).asInteger() == 1);
    tr.commit();
    return encerrada;
}

namespace {

// The order of the journal among those the service answered: by its
// identifier, else the newest of its charge id.
int OrdemEscolhida(const TVUZoSmartTEFCardDetailsList &lista, const OrdemSmartTefPendente &o)
{
    // Stays -1 when nothing matches, and callers must test that before indexing the list. Without
    // an identifier, orders created at 10:00, 10:05 and 10:03 give index 1, and on equal times the
    // later one in the list wins. An answer without a charge id is accepted.
    int escolhida = -1;
    for (int i = 0; i < lista.Count(); ++i) {
        const TVUZoSmartTEFCardDetails &c = lista[i];
        if (!o.sPayIdent.isEmpty() ? c.payment_identifier == o.sPayIdent
                                   : (c.charge_id.isEmpty() || c.charge_id == o.sChargeId) &&
                                         (escolhida < 0 || c.create_at >= lista[escolhida].create_at))
            escolhida = i;
    }
    return escolhida;
}

// Needs the payment identifier filled in. The order leaves the journal only after the service
// accepted the reversal; on failure it stays there, so the reversal can be tried again.
bool Estorna(TVUZoSmartTEF &smartTef, const OrdemSmartTefPendente &o, QString &sErro)
{
    IVUZoSmartTEFOrderResponsePtr resposta;
    bool ok = false;
    // The locals are captured by reference and read right after, which relies on this call
    // returning only when the request has finished.
    ExecutaSemTravar([&] { ok = smartTef.OrdemPagamento().Estornar(o.sPayIdent, resposta); });
    if (!ok) {
        sErro = TextoErroSmartTef(smartTef.OrdemPagamento().RespostaErro());
        // The service may give no reason at all; the cashier and the log still need one.
        if (sErro.isEmpty())
            sErro = QStringLiteral("o SmartTEF não estornou o pagamento");
        GravaLogOperacao(QStringLiteral("SmartTEF - ordem %1 (%2) não estornada: %3").arg(o.sPayIdent, o.sChargeId, sErro));
        return false;
    }
    GravaLogOperacao(QStringLiteral("SmartTEF - ordem %1 (%2) da venda %3 estornada: R$ %4")
                         .arg(o.sPayIdent, o.sChargeId)
                         .arg(o.iCodVenda)
                         .arg(FormatFloat(QStringLiteral("#,##0.00"), ValorOrdemSmartTef(o))));
    EsqueceOrdemSmartTef(o.sChargeId, o.sPayIdent);
    return true;
}

// The detail is added after a dash only if there is one, so an order not yet approved ends with
// its value.
QString DescricaoOrdem(const OrdemSmartTefPendente &o)
{
    return QStringLiteral("Venda %1 - Valor R$ %2%3")
        .arg(o.iCodVenda)
        .arg(FormatFloat(QStringLiteral("#,##0.00"), ValorOrdemSmartTef(o)))
        .arg(o.sDetalhe.isEmpty() ? QString() : QStringLiteral(" - ") + o.sDetalhe);
}

// The text promises what the closing does: SmartTefAprovadoVenda offers the payment,
// SmartTefFechamento reuses it and EstornaSmartTefVenda reverses it. A change in any of them must
// be reflected here.
QString AvisoAprovada(const OrdemSmartTefPendente &o)
{
    return QStringLiteral("Pagamento SmartTEF aprovado antes da parada do programa.\r") + DescricaoOrdem(o) +
           QStringLiteral("\rA venda não foi fechada: abra a venda e tecle F5. O pagamento aprovado já vem na sua forma "
                          "de pagamento e o fechamento o usa sem nova cobrança; fechar a venda de outra forma estorna "
                          "esse pagamento.");
}

} // namespace

// Works on a copy of the order and with the credentials of the order's own payment form.
// Exceptions from the database, the service or the journal are turned into false with their text
// in sErro, so callers need no handler.
bool EstornaOrdemSmartTef(const OrdemSmartTefPendente &ordem, QString &sErro)
{
    try {
        TVUZoSmartTEF smartTef;
        ConfiguraSmartTef(smartTef, ordem.iCodFormaPagamento);
        OrdemSmartTefPendente o = ordem;
        if (o.sPayIdent.isEmpty()) {
            // Known by its charge id only: the service names it first.
            IVUZoSmartTEFCardDetailsListResponsePtr resposta;
            bool ok = false;
            ExecutaSemTravar([&] { ok = smartTef.OrdemPagamento().Consultar(QString(), resposta, o.sChargeId); });
            // The response is touched only if the query succeeded; a failed query and an order
            // that was not found both end as -1 and are told apart below.
            const int i = ok ? OrdemEscolhida(resposta->cards(), o) : -1;
            if (i < 0) {
                sErro = ok ? QStringLiteral("ordem %1 não encontrada no SmartTEF").arg(o.sChargeId)
                           : TextoErroSmartTef(smartTef.OrdemPagamento().RespostaErro());
                return false;
            }
            // The reversal works by payment identifier. The journal line still has none, but
            // EsqueceOrdemSmartTef removes it too, because an empty stored identifier matches.
            o.sPayIdent = resposta->cards()[i].payment_identifier;
        }
        return Estorna(smartTef, o, sErro);
    } catch (const std::exception &e) {
        sErro = QString::fromUtf8(e.what());
        return false;
    }
}

// Goes through the journal once per start. Each order has its own try block, so one that fails
// does not keep the others from being settled. The notices shown to the cashier are also returned;
// without a database nothing is done.
QStringList ResolveSmartTefPendente()
{
    QStringList avisos;
    if (!DM)
        return avisos;
    for (OrdemSmartTefPendente o : OrdensSmartTefPendentes()) {
        try {
            if (VendaRegistradaComForma(o.iCodVenda, o.iCodFormaPagamento)) {
                EsqueceOrdemSmartTef(o.sChargeId, o.sPayIdent);
                continue;
            }
            TVUZoSmartTEF smartTef;
            ConfiguraSmartTef(smartTef, o.iCodFormaPagamento);
            bool ok = false;
            IVUZoSmartTEFCardDetailsListResponsePtr resposta;
            // Without an integrator token or an address the service is not called, and ok stays
            // false as if the query had failed. The identifier is used when known, since a charge
            // may have several orders.
            if (!smartTef.GWTokenIntegrador.isEmpty() && !smartTef.URLBase.trimmed().isEmpty())
                ok = o.sPayIdent.isEmpty() ? smartTef.OrdemPagamento().Consultar(QString(), resposta, o.sChargeId)
                                           : smartTef.OrdemPagamento().Consultar(o.sPayIdent, resposta);
            if (!ok) {
                GravaLogOperacao(QStringLiteral("SmartTEF - ordem %1 %2 não consultada na partida: %3")
                                     .arg(o.sChargeId, o.sPayIdent, TextoErroSmartTef(smartTef.OrdemPagamento().RespostaErro())));
                // An approval seen before the stop is told even so.
                if (o.bAprovada)
                    avisos << AvisoAprovada(o);
                // The order is kept, so the next start asks the service again.
                continue;
            }
            const int escolhida = OrdemEscolhida(resposta->cards(), o);
            if (escolhida < 0) {
                // Never created at the service.
                EsqueceOrdemSmartTef(o.sChargeId, o.sPayIdent);
                continue;
            }
            const TVUZoSmartTEFCardDetails &c = resposta->cards()[escolhida];
            switch (c.payment_status) {
            // A payment that went through. The journal is brought up to date before the sale is
            // examined, so the approval stays known even if the reversal below fails.
            case TVUZoSmartTEFStatus::stsCNC: {
                o.sPayIdent = c.payment_identifier.isEmpty() ? o.sPayIdent : c.payment_identifier;
                o.bAprovada = true;
                // The amount paid is used when it is above zero, otherwise the order's value: 0
                // paid on an order of 50 gives "50.00". The text has two decimals and a point
                // whatever the locale, as ValorOrdemSmartTef has to parse it back.
                o.sValor = QString::number(Currency::fromDouble(c.payment_value > 0 ? c.payment_value : c.value).toDouble(),
                                           'f', 2);
                o.sDetalhe = c.card_brand + QStringLiteral(" NSU ") + (c.nsu_host.isEmpty() ? c.nsu_sitef : c.nsu_host);
                GuardaOrdemSmartTef(o);
                // The sale is known not to have been recorded with this form, so if it is still
                // open the payment can wait for its closing.
                if (!VendaEncerrada(o.iCodVenda)) {
                    const QString aviso = AvisoAprovada(o);
                    GravaLogOperacao(QStringLiteral("SmartTEF - ") + QString(aviso).replace(QLatin1Char('\r'), QLatin1Char(' ')));
                    avisos << aviso;
                    // The order stays in the journal on purpose: that is where the closing finds
                    // the approved payment.
                    break;
                }
                // The sale was closed another way or cancelled: the customer
                // paid it otherwise, the card is given back.
                QString erro;
                // Success has already removed the order from the journal. On failure it remains,
                // marked as approved, which is what makes the new attempt at the next start
                // possible.
                if (Estorna(smartTef, o, erro))
                    avisos << QStringLiteral("Pagamento SmartTEF estornado: a venda foi fechada de outra forma ou "
                                             "cancelada.\r") +
                                  DescricaoOrdem(o);
                else
                    avisos << QStringLiteral("Pagamento SmartTEF de venda fechada de outra forma ou cancelada NÃO "
                                             "estornado:\r%1\r%2\rO estorno será tentado de novo na próxima partida.")
                                  .arg(DescricaoOrdem(o), erro);
                break;
            }
            case TVUZoSmartTEFStatus::stsPDT:
            case TVUZoSmartTEFStatus::stsPROC_PAG: {
                // The sale was left: the terminal must not take this payment any more.
                IVUZoSmartTEFOrderResponsePtr cancelamento;
                // Cancelling needs the identifier from the service. If it is missing or the
                // service refuses, the order is kept and asked about again at the next start,
                // since the terminal could still take the payment.
                if (!c.payment_identifier.isEmpty() &&
                    smartTef.OrdemPagamento().Cancelar(c.payment_identifier, cancelamento)) {
                    GravaLogOperacao(QStringLiteral("SmartTEF - ordem %1 (%2) aberta cancelada na partida")
                                         .arg(c.payment_identifier, o.sChargeId));
                    EsqueceOrdemSmartTef(o.sChargeId, o.sPayIdent);
                }
                break;
            }
            // With a status other than the three above there is no payment to offer or give back
            // and no open order to cancel, so the entry is dropped.
            default:
                EsqueceOrdemSmartTef(o.sChargeId, o.sPayIdent);
                break;
            }
        } catch (const std::exception &e) {
            // An answer that cannot be read (or a service that cannot be
            // reached): the order stays for the next start, and the cashier
            // knows a payment may stand.
            const QString erro = QString::fromUtf8(e.what());
            GravaLogOperacao(QStringLiteral("SmartTEF - ordem %1 não resolvida na partida: %2").arg(o.sChargeId, erro));
            avisos << QStringLiteral("Não foi possível conferir o pagamento SmartTEF da venda %1 (R$ %2):\r%3\r"
                                     "Ele será conferido de novo na próxima partida.")
                          .arg(o.iCodVenda)
                          .arg(FormatFloat(QStringLiteral("#,##0.00"), ValorOrdemSmartTef(o)), erro);
        }
    }
    // Shown after the loop, so all the orders have been dealt with before the cashier gets the
    // first message.
    for (const QString &a : avisos)
        MensagemAtencao(a);
    return avisos;
}
