/*
 * Gives the card exchange its surroundings in the program and stores its results. AmbienteTefTela
 * shows messages, waits, prints and logs on behalf of TTefDiscado, while the free functions turn
 * transactions into cards and cards into receivables. ResolveTefPendente joins them for a closing
 * left open: it asks VendaFechadaTef about the sale, converts the transactions with
 * CartaoDaTransacao and writes them with GravaRecebiveisCartao. The database work goes through the
 * global DM, and the functions here that use it test it for null first.
 */
#include "tef/ServicosTef.h"

#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/screens/FrmStatus.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/paths/AppPaths.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/PromptService.h"

#include <QLabel>

#include <utility>

using pdv::db::Query;
using pdv::db::Transaction;

// TefLog.txt and the SmartTEF journal are kept here too, so pointing this elsewhere would leave
// journals of open payments unread.
QString PastaLocalTef()
{
    return AppPaths::programFolder();
}

// ---- Environment ----------------------------------------------------------------------

AmbienteTefTela::~AmbienteTefTela()
{
    // Hides the status window only if this object showed it, so a window shown by other code is
    // left to that code.
    if (m_statusAberto)
        TfrmStatus::Esconde();
}

// Writes to the label while it exists; the QPointer turns null if the label is destroyed, and
// messages then go to the status window. An empty text clears the label but does nothing to the
// status window. The text is remembered for UltimaMensagem in both cases.
void AmbienteTefTela::Mensagem(const QString &texto)
{
    m_ultima = texto;
    if (m_rotulo) {
        m_rotulo->setText(texto);
        // setText only schedules a paint; painting at once shows the message even if the exchange
        // keeps the event loop waiting.
        m_rotulo->repaint();
        return;
    }
    if (texto.isEmpty())
        return;
    TfrmStatus::Mostra(texto);
    m_statusAberto = true;
}

// The stop request is only raised here, not cleared by later pauses, so it holds until PararEspera
// collects it.
void AmbienteTefTela::Espera(int ms)
{
    // The cashier's Esc (or a close box) ends the exchange's wait.
    if (!PausaSemTravar(ms))
        m_parar = true;
}

bool AmbienteTefTela::PararEspera()
{
    // Reads and clears in one step: one request ends one wait, and the next call returns false
    // unless the cashier asks again.
    return std::exchange(m_parar, false);
}

// Prints until it succeeds or the cashier declines another try. Declining returns normally, so the
// caller does not learn that the receipt was not printed.
void AmbienteTefTela::Imprime(const QStringList &linhas)
{
    for (;;) {
        // The print text is shared and filled line by line; rebuilding it for each attempt keeps a
        // retry from adding the receipt a second time.
        LimpaTextoGerencial();
        for (const QString &l : linhas)
            AdicionaLinhaGerencial(l);
        try {
            ImprimeTextoGerencial(QString(), 80);
            return;
        } catch (const std::exception &e) {
            if (Pergunta(QStringLiteral("Erro ao imprimir o comprovante do cartão:\r%1\r\rTentar novamente?")
                             .arg(QString::fromUtf8(e.what())),
                         QString(), false) != IDYES)
                return;
        }
    }
}

void AmbienteTefTela::Informa(const QString &texto)
{
    PromptService &p = PromptService::current();
    p.beep();
    PromptRequest r;
    r.kind = PromptKind::Aviso;
    r.titulo = QStringLiteral("Atenção");
    r.texto = texto;
    r.informacao = true;
    p.ask(r);
}

void AmbienteTefTela::Registra(const QString &linha)
{
    GravaLinhaArquivo(CaminhoArquivoLogOperacao(), linha);
}

QDateTime AmbienteTefTela::Agora()
{
    return DataHoraAtual();
}

// ---- Brand, trace, receivables --------------------------------------------------------

CartaoTef CartaoDaTransacao(const tef::TransacaoTef &t)
{
    CartaoTef c;
    c.n = t.n;
    c.transacao = t;
    c.sRede = t.rede();
    c.sNSU = t.nsu();
    c.sAutorizacao = t.autorizacao();
    c.sTipoTransacao = t.tipo();
    bool ok = false;
    // The value arrives as text in cents: "1250" becomes 12.50. Text that is not a whole number
    // gives a zero value instead of an error.
    const qint64 centavos = t.valorCentavos().toLongLong(&ok);
    c.cValor = ok ? Currency::fromScaled(centavos, 2) : Currency();
    return c;
}

// Rate and days are cleared first, so without a database the caller gets brand 0, no rate and a
// due date equal to the issue date.
void BuscaBandeiraCartao(CartaoTef &cartao, Currency &cTaxa, int &iDias)
{
    cTaxa = Currency();
    iDias = 0;
    cartao.iCodBandeira = DM ? DM->BuscaCodigoBandeira(cartao.sRede, cartao.sTipoTransacao, cTaxa, iDias) : 0;
}

// The line includes the brand code, so BuscaBandeiraCartao has to run on the card beforehand or 0
// is logged.
void RegistraTefLog(const CartaoTef &cartao)
{
    const QString quatro = QStringLiteral("    ");
    GravaLinhaArquivo(PastaLocalTef() + QStringLiteral("/TefLog.txt"),
                      DataHoraAtual().toString(QStringLiteral("ddMMyyyyhhmm")) + quatro + cartao.sRede + quatro +
                          quatro + cartao.sTipoTransacao + quatro + QString::number(cartao.iCodBandeira) + quatro +
                          CurrToStr(cartao.cValor));
}

// Each card is written in a transaction of its own: a failure undoes that card alone, adds a
// notice and lets the others go on. No exception from a card's writing reaches the caller; the
// returned notices are the only sign of trouble.
QStringList GravaRecebiveisCartao(int iCodVenda, int iCodCliente, qint64 iNumeroPreVenda,
                                  const QList<CartaoTef> &cartoes)
{
    QStringList avisos;
    if (!DM)
        return avisos;
    // Ends the shared transaction first, because its uncommitted work would not be visible to the
    // separate transaction opened below. If it cannot be committed it is rolled back.
    try {
        if (DM->IBTransaction.inTransaction())
            DM->IBTransaction.commit();
    } catch (const std::exception &) {
        DM->IBTransaction.rollbackQuietly();
    }
    Transaction tr(&DM->IBDatabase);
    Query existe(&DM->IBDatabase, &tr), insere(&DM->IBDatabase, &tr);
    existe.setSQL(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER_ADM_CARTAO WHERE COD_VEN = :COD_VEN AND NSU = :NSU"));
    insere.setSQL(QStringLiteral(
        "INSERT INTO CONTAS_RECEBER_ADM_CARTAO (CODIGO, CODIGO_BANDEIRA, EMISSAO, VENCIMENTO, COD_CAI, COD_EMP, "
        "COD_VEN, VALOR, VALOR_PAGO, ACRESCIMO, DESCONTO, TAXA, COD_CLI, DOCUMENTO, PARCELA, REDE, NSU, AUTORIZACAO, "
        "TIPO_TRANSACAO) VALUES (NEXT VALUE FOR GNT_COD_CONTAS_RECEBER_ADM, :CODIGO_BANDEIRA, :EMISSAO, :VENCIMENTO, "
        ":COD_CAI, :COD_EMP, :COD_VEN, :VALOR, 0, 0, 0, :TAXA, :COD_CLI, :DOCUMENTO, 1, :REDE, :NSU, :AUTORIZACAO, "
        ":TIPO_TRANSACAO)"));
    // Read once, so the cards of one call share the same issue date even around midnight.
    const QDate hoje = DataHoraAtual().date();
    // Taken by value because the brand look-up writes into the card, while the caller's list stays
    // unchanged.
    for (CartaoTef c : cartoes) {
        const QString descricao = QStringLiteral("Rede: %1, NSU: %2, Valor: %3")
                                      .arg(c.sRede, c.sNSU, FormatFloat(QStringLiteral("#,##0.00"), c.cValor));
        try {
            Currency taxa;
            int dias = 0;
            BuscaBandeiraCartao(c, taxa, dias);
            tr.startTransaction();
            existe.paramByName(QStringLiteral("COD_VEN")).setInteger(iCodVenda);
            existe.paramByName(QStringLiteral("NSU")).setString(c.sNSU);
            existe.open();
            const bool jaGravado = existe.field(0).asInteger() > 0;
            existe.close();
            if (!jaGravado) {
                // Code 0 means that no brand was found; the column then gets NULL instead of a
                // code that points to nothing.
                if (c.iCodBandeira > 0)
                    insere.paramByName(QStringLiteral("CODIGO_BANDEIRA")).setInteger(c.iCodBandeira);
                else
                    insere.paramByName(QStringLiteral("CODIGO_BANDEIRA")).setNull();
                insere.paramByName(QStringLiteral("EMISSAO")).setDate(hoje);
                // The brand's days are counted from the issue date: 30 days from 10 March gives 9
                // April.
                insere.paramByName(QStringLiteral("VENCIMENTO")).setDate(hoje.addDays(dias));
                insere.paramByName(QStringLiteral("COD_CAI")).setInteger(iCodCaixa);
                insere.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmpresa);
                insere.paramByName(QStringLiteral("COD_VEN")).setInteger(iCodVenda);
                insere.paramByName(QStringLiteral("VALOR")).setCurrency(c.cValor);
                insere.paramByName(QStringLiteral("TAXA")).setCurrency(taxa);
                insere.paramByName(QStringLiteral("COD_CLI")).setInteger(iCodCliente);
                insere.paramByName(QStringLiteral("DOCUMENTO")).setString(QStringLiteral("CF ") +
                                                                          QString::number(iNumeroPreVenda));
                insere.paramByName(QStringLiteral("REDE")).setString(c.sRede.left(30));
                insere.paramByName(QStringLiteral("NSU")).setString(c.sNSU.left(20));
                insere.paramByName(QStringLiteral("AUTORIZACAO")).setString(c.sAutorizacao.left(20));
                insere.paramByName(QStringLiteral("TIPO_TRANSACAO")).setString(c.sTipoTransacao.left(20));
                insere.execSQL();
            }
            // Also reached when the row already existed, since the transaction must be ended
            // before the next card starts it again.
            tr.commit();
            // Added after the commit because the text says the receivable was written. A repeated
            // call that finds the row gives no second notice.
            if (!jaGravado && c.iCodBandeira <= 0)
                avisos << QStringLiteral("Bandeira do cartão não cadastrada (rede \"%1\", tipo \"%2\").\r"
                                         "O recebível do cartão foi gravado sem bandeira: %3.")
                              .arg(c.sRede, c.sTipoTransacao, descricao);
        } catch (const std::exception &e) {
            // Frees the transaction for the next card, without letting a rollback error replace
            // the one being reported.
            tr.rollbackQuietly();
            avisos << QStringLiteral("Erro ao gravar o recebível do cartão (%1):\r%2")
                          .arg(descricao, QString::fromUtf8(e.what()));
        }
    }
    // Notices use a carriage return between lines for the message box; in the log each must stay
    // on one line.
    for (const QString &a : avisos)
        GravaLogOperacao(QStringLiteral("TEF - ") + QString(a).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    return avisos;
}

// Decides by NFCE_ETAPA: a sale that does not exist or has a blank stage counts as not closed.
// Database errors are thrown to the caller.
bool VendaFechadaTef(int iCodVenda)
{
    if (!DM)
        return false;
    Transaction tr(&DM->IBDatabase);
    tr.setReadOnly(true);
    Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("SELECT NFCE_ETAPA FROM VENDAS WHERE COD_VEN = :CODVEN"));
    q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
    q.open();
    const bool fechada = !q.isEmpty() && !q.field(0).asString().trimmed().isEmpty();
    tr.commit();
    return fechada;
}

// Hands RecuperaTefPendente two callbacks, one telling whether a sale was closed and one writing
// the receivables of its cards. False means something is still open, or that an exception
// interrupted the resolution.
bool ResolveTefPendente(tef::TTefDiscado &tef)
{
    tef::RecuperacaoTef r;
    try {
        r = tef::RecuperaTefPendente(
            tef,
            [](int venda) {
                try {
                    return VendaFechadaTef(venda);
                } catch (const std::exception &) {
                    return false;
                }
            },
            [](const tef::DiarioTef &d, const QList<tef::TransacaoTef> &transacoes) {
                // Sale, customer and pre-sale number come from the journal, as the screen that
                // knew them is gone after a restart.
                QList<CartaoTef> cartoes;
                for (const tef::TransacaoTef &t : transacoes)
                    cartoes << CartaoDaTransacao(t);
                for (const QString &aviso : GravaRecebiveisCartao(d.iCodVenda, d.iCodCliente, d.iNumeroPreVenda, cartoes))
                    MensagemAtencao(aviso);
            });
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao resolver a transação TEF pendente:\r") + QString::fromUtf8(e.what()));
        return false;
    }
    // Logged only when something was pending. The three endings are tested in order, so
    // "confirmadas" or "desfeitas" appears only for a resolved closing.
    if (r.bHavia)
        GravaLogOperacao(QStringLiteral("TEF - transações pendentes da venda %1 %2")
                             .arg(r.iCodVenda)
                             .arg(!r.bResolvida ? QStringLiteral("não resolvidas (gerenciador sem resposta)")
                                  : r.bConfirmada ? QStringLiteral("confirmadas")
                                                  : QStringLiteral("desfeitas")));
    if (!r.bResolvida)
        MensagemAtencao(QStringLiteral("Há transação de cartão pendente da venda %1 que o Gerenciador Padrão não "
                                       "respondeu.\rVerifique se o Gerenciador Padrão está ativo: a transação será "
                                       "resolvida ao abrir o TEF ou ao reiniciar o programa.")
                            .arg(r.iCodVenda));
    return r.bResolvida;
}
