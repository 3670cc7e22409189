#include "sale/data/CancelaNFCe.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/EtapasNFCe.h"
#include "sale/data/LeituraBanco.h"
#include "sale/data/RecusasNFCe.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "fiscal/danfe/NFeDANFCeFR.h"
#include "fiscal/document/EventoNFe.h"
#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NFeServicosGerais.h"
#include "fiscal/services/NFeWebServices.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/VUZoDFeException.h"
#include "platform/base/DateUtils.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <stdexcept>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// The cancellation column holds 200 characters; the authority takes 255.
constexpr int kMaximoJustificativa = 200;
constexpr int kMinimoJustificativa = 15;

// A date after the zero date (30/12/1899); NULL is no date.
bool DataMarcada(const pdv::db::Field &f)
{
    return !f.isNull() && f.asDate() > QDate(1899, 12, 30);
}

// A cheque of the sale that went to the bank (and did not come back) or was
// paid after a return.
bool ChequeImpedeCancelamento(int venda)
{
    return Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("select PRIDEP_CHE, PRIDEV_CHE, SEGDEP_CHE, SEGDEV_CHE, PAGTODEV_CHE from CHEQUE "
                                "where COD_VENDA = :CODVENDA"));
        q.paramByName(QStringLiteral("CODVENDA")).setInteger(venda);
        q.open();
        for (; !q.eof(); q.next()) {
            const auto marcada = [&q](const char *c) { return DataMarcada(q.fieldByName(QString::fromLatin1(c))); };
            const bool impede = marcada("PAGTODEV_CHE") ? true
                                : marcada("SEGDEP_CHE") ? !marcada("SEGDEV_CHE")
                                                        : marcada("PRIDEP_CHE") && !marcada("PRIDEV_CHE");
            if (impede)
                return true;
        }
        return false;
    });
}

struct ContasDaVenda {
    int pagas = 0, total = 0;
};

ContasDaVenda ContasReceberDaVenda(int venda)
{
    return Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("select count(*) RECEBER, coalesce(sum(iif(DTPAGTO_CTR is null, 0, 1)), 0) PAGOS "
                                "from CONTAS_RECEBER where COD_VENDA = :CODVEN"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(venda);
        q.open();
        ContasDaVenda c;
        c.total = q.fieldByName(QStringLiteral("RECEBER")).asInteger();
        c.pagas = q.fieldByName(QStringLiteral("PAGOS")).asInteger();
        return c;
    });
}

void Executa(Query &q, const QString &sql, int venda)
{
    q.setSQL(sql);
    q.paramByName(QStringLiteral("CODVEN")).setInteger(venda);
    q.execSQL();
}

// The event's print with its preview and print dialog, whatever the
// register's settings say; the note's shop as the DANFC-e prints it.
void ImprimeEvento(TNFe &nfe)
{
    TVUZoNFeDANFCEFR &danfe = DM->DANFCe();
    const bool preview = danfe.MostraPreview, setup = danfe.MostraSetup;
    danfe.MostraPreview = true;
    danfe.MostraSetup = true;
    struct Restaura {
        TVUZoNFeDANFCEFR &d;
        bool preview, setup;
        ~Restaura()
        {
            d.MostraPreview = preview;
            d.MostraSetup = setup;
        }
    } restaura{danfe, preview, setup};
    ImprimeComTextosDaLoja(nfe, [] { DM->NFCe().ImprimirEvento(); });
}

QString Ambiente()
{
    return DM->NFCeEmProducao() ? QStringLiteral("P") : QStringLiteral("H");
}

} // namespace

void GravaCancelamentoNFCe(int iCodVenda, const RegistroCancelamento &r)
{
    Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        if (r.bExcluiFinanceiro) {
            Executa(q, QStringLiteral("delete from CONTAS_RECEBER where COD_VENDA = :CODVEN"), iCodVenda);
            Executa(q, QStringLiteral("delete from CHEQUE where COD_VENDA = :CODVEN"), iCodVenda);
        }
        Executa(q, QStringLiteral("update ITENS_VENDA set CANCELADO = 1, VENDA_CANCELADA = 1 where COD_VEN = :CODVEN"),
                iCodVenda);
        Executa(q, QStringLiteral("UPDATE OUTRAS_SAIDAS SET CANCELADA = 1 WHERE COD_VENDA = :CODVEN"), iCodVenda);
        q.setSQL(QStringLiteral(
            "UPDATE VENDAS SET CANCELADA_VEN = 1, NFCE_PROT_CANCELAMENTO = :PROT, NFCE_COD_EVENTO = '1', "
            "NFCE_MOTIVO_CANCELAMENTO = :MOTIVO, NFCE_ID_CANCELAMENTO = :ID, NFCE_XML_CANCELAMENTO = CAST(:XML AS BLOB SUB_TYPE BINARY), "
            "NFCE_DATA_HORA_CANC = :DATAHORA, "
            "NFCE_PROTOCOLO = IIF(COALESCE(NFCE_PROTOCOLO, '') = '', :PROTAUT, NFCE_PROTOCOLO), "
            "STATUS_FISCAL = 0, NFCE_ETAPA = IIF(NFCE_ETAPA IS NULL, NULL, 'F') WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("PROT")).setString(r.sProtocolo);
        q.paramByName(QStringLiteral("MOTIVO")).setString(r.sMotivo.left(kMaximoJustificativa));
        q.paramByName(QStringLiteral("ID")).setString(r.sIdEvento);
        q.paramByName(QStringLiteral("XML")).setValue(pdv::db::Value(pdv::db::utf8TextBlob(DM->IBDatabase, r.sXmlEvento)));
        q.paramByName(QStringLiteral("DATAHORA")).setDateTime(r.dhCancelamento.isValid() ? r.dhCancelamento
                                                                                          : DataHoraAtual());
        if (r.sProtocoloAutorizacao.isEmpty())
            q.paramByName(QStringLiteral("PROTAUT")).setNull();
        else
            q.paramByName(QStringLiteral("PROTAUT")).setString(r.sProtocoloAutorizacao);
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.execSQL();
        if (q.rowsAffected() != 1)
            throw std::runtime_error(QStringLiteral("Venda %1 não encontrada").arg(iCodVenda).toStdString());
        tr.commit();
    } catch (...) {
        DesfazTransacao(tr);
        throw;
    }
}

bool PodeCancelarNFCe(const NFCeDaVenda &v)
{
    if (v.bInutilizada) {
        MensagemAtencao(QStringLiteral("NFCe INUTILIZADA\rNão pode ser cancelada!"));
        return false;
    }
    if (v.contingencia() && !v.autorizada()) {
        MensagemAtencao(QStringLiteral("NFCe em CONTINGENCIA\rNão pode ser cancelada!"));
        return false;
    }
    // The event names the authorization it cancels.
    if (!v.autorizada() || v.sXml.trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("NFCe não autorizada\rNão pode ser cancelada!"));
        return false;
    }
    if (v.bCancelada && !v.sProtCancelamento.isEmpty()) {
        MensagemAtencao(QStringLiteral("NFCe já cancelada\rProtocolo do cancelamento: ") + v.sProtCancelamento);
        return false;
    }
    return true;
}

DesfechoCancelamento CancelaNFCe(const NFCeDaVenda &v, const QString &sJustificativa)
{
    const QString justificativa = sJustificativa.trimmed();
    if (justificativa.size() < kMinimoJustificativa) {
        MensagemAtencao(QStringLiteral("Justificativa mínima com 15 Caracteres!"));
        return DesfechoCancelamento::Parado;
    }
    if (justificativa.size() > kMaximoJustificativa) {
        MensagemAtencao(QStringLiteral("Justificativa máxima com 200 Caracteres!"));
        return DesfechoCancelamento::Parado;
    }
    if (!PodeCancelarNFCe(v))
        return DesfechoCancelamento::Parado;
    if (ChequeImpedeCancelamento(v.iCodVenda)) {
        MensagemAtencao(QStringLiteral("Existe Cheque Descontado não é possivel cancelar a venda"));
        return DesfechoCancelamento::Parado;
    }
    const ContasDaVenda contas = ContasReceberDaVenda(v.iCodVenda);
    if (contas.pagas > 0) {
        MensagemAtencao(QStringLiteral("Existe Contas a Receber Pago não é possivel cancelar a venda"));
        return DesfechoCancelamento::Parado;
    }
    if (contas.total > 0 &&
        Pergunta(QStringLiteral("Existe Contas a Receber para esta venda será Excluido, Deseja Continuar")) != IDYES)
        return DesfechoCancelamento::Parado;

    iLibCodVenda = v.iCodVenda;
    iLibCodNF = v.iNumeroNotaFiscal;
    iLibCodOrcamento = v.iCodDav;
    iLibCodCliente = v.iCodCliente;
    iLibCodVendedor = v.iCodVendedor;
    if (!PedeSenhaEspecial(QStringLiteral("J13633")))
        return DesfechoCancelamento::Parado;

    DM->ConfiguraNFCe();
    TVUZoNFe &nfe = DM->NFCe();
    NotaFiscal &nota = CarregaNotaDaVenda(v);
    TEventoNFe &eventos = nfe.EventoNFe();
    eventos.Evento.Clear();
    eventos.idLote = 1;
    TInfEvento &e = eventos.Evento.New().InfEvento;
    e.chNFe = nota.NFe().infNFe.ID.mid(3, 44);
    e.CNPJ = nota.NFe().Emit.CNPJCPF;
    e.detEvento.nProt = v.sProtocolo;
    DefinirAgoraFiscal(nfe, e.chNFe.left(2).toInt(), e.dhEvento, e.FusodhEvento);
    e.tpEvento = TVUZoTipoEvento::teCancelamento;
    e.detEvento.xJust = justificativa;
    try {
        nfe.EnviarEvento(1);
    } catch (const EVUZoDFeRespostaRecusada &falha) {
        // An answer about another event cancels nothing; the log says why.
        GravaLogNFCe(QStringLiteral("Cancelamento da NFC-e: ") + falha.message(), v.iCodVenda, true);
        throw;
    }

    const TInfEventoCollectionItem &enviado = eventos.Evento[0];
    const TRetInfEvento &ret = enviado.RetInfEvento;
    // 155: registered after the period the law gives, cancelled all the same.
    if (ret.cStat != 135 && ret.cStat != 155) {
        QString texto = QStringLiteral("Cancelamento não realizado\r") +
                        (ret.cStat == 0 ? QStringLiteral("A SEFAZ não devolveu o resultado do evento") : ret.xMotivo);
        // A refusal no later try changes, or a request that gets the same
        // answer as long as it is sent as it is: said as such.
        const RespostaCancelamento tipo = ClassificaCancelamento(ret.cStat);
        if (tipo == RespostaCancelamento::Definitiva)
            texto += QStringLiteral("\rEsta NFC-e não pode mais ser cancelada pelo programa: %1. Para cancelá-la, o "
                                    "contador da loja faz o pedido à SEFAZ do estado por requerimento.")
                         .arg(PorQueNaoCancela(ret.cStat));
        else if (tipo == RespostaCancelamento::PedidoErrado)
            texto += QStringLiteral("\rO pedido foi recusado porque %1. Enviado de novo como está, ele teria a mesma "
                                    "resposta: confira o pedido com o contador da loja antes de tentar outra vez.")
                         .arg(PorQueOPedidoFoiRecusado(ret.cStat));
        MensagemAtencao(texto);
        return DesfechoCancelamento::Concluido;
    }

    RegistroCancelamento r;
    r.sProtocolo = ret.nProt;
    r.sMotivo = justificativa;
    r.sIdEvento = enviado.InfEvento.id.mid(2, 52);
    r.sXmlEvento = QString::fromUtf8(ret.XML);
    r.dhCancelamento = DataHoraAtual();
    r.bExcluiFinanceiro = DM->RetornaStringTabela(QStringLiteral("CANCELA_VENDA_EXCLUI_FINANCEIRO"),
                                                  QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                                  iCodEmpresa)
                              .trimmed() == QLatin1String("S");
    try {
        GravaCancelamentoNFCe(v.iCodVenda, r);
    } catch (const std::exception &falha) {
        GravaLogNFCe(QStringLiteral("Cancelamento registrado na SEFAZ (protocolo ") + r.sProtocolo +
                         QStringLiteral(") e não gravado na venda:\r") + TextoErro(falha),
                     v.iCodVenda, true);
        MensagemAtencao(QStringLiteral("Erro ao efetuar o processo\r") +
                        QStringLiteral("O cancelamento foi registrado na SEFAZ (protocolo ") + r.sProtocolo +
                        QStringLiteral("). Use \"Consultar NFC-e\" para gravá-lo na venda.\r") + TextoErro(falha));
        return DesfechoCancelamento::Concluido;
    }
    MensagemAtencao(QStringLiteral("Venda Cancelada com sucesso"));
    try {
        ImprimeEvento(nota.NFe());
    } catch (const std::exception &falha) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir o cancelamento:\r") + TextoErro(falha));
    }
    return DesfechoCancelamento::Concluido;
}

PedidoInutilizacao InutilizacaoDaVenda(const NFCeDaVenda &v)
{
    PedidoInutilizacao p;
    p.iAno = DataHoraAtual().date().year();
    p.iSerie = v.iSerie;
    p.iInicial = p.iFinal = v.iNumero;
    return p;
}

bool InutilizaNFCe(const PedidoInutilizacao &p)
{
    const QString justificativa = p.sJustificativa.trimmed();
    if (justificativa.size() < kMinimoJustificativa) {
        MensagemAtencao(QStringLiteral("Justificativa informada inválida.\r Quantidade mínima 15 caracteres"));
        return false;
    }
    if (p.iInicial <= 0 || p.iFinal < p.iInicial) {
        MensagemAtencao(QStringLiteral("Faixa de numeração inválida"));
        return false;
    }
    const QString cnpj = RetiraSeparadores(DM->RetornaStringTabela(QStringLiteral("CNPJ_EMP"), QStringLiteral("EMPRESA"),
                                                                   QStringLiteral("COD_EMP"), iCodEmpresa));
    DM->ConfiguraNFCe();
    TWebServices &ws = DM->NFCe().WebServices();
    try {
        ws.Inutiliza(cnpj, justificativa, p.iAno, 65, p.iSerie, p.iInicial, p.iFinal);
    } catch (const EVUZoDFeRespostaRecusada &e) {
        // An answer about another range voids nothing; the error log keeps why.
        GravaLogErro(QStringLiteral("Gerenciar NFC-e"), QStringLiteral("Inutilização não realizada"), e.message());
        return true;
    } catch (const std::exception &e) {
        // Nothing is written for a voiding the authority did not register.
        MensagemAtencao(QStringLiteral("Inutilização não realizada\r") + TextoErro(e));
        return true;
    }
    const TNFeInutilizacao &inut = ws.Inutilizacao();
    Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral(
            "INSERT INTO INUTILIZACOES (COD_INU, COD_USU, COD_EMP, DATA_HORA, ANO, SERIE, NUMERO_INICIAL, "
            "NUMERO_FINAL, MODELO, JUSTIFICATIVA, MOTIVO, PROTOCOLO, RESPOSTA) VALUES (GEN_ID(GEN_INUTILIZACOES, 1), "
            ":CODUSU, :CODEMP, :DATAHORA, :ANO, :SERIE, :NUMEROINICIAL, :NUMEROFINAL, :MODELO, :JUSTIFICATIVA, "
            ":MOTIVO, :PROTOCOLO, :RESPOSTA)"));
        q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("DATAHORA")).setDateTime(DataHoraAtual());
        q.paramByName(QStringLiteral("ANO")).setString(QString::number(p.iAno));
        q.paramByName(QStringLiteral("SERIE")).setString(QString::number(p.iSerie));
        q.paramByName(QStringLiteral("NUMEROINICIAL")).setInteger(p.iInicial);
        q.paramByName(QStringLiteral("NUMEROFINAL")).setInteger(p.iFinal);
        q.paramByName(QStringLiteral("MODELO")).setString(QStringLiteral("65"));
        q.paramByName(QStringLiteral("JUSTIFICATIVA")).setString(justificativa);
        q.paramByName(QStringLiteral("MOTIVO")).setString(inut.xMotivo());
        q.paramByName(QStringLiteral("PROTOCOLO")).setString(inut.Protocolo());
        q.paramByName(QStringLiteral("RESPOSTA")).setString(inut.RetWS());
        q.execSQL();
        // Only this company's receipts of that environment carry those numbers.
        q.setSQL(QStringLiteral("UPDATE VENDAS SET INUTILIZADA = 'S', STATUS_FISCAL = 0 "
                                "WHERE (NFCE_NUM >= :NUM_INICIAL AND NFCE_NUM <= :NUM_FINAL) AND NFCE_SERIE = :NFCE_SERIE "
                                "AND COD_EMP = :CODEMP AND NFCE_AMBIENTE = :AMBIENTE"));
        q.paramByName(QStringLiteral("NUM_INICIAL")).setInteger(p.iInicial);
        q.paramByName(QStringLiteral("NUM_FINAL")).setInteger(p.iFinal);
        q.paramByName(QStringLiteral("NFCE_SERIE")).setInteger(p.iSerie);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("AMBIENTE")).setString(Ambiente());
        q.execSQL();
        tr.commit();
    } catch (const std::exception &e) {
        DesfazTransacao(tr);
        MensagemAtencao(QStringLiteral("Erro gravar inutilização\r") + QStringLiteral("Protocolo da SEFAZ: ") +
                        inut.Protocolo() + QLatin1Char('\r') + TextoErro(e));
        return true;
    }
    MensagemAtencao(QStringLiteral("Numeração inutilizada\rProtocolo: ") + inut.Protocolo());
    return true;
}
