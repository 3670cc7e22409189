/*
 * Talks to the TEF manager through files: a request goes whole into one folder, a status file in
 * another shows it was taken, and an answer file there carries the result. Sales, cancellations
 * and the administrative menu wait for both files, confirmations and undoings for the status file
 * alone. A transaction carries its own folders and fields, so it can be settled later whichever
 * operator is selected by then. Numbered copies of the answers stay on disk until the closing is
 * settled, because printing and recovery read them.
 */
#include "tef/discado/untTef.h"

#include "platform/paths/WindowsPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tef {

namespace {

// The same name serves for the local working copy, the request and the answer; only the folder
// tells them apart.
const QString kIntpos = QStringLiteral("INTPOS.001");
const QString kStatus = QStringLiteral("INTPOS.STS");
const QString kTemporario = QStringLiteral("INTPOS.TMP");
const QString kPendente = QStringLiteral("PENDENTE.TXT");
const QString kTefTxt = QStringLiteral("TEF.TXT");

// In these three names n is the number of the transaction within its closing; 0 belongs to the
// administrative menu.
QString Copia(int n) { return QStringLiteral("INTPOS%1.001").arg(n); }
QString Cancelamento(int n) { return QStringLiteral("CANCEL%1.001").arg(n); }
QString Imprime(int n) { return QStringLiteral("IMPRIME%1.TXT").arg(n); }

// A file that is missing or cannot be opened gives empty bytes, which LeArquivoTef reports as
// Incompleta, so callers that check for Completa need no separate test.
QByteArray Le(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

[[noreturn]] void ErroArquivo(const QString &texto)
{
    throw std::runtime_error(texto.toStdString());
}

} // namespace

namespace {

// 125 seconds give "2:05": the seconds are padded to two digits, the minutes are not.
QString MinutosSegundos(int segundos)
{
    return QStringLiteral("%1:%2").arg(segundos / 60).arg(segundos % 60, 2, 10, QLatin1Char('0'));
}

// "cartão de R$ 49,80", of the amount in cents.
QString CartaoDe(const QString &centavos)
{
    return QStringLiteral("cartão de R$ ") + ValorCentavosFormatado(centavos);
}

} // namespace

QString TextoEsperaGerenciador(const QString &oQue, int segundos, int limiteSegundos)
{
    return QStringLiteral("%1: aguardando o Gerenciador Padrão receber a transação (%2 de %3 s).")
        .arg(oQue)
        .arg(segundos)
        .arg(limiteSegundos);
}

QString TextoEsperaResposta(const QString &oQue, int restanteSegundos, int limiteSegundos)
{
    return QStringLiteral("%1: siga as instruções do Gerenciador Padrão.\nAguardando a resposta: faltam %2 de %3.")
        .arg(oQue, MinutosSegundos(restanteSegundos), MinutosSegundos(limiteSegundos));
}

QString TextoDestaque(int restanteSegundos)
{
    return QStringLiteral("Por favor, destaque a 1ª via.\nA 2ª via será impressa em %1 s.").arg(restanteSegundos);
}

// One object for the whole program, handed out by reference, so a change made through it is seen
// by whoever asks for it afterwards.
ConfiguracaoTef &ConfiguracaoTefPadrao()
{
    static ConfiguracaoTef c;
    return c;
}

TTefDiscado::TTefDiscado(IAmbienteTef &ambiente, const QString &pastaLocal, const ConfiguracaoTef &configuracao)
    : m_amb(ambiente), m_pastaLocal(QDir::cleanPath(pastaLocal)), m_cfg(configuracao)
{
}

QString TTefDiscado::ArquivoLocal(const QString &nome) const
{
    return m_pastaLocal + QLatin1Char('/') + nome;
}

// The result ends with a slash, so callers append the file name directly. An empty result stays
// empty, which EnviaRequisicao relies on to notice a folder that was not configured.
QString TTefDiscado::PastaMapeada(const QString &pasta)
{
    QString p = pdv::paths::mapPath(pasta);
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

void TTefDiscado::Remove(const QString &arquivo)
{
    if (QFile::exists(arquivo))
        QFile::remove(arquivo);
}

// Returns true or raises, never false, so callers need not test the result. The swap on commit
// means a reader does not find a half-written file under the final name.
bool TTefDiscado::Grava(const QString &arquivo, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        ErroArquivo(QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(arquivo, f.errorString()));
    return true;
}

// A line starts with twelve digits of day, month, year, hour and minute, followed by the given
// number of blanks.
void TTefDiscado::Trace(const QString &texto, int brancos)
{
    m_amb.Registra(m_amb.Agora().toString(QStringLiteral("ddMMyyyyhhmm")) + QString(brancos, QLatin1Char(' ')) +
                   texto);
}

// Works in three steps: a local copy, a temporary file in the request folder, and a rename to the
// name the manager looks for. A raise after the first step leaves the local copy behind, since it
// is removed only once the rename went through.
void TTefDiscado::EnviaRequisicao(const QString &pastaRequisicao, const QByteArray &bytes)
{
    const QString local = ArquivoLocal(kIntpos);
    Grava(local, bytes);
    const QString pasta = PastaMapeada(pastaRequisicao);
    if (pasta.isEmpty())
        ErroArquivo(QStringLiteral("Pasta de requisição do TEF não configurada."));
    QDir().mkpath(pasta);
    // Under another name first: the manager sees the request whole or not at all.
    const QString temporario = pasta + kTemporario;
    Grava(temporario, bytes);
    // QFile::rename refuses an existing target, while on POSIX systems std::rename replaces it in
    // one step. Both names are in the same folder, so the file does not have to cross file
    // systems.
    const QByteArray de = QFile::encodeName(temporario), para = QFile::encodeName(pasta + kIntpos);
    if (std::rename(de.constData(), para.constData()) != 0) {
        // The error text is taken before the temporary file is removed, because that call could
        // change errno.
        const QString erro = QString::fromLocal8Bit(std::strerror(errno));
        Remove(temporario);
        ErroArquivo(QStringLiteral("Erro ao gravar a requisição do TEF em %1: %2").arg(pasta, erro));
    }
    Remove(local);
}

// Must run before a request is sent: EsperaStatus only tests whether a status file exists, so one
// left behind would pass for the manager's receipt of the new request.
void TTefDiscado::LimpaRespostaAnterior(const QString &pastaResposta)
{
    const QString resp = PastaMapeada(pastaResposta);
    Remove(resp + kStatus);
    // An answer nobody read is never thrown away silently: the log keeps what
    // it said (an approval of a request this program still holds was read
    // and undone before; DesfazSolicitada).
    const QByteArray anterior = Le(resp + kIntpos);
    ArquivoTef a;
    if (!anterior.isEmpty() && LeArquivoTef(anterior, a) == LeituraTef::Completa)
        Trace(QStringLiteral("TEF - untTef - Resposta anterior descartada: %1 %2 status %3 NSU %4 valor %5")
                  .arg(a.valor(OPERACAO).trimmed(), a.valor(IDENTIFICACAO), a.valor(STATUS), a.valor(NSU),
                       a.valor(VALOR)),
              14);
    Remove(resp + kIntpos);
}

// Looks for the status file up to tentativas times, with a pause of pausaMs after each miss. True
// means the manager took the request, even if the operator pressed Esc in the meantime; callers
// then have to see the request through and may no longer treat it as never sent.
bool TTefDiscado::EsperaStatus(const QString &pastaResposta, int tentativas, const QString &oQue)
{
    const QString status = PastaMapeada(pastaResposta) + kStatus;
    // Rounded up to whole seconds: 5 tries of 1500 ms are 7500 ms and show as 8.
    const int limite = (tentativas * m_cfg.pausaMs + 999) / 1000;
    // An Esc of an earlier pause is not for this wait.
    m_amb.PararEspera();
    m_statusInterrompido = false;
    for (int i = 1; i <= tentativas; ++i) {
        if (QFile::exists(status))
            return true;
        // Said only once the manager keeps the program waiting.
        if (i > 1)
            m_amb.Mensagem(TextoEsperaGerenciador(oQue, (i - 1) * m_cfg.pausaMs / 1000, limite) +
                           (m_amb.AceitaParar() ? QStringLiteral("\nEsc: parar de esperar") : QString()));
        m_amb.Espera(m_cfg.pausaMs);
        // Stopped: as a manager that did not take it.
        if (m_amb.PararEspera()) {
            // Kept for two readers: Requisicao picks its message by it, and EsperaResposta then
            // looks for the answer only once.
            m_statusInterrompido = true;
            break;
        }
    }
    // Looked at once more, because the file may have come during the last pause or the one Esc cut
    // short. Missing it would treat as unsent a request the manager is already working on.
    return QFile::exists(status);
}

// Waits until a complete answer with the given identification is there; an empty identification
// accepts any complete answer. The contents of resposta and bytes are to be used with Pronta only,
// apart from resposta.erro, which explains Invalida. With the other two results the manager may
// still be working on the request, and the caller decides whether to undo it.
TTefDiscado::Espera TTefDiscado::EsperaResposta(const QString &pastaResposta, const QString &identificacao,
                                                ArquivoTef &resposta, QByteArray &bytes, const QString &oQue)
{
    const QString arquivo = PastaMapeada(pastaResposta) + kIntpos;
    const int limite = (m_cfg.limiteRespostaMs + 999) / 1000;
    int restanteMostrado = -1;
    // An Esc in the pause during which the manager took the request is for
    // this wait too: an answer already there stands, no other is waited for.
    const bool parado = std::exchange(m_statusInterrompido, false);
    m_amb.PararEspera();
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < m_cfg.limiteRespostaMs) {
        // The customer may be typing the password: the screen shows what is
        // waited for and the time left, second by second.
        const int restante = int((m_cfg.limiteRespostaMs - relogio.elapsed() + 999) / 1000);
        // Rounded up, so 59200 ms left show as 60 s. The text is sent again only when this figure
        // changes, however often the loop turns.
        if (restante != restanteMostrado) {
            restanteMostrado = restante;
            m_amb.Mensagem(TextoEsperaResposta(oQue, restante, limite) +
                           (m_amb.AceitaParar() ? QStringLiteral("\nEsc: parar de esperar") : QString()));
        }
        if (QFile::exists(arquivo)) {
            // The manager may still be writing it.
            m_amb.Espera(m_cfg.pausaMs);
            bytes = Le(arquivo);
            // An answer cut short, or an older one that still carries another
            // request's identification, is looked at again later.
            const LeituraTef leitura = LeArquivoTef(bytes, resposta);
            // Needs field 001 to have been read. An unreadable file whose identification was not
            // reached before the bad line therefore counts as the answer to this request and ends
            // the wait.
            const bool outra = !identificacao.isEmpty() && resposta.tem(IDENTIFICACAO) &&
                               resposta.valor(IDENTIFICACAO) != identificacao;
            if (leitura == LeituraTef::Invalida && !outra)
                return Espera::Invalida;
            // A complete answer without field 001 does not match a given identification, so the
            // wait goes on.
            if (leitura == LeituraTef::Completa && (identificacao.isEmpty() || resposta.valor(IDENTIFICACAO) == identificacao))
                return Espera::Pronta;
        }
        if (parado)
            return Espera::Interrompida;
        m_amb.Espera(m_cfg.intervaloVerificacaoMs);
        if (m_amb.PararEspera())
            return Espera::Interrompida;
    }
    return Espera::SemResposta;
}

// Returns 1 when approved, 0 when the request was not taken or got no answer in time, and -1 when
// the answer was a refusal or unreadable. The four text results are set only on 1, while
// transacao, if given, is filled in every case, so the caller can put the state in its journal.
// The amount is text in cents.
int TTefDiscado::TefRequisitaVenda(const QString &documento, const QString &valor, int n, const QDateTime &momento,
                                   QString &rede, QString &nsu, QString &autorizacao, QString &tipoTransacao,
                                   TransacaoTef *transacao)
{
    TransacaoTef t;
    const int r = Requisicao(QStringLiteral("CRT"), documento, valor, n, momento, m_cfg.tentativasVenda, true, &t);
    if (r == 1) {
        rede = t.rede();
        nsu = t.nsu();
        autorizacao = t.autorizacao();
        tipoTransacao = t.tipo();
    }
    if (transacao)
        *transacao = t;
    return r;
}

// Sends neither document nor amount. Being no sale, it is not undone when the answer fails to
// come, and it leaves no pending marker.
int TTefDiscado::TefAdministrativo(int n, const QDateTime &momento, TransacaoTef *transacao)
{
    TransacaoTef t;
    const int r = Requisicao(QStringLiteral("ADM"), QString(), QString(), n, momento,
                             m_cfg.tentativasAdministrativo, false, &t);
    if (transacao)
        *transacao = t;
    return r;
}

// Common path of sale and administrative requests: clear, send, wait for the status, wait for the
// answer, then keep or drop the result. After a sale that returns 0, transacao->estado tells what
// is left: Recusada or Desfeita need nothing more, while Solicitada means the undoing was not
// acknowledged and has to be tried again.
int TTefDiscado::Requisicao(const QString &operacao, const QString &documento, const QString &valor, int n,
                            const QDateTime &momento, int tentativas, bool venda, TransacaoTef *transacao)
{
    // 14:03:09 gives "140309". EsperaResposta and LeRespostaTardia tell the answer to this request
    // from others by this text, so it is stored in the transaction as well.
    const QString identificacao = momento.toString(QStringLiteral("hhmmss"));
    const QString req = PastaMapeada(sPastaRequisicaoTef);
    const QString resp = PastaMapeada(sPastaRespostaTef);
    MontaArquivoTef pedido;
    pedido.campo(OPERACAO, operacao).campo(IDENTIFICACAO, identificacao);
    if (venda)
        pedido.campo(DOCUMENTO, documento).campo(VALOR, valor);

    *transacao = TransacaoTef();
    transacao->n = n;
    transacao->pastaRequisicao = sPastaRequisicaoTef;
    transacao->pastaResposta = sPastaRespostaTef;
    // Stored before anything is sent, so that a request without an answer can still be named to
    // the manager and shown with its amount.
    transacao->campos.insert(IDENTIFICACAO, identificacao);
    if (venda) {
        transacao->campos.insert(DOCUMENTO, documento);
        transacao->campos.insert(VALOR, valor);
    }

    LimpaRespostaAnterior(sPastaRespostaTef);
    EnviaRequisicao(sPastaRequisicaoTef, pedido.bytes());
    // A receipt left by an earlier try of the same row would otherwise be printed when the new
    // approval brings no receipt lines.
    if (venda)
        Remove(ArquivoLocal(Imprime(n)));

    const QString oQue = venda ? QStringLiteral("Cartão de R$ ") + ValorCentavosFormatado(valor)
                               : QStringLiteral("Menu administrativo");
    if (!EsperaStatus(sPastaRespostaTef, tentativas, oQue)) {
        // Taken back before the manager took it: nothing to undo.
        Remove(req + kIntpos);
        transacao->estado = EstadoTef::Recusada;
        m_amb.Mensagem(m_statusInterrompido ? MSG_ESPERA_INTERROMPIDA + MSG_NAO_ENVIADA : MSG_GERENCIADOR_INATIVO);
        return 0;
    }
    ArquivoTef resposta;
    QByteArray bytes;
    const Espera espera = EsperaResposta(sPastaRespostaTef, identificacao, resposta, bytes, oQue);
    if (espera == Espera::SemResposta || espera == Espera::Interrompida) {
        // The request and the status file go, but the answer file is left alone: DesfazSolicitada
        // may still find a late answer in it.
        Remove(req + kIntpos);
        Remove(resp + kStatus);
        QString texto = espera == Espera::Interrompida ? MSG_ESPERA_INTERROMPIDA : MSG_SEM_RESPOSTA;
        if (venda) {
            // The manager took the request and may still approve it: undone
            // now, or kept (Solicitada) for the next attempt.
            texto += DesfazSolicitada(*transacao) ? MSG_DESFEITA : MSG_NAO_DESFEITA;
            Trace(QStringLiteral("TEF - untTef - ") + texto, 14);
        }
        m_amb.Mensagem(texto);
        return 0;
    }
    if (espera == Espera::Invalida) {
        Remove(req + kIntpos);
        Remove(resp + kStatus);
        Remove(resp + kIntpos);
        transacao->estado = EstadoTef::Recusada;
        QString texto = MSG_RESPOSTA_INVALIDA.arg(resposta.erro);
        if (venda) {
            // The manager may have approved it: undone, never left charged.
            MontaArquivoTef ncn;
            // Network and NSU are not taken from an answer that could not be read; the
            // identification is known from the request itself.
            ncn.campo(OPERACAO, QStringLiteral("NCN")).campo(IDENTIFICACAO, identificacao);
            texto += EnviaEConfirma(sPastaRequisicaoTef, sPastaRespostaTef, ncn.bytes(),
                                    QStringLiteral("Desfazimento do cartão"))
                         ? QStringLiteral(" A transação foi desfeita.")
                         : QStringLiteral(" Não foi possível desfazer a transação: verifique no Gerenciador Padrão.");
        }
        Trace(QStringLiteral("TEF - untTef - ") + texto, 14);
        m_amb.Mensagem(texto);
        return -1;
    }

    const bool aprovado = resposta.aprovado();
    if (venda) {
        Trace(QStringLiteral("TEF - untTef - Retorno: ") + resposta.valor(STATUS), 14);
        Trace(aprovado ? QStringLiteral("TEF - untTef - TRANSAÇÃO AUTORIZADA")
                       : QStringLiteral("TEF - untTef - TRANSAÇÃO NÃO AUTORIZADA"),
              14);
    }
    int resultado = -1;
    // The approved answer is first copied byte for byte under the row's number, for
    // TefConfirma(int), TefImprimeTransacao and LeRespostaTardia to read later. The answer file of
    // a sale is removed only further down, so the approval is on disk at every moment in between.
    if (aprovado) {
        // An approval without receipt lines is still an approval: it is
        // confirmed or undone like any other, its receipt is just empty.
        Grava(resp + Copia(n), bytes);
        if (venda)
            Trace(resposta.comprovante.isEmpty() ? QStringLiteral("TEF - untTef - SEM Linhas Para Imprimir")
                                                 : QStringLiteral("TEF - untTef - Linhas Para Imprimir"),
                  14);
        if (!resposta.comprovante.isEmpty())
            Grava(ArquivoLocal(venda ? Imprime(n) : QStringLiteral("IMPRIME.TXT")),
                  TextoComprovante(resposta.comprovante));
        // The manager's message, or none: the wait's text is over.
        m_amb.Mensagem(resposta.valor(MENSAGEM));
        // Holds the number of the last approved card until LimpaArquivosFechamento or the recovery
        // removes it.
        if (venda)
            Grava(ArquivoLocal(kPendente), QByteArray::number(n) + "\r\n");
        // The answer's fields replace those of the request and add the ones later messages need,
        // such as network and NSU. A request field the answer does not repeat stays.
        for (auto it = resposta.campos.cbegin(); it != resposta.campos.cend(); ++it)
            transacao->campos.insert(it.key(), it.value());
        transacao->estado = EstadoTef::Aprovada;
        resultado = 1;
    } else {
        if (venda)
            Trace(QStringLiteral("TEF - untTef - SEM Linhas Para Imprimir"), 14);
        Remove(req + kIntpos);
        Remove(ArquivoLocal(kIntpos));
        m_amb.Mensagem(resposta.valor(MENSAGEM));
        transacao->estado = EstadoTef::Recusada;
    }
    // The administrative answer stays for its receipt and confirmation.
    if (venda) {
        Remove(resp + kStatus);
        Remove(resp + kIntpos);
    }
    return resultado;
}

// For messages that get no answer file: the status file alone shows they were taken. The response
// folder is cleared first, answer file included, so a caller must have read or copied any answer
// it still needs. On false the request was taken back, and the caller keeps the old state to try
// again.
bool TTefDiscado::EnviaEConfirma(const QString &pastaRequisicao, const QString &pastaResposta,
                                 const QByteArray &bytes, const QString &oQue)
{
    LimpaRespostaAnterior(pastaResposta);
    EnviaRequisicao(pastaRequisicao, bytes);
    if (EsperaStatus(pastaResposta, m_cfg.tentativasConfirmacao, oQue)) {
        Remove(PastaMapeada(pastaResposta) + kStatus);
        return true;
    }
    // Taken back: what is still open is resolved by the next attempt.
    Remove(PastaMapeada(pastaRequisicao) + kIntpos);
    m_amb.Mensagem(MSG_GERENCIADOR_INATIVO);
    return false;
}

// Confirms a sale and, in DesfazTransacoes, also completes an approved cancellation. It does not
// touch t.estado: the caller sets the new state after true and leaves the old one after false, so
// that a retry sends the same message.
bool TTefDiscado::TefConfirma(const TransacaoTef &t)
{
    MontaArquivoTef pedido;
    pedido.campo(OPERACAO, QStringLiteral("CNF"));
    // Values go back as the transaction holds them; a field it does not have is left out of the
    // message instead of being sent empty.
    for (int c : {IDENTIFICACAO, DOCUMENTO, REDE, NSU, CONTROLE})
        if (t.campos.contains(c))
            pedido.campo(c, t.campos.value(c));
    if (!EnviaEConfirma(t.pastaRequisicao, t.pastaResposta, pedido.bytes(),
                        QStringLiteral("Confirmação do ") + CartaoDe(t.valorCentavos())))
        return false;
    Remove(ArquivoLocal(kTefTxt));
    return true;
}

// Rebuilds the transaction from the saved answer, using the folders of the operator selected now.
// For number 0 the answer file itself serves when there is no copy. Without a complete answer the
// result is false and the manager is not contacted.
bool TTefDiscado::TefConfirma(int n)
{
    const QString resp = PastaMapeada(sPastaRespostaTef);
    QString arquivo = resp + Copia(n);
    if (n == 0 && !QFile::exists(arquivo))
        arquivo = resp + kIntpos;
    ArquivoTef salvo;
    if (!QFile::exists(arquivo) || LeArquivoTef(Le(arquivo), salvo) != LeituraTef::Completa)
        return false;
    TransacaoTef t;
    t.n = n;
    t.pastaRequisicao = sPastaRequisicaoTef;
    t.pastaResposta = sPastaRespostaTef;
    t.campos = salvo.campos;
    t.estado = EstadoTef::Aprovada;
    return TefConfirma(t);
}

void TTefDiscado::CaixaTransacao(const QString &titulo, const TransacaoTef &t)
{
    m_amb.Informa(titulo + QStringLiteral("\r\r") + DadosTransacao(t));
}

QString TTefDiscado::DadosTransacao(const TransacaoTef &t)
{
    // The sale it belonged to, when the request named it: a box shown at the
    // next start is about a sale the cashier no longer has on screen.
    const QString venda = t.campos.value(DOCUMENTO).trimmed();
    return (venda.isEmpty() ? QString() : QStringLiteral("Venda: ") + venda + QLatin1Char('\r')) +
           QStringLiteral("Rede: ") + t.rede() + QStringLiteral("\rDoc Nº: ") + t.nsu() + QStringLiteral("\rValor: ") +
           ValorCentavosFormatado(t.valorCentavos());
}

// Undoes an approval not yet confirmed. As in TefConfirma the caller sets the state; the box is
// shown only after the manager took the message, so the operator is not told of an undoing that
// did not get through.
bool TTefDiscado::TefNaoConfirma(const TransacaoTef &t)
{
    // Removed before the manager is asked, so a card about to be undone leaves no receipt to print
    // even if the message is not taken.
    Remove(ArquivoLocal(Imprime(t.n)));
    MontaArquivoTef pedido;
    pedido.campo(OPERACAO, QStringLiteral("NCN"));
    for (int c : {IDENTIFICACAO, REDE, NSU, CONTROLE})
        if (t.campos.contains(c))
            pedido.campo(c, t.campos.value(c));
    if (!EnviaEConfirma(t.pastaRequisicao, t.pastaResposta, pedido.bytes(),
                        QStringLiteral("Desfazimento do ") + CartaoDe(t.valorCentavos())))
        return false;
    Remove(ArquivoLocal(kTefTxt));
    CaixaTransacao(QStringLiteral("Cancelada a Transação"), t);
    return true;
}

// Looks in the numbered copy, then in the answer file, for a complete CRT answer with the
// identification of t; leftovers of other requests or operations are passed over. True means an
// answer was found, not that it was an approval: t.estado tells which, and its fields are merged
// into t. On false t is unchanged.
bool TTefDiscado::LeRespostaTardia(TransacaoTef &t)
{
    const QString resp = PastaMapeada(t.pastaResposta);
    for (const QString &arquivo : {resp + Copia(t.n), resp + kIntpos}) {
        ArquivoTef a;
        if (LeArquivoTef(Le(arquivo), a) != LeituraTef::Completa || a.valor(IDENTIFICACAO) != t.identificacao() ||
            a.valor(OPERACAO).trimmed() != QLatin1String("CRT"))
            continue;
        for (auto it = a.campos.cbegin(); it != a.campos.cend(); ++it)
            t.campos.insert(it.key(), it.value());
        t.estado = a.aprovado() ? EstadoTef::Aprovada : EstadoTef::Recusada;
        Trace(QStringLiteral("TEF - untTef - Resposta tardia lida: %1 status %2 NSU %3")
                  .arg(t.identificacao(), a.valor(STATUS), a.valor(NSU)),
              14);
        // An approval is copied under its number before the answer file goes, so if the undoing
        // fails, the next attempt finds it again through the copy. A refusal is just removed.
        if (arquivo.endsWith(kIntpos)) {
            if (a.aprovado())
                Grava(resp + Copia(t.n), Le(arquivo));
            Remove(arquivo);
        }
        return true;
    }
    return false;
}

// Settles a request whose outcome the program did not see. A late refusal needs no message; a late
// approval and a missing answer both lead to an NCN. On true t is Recusada or Desfeita; on false
// it is Solicitada, ready for another try.
bool TTefDiscado::DesfazSolicitada(TransacaoTef &t)
{
    if (LeRespostaTardia(t) && t.estado == EstadoTef::Recusada)
        return true;
    // Still waiting in the request folder: the manager never took it.
    const QString req = PastaMapeada(t.pastaRequisicao);
    ArquivoTef pendente;
    if (LeArquivoTef(Le(req + kIntpos), pendente) == LeituraTef::Completa &&
        pendente.valor(IDENTIFICACAO) == t.identificacao() && pendente.valor(OPERACAO).trimmed() == QLatin1String("CRT"))
        Remove(req + kIntpos);
    // Without any answer the identification is what names the request here; a late approval adds
    // those of the other fields it brought.
    MontaArquivoTef ncn;
    ncn.campo(OPERACAO, QStringLiteral("NCN"));
    for (int c : {IDENTIFICACAO, REDE, NSU, CONTROLE})
        if (t.campos.contains(c))
            ncn.campo(c, t.campos.value(c));
    if (!EnviaEConfirma(t.pastaRequisicao, t.pastaResposta, ncn.bytes(),
                        QStringLiteral("Desfazimento do ") + CartaoDe(t.valorCentavos()))) {
        // An approval read just now still has to be undone.
        t.estado = EstadoTef::Solicitada;
        return false;
    }
    // Noted before the state is overwritten: the box shows network and NSU, which are known only
    // when an approval was read.
    const bool aprovada = t.estado == EstadoTef::Aprovada;
    t.estado = EstadoTef::Desfeita;
    Remove(ArquivoLocal(Imprime(t.n)));
    Remove(PastaMapeada(t.pastaResposta) + Copia(t.n));
    Trace(QStringLiteral("TEF - untTef - Transação sem resposta desfeita: ") + t.identificacao(), 14);
    if (aprovada)
        CaixaTransacao(QStringLiteral("Cancelada a Transação"), t);
    return true;
}

// Asks the manager to cancel a sale already confirmed, naming it by the NSU, network, date and
// time of its approval. Cancelada still needs a TefConfirma to be final, and t.estado is left to
// the caller. The text in mensagem, which may be null, is written only when an answer came, so it
// stays as it was with SemResposta.
ResultadoCancelamento TTefDiscado::TefCancela(const TransacaoTef &t, int k, QString *mensagem)
{
    MontaArquivoTef pedido;
    pedido.campo(OPERACAO, QStringLiteral("CNC"))
        .campo(IDENTIFICACAO, t.nsu())
        .campo(VALOR, t.valorCentavos())
        .campo(REDE, t.rede())
        .campo(NSU, t.nsu())
        .campo(DATA, t.campos.value(DATA))
        .campo(HORA, t.campos.value(HORA));
    const QString req = PastaMapeada(t.pastaRequisicao), resp = PastaMapeada(t.pastaResposta);
    LimpaRespostaAnterior(t.pastaResposta);
    EnviaRequisicao(t.pastaRequisicao, pedido.bytes());
    const QString oQue = QStringLiteral("Cancelamento do ") + CartaoDe(t.valorCentavos());
    if (!EsperaStatus(t.pastaResposta, m_cfg.tentativasConfirmacao, oQue)) {
        Remove(req + kIntpos);
        m_amb.Mensagem(MSG_GERENCIADOR_INATIVO);
        return ResultadoCancelamento::SemResposta;
    }
    ArquivoTef resposta;
    QByteArray bytes;
    // The request carries the sale's NSU in the identification field instead of a time, and the
    // answer is accepted without comparing that field.
    const Espera espera = EsperaResposta(t.pastaResposta, QString(), resposta, bytes, oQue);
    if (espera == Espera::SemResposta || espera == Espera::Interrompida) {
        Remove(req + kIntpos);
        Remove(resp + kStatus);
        m_amb.Mensagem(espera == Espera::Interrompida ? MSG_ESPERA_INTERROMPIDA : MSG_SEM_RESPOSTA);
        return ResultadoCancelamento::SemResposta;
    }
    if (espera == Espera::Invalida) {
        // Not known to be cancelled: told as not cancelled, never as done.
        Remove(req + kIntpos);
        Remove(resp + kStatus);
        Remove(resp + kIntpos);
        if (mensagem)
            *mensagem = MSG_RESPOSTA_INVALIDA.arg(resposta.erro);
        return ResultadoCancelamento::Recusada;
    }
    Remove(resp + kStatus);
    // Saved before the answer file goes, for a refusal too; TefImprimeTransacao prefers this file
    // to the copy of the sale's approval.
    Grava(resp + Cancelamento(k), bytes);
    Remove(resp + kIntpos);
    m_amb.Mensagem(resposta.valor(MENSAGEM));
    if (mensagem)
        *mensagem = resposta.valor(MENSAGEM);
    return resposta.aprovado() ? ResultadoCancelamento::Cancelada : ResultadoCancelamento::Recusada;
}

// Works by state and writes each new state into the list, so the caller can save how far it got. A
// failure does not stop the other cards, it only makes the result false. With cards 1 and 2
// Confirmada and card 3 Aprovada, card 3 gets an NCN first, then cards 1 and 2 each get a CNC
// followed by a CNF.
bool TTefDiscado::DesfazTransacoes(QList<TransacaoTef> &transacoes)
{
    bool ok = true;
    // A request never answered first, then the last, unconfirmed transaction.
    for (auto it = transacoes.rbegin(); it != transacoes.rend(); ++it)
        if (it->estado == EstadoTef::Solicitada && !DesfazSolicitada(*it))
            ok = false;
    for (auto it = transacoes.rbegin(); it != transacoes.rend(); ++it)
        if (it->estado == EstadoTef::Aprovada) {
            if (TefNaoConfirma(*it))
                it->estado = EstadoTef::Desfeita;
            else
                ok = false;
        }
    // The earlier ones were confirmed when the next card started: cancelled.
    for (TransacaoTef &t : transacoes) {
        if (t.estado == EstadoTef::Confirmada) {
            Remove(PastaMapeada(t.pastaResposta) + kStatus);
            QString mensagem;
            const ResultadoCancelamento r = TefCancela(t, t.n, &mensagem);
            if (r == ResultadoCancelamento::SemResposta) {
                ok = false;
                continue;
            }
            // A refusal is an answer, so it does not make the result false and the closing can
            // still be cleared; the box is what tells the operator that the charge stands.
            if (r == ResultadoCancelamento::Recusada) {
                // Never told as cancelled: the customer is still charged.
                t.estado = EstadoTef::CancelamentoRecusado;
                m_amb.Informa(QStringLiteral("A transação NÃO foi cancelada pelo Gerenciador Padrão.\r\r") +
                              DadosTransacao(t) + (mensagem.isEmpty() ? QString() : QStringLiteral("\r\r") + mensagem));
                continue;
            }
            t.estado = EstadoTef::CancelamentoAprovado;
        }
        // Tested apart from the request above: if the confirmation fails, the state stays
        // CancelamentoAprovado, and the next call comes straight here without asking for a second
        // cancellation.
        if (t.estado == EstadoTef::CancelamentoAprovado) {
            if (!TefConfirma(t)) {
                ok = false;
                continue;
            }
            t.estado = EstadoTef::Cancelada;
            TefImprimeTransacao(t.n, t.pastaResposta);
            Remove(PastaMapeada(t.pastaResposta) + kStatus);
            Remove(ArquivoLocal(kTefTxt));
            CaixaTransacao(QStringLiteral("Cancelada a Transação"), t);
        }
    }
    // With a card still open the saved answers must stay, since the next attempt reads them.
    if (ok)
        LimpaArquivosFechamento(transacoes);
    return ok;
}

// Writes the count of transactions to TEF.TXT even when there is nothing to print. A missing
// receipt file is normal for an approval without receipt lines. Both copies go out as one print
// job, separated by an empty line, and unlike in TefImprimeTransacao the receipt file is kept.
void TTefDiscado::TefImprimeComprovante(int n, int qtdeTransacoes)
{
    Grava(ArquivoLocal(kTefTxt), QByteArray::number(qtdeTransacoes) + "\r\n");
    const QString arquivo = ArquivoLocal(Imprime(n));
    if (!QFile::exists(arquivo))
        return;
    const QStringList linhas = LinhasComprovante(Le(arquivo));
    QStringList buffer;
    Trace(QStringLiteral("TEF Comprovante 1 - untTef"), 7);
    buffer << linhas << QString();
    m_amb.Mensagem(QString());
    Trace(QStringLiteral("TEF Comprovante 2 - untTef"), 7);
    buffer << linhas;
    m_amb.Imprime(buffer);
}

// Prints again from the saved answer, without asking the manager, after a pause the operator can
// cut short. Returns 1 for an approved answer, -1 for one that was not, and 0 when no complete
// answer is on disk. The result speaks of the answer, not of the printing: an approval without
// receipt lines also gives 1.
int TTefDiscado::TefImprimeTransacao(int n, const QString &pastaResposta)
{
    const QString resp = PastaMapeada(pastaResposta);
    Remove(ArquivoLocal(n == 0 ? QStringLiteral("IMPRIME.TXT") : Imprime(n)));
    QString arquivo;
    // Number 0 falls back to the answer file, where the administrative answer may still be. For a
    // card the cancellation comes first, so once a cancellation was answered its receipt is
    // printed and not the sale's.
    if (n == 0)
        arquivo = QFile::exists(resp + Copia(0)) ? resp + Copia(0) : resp + kIntpos;
    else
        arquivo = QFile::exists(resp + Cancelamento(n)) ? resp + Cancelamento(n) : resp + Copia(n);
    // The saved answer is read as it is: the manager has nothing to say about it.
    ArquivoTef salvo;
    if (!QFile::exists(arquivo) || LeArquivoTef(Le(arquivo), salvo) != LeituraTef::Completa)
        return 0;
    const QString comprovante = ArquivoLocal(Imprime(n));
    int resultado = -1;
    if (salvo.aprovado()) {
        resultado = 1;
        if (!salvo.comprovante.isEmpty())
            Grava(comprovante, TextoComprovante(salvo.comprovante));
        if (salvo.tem(MENSAGEM))
            m_amb.Mensagem(salvo.valor(MENSAGEM));
    } else {
        Remove(PastaMapeada(sPastaRequisicaoTef) + kIntpos);
        m_amb.Mensagem(salvo.valor(MENSAGEM));
    }
    if (QFile::exists(comprovante)) {
        const QStringList linhas = LinhasComprovante(Le(comprovante));
        QStringList buffer = linhas;
        buffer << QStringLiteral("\r\n\r\n\r\n\r\n\r\n");
        // Second by second, the time left said; Esc prints it at once. An
        // Esc of an earlier wait is not for this one.
        m_amb.PararEspera();
        QElapsedTimer relogio;
        relogio.start();
        for (;;) {
            const qint64 resta = m_cfg.pausaDestaqueMs - relogio.elapsed();
            if (resta <= 0)
                break;
            m_amb.Mensagem(TextoDestaque(int((resta + 999) / 1000)) +
                           (m_amb.AceitaParar() ? QStringLiteral("\nEsc: imprimir agora") : QString()));
            // Waits only up to the next whole second, so that the count stays even: with 4700 ms
            // left the screen shows 5 and the pause is 700 ms, then 4000 ms show as 4 and the
            // pause is 1000 ms. The result is at least 1, as resta is above 0 here.
            m_amb.Espera(int((resta - 1) % 1000 + 1));
            if (m_amb.PararEspera())
                break;
        }
        m_amb.Mensagem(QString());
        buffer << linhas;
        m_amb.Imprime(buffer);
        Remove(comprovante);
    }
    return resultado;
}

// Removes the numbered files of the given cards from their own operators' folders, then the two
// local markers. It may run only once every card is settled, because late answers, confirmation by
// number and printing all depend on these files.
void TTefDiscado::LimpaArquivosFechamento(const QList<TransacaoTef> &transacoes)
{
    for (const TransacaoTef &t : transacoes) {
        const QString resp = PastaMapeada(t.pastaResposta);
        Remove(resp + Copia(t.n));
        Remove(resp + Cancelamento(t.n));
        Remove(ArquivoLocal(Imprime(t.n)));
    }
    Remove(ArquivoLocal(kPendente));
    Remove(ArquivoLocal(kTefTxt));
}

// Works on the folders of the operator selected now, so the selection must not change after the
// request. It has to come after the receipt and the confirmation, which both read the answer
// removed here.
void TTefDiscado::LimpaArquivosAdministrativo()
{
    const QString resp = PastaMapeada(sPastaRespostaTef);
    Remove(resp + Copia(0));
    Remove(resp + kIntpos);
    Remove(resp + kStatus);
    Remove(ArquivoLocal(QStringLiteral("IMPRIME.TXT")));
    Remove(ArquivoLocal(Imprime(0)));
}

} // namespace tef
