/*
 * Turns instalments into numbered boletos, prints or mails them, and records them in remittances
 * for the bank. IniciaBoleta loads the account and clears the batch; each insertion then reads an
 * instalment, reuses or takes a number under the lock of the account's row, and appends the result
 * to m_titulos, which printing, PDF, e-mail and GerarRemessa share. A remittance takes its number,
 * marks its instalments and stores its file in one transaction, and is delivered into the folder
 * afterwards. At start-up a timer runs the same steps, without a batch, for the accounts that have
 * a remittance folder.
 */
#include "cash_receivables/boletos/udmBoletos.h"

#include "cash_receivables/boletos/ArquivosRemessa.h"
#include "cash_receivables/boletos/Remessa.h"
#include "cash_receivables/boletos/SaidaBanco.h"
#include "cash_receivables/data/EstacoesEmExecucao.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/FrmStatus.h"
#include "core/screens/UPadraoVidOdo.h"
#include "core/screens/USelEmp.h"
#include "platform/base/DateUtils.h"
#include "platform/base/DocumentChecks.h"
#include "platform/base/Format.h"
#include "platform/base/Rounding.h"
#include "platform/db/DbError.h"
#include "platform/paths/AppPaths.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/print/Printers.h"
#include "platform/ui/ChamadaServico.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "reports_messaging/UFrmSendEmail.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace boletos {

namespace {

void Atencao(const QString &texto) { MensagemAtencao(texto, QString(), false, 10); }

// The account's row another station holds (it numbers a boleto or takes a
// remittance's number, each a short step) is waited for this long, a
// second at a time, the status window saying so: longer, that station
// stopped in its step (frozen, or its machine gone before the server
// noticed), and the batch goes on without what needed the row.
constexpr int kEsperaContaMs = 6000;

// The program folder, without a trailing separator.
QString PastaPrograma()
{
    // PastaProgramaIni wins when it gives a folder, and the platform's program folder is the
    // fallback. Pasta maps the account's configured folders against the result.
    const QString p = PastaProgramaIni();
    return p.isEmpty() ? AppPaths::programFolder() : p;
}

QString Data(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// A folder of the account's settings as a local folder ending in "/" ("" when
// not set).
QString Pasta(const QString &configurada)
{
    // Blank text gives "", which GerarRemessa and the start-up work test as "no folder
    // configured", so it must not become "/".
    const QString p = configurada.trimmed();
    if (p.isEmpty())
        return QString();
    QString local = pdv::paths::mapPath(p, PastaPrograma());
    // Callers append a file name directly (m_dirRemessa + nome), so "/srv/remessas" has to leave
    // here as "/srv/remessas/".
    if (!local.endsWith(QLatin1Char('/')))
        local += QLatin1Char('/');
    return local;
}

// The stored number of an instalment: 0 when it has none; -1 when the text
// is not a number (it is then left alone rather than replaced).
qint64 NumeroGravado(const QString &texto)
{
    // "00010" gives 10, blank text 0, "-5" 0 and "12A" -1. Digits too long for 64 bits also fail
    // the conversion and give -1, so such a text is refused instead of being taken for an
    // instalment without a number.
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? qMax<qint64>(n, 0) : -1;
}

} // namespace

// Runs `passo` until it gets through, the cashier stops waiting or the limit passes. `passo`
// receives the lock wait in seconds and must be a whole transaction that can be run again from its
// start, because a lock conflict leaves it halfway. Vez::Feita means the step ran to its end, not
// that it succeeded: callers carry the outcome out in a captured variable. Errors other than lock
// conflicts reach the caller.
TDMBoletos::Vez TDMBoletos::NaContaLivre(const std::function<void(int)> &passo)
{
    // Once a batch met the row held, the rest of it only looks (no wait):
    // the cashier was told, and a batch never waits twice.
    const int limite = m_esperaConta == Vez::Feita ? kEsperaContaMs : 0;
    QElapsedTimer relogio;
    relogio.start();
    bool mostrou = false;
    Vez vez = Vez::Feita;
    for (int passageiros = 0;;) {
        // With no wait left for this batch the engine is asked not to wait at all, so a held row
        // ends the step at once instead of costing another second per instalment.
        const int espera = limite > 0 ? 1 : 0;
        const qint64 inicio = relogio.elapsed();
        try {
            // A second at most on the screen's thread: the engine's own
            // lock time-out, never a guess of how long the other takes.
            passo(espera);
            break;
        } catch (const pdv::db::DbError &e) {
            // A conflict that came before the lock wait ran out means the other transaction ended,
            // so the step runs again without a pause. The counter moves on such conflicts alone:
            // the first four retry at once, and from the fifth on the loop falls through to the
            // limit and the pause, so a busy account cannot keep it spinning.
            if (e.kind() != pdv::db::DbError::Kind::LockConflict)
                throw;
            // The other station's step committed meanwhile: at once again.
            if (ConflitoPassageiro(relogio.elapsed() - inicio, espera) && ++passageiros < 5)
                continue;
        }
        // The limit is tested between tries, not during one, so the whole wait can pass
        // kEsperaContaMs by about the length of a last try.
        const qint64 resta = limite - relogio.elapsed();
        if (resta <= 0) {
            vez = Vez::Ocupada;
            break;
        }
        // The seconds are rounded up: with 2300 ms gone of 6000, 3700 remain and (3700 + 999) /
        // 1000 shows 4; the last millisecond still shows 1, not 0.
        TfrmStatus::Mostra(QStringLiteral("A conta %1 está em uso por outra estação (numerando boletos ou registrando "
                                          "uma remessa).\nAguardando a conta: %2 s (Esc: parar de esperar)")
                               .arg(iConta)
                               .arg((resta + 999) / 1000));
        mostrou = true;
        // The pause keeps the screen alive between tries; when it returns false the wait ends as
        // Desistiu, which ContaEmUso words differently from a wait that ran out.
        if (!PausaSemTravar(200)) {
            vez = Vez::Desistiu;
            break;
        }
    }
    if (mostrou)
        TfrmStatus::Esconde();
    // The first failed wait is the one kept for the batch. Later steps fail as Ocupada with no
    // wait at all, and letting them overwrite a Desistiu would tell the cashier of a time-out that
    // did not happen. IniciaBoleta resets it.
    if (vez != Vez::Feita && m_esperaConta == Vez::Feita)
        m_esperaConta = vez;
    return vez;
}

// Meaningful after NaContaLivre gave something other than Feita. The text has no full stop because
// callers continue it with ": ..." and what the batch lost.
QString TDMBoletos::ContaEmUso() const
{
    return m_esperaConta == Vez::Desistiu
               ? QStringLiteral("A conta %1 estava em uso por outra estação e a espera por ela foi interrompida").arg(iConta)
               : QStringLiteral("A conta %1 ficou em uso por outra estação por mais de %2 s (numerando boletos ou "
                                "registrando uma remessa)")
                     .arg(iConta)
                     .arg(kEsperaContaMs / 1000);
}

// The list is emptied once said, so printing and then generating the remittance of one batch names
// these instalments a single time.
void TDMBoletos::DizSemNumero()
{
    if (m_semNumero.isEmpty())
        return;
    Atencao(ContaEmUso() + QStringLiteral(": as parcelas %1 ficaram sem boleto. Gere os boletos delas de novo quando a "
                                          "conta estiver livre.")
                               .arg(m_semNumero.join(QStringLiteral(", "))));
    m_semNumero.clear();
}

TDMBoletos::TDMBoletos()
{
    // The three queries share IBTrBoleto, so an instalment and its payer are read in one
    // transaction. Their database is set later, in ConfiguraBoleto, since the data module may not
    // exist yet when this object is made.
    for (pdv::db::Query *q : {&QBuscaParc, &QCliente, &QConta})
        q->setTransaction(&IBTrBoleto);
    // The LEFT JOIN keeps an instalment whose payment form is missing. LeParcela reads just the
    // first row of the result.
    QBuscaParc.setSQL(QStringLiteral(
        "SELECT * FROM CONTAS_RECEBER R LEFT JOIN FORMAS_PAGAMENTO F ON R.CODIGO_FORMA_PAGAMENTO = F.CODIGO "
        "WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ ORDER BY COD_CTR, SEQUENCIA_CTR, PARCELA_CTR"));
    QCliente.setSQL(QStringLiteral(
        "SELECT COD_CLI, NOME_CLI, ENDRES_CLI, CNPJ_CLI, BAIRES_CLI, CIDRES_CLI, ESTRES_CLI, DOC_CLI, FJ_CLI, CPF_CLI, "
        "EMAIL_CLI, NUMRES_CLI, CEPRES_CLI, DIASPROTESTOBOLETO_CLI, DIASCARENCIABOLETO_CLI FROM CLIENTE "
        "WHERE COD_CLI = :COD"));
    QConta.setSQL(QStringLiteral("Select * from Contas_Corrente where cod_conta = :codconta"));
}

TDMBoletos::~TDMBoletos()
{
    // The global pointer is cleared only when it points to this object: ConcluiPendencias makes a
    // module of its own on the stack, and its end must not take away the one the screens use.
    if (::DMBoletos == this)
        ::DMBoletos = nullptr;
}

// Throws a DbError instead of returning null, so a call made before the data module exists ends in
// the same handlers as a database failure.
pdv::db::Database *TDMBoletos::BaseDados() const
{
    if (!DM)
        throw pdv::db::DbError::usage(QStringLiteral("Módulo de dados não iniciado"));
    return &DM->IBDatabase;
}

// Loads the account's row and derives the bank, beneficiary, folders and layouts from it.
// iPadraoImpressa 0 takes the printed layout from the account, while 1 to 4 force one. It does not
// set iConta, which callers assign first, and database errors pass through to them.
bool TDMBoletos::ConfiguraBoleto(int iCodConta, int iPadraoImpressa)
{
    pdv::db::Database *base = BaseDados();
    IBTrBoleto.setDatabase(base);
    for (pdv::db::Query *q : {&QBuscaParc, &QCliente, &QConta})
        q->setDatabase(base);
    ReiniciaLeitura(IBTrBoleto);
    QConta.close();
    QConta.paramByName(QStringLiteral("codconta")).setInteger(iCodConta);
    QConta.open();
    // The row is copied as trimmed text before the query closes, because the fields are gone
    // afterwards. Keys are stored in capitals, so each lookup through `campo` must be written in
    // capitals too.
    QHash<QString, QString> conta;
    if (!QConta.isEmpty())
        for (const QString &nome : QConta.fieldNames())
            conta.insert(nome.toUpper(), QConta.fieldByName(nome).asString().trimmed());
    QConta.close();
    IBTrBoleto.commit();
    // An unknown account returns before any member changes, so m_conta, the bank and the folders
    // still belong together.
    if (conta.isEmpty())
        return false;
    m_conta = conta;
    auto campo = [&conta](const char *nome) { return conta.value(QString::fromLatin1(nome)); };

    // An account whose bank is not in the table has no bank: the previous
    // account's would print its code on this account's slips.
    m_banco = CriaBanco(TipoCobrancaDoNome(campo("BANCO"), TipoCobranca::Nenhum));
    Cedente c;
    c.CodigoTransmissao = campo("VUZOCODIGODETRANSMISSAO");
    c.Agencia = campo("AGENCIACEDENTE");
    c.AgenciaDigito = campo("AGENCIADIGITOCEDENTE");
    c.Conta = campo("CONTACORRENTECEDENTE");
    c.ContaDigito = campo("CONTACORRENTEDIGITOCEDENTE");
    // A valid CPF wins over a CNPJ; without either the slip shows none
    // (never the previous account's).
    if (!FormataCNPJ(campo("VUZOCNPJ")).isEmpty()) {
        c.TipoInscricao = TipoPessoa::Juridica;
        c.CNPJCPF = SomenteDigitos(campo("VUZOCNPJ"));
    }
    if (!FormataCPF(campo("VUZOCPF")).isEmpty()) {
        c.TipoInscricao = TipoPessoa::Fisica;
        c.CNPJCPF = SomenteDigitos(campo("VUZOCPF"));
    }
    c.CodigoCedente = campo("VUZOCODIGOCEDENTE");
    c.Convenio = campo("VUZOCODIGOCONVENIO");
    c.Modalidade = campo("VUZOESPECIEMOD");
    c.NomeCedente = campo("VUZOEMITENTE");
    c.Logradouro = sEnderecoEmpresa;
    c.Bairro = sBairroEmpresa;
    c.NumeroRes = sNumeroEmpresa;
    c.Cidade = sCidadeEmpresa;
    c.UF = sEstadoEmpresa;
    c.CEP = SomenteDigitos(sCEPEmpresa);
    m_cedente = c;
    m_especieMod = campo("VUZOESPECIEMOD");
    m_dirRemessa = Pasta(campo("VUZOCAMINHOARQUIVOREMESSA"));
    m_dirRetorno = Pasta(campo("VUZOCAMINHOARQUIVORETORNO"));
    m_dirLogos = Pasta(campo("VUZOCAMINHOLOGOS"));
    const QString layout = campo("VUZOLAYOUTREMESSA");
    if (layout == QLatin1String("C240"))
        m_layoutRemessa = LayoutRemessa::C240;
    else if (layout == QLatin1String("C400"))
        m_layoutRemessa = LayoutRemessa::C400;
    switch (iPadraoImpressa) {
    case 0: {
        const QString impressao = campo("VUZOLAYOUTIMPRESSAO");
        if (impressao == QLatin1String("Boleta"))
            m_layoutImpressao = LayoutImpressao::Fatura;
        else if (impressao == QLatin1String("Carne"))
            m_layoutImpressao = LayoutImpressao::Carne;
        else if (impressao == QLatin1String("Padrao"))
            m_layoutImpressao = LayoutImpressao::Padrao;
        else if (impressao == QLatin1String("PadraoEntrega"))
            m_layoutImpressao = LayoutImpressao::PadraoEntrega;
        break;
    }
    case 1: m_layoutImpressao = LayoutImpressao::Fatura; break;
    case 2: m_layoutImpressao = LayoutImpressao::Carne; break;
    case 3: m_layoutImpressao = LayoutImpressao::Padrao; break;
    case 4: m_layoutImpressao = LayoutImpressao::PadraoEntrega; break;
    default: break;
    }
    m_carteira = campo("VUZOCARTEIRA");
    m_especieDoc = campo("VUZOESPECIEDOC");
    m_aceite = campo("VUZOACEITE") == QLatin1String("S");
    m_localPagamento = campo("VUZOLOCALPAG");
    // The program's "temp" folder, the one the reports use.
    sDirArqPDF_HTML = TEnviarRelatorioReport::PastaTemp() + QLatin1Char('/');
    return true;
}

// Starts a batch on an account: it must come before any insertion, and before IniciaRemessa,
// because it discards a remittance already opened. Each refusal is told to the cashier here, so
// callers need only stop on false.
bool TDMBoletos::IniciaBoleta(int iCodConta, int iPadraoImpressa)
{
    try {
        iConta = iCodConta;
        // Trimmed and cut to 100 characters exactly as at start-up. This text is stored as
        // BOLETO_ESTACAO and later compared for equality, so a different cut would make a
        // station's own boletos look like another's.
        sEstacao = RetornaNomeComputador().trimmed().left(100);
        if (!ConfiguraBoleto(iCodConta, iPadraoImpressa)) {
            Atencao(QStringLiteral("Conta corrente [%1] não encontrada para emissão de boletos").arg(iCodConta));
            return false;
        }
        sEmail.clear();
        m_titulos.clear();
        m_semNumero.clear();
        // Gives the new batch its full wait for the account's row again, even if the previous
        // batch gave up on it.
        m_esperaConta = Vez::Feita;
        m_remessa = Remessa();
        const QString proximo = m_conta.value(QStringLiteral("VUZONOSSONUMEROPROXIMO"));
        if (!m_banco) {
            Atencao(QStringLiteral("Banco da conta [%1] não permite emitir boletos: [%2]")
                        .arg(iCodConta)
                        .arg(m_conta.value(QStringLiteral("BANCO"))));
            return false;
        }
        if (proximo.isEmpty()) {
            Atencao(QStringLiteral("Não foi definido o Nosso Numero na configuração da conta"));
            return false;
        }
        // An early check so that a badly configured account is refused before any instalment is
        // read. The value may be stale by the time a number is needed: NumeroNovo reads the
        // counter again under the lock. "00010" gives number 10 and width 5.
        iNossoNumero = NumeroGravado(proximo);
        iLenNossoNumero = int(proximo.size());
        if (iNossoNumero <= 0) {
            Atencao(QStringLiteral("Nosso Número da conta inválido: [%1]").arg(proximo));
            return false;
        }
        return true;
    } catch (const pdv::db::DbError &e) {
        IBTrBoleto.rollbackQuietly();
        Atencao(QStringLiteral("Erro ao ler a conta dos boletos\r") + e.message());
        return false;
    }
}

bool TDMBoletos::InsereBoleto(int iCodCtr, int iSeq, int iCodRemessa, bool bCarne, OcorrenciaBoleto ocorrencia,
                              int iParc, int iTotParc)
{
    // Any occurrence other than a write-off is treated as a registration.
    const TipoOcorrencia o = ocorrencia == OcorrenciaBoleto::RemessaBaixar ? TipoOcorrencia::RemessaBaixar
                                                                           : TipoOcorrencia::RemessaRegistrar;
    return Insere(iCodCtr, iSeq, iCodRemessa, bCarne, o, iParc, iTotParc, false);
}

// Inserts in the older way (bAntigo): the bar code and digit line are computed for the slip but
// not stored on the instalment, and the booklet mark is written in a separate update.
bool TDMBoletos::InsereBoleto1(int iCodCtr, int iSeq, int iCodRemessa, bool bCarne)
{
    return Insere(iCodCtr, iSeq, iCodRemessa, bCarne, TipoOcorrencia::RemessaRegistrar, 0, 0, true);
}

// Reads the instalment and its payer and fills everything of the title except its number, codes,
// occurrence and instalment position, which the callers set. A false return has already told the
// cashier why and ended the transaction; on a DbError the caller must roll IBTrBoleto back.
bool TDMBoletos::LeParcela(int iCodCtr, int iSeq, Titulo &t, Gravado &gravado)
{
    ReiniciaLeitura(IBTrBoleto);
    QBuscaParc.close();
    QBuscaParc.paramByName(QStringLiteral("CODCTR")).setInteger(iCodCtr);
    QBuscaParc.paramByName(QStringLiteral("SEQ")).setInteger(iSeq);
    QBuscaParc.open();
    if (QBuscaParc.isEmpty()) {
        IBTrBoleto.commit();
        Avisa(QStringLiteral("Parcela [%1/%2] não encontrada para o boleto").arg(iCodCtr).arg(iSeq));
        return false;
    }
    QCliente.close();
    QCliente.paramByName(QStringLiteral("COD")).setInteger(QBuscaParc.fieldByName(QStringLiteral("COD_CLI")).asInteger());
    QCliente.open();
    if (QCliente.isEmpty()) {
        IBTrBoleto.commit();
        Avisa(QStringLiteral("Cliente da parcela [%1/%2] não encontrado para o boleto").arg(iCodCtr).arg(iSeq));
        return false;
    }
    auto p = [this](const char *nome) { return QBuscaParc.fieldByName(QString::fromLatin1(nome)); };
    auto c = [this](const char *nome) { return QCliente.fieldByName(QString::fromLatin1(nome)); };

    t.CodCtr = iCodCtr;
    t.Sequencia = iSeq;
    const QDate vencto = p("VENCTO_CTR").asDate();
    const QDate venctoBoleto = p("VENCTO_BOLETO_CTR").asDate();
    // The later of the two dates wins. Due on the 10th with a boleto date of the 15th gives the
    // 15th; a boleto date of the 5th is ignored. An instalment with no due date uses the boleto
    // date alone.
    const QDate base = venctoBoleto.isValid() && (!vencto.isValid() || venctoBoleto > vencto) ? venctoBoleto : vencto;
    if (!base.isValid()) {
        IBTrBoleto.commit();
        Avisa(QStringLiteral("Parcela [%1/%2] sem data de vencimento").arg(iCodCtr).arg(iSeq));
        return false;
    }
    t.Vencimento = base;
    t.DataDocumento = p("DATA_CTR").asDate();
    t.DataProcessamento = DataHoraAtual();
    t.EspecieMod = m_especieMod;
    t.Carteira = m_carteira;
    t.EspecieDoc = m_especieDoc;
    t.Aceite = m_aceite;
    t.LocalPagamento = m_localPagamento;
    t.NumeroDocumento = p("NUMDOCUMENTO_CTR").asString().trimmed();
    // The slip needs some document number, so the contract's code stands in when the instalment
    // has none.
    if (t.NumeroDocumento.isEmpty())
        t.NumeroDocumento = QString::number(iCodCtr);
    t.ValorDocumento = p("VALOR_CTR").asCurrency();

    Pagador &s = t.Sacado;
    s.NomeSacado = c("NOME_CLI").asString().trimmed();
    // The client's kind picks which document is used, CNPJ for "J" and CPF for anything else.
    // Pagador::Pessoa then judges by the digits alone, more than 11 meaning a company.
    s.CNPJCPF = SomenteDigitos(c("FJ_CLI").asString().trimmed() == QLatin1String("J") ? c("CNPJ_CLI").asString()
                                                                                       : c("CPF_CLI").asString());
    s.Logradouro = c("ENDRES_CLI").asString().trimmed();
    s.Numero = c("NUMRES_CLI").asString().trimmed();
    s.Bairro = c("BAIRES_CLI").asString().trimmed();
    s.Cidade = c("CIDRES_CLI").asString().trimmed();
    s.UF = c("ESTRES_CLI").asString().trimmed();
    s.CEP = SomenteDigitos(c("CEPRES_CLI").asString());
    s.Email = c("EMAIL_CLI").asString().trimmed();

    // Interest per day: the monthly rate over 30 days, in cents.
    t.PercentualJurosMes = p("JUROS_ATRASO").asCurrency();
    // The divisor 3000 is 30 days times 100 for the percentage: 1000.00 at 3% a month is 1000 x 3
    // / 3000 = 1.00 a day.
    t.ValorMoraJuros = MulDiv(t.ValorDocumento, t.PercentualJurosMes, Currency::fromInt(3000), 2);
    // An unset grace period and one of zero days differ: null starts the charges the day after the
    // due date, while a stored 0 starts them on the due date itself.
    t.DataMoraJuros = c("DIASCARENCIABOLETO_CLI").isNull() ? base.addDays(1)
                                                           : base.addDays(c("DIASCARENCIABOLETO_CLI").asInteger());
    // No protest without days to wait for it.
    const int diasProtesto = c("DIASPROTESTOBOLETO_CLI").isNull() ? 0 : c("DIASPROTESTOBOLETO_CLI").asInteger();
    t.DataProtesto = diasProtesto > 0 ? base.addDays(diasProtesto) : QDate();
    t.PercentualMulta = p("MULTA_ATRASO").asCurrency();

    // The charges go on the slip first, the instalment's remark after them.
    if (t.DataProtesto.isValid())
        t.Mensagem << QStringLiteral("Protestar em ") + Data(t.DataProtesto);
    t.Mensagem << QStringLiteral("Cobrar Multa e Juros Após ") + Data(t.DataMoraJuros)
               << QStringLiteral("Multa %:  ") + FormatFloat(QStringLiteral("0.00"), t.PercentualMulta)
               << QStringLiteral("Juros Dia R$:  ") + FormatFloat(QStringLiteral("0.00"), t.ValorMoraJuros);
    const QString obs = p("OBS_CTR").asString().trimmed();
    // The pattern tries the two-character line end first. Tried last, a "\r\n" would count as two
    // breaks and print a blank line between the remark's lines.
    if (!obs.isEmpty())
        t.Mensagem << obs.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // What the instalment held at this moment. Insere chooses between a reprint and a new number
    // from it, and NumeroNovo uses the number text again to detect that someone changed the
    // instalment since.
    gravado.numero = p("NOSSO_NUMERO_BOLETO_PRE").asString().trimmed();
    gravado.estacao = p("BOLETO_ESTACAO").asString().trimmed();
    gravado.remessa = p("COD_REMESSA").isNull() ? 0 : p("COD_REMESSA").asInteger();
    IBTrBoleto.commit();
    return true;
}

// Needs m_banco and t.NossoNumero to be set already. The digit line is derived from the bar code,
// so the order matters. A value the bank rules refuse is told to the cashier and gives false, in
// which case the codes in `t` must not be used.
bool TDMBoletos::MontaCodigos(Titulo &t)
{
    try {
        t.CodigoBarras = m_banco->MontarCodigoBarras(t, m_cedente);
        t.LinhaDigitavel = m_banco->MontarLinhaDigitavel(t.CodigoBarras);
        return true;
    } catch (const ErroBoleto &e) {
        Avisa(e.mensagem());
        return false;
    }
}

void TDMBoletos::Avisa(const QString &texto)
{
    Atencao(texto);
}

// Only the payers of the boletos in the batch receive its e-mail.
void TDMBoletos::Adiciona(const Titulo &t)
{
    m_titulos.append(t);
    // sEmail is a list with a leading separator, ";first;second", which EnviaEmail strips.
    // Addresses are compared without regard to case, so a payer with several boletos appears once.
    // A payer without an address still has the boleto in the batch.
    const QString email = t.Sacado.Email;
    if (email.isEmpty())
        return;
    const QStringList atuais = sEmail.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &a : atuais)
        if (a.trimmed().compare(email, Qt::CaseInsensitive) == 0)
            return;
    sEmail += QLatin1Char(';') + email;
}

namespace {

// Registering an instalment that another station numbered: that station's
// boleto is the instalment's, and this batch leaves it out. A write-off, a
// number of this station's (a reprint) or one of no known station (kept
// before stations were, or typed) goes in.
bool DeOutraEstacao(const Titulo &t, const QString &estacaoGravada, const QString &estacao)
{
    return t.Ocorrencia == TipoOcorrencia::RemessaRegistrar && !estacaoGravada.isEmpty() && estacaoGravada != estacao;
}

void AvisaOutraEstacao(const Titulo &t, const QString &numero)
{
    Atencao(QStringLiteral("Boleto da parcela [%1/%2] não registrado: outra estação o registrou com o Nosso Número [%3]")
                .arg(t.CodCtr)
                .arg(t.Sequencia)
                .arg(numero));
}

} // namespace

// Puts one instalment into the batch. The stored number decides the path: text that is not a
// number is refused, a positive number goes to NumeroExistente, and none goes to NumeroNovo.
// Ownership by another station is tested twice, on the first read and again when the number turns
// out to have been given meanwhile.
bool TDMBoletos::Insere(int iCodCtr, int iSeq, int iCodRemessa, bool bCarne, TipoOcorrencia ocorrencia, int iParc,
                        int iTotParc, bool bAntigo)
{
    if (!m_banco) {
        Atencao(QStringLiteral("Nenhuma conta de boletos iniciada"));
        return false;
    }
    Titulo t;
    Gravado gravado;
    try {
        if (!LeParcela(iCodCtr, iSeq, t, gravado))
            return false;
    } catch (const pdv::db::DbError &e) {
        IBTrBoleto.rollbackQuietly();
        Atencao(QStringLiteral("Erro ao ler a parcela do boleto\r") + e.message());
        return false;
    }
    t.Ocorrencia = ocorrencia;
    t.Parcela = iParc;
    t.TotalParcelas = iTotParc;
    t.Carne = bCarne;
    const qint64 existente = NumeroGravado(gravado.numero);
    if (existente < 0) {
        Atencao(QStringLiteral("Nosso Número da parcela [%1/%2] não é um número: [%3]").arg(iCodCtr).arg(iSeq).arg(gravado.numero));
        return false;
    }
    if (existente > 0 && DeOutraEstacao(t, gravado.estacao, sEstacao)) {
        AvisaOutraEstacao(t, gravado.numero);
        return false;
    }

    // A boleto is in a remittance only once a committed remittance holds it:
    // the number the caller gives is the batch's remittance, which marks
    // its instalments as it takes the account's number (GerarRemessa).
    // Marked at once, a number no remittance ever took would count the
    // boleto as sent while no file carries it to the bank.
    Q_UNUSED(iCodRemessa);

    // The older path commits the booklet mark here, before any numbering, and stops if that fails.
    // The other path sets the mark inside the UPDATE that stores a new number.
    if (bAntigo && bCarne
        && !ExecutaNaParcela(QStringLiteral("UPDATE CONTAS_RECEBER SET CARNE_EMITIDO = 'S' WHERE COD_CTR = :CODCTR AND "
                                            "SEQUENCIA_CTR = :SEQ"),
                             iCodCtr, iSeq, {}, QStringLiteral("Erro ao atualiza carne na parcela")))
        return false;

    if (existente > 0)
        return NumeroExistente(t, gravado, bAntigo);
    switch (NumeroNovo(t, bCarne, gravado, bAntigo)) {
    case Numeracao::Numerada:
        Adiciona(t);
        return true;
    // NumeroNovo has refreshed `gravado` with what the instalment holds now, so the station test
    // and the reprint below work on the new number and not on the empty one read earlier.
    case Numeracao::JaNumerada:
        // Numbered while this station waited for the account's counter.
        if (DeOutraEstacao(t, gravado.estacao, sEstacao)) {
            AvisaOutraEstacao(t, gravado.numero);
            return false;
        }
        return NumeroExistente(t, gravado, bAntigo);
    case Numeracao::ContaOcupada:
        // Said once for the batch, with the others it leaves out.
        m_semNumero << QStringLiteral("%1/%2").arg(iCodCtr).arg(iSeq);
        return false;
    case Numeracao::Falhou:
        break;
    }
    return false;
}

// The number is the instalment's already: the slip may go out again.
bool TDMBoletos::NumeroExistente(Titulo &t, const Gravado &gravado, bool bAntigo)
{
    // The text is kept exactly as stored, zeros included, and the codes are computed again from
    // the instalment's present value and due date.
    t.NossoNumero = gravado.numero;
    if (!MontaCodigos(t))
        return false;
    // The slip joins the batch even when its codes could not be stored; the return value reports
    // that update. With bAntigo nothing is stored and it counts as done.
    const bool gravou = bAntigo || AtualizaCodigos(t);
    // Registered already when a remittance that went out holds it; else it
    // still goes to the bank.
    t.Reimpresso = gravado.remessa > 0;
    Adiciona(t);
    return gravou;
}

bool TDMBoletos::AtualizaCodigos(const Titulo &t)
{
    return ExecutaNaParcela(QStringLiteral("UPDATE CONTAS_RECEBER SET BOLETO_CODIGO_BARRA = :CODIGOBARRA, "
                                           "BOLETO_LINHA_DIGITAVEL = :LINHADIGITAVEL WHERE COD_CTR = :CODCTR AND "
                                           "SEQUENCIA_CTR = :SEQ"),
                            t.CodCtr, t.Sequencia,
                            [&t](pdv::db::Query &q) {
                                q.paramByName(QStringLiteral("CODIGOBARRA")).setString(t.CodigoBarras);
                                q.paramByName(QStringLiteral("LINHADIGITAVEL")).setString(t.LinhaDigitavel);
                            },
                            QStringLiteral("Erro ao atualiza codigo de barras na conta"));
}

// One update of an instalment in a transaction of its own.
bool TDMBoletos::ExecutaNaParcela(const QString &sql, int iCodCtr, int iSeq,
                                  const std::function<void(pdv::db::Query &)> &parametros, const QString &erro)
{
    // The SQL must contain :CODCTR and :SEQ, which are filled here; `parametros` fills whatever
    // else it names and may be empty. An update that matches no row still counts as success, since
    // the number of rows is not looked at.
    pdv::db::Transaction tr(BaseDados());
    try {
        tr.startTransaction();
        pdv::db::Query q(BaseDados(), &tr);
        q.setSQL(sql);
        if (parametros)
            parametros(q);
        q.paramByName(QStringLiteral("CODCTR")).setInteger(iCodCtr);
        q.paramByName(QStringLiteral("SEQ")).setInteger(iSeq);
        q.execSQL();
        tr.commit();
        return true;
    } catch (const pdv::db::DbError &e) {
        tr.rollbackQuietly();
        Atencao(erro + QStringLiteral("\r") + e.message());
        return false;
    }
}

// The account row is locked while its counter is read, the number stored
// on the instalment and the counter advanced, all in one transaction. An
// instalment that another batch numbered while this one waited for the lock
// gives JaNumerada, with what it holds now in `gravado`; the row held by
// another station past the wait gives ContaOcupada.
TDMBoletos::Numeracao TDMBoletos::NumeroNovo(Titulo &t, bool bCarne, Gravado &gravado, bool bAntigo)
{
    // Carries the outcome out of the step, because NaContaLivre reports only whether the step ran.
    // A step run again overwrites it.
    Numeracao r = Numeracao::Falhou;
    try {
        // The lock's wait may end in a conflict when the other station's
        // transaction changed the row: the whole step is read again.
        const Vez vez = NaContaLivre([&](int esperaSegundos) {
            // The transaction is made inside the step so that each try starts a new one and sees
            // what the other station committed. The SELECT ... WITH LOCK below then holds the
            // account's row until commit or rollback, which makes other stations number one after
            // another.
            pdv::db::Transaction tr(BaseDados());
            tr.setLockTimeout(esperaSegundos);
            tr.startTransaction();
            pdv::db::Query q(BaseDados(), &tr);
            q.setSQL(QStringLiteral(
                "SELECT VUZONOSSONUMEROPROXIMO FROM CONTAS_CORRENTE WHERE COD_CONTA = :CODCONTA WITH LOCK"));
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
            q.open();
            const QString proximo = q.isEmpty() ? QString() : q.field(0).asString().trimmed();
            const qint64 numero = NumeroGravado(proximo);
            // A plain return ends the step as done, so NaContaLivre does not try again: waiting
            // would not cure a missing or malformed counter. The same holds for the other early
            // returns, which roll back first to free the row.
            if (numero <= 0) {
                tr.rollback();
                Atencao(proximo.isEmpty() ? QStringLiteral("Não foi definido o Nosso Numero na configuração da conta")
                                          : QStringLiteral("Nosso Número da conta inválido: [%1]").arg(proximo));
                r = Numeracao::Falhou;
                return;
            }

            // What the instalment holds now, under the account's lock: a batch
            // that numbered it committed before this one got the lock.
            q.setSQL(QStringLiteral("SELECT NOSSO_NUMERO_BOLETO_PRE, BOLETO_ESTACAO, COD_REMESSA FROM CONTAS_RECEBER "
                                    "WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ"));
            q.paramByName(QStringLiteral("CODCTR")).setInteger(t.CodCtr);
            q.paramByName(QStringLiteral("SEQ")).setInteger(t.Sequencia);
            q.open();
            if (!q.isEmpty() && NumeroGravado(q.field(0).asString()) > 0) {
                gravado.numero = q.field(0).asString().trimmed();
                gravado.estacao = q.field(1).asString().trimmed();
                gravado.remessa = q.field(2).isNull() ? 0 : q.field(2).asInteger();
                tr.rollback();
                r = Numeracao::JaNumerada;
                return;
            }

            // The counter's own width is kept: "00010" gives the number "00010" and leaves
            // "00011". Padding does not cut, so "99999" is followed by "100000", one digit wider.
            const int largura = int(proximo.size());
            t.NossoNumero = QString::number(numero).rightJustified(largura, QLatin1Char('0'));
            // The codes are built before anything is written. If the bank rules refuse the title,
            // the rollback leaves the counter where it was and no number is used up.
            if (!MontaCodigos(t)) {
                tr.rollback();
                r = Numeracao::Falhou;
                return;
            }

            // The account's numbers ending in these digits, whatever their
            // width ("10" and "00010" are one number).
            q.setSQL(QStringLiteral("SELECT NOSSO_NUMERO_BOLETO_PRE FROM CONTAS_RECEBER WHERE CODIGO_CONTA = :CODCONTA "
                                    "AND NOSSO_NUMERO_BOLETO_PRE LIKE :FINAL"));
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
            // The LIKE is a coarse filter, and the numeric comparison in the loop decides: for 10
            // the pattern "%10" also brings "110", which is passed over, while "00010" is the same
            // number and stops the numbering.
            q.paramByName(QStringLiteral("FINAL")).setString(QLatin1Char('%') + QString::number(numero));
            q.open();
            for (; !q.eof(); q.next()) {
                if (NumeroGravado(q.field(0).asString()) == numero) {
                    tr.rollback();
                    Atencao(QStringLiteral("Erro ao gerar Nosso Número"));
                    r = Numeracao::Falhou;
                    return;
                }
            }

            // The instalment takes the account's number only if no one
            // numbered it meanwhile, and it is tied to the account the number
            // came from and to this station.
            q.sqlClear();
            q.sqlAdd(QStringLiteral("UPDATE CONTAS_RECEBER SET IMPRESSO_BOLETA = 'S', NOSSO_NUMERO_BOLETO_PRE = "
                                    ":NOSSONUMERO, "));
            if (!bAntigo)
                q.sqlAdd(QStringLiteral("BOLETO_CODIGO_BARRA = :CODIGOBARRA, BOLETO_LINHA_DIGITAVEL = :LINHADIGITAVEL, "));
            q.sqlAdd(QStringLiteral("CODIGO_CONTA = :CODCONTA, BOLETO_ESTACAO = :ESTACAO "));
            if (!bAntigo && bCarne)
                q.sqlAdd(QStringLiteral(", CARNE_EMITIDO = 'S'"));
            q.sqlAdd(QStringLiteral("WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ AND "
                                    "COALESCE(TRIM(NOSSO_NUMERO_BOLETO_PRE), '') = :ANTERIOR"));
            q.paramByName(QStringLiteral("NOSSONUMERO")).setString(t.NossoNumero);
            // These two parameters exist in the statement only when the matching columns were
            // added above, so both tests of bAntigo must stay in step.
            if (!bAntigo) {
                q.paramByName(QStringLiteral("CODIGOBARRA")).setString(t.CodigoBarras);
                q.paramByName(QStringLiteral("LINHADIGITAVEL")).setString(t.LinhaDigitavel);
            }
            // The account stored here is what later searches go by: the duplicate check above, and
            // the search for numbered boletos that no remittance carried.
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
            q.paramByName(QStringLiteral("ESTACAO")).setString(sEstacao);
            q.paramByName(QStringLiteral("CODCTR")).setInteger(t.CodCtr);
            q.paramByName(QStringLiteral("SEQ")).setInteger(t.Sequencia);
            // This is the number text LeParcela read: empty for null or blanks, but possibly "0"
            // or "000", which also count as no number. If the instalment holds anything else by
            // now, the UPDATE matches no row and the step is rolled back.
            q.paramByName(QStringLiteral("ANTERIOR")).setString(gravado.numero);
            q.execSQL();
            if (q.rowsAffected() != 1) {
                tr.rollback();
                Atencao(QStringLiteral("Erro ao gerar Nosso Número: a parcela [%1/%2] foi alterada por outro usuário")
                            .arg(t.CodCtr)
                            .arg(t.Sequencia));
                r = Numeracao::Falhou;
                return;
            }

            const QString seguinte = QString::number(numero + 1).rightJustified(largura, QLatin1Char('0'));
            q.setSQL(QStringLiteral(
                "UPDATE CONTAS_CORRENTE SET VUZONOSSONUMEROPROXIMO = :NOSSONUMERO WHERE COD_CONTA = :CODCONTA"));
            q.paramByName(QStringLiteral("NOSSONUMERO")).setString(seguinte);
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
            q.execSQL();
            tr.commit();
            // The members follow the counter only after the commit, so a failed or repeated step
            // does not leave them ahead of the database.
            iNossoNumero = numero + 1;
            iLenNossoNumero = int(seguinte.size());
            r = Numeracao::Numerada;
        });
        // Lock conflicts end here as a result and not as an exception; the handler below sees the
        // other database errors. Insere gathers the busy cases into one message for the batch.
        if (vez != Vez::Feita)
            return Numeracao::ContaOcupada;
        return r;
    } catch (const pdv::db::DbError &e) {
        Atencao(QStringLiteral("Erro ao atualiza nosso numero na conta\r") + e.message());
        return Numeracao::Falhou;
    }
}

pdv::print::RenderedDocument TDMBoletos::DocumentoBoletos() const
{
    DadosImpressao d;
    // A borrowed pointer: m_banco keeps ownership, and ConfiguraBoleto replaces it, so this data
    // must not be kept past a change of account.
    d.banco = m_banco.get();
    d.cedente = m_cedente;
    d.layout = m_layoutImpressao;
    if (m_banco)
        d.logo = LogoBanco(m_dirLogos, m_banco->Numero());
    d.softwareHouse = sSoftwareHouse;
    // Blank parts of the address are dropped before joining, so a company without a number prints
    // "Street, District" and not "Street, , District".
    d.empresa = {sNomeFantasia, sRazaoSocial, sCNPJEmpresa,
                 QStringList{sEnderecoEmpresa, sNumeroEmpresa, sBairroEmpresa, sCidadeEmpresa, sEstadoEmpresa}
                     .filter(QRegularExpression(QStringLiteral("\\S")))
                     .join(QStringLiteral(", ")),
                 sTelefoneEmpresa, sEmailEmpresa};
    d.titulos = m_titulos;
    // The namespace has to be written out; without it the name would find this method, which takes
    // no argument, instead of the function that renders the data.
    return boletos::DocumentoBoletos(d);
}

void TDMBoletos::ImprimeBoletos()
{
    // Comes before the test for an empty batch: when the account was busy for every instalment
    // there is nothing to print, and the cashier must still learn which ones got no boleto.
    DizSemNumero();
    if (m_titulos.isEmpty() || !m_banco)
        return;
    SaidaImpressao saida;
    saida.visualizar = true;
    saida.titulo = QStringLiteral("Boletos");
    try {
        EnviaDocumento(DocumentoBoletos(), saida);
    } catch (const ErroImpressao &e) {
        Atencao(QStringLiteral("Erro ao imprimir os boletos\r") + e.mensagem());
    }
}

// Returns the path of the written file, or "" after telling the cashier why there is none, which
// is how EnviaEmail knows to stop.
QString TDMBoletos::GerarPdfBoletos()
{
    if (m_titulos.isEmpty() || !m_banco) {
        Atencao(QStringLiteral("Nenhum boleto para gerar o PDF"));
        return QString();
    }
    const QDateTime agora = DataHoraAtual();
    const QString base = sDirArqPDF_HTML + QStringLiteral("Boleto_") + SomenteDigitos(DateToStr(agora) + TimeToStr(agora));
    // Two batches in the same second keep both files.
    QString arquivo = base + QStringLiteral(".pdf");
    // The second file of the same second gets "_2", the third "_3", and so on until a free name is
    // found.
    for (int i = 2; QFileInfo::exists(arquivo); ++i)
        arquivo = base + QStringLiteral("_%1.pdf").arg(i);
    QString erro;
    pdv::print::PdfOptions opcoes;
    opcoes.title = QStringLiteral("Boletos");
    opcoes.creator = sSoftwareHouse;
    if (!QDir().mkpath(sDirArqPDF_HTML) || !pdv::print::exportPdf(DocumentoBoletos(), arquivo, opcoes, &erro)) {
        Atencao(QStringLiteral("Erro ao gerar o PDF dos boletos [%1]\r%2").arg(arquivo, erro));
        return QString();
    }
    return arquivo;
}

// True means that the form reports the message as sent before this method returns. With no payer
// address the form is left open and the answer is false, even if the user sends it afterwards.
bool TDMBoletos::EnviaEmail()
{
    const QString pdf = GerarPdfBoletos();
    if (pdf.isEmpty())
        return false;
    auto form = std::make_unique<TFrmSendEmail>();
    form->Tag = 0;
    // Drops the separator that sEmail starts with.
    form->edtPara->setText(sEmail.mid(1).trimmed());
    form->IncluirArquivo(pdf);
    form->edtAssunto->setText(QStringLiteral("Envio de Boleto de [") + sNomeFantasia + QLatin1Char(']'));
    QStringList corpo = {QStringLiteral("Em anexo"), QString(), QStringLiteral("Boletos relacionados")};
    for (const Titulo &t : m_titulos) {
        corpo << QStringLiteral("Doc: [%1]   Vencimento: [%2]   Valor: [R$ %3]")
                     .arg(t.NumeroDocumento, Data(t.Vencimento), FormatFloat(QStringLiteral("0.00"), t.ValorDocumento))
              << QStringLiteral("Linha Digitavel: ") + m_banco->MontarLinhaDigitavel(t.CodigoBarras) << QString();
    }
    form->MemoMensagem->setPlainText(corpo.join(QLatin1Char('\n')));
    if (form->edtPara->text().isEmpty()) {
        // The user completes the address and sends it from the form, which
        // frees itself when closed.
        form->setAttribute(Qt::WA_DeleteOnClose);
        // The unique_ptr must let go here, since Qt deletes the form when it closes and a second
        // owner would delete it again.
        form.release()->show();
        return false;
    }
    if (Pergunta(QStringLiteral("Deseja Enviar o E-mail Automatico?")) == IDYES) {
        form->CarregaConfiguracoes();
        form->AssinaturaEmail();
        form->bEnviadoEmail = form->EnviarEmail();
    } else {
        // A modal run, so the flag returned below is read after the user closed the form.
        form->exec();
    }
    return form->bEnviadoEmail;
}

// Optional hooks around the commit of a remittance, given the file's intended path. The first runs
// inside the step that takes the number, so it can run again when that step is repeated after a
// conflict; the second runs once, after the commit.
std::function<void(const QString &)> TDMBoletos::AntesDeConfirmarRemessa;
std::function<void(const QString &)> TDMBoletos::DepoisDeConfirmarRemessa;

namespace {

// Latin-1 gives one byte per character, so the columns of the layout keep their positions; in
// UTF-8 an accented letter would take two bytes and shift the rest of its line. The last line ends
// in a line break too. GerarRemessa also calls this for its errors alone, before a number is
// taken.
QByteArray ConteudoRemessa(const DadosRemessa &d)
{
    QByteArray conteudo;
    for (const QString &l : LinhasRemessa(d))
        conteudo += l.toLatin1() + "\r\n";
    return conteudo;
}

// What becomes of a batch that took no number, said with the reason.
const QString kProximaRemessa = QStringLiteral(". Os boletos já numerados vão na próxima remessa da conta gerada "
                                               "neste caixa; as baixas não enviadas são oferecidas de novo.");

bool MesmaParcela(const Titulo &t, int codigo, int sequencia, TipoOcorrencia o)
{
    // The occurrence is part of the identity: the registration and the write-off of one instalment
    // are two separate entries and may travel in the same remittance.
    return t.CodCtr == codigo && t.Sequencia == sequencia && t.Ocorrencia == o;
}

// Used as a key as well as for messages: GerarRemessa looks for this text in the list
// AcrescentaPendentes returned, so both sides must build it here.
QString Parcela(const Titulo &t) { return QStringLiteral("%1/%2").arg(t.CodCtr).arg(t.Sequencia); }

QString Quando(const QDateTime &d) { return d.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

} // namespace

// Opens a remittance for the account and returns the number it will probably take, or 0 after an
// error was told. The number is a forecast: another station may take it first, and
// NumeraEGuardaRemessa settles the real one under the lock. A null counter counts as 1, as it does
// there.
int TDMBoletos::IniciaRemessa(int iCodConta)
{
    // Only read: a batch that ends with nothing to send must not use up a
    // number of the account's sequence, which the bank checks.
    int n = 0;
    pdv::db::Transaction tr(BaseDados());
    try {
        tr.setReadOnly(true);
        tr.startTransaction();
        pdv::db::Query q(BaseDados(), &tr);
        q.setSQL(QStringLiteral("SELECT COALESCE(VUZONUMEROARQUIVOREMESSA, 1) FROM CONTAS_CORRENTE WHERE COD_CONTA = "
                                ":CODCONTA"));
        q.paramByName(QStringLiteral("CODCONTA")).setInteger(iCodConta);
        q.open();
        if (q.isEmpty()) {
            tr.rollback();
            Atencao(QStringLiteral("Conta corrente [%1] não encontrada para a remessa").arg(iCodConta));
            return 0;
        }
        n = q.field(0).asInteger();
        tr.commit();
    } catch (const pdv::db::DbError &e) {
        tr.rollbackQuietly();
        Atencao(QStringLiteral("Erro ao ler o Arquivo de Remessa da conta\r") + e.message());
        return 0;
    }
    // Starting from an empty record also clears `gerada`, which is what allows a further
    // remittance after one was generated.
    m_remessa = Remessa();
    m_remessa.conta = iCodConta;
    m_remessa.esperado = n;
    return n;
}

// True while the number belongs to the remittance opened on the current account and that one has
// not been generated. Anything else makes GerarRemessa open a new one.
bool TDMBoletos::RemessaAberta(int iCodRemessa) const
{
    return iCodRemessa > 0 && m_remessa.conta > 0 && m_remessa.conta == iConta && !m_remessa.gerada
           && iCodRemessa == m_remessa.esperado;
}

// Appends to `d` the numbered boletos of the account that no remittance carried and returns their
// "code/sequence" texts. Database errors pass to the caller, and whatever was appended before one
// stays in `d`.
QStringList TDMBoletos::AcrescentaPendentes(DadosRemessa &d)
{
    struct Candidata {
        int codigo = 0, sequencia = 0;
        QString estacao;
    };
    QList<Candidata> candidatas;
    try {
        ReiniciaLeitura(IBTrBoleto);
        pdv::db::Query q(BaseDados(), &IBTrBoleto);
        // Takes unpaid, active, not refinanced instalments that have a number but no remittance.
        // One whose number has no station recorded is left out, because nothing tells who answers
        // for it.
        q.setSQL(QStringLiteral(
            "SELECT COD_CTR, SEQUENCIA_CTR, BOLETO_ESTACAO FROM CONTAS_RECEBER WHERE CODIGO_CONTA = :CODCONTA AND "
            "COALESCE(COD_REMESSA, 0) = 0 AND DTPAGTO_CTR IS NULL AND COALESCE(DESATIVADO, 'N') = 'N' AND "
            "COALESCE(REFINANCIADO, 'N') = 'N' AND COALESCE(TRIM(NOSSO_NUMERO_BOLETO_PRE), '') <> '' AND "
            "COALESCE(TRIM(BOLETO_ESTACAO), '') <> '' ORDER BY COD_CTR, SEQUENCIA_CTR"));
        q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
        // All rows are copied before any is worked on: LeParcela restarts and commits this same
        // transaction, which would end an open result halfway through.
        for (q.open(); !q.eof(); q.next())
            candidatas.append({q.field(0).asInteger(), q.field(1).asInteger(), q.field(2).asString().trimmed()});
        q.close();
        IBTrBoleto.commit();
    } catch (...) {
        IBTrBoleto.rollbackQuietly();
        throw;
    }
    if (candidatas.isEmpty())
        return {};
    // This station's own, and those of a station the engine no longer
    // lists: a running station's batch is its own to send.
    const EstacoesEmExecucao rodando(*BaseDados(), sEstacao);
    QStringList acrescentadas;
    for (const Candidata &c : candidatas) {
        // This station's own boletos need no look at the running stations. Another's are taken
        // over only when that station is not running, as a running one may still be about to send
        // them.
        if (c.estacao != sEstacao && rodando.Roda(c.estacao))
            continue;
        const bool noLote = std::any_of(d.titulos.cbegin(), d.titulos.cend(), [&](const Titulo &t) {
            return MesmaParcela(t, c.codigo, c.sequencia, TipoOcorrencia::RemessaRegistrar);
        });
        if (noLote)
            continue;
        Titulo t;
        Gravado gravado;
        try {
            if (!LeParcela(c.codigo, c.sequencia, t, gravado))
                continue;
        } catch (...) {
            IBTrBoleto.rollbackQuietly();
            throw;
        }
        // Read again because the list is a little older: another station may have sent the boleto
        // since. A last check under the account's lock, in NumeraEGuardaRemessa, closes the
        // remaining gap.
        if (NumeroGravado(gravado.numero) <= 0 || gravado.remessa > 0)
            continue;
        t.NossoNumero = gravado.numero;
        t.Ocorrencia = TipoOcorrencia::RemessaRegistrar;
        if (!MontaCodigos(t))
            continue;
        d.titulos.append(t);
        acrescentadas << Parcela(t);
    }
    return acrescentadas;
}

// Asks the cashier about each write-off and returns those accepted; a refusal is recorded at once.
// The questions come before the account's row is locked, so a cashier who takes long to answer
// does not hold up other stations.
QList<BaixaBoletoDevida> TDMBoletos::OfereceBaixas(const QList<BaixaBoletoDevida> &baixas)
{
    QList<BaixaBoletoDevida> aceitas;
    for (const BaixaBoletoDevida &b : baixas) {
        // One received at another station that no longer runs is named with
        // where and when it was received: this cashier did not take it.
        const QString feita =
            b.bDeOutraEstacao ? QStringLiteral(", recebida na estação %1 em %2 (que não está aberta),")
                                    .arg(b.sEstacaoBaixa.isEmpty() ? QStringLiteral("sem nome") : b.sEstacaoBaixa,
                                         Quando(b.dBaixa))
                              : QString();
        if (Pergunta(QStringLiteral("A baixa da parcela %1/%2 (boleto %3 da conta %4)%5 não foi enviada ao banco.\r"
                                    "Titulo referente a boleto, Deseja gerar arquivo de remessa da baixa?")
                         .arg(b.iCodCtr)
                         .arg(b.iSeq)
                         .arg(b.sNossoNumero)
                         .arg(b.iCodConta)
                         .arg(feita),
                     QString(), true)
            == IDYES) {
            aceitas << b;
            continue;
        }
        try {
            // False means the refusal did not take effect, because the write-off had already been
            // settled some other way; the cashier is then told what became of it.
            if (RecusaBaixaBoleto(b.iCodCtr, b.iSeq, sEstacao)) {
                GravaLogOperacao(QStringLiteral("Remessa: a baixa do boleto da parcela %1/%2 foi recusada pelo operador")
                                     .arg(b.iCodCtr)
                                     .arg(b.iSeq));
            } else {
                Atencao(QStringLiteral("A baixa da parcela %1/%2 não foi recusada aqui: ela foi %3.")
                            .arg(b.iCodCtr)
                            .arg(b.iSeq)
                            .arg(DestinoDaBaixa(b.iCodCtr, b.iSeq, sEstacao)));
            }
        } catch (const std::exception &e) {
            // Still owed: offered again next time.
            Atencao(QStringLiteral("Erro ao gravar a recusa da baixa do boleto\r") + QString::fromUtf8(e.what()));
        }
    }
    return aceitas;
}

// Adds the write-offs this station answers for, once accepted. Failures are told and skipped
// rather than thrown, so the batch's own boletos still go to the bank.
void TDMBoletos::AcrescentaBaixasDevidas(DadosRemessa &d)
{
    QList<BaixaBoletoDevida> devidas;
    try {
        for (const BaixaBoletoDevida &b : BaixasBoletoDaEstacao(iConta, sEstacao)) {
            // Write-offs the batch already carries are dropped before the questions, so the
            // cashier is not asked about something already chosen.
            const bool noLote = std::any_of(d.titulos.cbegin(), d.titulos.cend(), [&](const Titulo &t) {
                return MesmaParcela(t, b.iCodCtr, b.iSeq, TipoOcorrencia::RemessaBaixar);
            });
            if (!noLote)
                devidas << b;
        }
    } catch (const std::exception &e) {
        Atencao(QStringLiteral("Erro ao buscar as baixas de boleto não enviadas ao banco\r") + QString::fromUtf8(e.what()));
        return;
    }
    for (const BaixaBoletoDevida &b : OfereceBaixas(devidas)) {
        Titulo t;
        Gravado gravado;
        try {
            if (!LeParcela(b.iCodCtr, b.iSeq, t, gravado))
                continue;
        } catch (const pdv::db::DbError &e) {
            IBTrBoleto.rollbackQuietly();
            Atencao(QStringLiteral("Erro ao ler a parcela do boleto\r") + e.message());
            continue;
        }
        t.NossoNumero = gravado.numero;
        t.Ocorrencia = TipoOcorrencia::RemessaBaixar;
        if (NumeroGravado(t.NossoNumero) > 0 && MontaCodigos(t))
            d.titulos.append(t);
    }
}

// Takes the account's next number, marks the instalments and stores the file, all in one
// transaction. Returns the number, or 0 when other remittances had taken every title. On success
// d.titulos holds just what went in and m_foraDaRemessa the rest; on an ErroBoleto d.titulos is
// restored to what was asked.
int TDMBoletos::NumeraEGuardaRemessa(DadosRemessa &d)
{
    // The account's row stays locked until the commit: another station's
    // remittance waits for it, then takes the next number.
    const QList<Titulo> pedidos = d.titulos;
    int numero = 0;
    Vez vez = Vez::Feita;
    try {
        vez = NaContaLivre([&](int esperaSegundos) {
            pdv::db::Transaction tr(BaseDados());
            tr.setLockTimeout(esperaSegundos);
            // The step can run more than once, and a conflict may have stopped it halfway through
            // the titles, so each try starts again from the full request.
            m_foraDaRemessa.clear();
            d.titulos = pedidos;
            numero = 0;
            tr.startTransaction();
            pdv::db::Query q(BaseDados(), &tr);
            // The UPDATE itself locks the row, so reading and advancing the number cannot be split
            // by another station. It returns the advanced value, hence the minus one below: a
            // stored 7 becomes 8 and this remittance is 7; a null becomes 2 and this one is 1.
            q.setSQL(QStringLiteral("UPDATE CONTAS_CORRENTE SET VUZONUMEROARQUIVOREMESSA = "
                                    "COALESCE(VUZONUMEROARQUIVOREMESSA, 1) + 1 WHERE COD_CONTA = :CODCONTA RETURNING "
                                    "VUZONUMEROARQUIVOREMESSA"));
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(m_remessa.conta);
            q.execSQL();
            if (q.isEmpty() || q.field(0).isNull())
                throw ErroBoleto(QStringLiteral("Conta corrente [%1] não encontrada para a remessa").arg(m_remessa.conta));
            d.numeroRemessa = q.field(0).asInteger() - 1;

            // Each registration and each write-off once: one that a
            // remittance holds by now, or a write-off this station no
            // longer answers for (declined, or taken over), stays out.
            const QDateTime agora = DataHoraAtual();
            d.titulos.clear();
            pdv::db::Query registro(BaseDados(), &tr), baixa(BaseDados(), &tr);
            registro.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET COD_REMESSA = :CODREMESSA WHERE COD_CTR = "
                                           ":CODCTR AND SEQUENCIA_CTR = :SEQ AND COALESCE(COD_REMESSA, 0) = 0"));
            // A write-off goes in when none is recorded yet or when the station's condition holds.
            // The parentheses around that OR keep it tied to the instalment's key; without them
            // the statement could reach other instalments.
            baixa.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET BOLETO_BAIXA_BANCO = 'S', BOLETO_REMESSA_BAIXA = "
                                        ":CODREMESSA, BOLETO_BAIXA_ESTACAO = :ESTACAO, BOLETO_BAIXA_CONEXAO = "
                                        "CURRENT_CONNECTION, BOLETO_BAIXA_DECISAO = :AGORA WHERE COD_CTR = :CODCTR AND "
                                        "SEQUENCIA_CTR = :SEQ AND (BOLETO_BAIXA_BANCO IS NULL OR (")
                         + CondicaoBaixaDaEstacao() + QStringLiteral("))"));
            for (const Titulo &t : pedidos) {
                const bool ehBaixa = t.Ocorrencia == TipoOcorrencia::RemessaBaixar;
                pdv::db::Query &m = ehBaixa ? baixa : registro;
                m.paramByName(QStringLiteral("CODREMESSA")).setInteger(d.numeroRemessa);
                m.paramByName(QStringLiteral("CODCTR")).setInteger(t.CodCtr);
                m.paramByName(QStringLiteral("SEQ")).setInteger(t.Sequencia);
                if (ehBaixa) {
                    m.paramByName(QStringLiteral("ESTACAO")).setString(sEstacao);
                    m.paramByName(QStringLiteral("AGORA")).setDateTime(agora);
                }
                m.execSQL();
                // The statements carry their own conditions, so one changed row means this
                // remittance obtained the title and zero means it was taken or settled before.
                if (m.rowsAffected() == 1)
                    d.titulos.append(t);
                else
                    m_foraDaRemessa.append(t);
            }
            // The rollback gives the number back, so a remittance with nothing in it leaves no gap
            // in the account's sequence. `numero` stays 0, which the caller reads as nothing to
            // send.
            if (d.titulos.isEmpty()) {
                tr.rollback();
                return;
            }
            const QString nome = NomeArquivoRemessa(d);
            // The content is built only now, with the number taken under the lock and with the
            // titles that were really marked; built earlier, the file could name a boleto that
            // another remittance holds.
            GuardaRemessa(tr, m_remessa.conta, d.numeroRemessa, nome, ConteudoRemessa(d), sEstacao, d.geracao,
                          iCodEmpresa);
            if (AntesDeConfirmarRemessa)
                AntesDeConfirmarRemessa(m_dirRemessa + nome);
            tr.commit();
            // Set after the commit, so a number other than 0 means the remittance is recorded for
            // good.
            numero = d.numeroRemessa;
        });
    } catch (const pdv::db::DbError &e) {
        // Turned into ErroBoleto so that GerarRemessa handles one kind of error. Throwing also
        // leaves the transaction uncommitted, so neither the number nor the marks stand.
        d.titulos = pedidos;
        throw ErroBoleto(QStringLiteral("Erro ao atualiza Arquivo de Remessa na conta\r") + e.message());
    } catch (...) {
        d.titulos = pedidos;
        throw;
    }
    if (vez != Vez::Feita) {
        d.titulos = pedidos;
        m_foraDaRemessa.clear();
        throw ErroBoleto(ContaEmUso() + QStringLiteral(": a remessa não foi registrada") + kProximaRemessa);
    }
    if (numero > 0 && DepoisDeConfirmarRemessa)
        DepoisDeConfirmarRemessa(m_dirRemessa + NomeArquivoRemessa(d));
    return numero;
}

// Delivers whatever the account has waiting, not just the newest remittance. Call it with
// m_dirRemessa set and belonging to iConta.
void TDMBoletos::EntregaDaConta()
{
    for (const QString &a : DitoDaEntrega(EntregaRemessas(*BaseDados(), iConta, m_dirRemessa, sEstacao), iConta))
        Atencao(a);
}

// Returns the messages instead of showing them, so the start can gather those of all accounts
// first. It names m_dirRemessa, so it must be called while `conta` is still the configured
// account.
QStringList TDMBoletos::DitoDaEntrega(const ResultadoEntrega &r, int conta) const
{
    QStringList ditos = r.avisos;
    if (!r.erro.isEmpty())
        ditos << QStringLiteral("A remessa %1 da conta %2 está registrada, mas não pôde ser gravada na pasta %3: %4\r"
                                "Ela e as seguintes são gravadas na próxima remessa da conta ou quando um caixa abrir, "
                                "nesta pasta ou na da estação que as gravar.")
                     .arg(r.numeroComErro)
                     .arg(conta)
                     .arg(m_dirRemessa, r.erro);
    if (r.aguarda)
        ditos << TextoAguarda(conta, *r.aguarda);
    return ditos;
}

// Says what became of the write-offs among these titles; registrations are passed over. A failed
// query becomes part of the text, so one unreadable instalment does not hide the others.
QStringList TDMBoletos::DestinoDoLote(const QList<Titulo> &titulos)
{
    QStringList r;
    for (const Titulo &t : titulos) {
        if (t.Ocorrencia != TipoOcorrencia::RemessaBaixar)
            continue;
        QString destino;
        try {
            destino = DestinoDaBaixa(t.CodCtr, t.Sequencia, sEstacao);
        } catch (const std::exception &e) {
            destino = QStringLiteral("não verificada (%1)").arg(QString::fromUtf8(e.what()));
        }
        if (!destino.isEmpty())
            r << QStringLiteral("A baixa da parcela %1 já foi %2.").arg(Parcela(t), destino);
    }
    return r;
}

// A cheap test for whether a start-up remittance is worth trying: selecting from the one-row
// RDB$DATABASE gives a row or nothing. It is wider than the real selection, since it ignores
// deactivated and refinanced instalments and which station answers, so true can still end with
// nothing to send.
bool TDMBoletos::HaPendenciasNaConta(int conta)
{
    pdv::db::Transaction tr(BaseDados());
    tr.startReadOnly();
    pdv::db::Query q(BaseDados(), &tr);
    q.setSQL(QStringLiteral(
        "SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM CONTAS_RECEBER WHERE CODIGO_CONTA = :CONTA AND "
        "BOLETO_BAIXA_BANCO = 'P') OR EXISTS (SELECT 1 FROM CONTAS_RECEBER WHERE CODIGO_CONTA = :CONTA AND "
        "COALESCE(COD_REMESSA, 0) = 0 AND DTPAGTO_CTR IS NULL AND COALESCE(TRIM(NOSSO_NUMERO_BOLETO_PRE), '') <> '' AND "
        "COALESCE(TRIM(BOLETO_ESTACAO), '') <> '')"));
    q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
    q.open();
    const bool ha = !q.isEmpty();
    q.close();
    tr.commit();
    return ha;
}

// Builds, records and delivers the remittance of the batch. True means the file is in a folder and
// m_arquivoRemessa names it. False does not mean nothing happened: the remittance may be recorded
// while its delivery waits, in which case a later call or another station finishes it.
bool TDMBoletos::GerarRemessa(int iCodRemessa)
{
    m_arquivoRemessa.clear();
    m_foraDaRemessa.clear();
    DizSemNumero();
    // Stops one batch from going out twice. Both numbers are compared because the caller may hold
    // the forecast while the remittance took a later one.
    if (m_remessa.gerada && (iCodRemessa == m_remessa.esperado || iCodRemessa == m_remessa.numero)) {
        Atencao(QStringLiteral("Erro ao gerar a remessa\rA remessa %1 deste lote já existe").arg(m_remessa.numero));
        return false;
    }
    if (!m_banco) {
        Atencao(QStringLiteral("Nenhuma conta de boletos iniciada"));
        return false;
    }
    // Every remittance takes the account's number: a batch that opened none
    // opens it now.
    if (!RemessaAberta(iCodRemessa)) {
        const int n = IniciaRemessa(iConta);
        if (n <= 0)
            return false;
        if (iCodRemessa > 0 && iCodRemessa != n)
            Atencao(QStringLiteral("A remessa %1 não é a próxima da conta %2: o arquivo leva o número que a conta der "
                                   "ao gravá-lo, a partir de %3.")
                        .arg(iCodRemessa)
                        .arg(iConta)
                        .arg(n));
        iCodRemessa = n;
    }
    DadosRemessa d;
    d.banco = m_banco.get();
    d.cedente = m_cedente;
    d.layout = m_layoutRemessa;
    // A provisional number, good enough for the trial build below; NumeraEGuardaRemessa replaces
    // it with the one the account gives.
    d.numeroRemessa = iCodRemessa;
    d.geracao = DataHoraAtual();
    // Each instalment once, and no registration that a remittance holds.
    for (const Titulo &t : m_titulos) {
        if (t.Ocorrencia == TipoOcorrencia::RemessaRegistrar && t.Reimpresso)
            continue;
        const bool repetido = std::any_of(d.titulos.cbegin(), d.titulos.cend(), [&t](const Titulo &o) {
            return MesmaParcela(o, t.CodCtr, t.Sequencia, t.Ocorrencia);
        });
        if (!repetido)
            d.titulos.append(t);
    }
    // The remittance also takes the write-offs of the account this station
    // answers for (the cashier says which), and the boletos this station,
    // or one that no longer runs, numbered and no remittance carried.
    AcrescentaBaixasDevidas(d);
    QStringList anteriores;
    // If the search fails, the batch goes on with its own titles; the boletos not found stay
    // unmarked and are looked for again by the next remittance.
    try {
        anteriores = AcrescentaPendentes(d);
    } catch (const std::exception &e) {
        Atencao(QStringLiteral("Erro ao buscar os boletos que não estão em nenhuma remessa\r") + QString::fromUtf8(e.what()));
    }
    const QString nenhumArquivo = QStringLiteral("Nenhum arquivo de remessa foi gerado.");
    // What the batch had and another remittance or station took: said as
    // such, never as nothing to send.
    const auto nadaNovo = [&](const QList<Titulo> &titulos) {
        // At start-up the batch is empty by design, so having nothing to send is normal and the
        // cashier is not told.
        if (m_partida && m_titulos.isEmpty())
            return;
        const QStringList destinos = DestinoDoLote(titulos);
        const bool registros = std::any_of(titulos.cbegin(), titulos.cend(), [](const Titulo &t) {
            return t.Ocorrencia == TipoOcorrencia::RemessaRegistrar;
        });
        if (m_titulos.isEmpty())
            Atencao(QStringLiteral("Nenhum boleto neste lote: nada a enviar ao banco. ") + nenhumArquivo);
        else if (destinos.isEmpty())
            Atencao(QStringLiteral("Os boletos deste lote já estão numa remessa anterior: nada a enviar ao banco. ")
                    + nenhumArquivo);
        else
            Atencao((registros ? QStringLiteral("Os boletos deste lote já estão numa remessa anterior. ") : QString())
                    + destinos.join(QLatin1Char(' ')) + QLatin1Char(' ') + nenhumArquivo);
    };
    if (d.titulos.isEmpty()) {
        // What other stations left undelivered still goes out.
        if (!m_dirRemessa.isEmpty())
            EntregaDaConta();
        nadaNovo(m_titulos);
        return false;
    }
    int numero = 0;
    try {
        if (m_dirRemessa.isEmpty())
            throw ErroBoleto(QStringLiteral("Pasta dos arquivos de remessa não configurada na conta"));
        // A layout the bank lacks, or a value that does not fit its field,
        // stops the batch before it takes a number.
        ConteudoRemessa(d);
        // A folder this station cannot write takes no number from the
        // account: the boletos wait, numbered, for the next remittance.
        if (!QDir().mkpath(m_dirRemessa) || !QFileInfo(m_dirRemessa).isWritable())
            throw ErroBoleto(QStringLiteral("Não foi possível criar o arquivo de remessa na pasta ") + m_dirRemessa
                             + kProximaRemessa);
        numero = NumeraEGuardaRemessa(d);
    } catch (const ErroBoleto &e) {
        Atencao(QStringLiteral("Erro ao gerar a remessa\r") + e.mensagem());
        return false;
    }
    // Everything was taken by others between the reading and the lock. Their remittances may still
    // be waiting for a folder, so the delivery runs all the same.
    if (numero == 0) {
        EntregaDaConta();
        nadaNovo(m_foraDaRemessa);
        return false;
    }
    // Recorded before the delivery is tried: the remittance is committed by now, and a folder that
    // fails must not let the same batch be generated again under another number.
    m_remessa.numero = numero;
    m_remessa.gerada = true;
    EntregaDaConta();
    std::optional<RemessaGuardada> guardada;
    try {
        // Read back from the database because another station may have delivered this number, into
        // a folder of its own.
        guardada = LeRemessa(*BaseDados(), iConta, numero);
    } catch (const pdv::db::DbError &e) {
        Atencao(QStringLiteral("A remessa %1 foi registrada; não foi possível ler onde ela foi gravada\r%2")
                    .arg(numero)
                    .arg(e.message()));
        return false;
    }
    // Recorded but in no folder yet; EntregaDaConta has already shown the messages of that
    // delivery.
    if (!guardada || !guardada->entregue())
        return false;
    // Compared in the resolved form that delivery records use, so a link and its target count as
    // one folder. The path kept for the caller uses the spelling of the account's settings when
    // the folder is this one.
    const bool aqui = guardada->entreguePasta == PastaEntrega(m_dirRemessa);
    m_arquivoRemessa = aqui ? m_dirRemessa + guardada->nome : guardada->arquivo();
    MensagemAtencao(QStringLiteral("Remessa Gerada com SUCESSO."));
    if (!aqui)
        Atencao(QStringLiteral("A remessa %1 foi gravada pela estação %2 na pasta %3.")
                    .arg(numero)
                    .arg(guardada->entregueEstacao, guardada->entreguePasta));
    QStringList levados;
    // Only the boletos still in d.titulos are named: one found as pending but taken by another
    // station before the lock has dropped out by now.
    for (const Titulo &t : d.titulos)
        if (t.Ocorrencia == TipoOcorrencia::RemessaRegistrar && anteriores.contains(Parcela(t)))
            levados << Parcela(t);
    if (!levados.isEmpty())
        Atencao(QStringLiteral("A remessa %1 leva também os boletos que nenhuma remessa tinha levado ao banco: "
                               "parcelas %2")
                    .arg(numero)
                    .arg(levados.join(QStringLiteral(", "))));
    const QStringList fora = DestinoDoLote(m_foraDaRemessa);
    if (!fora.isEmpty())
        Atencao(fora.join(QLatin1Char(' ')));
    return true;
}

// Works in two passes: first every account's waiting files are delivered, then the accounts with
// something owed get a new remittance. The station is set and registered here because no
// IniciaBoleta has run yet. Errors that escape leave the work unfinished, and ConcluiPendencias
// tells the cashier.
void TDMBoletos::ConcluiPendenciasDaPartida()
{
    sEstacao = RetornaNomeComputador().trimmed().left(100);
    RegistraEstacaoEmExecucao(*BaseDados(), sEstacao);
    QList<int> contas;
    {
        // The list of accounts is read in a transaction of its own, closed before the work, so it
        // does not stay open through file writes and dialogs.
        pdv::db::Transaction tr(BaseDados());
        tr.setReadOnly(true);
        tr.startTransaction();
        pdv::db::Query q(BaseDados(), &tr);
        q.setSQL(QStringLiteral("SELECT COD_CONTA FROM CONTAS_CORRENTE WHERE COALESCE(TRIM(VUZOCAMINHOARQUIVOREMESSA), "
                                "'') <> '' ORDER BY COD_CONTA"));
        for (q.open(); !q.eof(); q.next())
            contas << q.field(0).asInteger();
        q.close();
        tr.commit();
    }
    // This station's copies of numbers another station wrote meanwhile are
    // set aside; every remittance no folder got yet is written here, in
    // order. Then what the bank is owed that no running station answers
    // for goes in one remittance per account, written now.
    QStringList avisos;
    QList<int> ordem;
    for (const int conta : contas) {
        iConta = conta;
        if (!ConfiguraBoleto(conta, 0) || m_dirRemessa.isEmpty())
            continue;
        // The order matters: a whole file left under a pending name has to be recognised before
        // the delivery, which then gives it its final name in its number's turn.
        avisos << AcolhePendentesAnteriores(*BaseDados(), conta, m_dirRemessa);
        avisos << AcertaCopiasDaEstacao(*BaseDados(), conta, m_dirRemessa, sEstacao);
        avisos << DitoDaEntrega(EntregaRemessas(*BaseDados(), conta, m_dirRemessa, sEstacao), conta);
        if (HaPendenciasNaConta(conta))
            ordem << conta;
    }
    // Shown after the loop, so a message waiting for the cashier does not hold back the files of
    // the remaining accounts.
    for (const QString &a : avisos)
        Atencao(a);
    // Silences the "nothing to send" messages of GerarRemessa during this pass, and is put back
    // even if an account throws.
    const QScopedValueRollback partida(m_partida, true);
    for (const int conta : ordem) {
        // The members still describe the last account of the first pass, so each account is loaded
        // again. The batch stays empty, and GerarRemessa fills the remittance with what is owed.
        if (!IniciaBoleta(conta, 0))
            continue;
        const int remessa = IniciaRemessa(conta);
        if (remessa > 0)
            GerarRemessa(remessa);
    }
}

namespace {

// The hook that was installed before this one, then two flags: the start's work finished, and the
// work running now. The second is needed because the dialogs shown during the work let the timer
// and other events run.
std::function<void()> g_partidaAnterior;
bool g_pendenciasVistas = false;
bool g_pendenciasEmCurso = false;
// The start's remittance work, once the main window is up and nothing modal
// is over it.
std::unique_ptr<QTimer> g_agenda;

// A failure is logged and not shown or thrown, so it does not stop the start or the return of a
// connection.
void RegistraEstacao()
{
    try {
        RegistraEstacaoEmExecucao(DM->IBDatabase, RetornaNomeComputador().trimmed().left(100));
    } catch (const std::exception &e) {
        GravaLogOperacao(QStringLiteral("Estação em execução não registrada: ") + QString::fromUtf8(e.what()));
    }
}

void ConcluiPendencias()
{
    // Returns while a run is under way as well as after one has finished. The finished flag is set
    // below only if nothing was thrown, so after a failure the next connection back schedules the
    // work again.
    if (!DM || g_pendenciasVistas || g_pendenciasEmCurso)
        return;
    const QScopedValueRollback emCurso(g_pendenciasEmCurso, true);
    try {
        TDMBoletos modulo;
        modulo.ConcluiPendenciasDaPartida();
        g_pendenciasVistas = true;
    } catch (const std::exception &e) {
        Atencao(QStringLiteral("Não foi possível concluir as remessas de boletos pendentes: ") +
                QString::fromUtf8(e.what()));
    }
}

void AgendaPendencias()
{
    // The timer is created once and reused. It looks every 50 ms and keeps ticking until the main
    // window is visible with no dialog or menu open, or until there is nothing left to do.
    if (!g_agenda) {
        g_agenda = std::make_unique<QTimer>();
        g_agenda->setInterval(50);
        QObject::connect(g_agenda.get(), &QTimer::timeout, [] {
            if (!DM || g_pendenciasVistas) {
                g_agenda->stop();
                return;
            }
            if (g_pendenciasEmCurso || !FrmPadraoVidODo || !FrmPadraoVidODo->isVisible()
                || QApplication::activeModalWidget() || QApplication::activePopupWidget())
                return;
            // Stopped before the work, which opens dialogs with event loops of their own; a
            // running timer would keep firing inside them.
            g_agenda->stop();
            ConcluiPendencias();
        });
    }
    g_agenda->start();
}

// At the company choice, and again when a lost connection is back.
void PendenciasDaPartida()
{
    if (!DM)
        return;
    // The station runs from now on, as the other stations learn: its
    // connection (a new one after a connection back) among the running
    // stations.
    RegistraEstacao();
    // What the bank is owed is settled beside the start, never in its way:
    // once the main window is up, with waits of its own that are said. Once
    // a run: what the start asked is not asked again at a connection back.
    if (!g_pendenciasVistas)
        AgendaPendencias();
}

} // namespace

// True from the scheduling until the work has ended, both while it waits for the main window and
// while it runs.
bool PendenciasDaPartidaAgendadas()
{
    return g_pendenciasEmCurso || (g_agenda && g_agenda->isActive());
}

void InstalaBoletos()
{
    // Each call of the factory makes a new module, handed over as the base type the rest of the
    // program knows.
    FabricasDosModulos().boletos = [] { return std::unique_ptr<::TDMBoletos>(std::make_unique<TDMBoletos>()); };
}

// Chains the start-up work behind whatever ConfiguraNFCeEmpresa already held, so the earlier hook
// still runs first. Install once for each DesinstalaPendenciasBoletos: a second install would save
// this lambda as its own predecessor, and it would call itself without end.
void InstalaPendenciasBoletos()
{
    g_pendenciasVistas = false;
    g_agenda.reset();
    g_partidaAnterior = ConfiguraNFCeEmpresa;
    ConfiguraNFCeEmpresa = [] {
        if (g_partidaAnterior)
            g_partidaAnterior();
        PendenciasDaPartida();
    };
}

void DesinstalaPendenciasBoletos()
{
    // Dropping the timer cancels work that was scheduled but had not begun. The hook is then set
    // back to the one saved at installation, so anything chained on top since then must be removed
    // first.
    g_agenda.reset();
    ConfiguraNFCeEmpresa = g_partidaAnterior;
    g_partidaAnterior = nullptr;
}

} // namespace boletos
