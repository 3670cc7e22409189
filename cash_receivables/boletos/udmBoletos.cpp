#include "cash_receivables/boletos/udmBoletos.h"

#include "cash_receivables/boletos/Remessa.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USelEmp.h"
#include "platform/base/DateUtils.h"
#include "platform/base/DocumentChecks.h"
#include "platform/base/Format.h"
#include "platform/base/Rounding.h"
#include "platform/db/DbError.h"
#include "platform/paths/AppPaths.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/print/Printers.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "reports_messaging/UFrmSendEmail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopedValueRollback>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <utility>

namespace boletos {

namespace {

void Atencao(const QString &texto) { MensagemAtencao(texto, QString(), false, 10); }

// Waits for the account's row another station holds: each ends when that
// station's short step commits, so a batch running there delays this one
// by a step at a time.
constexpr int kTentativasConta = 50;

// The program folder, without a trailing separator.
QString PastaPrograma()
{
    const QString p = PastaProgramaIni();
    return p.isEmpty() ? AppPaths::programFolder() : p;
}

QString Data(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// A folder of the account's settings as a local folder ending in "/" ("" when
// not set).
QString Pasta(const QString &configurada)
{
    const QString p = configurada.trimmed();
    if (p.isEmpty())
        return QString();
    QString local = pdv::paths::mapPath(p, PastaPrograma());
    if (!local.endsWith(QLatin1Char('/')))
        local += QLatin1Char('/');
    return local;
}

// The stored number of an instalment: 0 when it has none; -1 when the text
// is not a number (it is then left alone rather than replaced).
qint64 NumeroGravado(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? qMax<qint64>(n, 0) : -1;
}

} // namespace

TDMBoletos::TDMBoletos()
{
    for (pdv::db::Query *q : {&QBuscaParc, &QCliente, &QConta})
        q->setTransaction(&IBTrBoleto);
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
    if (::DMBoletos == this)
        ::DMBoletos = nullptr;
}

pdv::db::Database *TDMBoletos::BaseDados() const
{
    if (!DM)
        throw pdv::db::DbError::usage(QStringLiteral("Módulo de dados não iniciado"));
    return &DM->IBDatabase;
}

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
    QHash<QString, QString> conta;
    if (!QConta.isEmpty())
        for (const QString &nome : QConta.fieldNames())
            conta.insert(nome.toUpper(), QConta.fieldByName(nome).asString().trimmed());
    QConta.close();
    IBTrBoleto.commit();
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

bool TDMBoletos::IniciaBoleta(int iCodConta, int iPadraoImpressa)
{
    try {
        iConta = iCodConta;
        sEstacao = RetornaNomeComputador().trimmed().left(100);
        if (!ConfiguraBoleto(iCodConta, iPadraoImpressa)) {
            Atencao(QStringLiteral("Conta corrente [%1] não encontrada para emissão de boletos").arg(iCodConta));
            return false;
        }
        sEmail.clear();
        m_titulos.clear();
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
    const TipoOcorrencia o = ocorrencia == OcorrenciaBoleto::RemessaBaixar ? TipoOcorrencia::RemessaBaixar
                                                                           : TipoOcorrencia::RemessaRegistrar;
    return Insere(iCodCtr, iSeq, iCodRemessa, bCarne, o, iParc, iTotParc, false);
}

bool TDMBoletos::InsereBoleto1(int iCodCtr, int iSeq, int iCodRemessa, bool bCarne)
{
    return Insere(iCodCtr, iSeq, iCodRemessa, bCarne, TipoOcorrencia::RemessaRegistrar, 0, 0, true);
}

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
    if (t.NumeroDocumento.isEmpty())
        t.NumeroDocumento = QString::number(iCodCtr);
    t.ValorDocumento = p("VALOR_CTR").asCurrency();

    Pagador &s = t.Sacado;
    s.NomeSacado = c("NOME_CLI").asString().trimmed();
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
    t.ValorMoraJuros = MulDiv(t.ValorDocumento, t.PercentualJurosMes, Currency::fromInt(3000), 2);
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
    if (!obs.isEmpty())
        t.Mensagem << obs.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    gravado.numero = p("NOSSO_NUMERO_BOLETO_PRE").asString().trimmed();
    gravado.estacao = p("BOLETO_ESTACAO").asString().trimmed();
    gravado.remessa = p("COD_REMESSA").isNull() ? 0 : p("COD_REMESSA").asInteger();
    IBTrBoleto.commit();
    return true;
}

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
    if (m_adiaAvisos)
        m_avisosRemessa << texto;
    else
        Atencao(texto);
}

// Only the payers of the boletos in the batch receive its e-mail.
void TDMBoletos::Adiciona(const Titulo &t)
{
    m_titulos.append(t);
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

    // The remittance IniciaRemessa opened marks its instalments once its
    // file takes the account's number.
    if (RemessaAberta(iCodRemessa))
        iCodRemessa = 0;

    if (bAntigo) {
        if (bCarne && !ExecutaNaParcela(QStringLiteral("UPDATE CONTAS_RECEBER SET CARNE_EMITIDO = 'S' WHERE "
                                                       "COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ"),
                                        iCodCtr, iSeq, {}, QStringLiteral("Erro ao atualiza carne na parcela")))
            return false;
        if (iCodRemessa > 0
            && !ExecutaNaParcela(QStringLiteral("UPDATE CONTAS_RECEBER SET COD_REMESSA = :CODREMESSA WHERE "
                                                "COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ"),
                                 iCodCtr, iSeq,
                                 [iCodRemessa](pdv::db::Query &q) {
                                     q.paramByName(QStringLiteral("CODREMESSA")).setInteger(iCodRemessa);
                                 },
                                 QStringLiteral("Erro ao atualiza remessa nas parcelas")))
            return false;
        if (iCodRemessa > 0)
            gravado.remessa = iCodRemessa;
    }

    if (existente > 0)
        return NumeroExistente(t, gravado, bAntigo);
    switch (NumeroNovo(t, iCodRemessa, bCarne, gravado, bAntigo)) {
    case Numeracao::Numerada:
        Adiciona(t);
        return true;
    case Numeracao::JaNumerada:
        // Numbered while this station waited for the account's counter.
        if (DeOutraEstacao(t, gravado.estacao, sEstacao)) {
            AvisaOutraEstacao(t, gravado.numero);
            return false;
        }
        return NumeroExistente(t, gravado, bAntigo);
    case Numeracao::Falhou:
        break;
    }
    return false;
}

// The number is the instalment's already: the slip may go out again.
bool TDMBoletos::NumeroExistente(Titulo &t, const Gravado &gravado, bool bAntigo)
{
    t.NossoNumero = gravado.numero;
    if (!MontaCodigos(t))
        return false;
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
// gives JaNumerada, with what it holds now in `gravado`.
TDMBoletos::Numeracao TDMBoletos::NumeroNovo(Titulo &t, int iCodRemessa, bool bCarne, Gravado &gravado, bool bAntigo)
{
    // The lock's wait may end in a conflict when the other station's
    // transaction changed the row: the whole step is read again.
    for (int tentativa = 1;; ++tentativa) {
        pdv::db::Transaction tr(BaseDados());
        try {
            tr.startTransaction();
            pdv::db::Query q(BaseDados(), &tr);
            q.setSQL(QStringLiteral(
                "SELECT VUZONOSSONUMEROPROXIMO FROM CONTAS_CORRENTE WHERE COD_CONTA = :CODCONTA WITH LOCK"));
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
            q.open();
            const QString proximo = q.isEmpty() ? QString() : q.field(0).asString().trimmed();
            const qint64 numero = NumeroGravado(proximo);
            if (numero <= 0) {
                tr.rollback();
                Atencao(proximo.isEmpty() ? QStringLiteral("Não foi definido o Nosso Numero na configuração da conta")
                                          : QStringLiteral("Nosso Número da conta inválido: [%1]").arg(proximo));
                return Numeracao::Falhou;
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
                return Numeracao::JaNumerada;
            }

            const int largura = int(proximo.size());
            t.NossoNumero = QString::number(numero).rightJustified(largura, QLatin1Char('0'));
            if (!MontaCodigos(t)) {
                tr.rollback();
                return Numeracao::Falhou;
            }

            // The account's numbers ending in these digits, whatever their
            // width ("10" and "00010" are one number).
            q.setSQL(QStringLiteral("SELECT NOSSO_NUMERO_BOLETO_PRE FROM CONTAS_RECEBER WHERE CODIGO_CONTA = :CODCONTA "
                                    "AND NOSSO_NUMERO_BOLETO_PRE LIKE :FINAL"));
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
            q.paramByName(QStringLiteral("FINAL")).setString(QLatin1Char('%') + QString::number(numero));
            q.open();
            for (; !q.eof(); q.next()) {
                if (NumeroGravado(q.field(0).asString()) == numero) {
                    tr.rollback();
                    Atencao(QStringLiteral("Erro ao gerar Nosso Número"));
                    return Numeracao::Falhou;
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
            if (!bAntigo && iCodRemessa > 0)
                q.sqlAdd(QStringLiteral(", COD_REMESSA = :CODREMESSA"));
            if (!bAntigo && bCarne)
                q.sqlAdd(QStringLiteral(", CARNE_EMITIDO = 'S'"));
            q.sqlAdd(QStringLiteral("WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ AND "
                                    "COALESCE(TRIM(NOSSO_NUMERO_BOLETO_PRE), '') = :ANTERIOR"));
            q.paramByName(QStringLiteral("NOSSONUMERO")).setString(t.NossoNumero);
            if (!bAntigo) {
                q.paramByName(QStringLiteral("CODIGOBARRA")).setString(t.CodigoBarras);
                q.paramByName(QStringLiteral("LINHADIGITAVEL")).setString(t.LinhaDigitavel);
            }
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
            q.paramByName(QStringLiteral("ESTACAO")).setString(sEstacao);
            if (!bAntigo && iCodRemessa > 0)
                q.paramByName(QStringLiteral("CODREMESSA")).setInteger(iCodRemessa);
            q.paramByName(QStringLiteral("CODCTR")).setInteger(t.CodCtr);
            q.paramByName(QStringLiteral("SEQ")).setInteger(t.Sequencia);
            q.paramByName(QStringLiteral("ANTERIOR")).setString(gravado.numero);
            q.execSQL();
            if (q.rowsAffected() != 1) {
                tr.rollback();
                Atencao(QStringLiteral("Erro ao gerar Nosso Número: a parcela [%1/%2] foi alterada por outro usuário")
                            .arg(t.CodCtr)
                            .arg(t.Sequencia));
                return Numeracao::Falhou;
            }

            const QString seguinte = QString::number(numero + 1).rightJustified(largura, QLatin1Char('0'));
            q.setSQL(QStringLiteral(
                "UPDATE CONTAS_CORRENTE SET VUZONOSSONUMEROPROXIMO = :NOSSONUMERO WHERE COD_CONTA = :CODCONTA"));
            q.paramByName(QStringLiteral("NOSSONUMERO")).setString(seguinte);
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
            q.execSQL();
            tr.commit();
            iNossoNumero = numero + 1;
            iLenNossoNumero = int(seguinte.size());
            return Numeracao::Numerada;
        } catch (const pdv::db::DbError &e) {
            tr.rollbackQuietly();
            if (e.kind() == pdv::db::DbError::Kind::LockConflict && tentativa < kTentativasConta)
                continue;
            Atencao(QStringLiteral("Erro ao atualiza nosso numero na conta\r") + e.message());
            return Numeracao::Falhou;
        }
    }
}

pdv::print::RenderedDocument TDMBoletos::DocumentoBoletos() const
{
    DadosImpressao d;
    d.banco = m_banco.get();
    d.cedente = m_cedente;
    d.layout = m_layoutImpressao;
    if (m_banco)
        d.logo = LogoBanco(m_dirLogos, m_banco->Numero());
    d.softwareHouse = sSoftwareHouse;
    d.empresa = {sNomeFantasia, sRazaoSocial, sCNPJEmpresa,
                 QStringList{sEnderecoEmpresa, sNumeroEmpresa, sBairroEmpresa, sCidadeEmpresa, sEstadoEmpresa}
                     .filter(QRegularExpression(QStringLiteral("\\S")))
                     .join(QStringLiteral(", ")),
                 sTelefoneEmpresa, sEmailEmpresa};
    d.titulos = m_titulos;
    return boletos::DocumentoBoletos(d);
}

void TDMBoletos::ImprimeBoletos()
{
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

bool TDMBoletos::EnviaEmail()
{
    const QString pdf = GerarPdfBoletos();
    if (pdf.isEmpty())
        return false;
    auto form = std::make_unique<TFrmSendEmail>();
    form->Tag = 0;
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
        form.release()->show();
        return false;
    }
    if (Pergunta(QStringLiteral("Deseja Enviar o E-mail Automatico?")) == IDYES) {
        form->CarregaConfiguracoes();
        form->AssinaturaEmail();
        form->bEnviadoEmail = form->EnviarEmail();
    } else {
        form->exec();
    }
    return form->bEnviadoEmail;
}

std::function<void(const QString &)> TDMBoletos::AntesDeConfirmarRemessa;
std::function<void(const QString &)> TDMBoletos::DepoisDeConfirmarRemessa;

namespace {

// The copies of an account's remittance files in ARQUIVOS, found by the
// file's name.
QString TipoArquivoRemessa(int conta) { return QStringLiteral("REMESSA CONTA %1").arg(conta); }

// A name beside `arquivo` that no file has yet, for a file set aside.
QString NomeAfastado(const QString &arquivo)
{
    QString nome = arquivo + QStringLiteral(".nao-registrada");
    for (int i = 2; QFileInfo::exists(nome); ++i)
        nome = arquivo + QStringLiteral(".nao-registrada-%1").arg(i);
    return nome;
}

// A station's name as the pending files carry it.
QString EstacaoNoArquivo(QString estacao)
{
    static const QRegularExpression outros(QStringLiteral("[^A-Za-z0-9_-]"));
    estacao.replace(outros, QStringLiteral("_"));
    return estacao.isEmpty() ? QStringLiteral("estacao") : estacao;
}

// The pending names of an account's files, whichever station wrote them.
QString PadraoPendentes(int conta) { return QStringLiteral("CB*.REM.conta%1-*.pendente").arg(conta); }

// The station a pending file of the account names.
QString EstacaoDoPendente(const QString &nome, int conta)
{
    const QString marca = QStringLiteral(".REM.conta%1-").arg(conta);
    const qsizetype inicio = nome.indexOf(marca);
    if (inicio < 0 || !nome.endsWith(QLatin1String(".pendente")))
        return QString();
    const qsizetype de = inicio + marca.size();
    return nome.mid(de, nome.size() - qsizetype(sizeof(".pendente") - 1) - de);
}

QByteArray ConteudoRemessa(const DadosRemessa &d)
{
    QByteArray conteudo;
    for (const QString &l : LinhasRemessa(d))
        conteudo += l.toLatin1() + "\r\n";
    return conteudo;
}

// What becomes of a batch whose file is not written, said with the reason.
const QString kProximaRemessa = QStringLiteral(". Os boletos já numerados vão na próxima remessa da conta gerada "
                                               "neste caixa; as baixas não enviadas são oferecidas de novo.");

// Written whole or not at all: a half file must never reach the bank. The
// messages name the file as the user knows it (`nome`).
void GravaArquivo(const QString &arquivo, const QByteArray &conteudo, const QString &nome)
{
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        throw ErroBoleto(QStringLiteral("Não foi possível criar o arquivo de remessa ") + nome + kProximaRemessa);
    if (f.write(conteudo) != conteudo.size() || !f.commit())
        throw ErroBoleto(QStringLiteral("Não foi possível gravar o arquivo de remessa ") + nome + kProximaRemessa);
}

// The folder's entries on disk: after a power cut the commit must still
// find the file it counted on, and a file the uploader may have sent never
// comes back under its pending name.
void SincronizaPasta(const QString &pasta)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(pasta);
#endif
}

bool LeArquivo(const QString &arquivo, QByteArray &conteudo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    conteudo = f.readAll();
    return f.error() == QFileDevice::NoError;
}

// A file that has `conteudo` under `arquivo`.
bool ArquivoIgual(const QString &arquivo, const QByteArray &conteudo)
{
    QByteArray existente;
    return QFileInfo::exists(arquivo) && LeArquivo(arquivo, existente) && existente == conteudo;
}

// A committed remittance's file given its name: false when neither it nor
// another station (settling it meanwhile) could.
bool DaONome(const QString &pendente, const QString &arquivo, const QByteArray &conteudo)
{
    if (ArquivoIgual(arquivo, conteudo)) {
        QFile::remove(pendente);
        return true;
    }
    if (QFileInfo::exists(arquivo))
        return false;
    if (QFile::rename(pendente, arquivo))
        return true;
    // Another station settled it between our read and our rename.
    return !QFileInfo::exists(pendente) && ArquivoIgual(arquivo, conteudo);
}

bool MesmaParcela(const Titulo &t, int codigo, int sequencia, TipoOcorrencia o)
{
    return t.CodCtr == codigo && t.Sequencia == sequencia && t.Ocorrencia == o;
}

} // namespace

int TDMBoletos::IniciaRemessa(int iCodConta)
{
    // Only read: a batch that ends with nothing to send must not use up a
    // number of the account's sequence, which the bank checks.
    int n = 0;
    {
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
    }
    m_remessa = Remessa();
    m_remessa.conta = iCodConta;
    m_remessa.esperado = n;

    // What earlier runs left in the folder is settled before this batch
    // writes there.
    if (iCodConta != iConta || !m_banco || !HaPendentes())
        return n;
    for (const QString &a : ConcluiPendentesDaConta(Acerto::DaEstacao))
        Atencao(a);
    return n;
}

QStringList TDMBoletos::ConcluiPendentesDaConta(Acerto acerto)
{
    for (int tentativa = 1;; ++tentativa) {
        pdv::db::Transaction tr(BaseDados());
        try {
            tr.startTransaction();
            pdv::db::Query q(BaseDados(), &tr);
            q.setSQL(QStringLiteral("SELECT COD_CONTA FROM CONTAS_CORRENTE WHERE COD_CONTA = :CODCONTA WITH LOCK"));
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
            q.open();
            q.close();
            const QStringList avisos = ConcluiArquivosPendentes(tr, acerto).avisos;
            tr.commit();
            return avisos;
        } catch (const pdv::db::DbError &e) {
            tr.rollbackQuietly();
            if (e.kind() == pdv::db::DbError::Kind::LockConflict && tentativa < kTentativasConta)
                continue;
            // Left as they are: the next look settles them.
            GravaLogOperacao(QStringLiteral("Remessa da conta %1: os arquivos pendentes não foram verificados: %2")
                                 .arg(iConta)
                                 .arg(e.message()));
            return {};
        }
    }
}

bool TDMBoletos::RemessaAberta(int iCodRemessa) const
{
    return iCodRemessa > 0 && m_remessa.conta > 0 && m_remessa.conta == iConta && !m_remessa.gerada
           && iCodRemessa == m_remessa.esperado;
}

QString TDMBoletos::SufixoPendente() const
{
    const QString estacao = sEstacao.isEmpty() ? RetornaNomeComputador().trimmed() : sEstacao;
    return QStringLiteral(".conta%1-%2.pendente").arg(iConta).arg(EstacaoNoArquivo(estacao));
}

bool TDMBoletos::HaPendentes() const
{
    return !m_dirRemessa.isEmpty() && iConta > 0
           && !QDir(m_dirRemessa).entryList({PadraoPendentes(iConta)}, QDir::Files).isEmpty();
}

QString TDMBoletos::GravaArquivoRemessa(const DadosRemessa &d)
{
    if (d.numeroRemessa <= 0)
        throw ErroBoleto(QStringLiteral("Número de remessa inválido: %1").arg(d.numeroRemessa));
    if (m_dirRemessa.isEmpty())
        throw ErroBoleto(QStringLiteral("Pasta dos arquivos de remessa não configurada na conta"));
    const QByteArray conteudo = ConteudoRemessa(d);
    const QString arquivo = m_dirRemessa + NomeArquivoRemessa(d);
    if (QFileInfo::exists(arquivo))
        throw ErroBoleto(QStringLiteral("O arquivo de remessa já existe: ") + arquivo);
    GravaArquivo(arquivo, conteudo, arquivo);
    return arquivo;
}

void TDMBoletos::AfastaSobrasDaRemessa(int numero)
{
    if (m_dirRemessa.isEmpty() || numero <= 0)
        return;
    const QDir pasta(m_dirRemessa);
    const QString padrao =
        QStringLiteral("CB????") + QString::number(numero).rightJustified(6, QLatin1Char('0')) + QStringLiteral(".REM");
    for (const QString &nome : pasta.entryList({padrao}, QDir::Files)) {
        const QString sobra = pasta.filePath(nome);
        const QString afastada = NomeAfastado(sobra);
        if (!QFile::rename(sobra, afastada))
            throw ErroBoleto(QStringLiteral("O arquivo de remessa %1 ficou de uma remessa que não terminou e não pôde "
                                            "ser afastado")
                                 .arg(sobra));
        GravaLogOperacao(QStringLiteral("Remessa %1: o arquivo %2, de uma geração que não terminou, foi renomeado para %3")
                         .arg(numero)
                         .arg(sobra, afastada));
    }
}

// Safe under the account's lock: a run writes its pending file only while
// it holds that lock, and keeps it until its commit. So no file found here
// is being written or waits for a commit still to come; the database's copy
// says whether its commit came. A file renamed here by another station than
// its writer is one whose writer committed and had not renamed it yet: the
// writer finds it under its name, identical, and counts it as its own.
TDMBoletos::Pendentes TDMBoletos::ConcluiArquivosPendentes(pdv::db::Transaction &tr, Acerto acerto)
{
    Pendentes r;
    if (m_dirRemessa.isEmpty() || iConta <= 0)
        return r;
    const QDir pasta(m_dirRemessa);
    const QStringList nomes = pasta.entryList({PadraoPendentes(iConta)}, QDir::Files, QDir::Name);
    if (nomes.isEmpty())
        return r;
    const QString propria = SufixoPendente();
    pdv::db::Query q(BaseDados(), &tr);
    q.setSQL(QStringLiteral("SELECT ARQUIVO FROM ARQUIVOS WHERE TIPO = :TIPO AND NOME = :NOME"));
    bool renomeou = false;
    for (const QString &nome : nomes) {
        const QString estacao = EstacaoDoPendente(nome, iConta);
        if (estacao.isEmpty())
            continue;
        const QString pendente = pasta.filePath(nome);
        const QString arquivo = pendente.left(pendente.indexOf(QStringLiteral(".REM.conta")) + 4);
        QByteArray conteudo;
        if (!LeArquivo(pendente, conteudo)) {
            r.avisos << QStringLiteral("O arquivo de remessa %1 não pôde ser lido; ele fica como está").arg(pendente);
            continue;
        }
        // Its copy went into the database with the commit that took its
        // number: the file is that remittance's.
        q.paramByName(QStringLiteral("TIPO")).setString(TipoArquivoRemessa(iConta));
        q.paramByName(QStringLiteral("NOME")).setString(QFileInfo(arquivo).fileName());
        q.open();
        bool registrada = false;
        for (; !q.eof() && !registrada; q.next())
            registrada = q.field(0).value().asBytes() == conteudo;
        q.close();
        if (registrada) {
            if (!DaONome(pendente, arquivo, conteudo)) {
                r.avisos << QStringLiteral("A remessa do arquivo %1 foi registrada, mas ele não pôde ser renomeado "
                                           "para %2. Renomeie-o antes de enviá-lo ao banco.")
                                .arg(pendente, arquivo);
                continue;
            }
            renomeou = true;
            GravaLogOperacao(QStringLiteral("Remessa: o arquivo %1, registrado, recebeu o seu nome %2").arg(pendente, arquivo));
            continue;
        }
        // Its run stopped before its commit: its number may be another
        // file's by now, and its boletos go in a remittance still to come.
        const bool daEstacao = nome.endsWith(propria);
        if (acerto == Acerto::Registrados || (!daEstacao && acerto != Acerto::Todos))
            continue;
        if (!daEstacao) {
            r.estacoes << estacao;
            r.afastar << pendente;
            continue;
        }
        const QString afastado = NomeAfastado(arquivo);
        if (!QFile::rename(pendente, afastado)) {
            r.avisos << QStringLiteral("O arquivo de remessa %1 ficou de uma remessa que não terminou e não pôde ser "
                                       "afastado. Não o envie ao banco.")
                            .arg(pendente);
            continue;
        }
        renomeou = true;
        GravaLogOperacao(QStringLiteral("Remessa: o arquivo %1, de uma geração que não terminou, foi renomeado para %2")
                             .arg(pendente, afastado));
    }
    if (renomeou)
        SincronizaPasta(m_dirRemessa);
    return r;
}

QStringList TDMBoletos::AcrescentaPendentes(DadosRemessa &d, const QStringList &outras)
{
    QList<std::pair<int, int>> parcelas;
    try {
        ReiniciaLeitura(IBTrBoleto);
        pdv::db::Query q(BaseDados(), &IBTrBoleto);
        q.setSQL(QStringLiteral(
            "SELECT COD_CTR, SEQUENCIA_CTR, BOLETO_ESTACAO FROM CONTAS_RECEBER WHERE CODIGO_CONTA = :CODCONTA AND "
            "COALESCE(COD_REMESSA, 0) = 0 AND DTPAGTO_CTR IS NULL AND COALESCE(DESATIVADO, 'N') = 'N' AND "
            "COALESCE(REFINANCIADO, 'N') = 'N' AND COALESCE(TRIM(NOSSO_NUMERO_BOLETO_PRE), '') <> '' "
            "ORDER BY COD_CTR, SEQUENCIA_CTR"));
        q.paramByName(QStringLiteral("CODCONTA")).setInteger(iConta);
        for (q.open(); !q.eof(); q.next()) {
            const QString estacao = q.field(2).asString().trimmed();
            if (estacao.isEmpty())
                continue;
            if (estacao == sEstacao || outras.contains(EstacaoNoArquivo(estacao)))
                parcelas.append({q.field(0).asInteger(), q.field(1).asInteger()});
        }
        q.close();
        IBTrBoleto.commit();
    } catch (...) {
        IBTrBoleto.rollbackQuietly();
        throw;
    }
    QStringList acrescentadas;
    for (const auto &[codigo, sequencia] : parcelas) {
        const bool noLote = std::any_of(d.titulos.cbegin(), d.titulos.cend(), [&](const Titulo &t) {
            return MesmaParcela(t, codigo, sequencia, TipoOcorrencia::RemessaRegistrar);
        });
        if (noLote)
            continue;
        Titulo t;
        Gravado gravado;
        try {
            if (!LeParcela(codigo, sequencia, t, gravado))
                continue;
        } catch (...) {
            IBTrBoleto.rollbackQuietly();
            throw;
        }
        if (NumeroGravado(gravado.numero) <= 0 || gravado.remessa > 0)
            continue;
        t.NossoNumero = gravado.numero;
        t.Ocorrencia = TipoOcorrencia::RemessaRegistrar;
        if (!MontaCodigos(t))
            continue;
        d.titulos.append(t);
        acrescentadas << QStringLiteral("%1/%2").arg(codigo).arg(sequencia);
    }
    return acrescentadas;
}

QList<BaixaBoletoDevida> TDMBoletos::OfereceBaixas(const QList<BaixaBoletoDevida> &baixas)
{
    QList<BaixaBoletoDevida> aceitas;
    for (const BaixaBoletoDevida &b : baixas) {
        if (Pergunta(QStringLiteral("A baixa da parcela %1/%2 (boleto %3 da conta %4) não foi enviada ao banco.\r"
                                    "Titulo referente a boleto, Deseja gerar arquivo de remessa da baixa?")
                         .arg(b.iCodCtr)
                         .arg(b.iSeq)
                         .arg(b.sNossoNumero)
                         .arg(b.iCodConta),
                     QString(), true)
            == IDYES) {
            aceitas << b;
            continue;
        }
        try {
            RecusaBaixaBoleto(b.iCodCtr, b.iSeq);
            GravaLogOperacao(QStringLiteral("Remessa: a baixa do boleto da parcela %1/%2 foi recusada pelo operador")
                                 .arg(b.iCodCtr)
                                 .arg(b.iSeq));
        } catch (const std::exception &e) {
            // Still owed: offered again next time.
            Atencao(QStringLiteral("Erro ao gravar a recusa da baixa do boleto\r") + QString::fromUtf8(e.what()));
        }
    }
    return aceitas;
}

void TDMBoletos::AcrescentaBaixasDevidas(DadosRemessa &d)
{
    QList<BaixaBoletoDevida> devidas;
    try {
        for (const BaixaBoletoDevida &b : BaixasBoletoDevidas(iConta, QString())) {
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

QString TDMBoletos::NumeraEGravaRemessa(DadosRemessa &d, QStringList &acrescentadas)
{
    if (m_dirRemessa.isEmpty())
        throw ErroBoleto(QStringLiteral("Pasta dos arquivos de remessa não configurada na conta"));
    // The account's row stays locked until the file is written: another
    // station's remittance waits and then takes the next number. The file
    // goes under its pending name before the commit, and away again when the
    // commit fails, so no number is taken without its file.
    const QList<Titulo> pedidos = d.titulos;
    const QStringList jaAcrescentadas = acrescentadas;
    const qsizetype avisosAntes = m_avisosRemessa.size();
    for (int tentativa = 1;; ++tentativa) {
        pdv::db::Transaction tr(BaseDados());
        QString arquivo, pendente;
        QByteArray conteudo;
        Pendentes pendentes;
        try {
            tr.startTransaction();
            pdv::db::Query q(BaseDados(), &tr);
            q.setSQL(QStringLiteral("UPDATE CONTAS_CORRENTE SET VUZONUMEROARQUIVOREMESSA = "
                                    "COALESCE(VUZONUMEROARQUIVOREMESSA, 1) + 1 WHERE COD_CONTA = :CODCONTA RETURNING "
                                    "VUZONUMEROARQUIVOREMESSA"));
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(m_remessa.conta);
            q.execSQL();
            if (q.isEmpty() || q.field(0).isNull())
                throw ErroBoleto(QStringLiteral("Conta corrente [%1] não encontrada para a remessa").arg(m_remessa.conta));
            d.numeroRemessa = q.field(0).asInteger() - 1;

            // With the account locked no run of it is between its file and
            // its commit: what such runs left is settled first, and the
            // boletos of those that stopped before their commit go in this
            // file.
            m_adiaAvisos = true;
            pendentes = ConcluiArquivosPendentes(tr, Acerto::Todos);
            QList<Titulo> candidatos = pedidos;
            acrescentadas = jaAcrescentadas;
            if (!pendentes.estacoes.isEmpty()) {
                DadosRemessa outras;
                outras.titulos = candidatos;
                acrescentadas << AcrescentaPendentes(outras, pendentes.estacoes);
                candidatos = outras.titulos;
            }
            m_adiaAvisos = false;

            // Each registration and each write-off once: one that a
            // remittance holds by now (or a write-off declined) stays out
            // of this file.
            d.titulos.clear();
            pdv::db::Query registro(BaseDados(), &tr), baixa(BaseDados(), &tr);
            registro.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET COD_REMESSA = :CODREMESSA WHERE COD_CTR = "
                                           ":CODCTR AND SEQUENCIA_CTR = :SEQ AND COALESCE(COD_REMESSA, 0) = 0"));
            baixa.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET BOLETO_BAIXA_BANCO = 'S', BOLETO_REMESSA_BAIXA = "
                                        ":CODREMESSA WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ AND "
                                        "COALESCE(BOLETO_BAIXA_BANCO, 'P') = 'P'"));
            for (const Titulo &t : candidatos) {
                pdv::db::Query &m = t.Ocorrencia == TipoOcorrencia::RemessaBaixar ? baixa : registro;
                m.paramByName(QStringLiteral("CODREMESSA")).setInteger(d.numeroRemessa);
                m.paramByName(QStringLiteral("CODCTR")).setInteger(t.CodCtr);
                m.paramByName(QStringLiteral("SEQ")).setInteger(t.Sequencia);
                m.execSQL();
                if (m.rowsAffected() == 1)
                    d.titulos.append(t);
            }
            if (d.titulos.isEmpty()) {
                tr.rollback();
                m_avisosRemessa << pendentes.avisos;
                return QString();
            }
            AfastaSobrasDaRemessa(d.numeroRemessa);
            conteudo = ConteudoRemessa(d);
            arquivo = m_dirRemessa + NomeArquivoRemessa(d);
            const QString nomePendente = arquivo + SufixoPendente();
            if (QFileInfo::exists(arquivo) || QFileInfo::exists(nomePendente))
                throw ErroBoleto(QStringLiteral("O arquivo de remessa já existe: ") + arquivo);
            GravaArquivo(nomePendente, conteudo, arquivo);
            pendente = nomePendente;
            SincronizaPasta(m_dirRemessa);
            // The database's copy tells, after a stop, that the file's
            // number is its own.
            q.setSQL(QStringLiteral("INSERT INTO ARQUIVOS (CODIGO, NOME, DATA, TIPO, ARQUIVO, COD_EMP) VALUES (NEXT VALUE "
                                    "FOR GNT_COD_ARQUIVOS, :NOME, :DATA, :TIPO, :ARQUIVO, :CODEMP)"));
            q.paramByName(QStringLiteral("NOME")).setString(QFileInfo(arquivo).fileName());
            q.paramByName(QStringLiteral("DATA")).setDateTime(d.geracao);
            q.paramByName(QStringLiteral("TIPO")).setString(TipoArquivoRemessa(m_remessa.conta));
            q.paramByName(QStringLiteral("ARQUIVO")).setBytes(conteudo);
            q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
            q.execSQL();
            if (AntesDeConfirmarRemessa)
                AntesDeConfirmarRemessa(pendente);
            tr.commit();
        } catch (const pdv::db::DbError &e) {
            m_adiaAvisos = false;
            tr.rollbackQuietly();
            if (!pendente.isEmpty())
                QFile::remove(pendente);
            d.titulos = pedidos;
            if (e.kind() == pdv::db::DbError::Kind::LockConflict && tentativa < kTentativasConta) {
                m_avisosRemessa.resize(avisosAntes);
                continue;
            }
            m_avisosRemessa << pendentes.avisos;
            throw ErroBoleto(QStringLiteral("Erro ao atualiza Arquivo de Remessa na conta\r") + e.message());
        } catch (...) {
            m_adiaAvisos = false;
            tr.rollbackQuietly();
            if (!pendente.isEmpty())
                QFile::remove(pendente);
            d.titulos = pedidos;
            m_avisosRemessa << pendentes.avisos;
            throw;
        }
        m_avisosRemessa << pendentes.avisos;
        if (DepoisDeConfirmarRemessa)
            DepoisDeConfirmarRemessa(pendente);
        // The files of the runs whose boletos this file took along, never
        // to be sent. One that stays (another station set it aside first,
        // or this one could not) is looked at again next time: its boletos
        // are in this remittance by now.
        for (const QString &p : pendentes.afastar) {
            const QString afastado = NomeAfastado(p.left(p.indexOf(QStringLiteral(".REM.conta")) + 4));
            if (QFile::rename(p, afastado))
                GravaLogOperacao(QStringLiteral("Remessa %1: o arquivo %2, de uma geração que não terminou, foi "
                                                "renomeado para %3; os seus boletos vão nesta remessa")
                                     .arg(d.numeroRemessa)
                                     .arg(p, afastado));
        }
        // The number is the file's now: only now does it get the name the
        // bank's uploader takes (another station may have given it first).
        if (!DaONome(pendente, arquivo, conteudo)) {
            Atencao(QStringLiteral("A remessa %1 foi registrada, mas o arquivo %2 não pôde ser renomeado para %3. "
                                   "A próxima remessa da conta tenta de novo.")
                        .arg(d.numeroRemessa)
                        .arg(pendente, arquivo));
            return pendente;
        }
        SincronizaPasta(m_dirRemessa);
        return arquivo;
    }
}

bool TDMBoletos::GerarRemessa(int iCodRemessa)
{
    m_arquivoRemessa.clear();
    DadosRemessa d;
    d.banco = m_banco.get();
    d.cedente = m_cedente;
    d.layout = m_layoutRemessa;
    d.numeroRemessa = iCodRemessa;
    d.geracao = DataHoraAtual();
    // Each instalment once, and no registration that a remittance that
    // went out holds.
    for (const Titulo &t : m_titulos) {
        if (t.Ocorrencia == TipoOcorrencia::RemessaRegistrar && t.Reimpresso)
            continue;
        const bool repetido = std::any_of(d.titulos.cbegin(), d.titulos.cend(), [&t](const Titulo &o) {
            return MesmaParcela(o, t.CodCtr, t.Sequencia, t.Ocorrencia);
        });
        if (!repetido)
            d.titulos.append(t);
    }
    // The remittance the batch opened also takes the write-offs of the
    // account the bank is still owed (the cashier says which), and this
    // station's boletos that an earlier batch numbered and no file carried
    // to the bank.
    const bool aberta = RemessaAberta(iCodRemessa);
    QStringList anteriores;
    if (aberta) {
        AcrescentaBaixasDevidas(d);
        try {
            anteriores = AcrescentaPendentes(d);
        } catch (const pdv::db::DbError &e) {
            Atencao(QStringLiteral("Erro ao buscar os boletos que não estão em nenhuma remessa\r") + e.message());
        }
    }
    const QString jaEnviados = QStringLiteral("Os boletos deste lote já estão numa remessa anterior: nada a enviar ao "
                                              "banco. Nenhum arquivo de remessa foi gerado.");
    // Nothing for the bank is no failure: no file, no number.
    if (d.titulos.isEmpty()) {
        // The start's look for a stopped run's boletos that found none.
        if (m_partida && m_titulos.isEmpty())
            return false;
        Atencao(m_titulos.isEmpty() ? QStringLiteral("Nenhum boleto neste lote: nada a enviar ao banco. Nenhum arquivo "
                                                     "de remessa foi gerado.")
                                    : jaEnviados);
        return false;
    }
    m_avisosRemessa.clear();
    try {
        if (m_remessa.gerada && (iCodRemessa == m_remessa.esperado || iCodRemessa == m_remessa.numero))
            throw ErroBoleto(QStringLiteral("A remessa %1 deste lote já existe").arg(m_remessa.numero));
        if (aberta) {
            const QString arquivo = NumeraEGravaRemessa(d, anteriores);
            for (const QString &a : std::exchange(m_avisosRemessa, {}))
                Atencao(a);
            if (arquivo.isEmpty()) {
                Atencao(jaEnviados);
                return false;
            }
            m_arquivoRemessa = arquivo;
            m_remessa.numero = d.numeroRemessa;
            m_remessa.gerada = true;
        } else {
            m_arquivoRemessa = GravaArquivoRemessa(d);
            m_remessa = Remessa();
            m_remessa.numero = d.numeroRemessa;
        }
    } catch (const ErroBoleto &e) {
        for (const QString &a : std::exchange(m_avisosRemessa, {}))
            Atencao(a);
        Atencao(QStringLiteral("Erro ao gerar a remessa\r") + e.mensagem());
        return false;
    }
    MensagemAtencao(QStringLiteral("Remessa Gerada com SUCESSO."));
    QStringList levados;
    for (const Titulo &t : d.titulos) {
        const QString parcela = QStringLiteral("%1/%2").arg(t.CodCtr).arg(t.Sequencia);
        if (t.Ocorrencia == TipoOcorrencia::RemessaRegistrar && anteriores.contains(parcela))
            levados << parcela;
    }
    if (!levados.isEmpty())
        Atencao(QStringLiteral("A remessa %1 leva também os boletos que nenhuma remessa tinha levado ao banco: "
                               "parcelas %2")
                    .arg(m_remessa.numero)
                    .arg(levados.join(QStringLiteral(", "))));
    return true;
}

void TDMBoletos::ConcluiPendenciasDaPartida()
{
    sEstacao = RetornaNomeComputador().trimmed().left(100);
    QList<int> contas;
    {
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
    // This station's files that got their number and not their name: the
    // bank's next number must not go before them. A file of a run that
    // stopped before its commit is set aside by a remittance of its account
    // written now, which takes its boletos along (numbered, in no file).
    QStringList avisos;
    QList<int> ordem;
    for (const int conta : contas) {
        iConta = conta;
        if (!ConfiguraBoleto(conta, 0) || m_dirRemessa.isEmpty())
            continue;
        const QStringList filtro{QStringLiteral("CB*.REM") + SufixoPendente()};
        if (QDir(m_dirRemessa).entryList(filtro, QDir::Files).isEmpty())
            continue;
        avisos << ConcluiPendentesDaConta(Acerto::Registrados);
        if (!QDir(m_dirRemessa).entryList(filtro, QDir::Files).isEmpty())
            ordem << conta;
    }
    for (const QString &a : avisos)
        Atencao(a);

    // The write-offs this station recorded and neither wrote nor had
    // declined: asked again, each once, and written in one remittance per
    // account with the boletos above.
    QHash<int, QList<BaixaBoletoDevida>> porConta;
    for (const BaixaBoletoDevida &b : OfereceBaixas(BaixasBoletoDevidas(0, RetornaNomeComputador().left(100)))) {
        if (!ordem.contains(b.iCodConta))
            ordem << b.iCodConta;
        porConta[b.iCodConta] << b;
    }
    const QScopedValueRollback partida(m_partida, true);
    for (const int conta : ordem) {
        if (!IniciaBoleta(conta, 0))
            continue;
        const int remessa = IniciaRemessa(conta);
        if (remessa <= 0)
            continue;
        for (const BaixaBoletoDevida &b : porConta.value(conta))
            InsereBoleto(b.iCodCtr, b.iSeq, remessa, false, OcorrenciaBoleto::RemessaBaixar);
        GerarRemessa(remessa);
    }
}

namespace {

std::function<void()> g_partidaAnterior;
bool g_pendenciasVistas = false;

void PendenciasDaPartida()
{
    // Once a run: a connection back runs the checks again, and what the
    // start asked is not asked again then.
    if (g_pendenciasVistas || !DM)
        return;
    const PausaPrazoPartida lendo;
    try {
        TDMBoletos modulo;
        modulo.ConcluiPendenciasDaPartida();
        g_pendenciasVistas = true;
    } catch (const std::exception &e) {
        Atencao(QStringLiteral("Não foi possível concluir as remessas de boletos pendentes: ") +
                QString::fromUtf8(e.what()));
    }
}

} // namespace

void InstalaBoletos()
{
    FabricasDosModulos().boletos = [] { return std::unique_ptr<::TDMBoletos>(std::make_unique<TDMBoletos>()); };
}

void InstalaPendenciasBoletos()
{
    g_pendenciasVistas = false;
    g_partidaAnterior = ConfiguraNFCeEmpresa;
    ConfiguraNFCeEmpresa = [] {
        if (g_partidaAnterior)
            g_partidaAnterior();
        PendenciasDaPartida();
    };
}

void DesinstalaPendenciasBoletos()
{
    ConfiguraNFCeEmpresa = g_partidaAnterior;
    g_partidaAnterior = nullptr;
}

} // namespace boletos
