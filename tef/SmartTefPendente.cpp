#include "tef/SmartTefPendente.h"

#include "core/data/UDM.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/paths/WindowsPaths.h"
#include "tef/ServicosTef.h"

#include <QFile>
#include <QSaveFile>

namespace {

void Grava(const QList<OrdemSmartTefPendente> &ordens)
{
    const QString arquivo = ArquivoSmartTefPendente();
    if (ordens.isEmpty()) {
        QFile::remove(arquivo);
        return;
    }
    QByteArray bytes;
    for (const OrdemSmartTefPendente &o : ordens)
        bytes += QStringLiteral("%1|%2|%3|%4|%5\n")
                     .arg(o.iCodVenda)
                     .arg(o.iCodFormaPagamento)
                     .arg(o.sChargeId, o.sPayIdent, o.sValor)
                     .toUtf8();
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(
            QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(arquivo, f.errorString()).toStdString());
}

} // namespace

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

QList<OrdemSmartTefPendente> OrdensSmartTefPendentes()
{
    QList<OrdemSmartTefPendente> r;
    QFile f(ArquivoSmartTefPendente());
    if (!f.open(QIODevice::ReadOnly))
        return r;
    for (const QString &linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList c = linha.trimmed().split(QLatin1Char('|'));
        if (c.size() != 5)
            continue;
        OrdemSmartTefPendente o;
        o.iCodVenda = c.at(0).toInt();
        o.iCodFormaPagamento = c.at(1).toInt();
        o.sChargeId = c.at(2);
        o.sPayIdent = c.at(3);
        o.sValor = c.at(4);
        if (!o.sChargeId.isEmpty() || !o.sPayIdent.isEmpty())
            r << o;
    }
    return r;
}

void GuardaOrdemSmartTef(const OrdemSmartTefPendente &ordem)
{
    QList<OrdemSmartTefPendente> ordens = OrdensSmartTefPendentes();
    bool achou = false;
    for (OrdemSmartTefPendente &o : ordens)
        if (o.sChargeId == ordem.sChargeId && (o.sPayIdent.isEmpty() || o.sPayIdent == ordem.sPayIdent)) {
            o = ordem;
            achou = true;
            break;
        }
    if (!achou)
        ordens << ordem;
    Grava(ordens);
}

void EsqueceOrdemSmartTef(const QString &sChargeId, const QString &sPayIdent)
{
    QList<OrdemSmartTefPendente> ordens = OrdensSmartTefPendentes();
    const qsizetype antes = ordens.size();
    ordens.removeIf([&](const OrdemSmartTefPendente &o) {
        return o.sChargeId == sChargeId && (sPayIdent.isEmpty() || o.sPayIdent.isEmpty() || o.sPayIdent == sPayIdent);
    });
    if (ordens.size() != antes)
        Grava(ordens);
}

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
    if (!url.isEmpty())
        smartTef.URLBase = url;
    const QString ca =
        LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("SmartTEF"), QStringLiteral("ArquivoCA")).trimmed();
    if (!ca.isEmpty())
        smartTef.ConfiguracaoHttp().caFile = pdv::paths::mapPath(ca);
    return c;
}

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

QStringList ResolveSmartTefPendente()
{
    QStringList avisos;
    if (!DM)
        return avisos;
    for (const OrdemSmartTefPendente &o : OrdensSmartTefPendentes()) {
        try {
            if (VendaRegistradaComForma(o.iCodVenda, o.iCodFormaPagamento)) {
                EsqueceOrdemSmartTef(o.sChargeId, o.sPayIdent);
                continue;
            }
            TVUZoSmartTEF smartTef;
            ConfiguraSmartTef(smartTef, o.iCodFormaPagamento);
            if (smartTef.GWTokenIntegrador.isEmpty() || smartTef.URLBase.trimmed().isEmpty())
                continue;
            IVUZoSmartTEFCardDetailsListResponsePtr resposta;
            const bool ok = o.sPayIdent.isEmpty()
                                ? smartTef.OrdemPagamento().Consultar(QString(), resposta, o.sChargeId)
                                : smartTef.OrdemPagamento().Consultar(o.sPayIdent, resposta);
            if (!ok) {
                GravaLogOperacao(QStringLiteral("SmartTEF - ordem %1 %2 não consultada na partida: %3")
                                     .arg(o.sChargeId, o.sPayIdent, TextoErroSmartTef(smartTef.OrdemPagamento().RespostaErro())));
                continue;
            }
            // The order of the journal: by its identifier, else the newest of its charge id.
            const TVUZoSmartTEFCardDetailsList &lista = resposta->cards();
            int escolhida = -1;
            for (int i = 0; i < lista.Count(); ++i) {
                const TVUZoSmartTEFCardDetails &c = lista[i];
                if (!o.sPayIdent.isEmpty() ? c.payment_identifier == o.sPayIdent
                                           : (c.charge_id.isEmpty() || c.charge_id == o.sChargeId) &&
                                                 (escolhida < 0 || c.create_at >= lista[escolhida].create_at))
                    escolhida = i;
            }
            if (escolhida < 0) {
                // Never created at the service.
                EsqueceOrdemSmartTef(o.sChargeId, o.sPayIdent);
                continue;
            }
            const TVUZoSmartTEFCardDetails &c = lista[escolhida];
            switch (c.payment_status) {
            case TVUZoSmartTEFStatus::stsCNC: {
                const QString aviso =
                    QStringLiteral("Pagamento SmartTEF aprovado antes da parada do programa.\r"
                                   "Venda %1 - Valor R$ %2 - %3 NSU %4\r"
                                   "A venda não foi fechada: abra a venda e feche-a pelo SmartTEF; o pagamento "
                                   "aprovado será reconhecido sem nova cobrança.")
                        .arg(o.iCodVenda)
                        .arg(FormatFloat(QStringLiteral("#,##0.00"),
                                         Currency::fromDouble(c.payment_value > 0 ? c.payment_value : c.value)))
                        .arg(c.card_brand, c.nsu_host.isEmpty() ? c.nsu_sitef : c.nsu_host);
                GravaLogOperacao(QStringLiteral("SmartTEF - ") + QString(aviso).replace(QLatin1Char('\r'), QLatin1Char(' ')));
                avisos << aviso;
                if (o.sPayIdent.isEmpty() && !c.payment_identifier.isEmpty()) {
                    OrdemSmartTefPendente n = o;
                    n.sPayIdent = c.payment_identifier;
                    GuardaOrdemSmartTef(n);
                }
                break;
            }
            case TVUZoSmartTEFStatus::stsPDT:
            case TVUZoSmartTEFStatus::stsPROC_PAG: {
                // The sale was left: the terminal must not take this payment any more.
                IVUZoSmartTEFOrderResponsePtr cancelamento;
                if (!c.payment_identifier.isEmpty() &&
                    smartTef.OrdemPagamento().Cancelar(c.payment_identifier, cancelamento)) {
                    GravaLogOperacao(QStringLiteral("SmartTEF - ordem %1 (%2) aberta cancelada na partida")
                                         .arg(c.payment_identifier, o.sChargeId));
                    EsqueceOrdemSmartTef(o.sChargeId, o.sPayIdent);
                }
                break;
            }
            default:
                EsqueceOrdemSmartTef(o.sChargeId, o.sPayIdent);
                break;
            }
        } catch (const std::exception &e) {
            GravaLogOperacao(QStringLiteral("SmartTEF - ordem %1 não resolvida na partida: %2")
                                 .arg(o.sChargeId, QString::fromUtf8(e.what())));
        }
    }
    for (const QString &a : avisos)
        MensagemAtencao(a);
    return avisos;
}
