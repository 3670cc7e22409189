/*
 * Keeps the state of a card closing as key=value lines and, in a later run, settles with the
 * manager whatever those lines still show as open. On loading, the state, folder and field lines
 * apply to the transaction opened last, and a closing FIM shows that the file is whole. The
 * recovery loads the journal, looks for late answers, then either confirms the cards of a closed
 * sale or undoes them. The journal is erased only at the very end, so a recovery cut short can be
 * run again.
 */
#include "tef/discado/DiarioTef.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace tef {

namespace {

const char *const kNome = "TEFDISCADO.TXT";

// Used in both directions, by Grava and by Carrega, so these texts are the file format: changing
// one makes a journal already on disk unreadable.
const QList<QPair<EstadoTef, QString>> &Estados()
{
    static const QList<QPair<EstadoTef, QString>> e = {
        {EstadoTef::Solicitada, QStringLiteral("SOLICITADA")},
        {EstadoTef::Aprovada, QStringLiteral("APROVADA")},
        {EstadoTef::Confirmada, QStringLiteral("CONFIRMADA")},
        {EstadoTef::Recusada, QStringLiteral("RECUSADA")},
        {EstadoTef::Desfeita, QStringLiteral("DESFEITA")},
        {EstadoTef::CancelamentoAprovado, QStringLiteral("CANCELAMENTO_APROVADO")},
        {EstadoTef::Cancelada, QStringLiteral("CANCELADA")},
        {EstadoTef::CancelamentoRecusado, QStringLiteral("CANCELAMENTO_RECUSADO")},
    };
    return e;
}

const QList<QPair<DiarioTef::Fase, QString>> &Fases()
{
    static const QList<QPair<DiarioTef::Fase, QString>> f = {
        {DiarioTef::Fase::Aprovando, QStringLiteral("APROVANDO")},
        {DiarioTef::Fase::Fechando, QStringLiteral("FECHANDO")},
        {DiarioTef::Fase::Fechada, QStringLiteral("FECHADA")},
    };
    return f;
}

// A value missing from the table gives an empty text, which Carrega later rejects, so a new state
// or phase needs its entry in the table.
template <class T>
QString Texto(const QList<QPair<T, QString>> &tabela, T valor)
{
    for (const auto &p : tabela)
        if (p.first == valor)
            return p.second;
    return QString();
}

// On an unknown text valor is left as it was and the result is false, which Carrega turns into a
// raise.
template <class T>
bool Valor(const QList<QPair<T, QString>> &tabela, const QString &texto, T &valor)
{
    for (const auto &p : tabela)
        if (p.second == texto) {
            valor = p.first;
            return true;
        }
    return false;
}

[[noreturn]] void Ilegivel(const QString &arquivo, const QString &linha)
{
    throw std::runtime_error(
        QStringLiteral("Arquivo de transações TEF pendentes ilegível (%1): \"%2\"").arg(arquivo, linha).toStdString());
}

} // namespace

QString DiarioTef::Arquivo(const QString &pastaLocal)
{
    return QDir::cleanPath(pastaLocal) + QLatin1Char('/') + QLatin1String(kNome);
}

bool DiarioTef::Existe(const QString &pastaLocal)
{
    return QFile::exists(Arquivo(pastaLocal));
}

// Starts from a blank object, so nothing of an earlier load survives. A raise part way leaves the
// object partly filled, and it must not be used then.
bool DiarioTef::Carrega(const QString &pastaLocal)
{
    *this = DiarioTef();
    const QString arquivo = Arquivo(pastaLocal);
    QFile f(arquivo);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler %1: %2").arg(arquivo, f.errorString()).toStdString());
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    bool fim = false;
    for (QString linha : linhas) {
        linha = linha.trimmed();
        // Cut at the first equals sign only, so a folder or a field value may hold others.
        const int igual = linha.indexOf(QLatin1Char('='));
        const QString chave = igual < 0 ? linha : linha.left(igual);
        const QString valor = igual < 0 ? QString() : linha.mid(igual + 1);
        bool ok = true;
        if (chave == QLatin1String("VENDA")) {
            iCodVenda = valor.toInt(&ok);
        } else if (chave == QLatin1String("CLIENTE")) {
            iCodCliente = valor.toInt(&ok);
        } else if (chave == QLatin1String("PREVENDA")) {
            iNumeroPreVenda = valor.toLongLong(&ok);
        } else if (chave == QLatin1String("FASE")) {
            ok = Valor(Fases(), valor, fase);
        } else if (chave == QLatin1String("IMPRESSO")) {
            bImpresso = valor == QLatin1String("S");
        } else if (chave == QLatin1String("TRANSACAO")) {
            TransacaoTef t;
            t.n = valor.toInt(&ok);
            transacoes << t;
        } else if (chave == QLatin1String("FIM")) {
            fim = true;
        } else if (!transacoes.isEmpty() && chave == QLatin1String("ESTADO")) {
            ok = Valor(Estados(), valor, transacoes.last().estado);
        } else if (!transacoes.isEmpty() && chave == QLatin1String("REQUISICAO")) {
            transacoes.last().pastaRequisicao = valor;
        } else if (!transacoes.isEmpty() && chave == QLatin1String("RESPOSTA")) {
            transacoes.last().pastaResposta = valor;
        } else if (!transacoes.isEmpty() && chave == QLatin1String("CAMPO")) {
            // For "CAMPO=012=123456" valor is "012=123456": the separator is at 3, the code is 12
            // and the rest is the value. A separator anywhere else makes the line unreadable.
            const int sep = valor.indexOf(QLatin1Char('='));
            const int codigo = valor.left(sep).toInt(&ok);
            ok = ok && sep == 3;
            transacoes.last().campos.insert(codigo, valor.mid(sep + 1));
        } else {
            // An unknown key, or a transaction key before the first TRANSACAO, rejects the whole
            // file instead of being skipped, since a skipped line could hide an open card.
            ok = false;
        }
        if (!ok)
            Ilegivel(arquivo, linha);
    }
    // Grava writes this mark last; without it transactions may be missing from the list, and those
    // would never be settled.
    if (!fim)
        Ilegivel(arquivo, QStringLiteral("(sem o fim)"));
    return true;
}

void DiarioTef::Grava(const QString &pastaLocal) const
{
    QString texto = QStringLiteral("VENDA=%1\nCLIENTE=%2\nPREVENDA=%3\nFASE=%4\nIMPRESSO=%5\n")
                        .arg(iCodVenda)
                        .arg(iCodCliente)
                        .arg(iNumeroPreVenda)
                        .arg(Texto(Fases(), fase), bImpresso ? QStringLiteral("S") : QStringLiteral("N"));
    for (const TransacaoTef &t : transacoes) {
        texto += QStringLiteral("TRANSACAO=%1\nESTADO=%2\nREQUISICAO=%3\nRESPOSTA=%4\n")
                     .arg(t.n)
                     .arg(Texto(Estados(), t.estado), t.pastaRequisicao, t.pastaResposta);
        for (auto it = t.campos.cbegin(); it != t.campos.cend(); ++it)
            texto += QStringLiteral("CAMPO=%1=%2\n").arg(it.key(), 3, 10, QLatin1Char('0')).arg(it.value());
    }
    texto += QStringLiteral("FIM\n");
    const QString arquivo = Arquivo(pastaLocal);
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    // QSaveFile writes beside the target and replaces it on commit, so a stop in the middle leaves
    // the previous journal readable.
    QSaveFile f(arquivo);
    const QByteArray bytes = texto.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(
            QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(arquivo, f.errorString()).toStdString());
}

void DiarioTef::Apaga(const QString &pastaLocal)
{
    QFile::remove(Arquivo(pastaLocal));
}


// Each early return leaves the journal on disk with the states reached so far. With the phase
// Fechada, card 1 Confirmada and card 2 Aprovada, only card 2 is sent to the manager, and both are
// handed to aoConfirmar.
RecuperacaoTef RecuperaTefPendente(TTefDiscado &tef, const std::function<bool(int)> &vendaFechada,
                                   const std::function<void(const DiarioTef &, const QList<TransacaoTef> &)> &aoConfirmar)
{
    RecuperacaoTef r;
    const QString local = tef.PastaLocal();
    DiarioTef diario;
    if (!diario.Carrega(local)) {
        // Markers without a closing of ours behind them: nothing to resolve.
        QFile::remove(tef.ArquivoLocal(QStringLiteral("TEF.TXT")));
        QFile::remove(tef.ArquivoLocal(QStringLiteral("PENDENTE.TXT")));
        return r;
    }
    r.bHavia = true;
    r.iCodVenda = diario.iCodVenda;
    // A request whose answer the stopped run never read: the answer is looked
    // for; without one it stays Solicitada and is undone below, never taken
    // as refused (the manager may approve it after the restart).
    for (TransacaoTef &t : diario.transacoes)
        if (t.estado == EstadoTef::Solicitada)
            tef.LeRespostaTardia(t);

    // With Fechando the stop may have come before or after the sale was recorded, so the callback
    // decides; without a callback the sale counts as not closed and its cards are undone.
    const bool fechada = diario.fase == DiarioTef::Fase::Fechada ||
                         (diario.fase == DiarioTef::Fase::Fechando && vendaFechada && vendaFechada(diario.iCodVenda));
    r.bConfirmada = fechada;
    if (fechada) {
        // Made definite, so that a later attempt no longer depends on the callback.
        diario.fase = DiarioTef::Fase::Fechada;
        if (!diario.bImpresso) {
            for (const TransacaoTef &t : diario.transacoes)
                if (t.estado == EstadoTef::Aprovada || t.estado == EstadoTef::Confirmada)
                    tef.TefImprimeTransacao(t.n, t.pastaResposta);
            diario.bImpresso = true;
        }
        // Saved before the manager is asked to confirm: if that fails, the next attempt finds the
        // receipts marked as printed and does not print them again.
        diario.Grava(local);
        // Never part of the recorded sale: undone.
        for (TransacaoTef &t : diario.transacoes)
            if (t.estado == EstadoTef::Solicitada && !tef.DesfazSolicitada(t)) {
                diario.Grava(local);
                r.bResolvida = false;
                r.transacoes = diario.transacoes;
                return r;
            }
        // Kept apart from the full list below: cards confirmed before the stop also count for the
        // receivables, but only those confirmed now get a box.
        QList<TransacaoTef> confirmadasAgora;
        for (TransacaoTef &t : diario.transacoes) {
            if (t.estado != EstadoTef::Aprovada)
                continue;
            if (!tef.TefConfirma(t)) {
                diario.Grava(local);
                r.bResolvida = false;
                r.transacoes = diario.transacoes;
                return r;
            }
            t.estado = EstadoTef::Confirmada;
            confirmadasAgora << t;
            // Saved card by card, so a stop during the next confirmation does not make a later run
            // confirm this one again.
            diario.Grava(local);
        }
        QList<TransacaoTef> cartoes;
        for (const TransacaoTef &t : diario.transacoes)
            if (t.estado == EstadoTef::Confirmada)
                cartoes << t;
        // Runs while the journal is still on disk with the phase Fechada. If it raises or the
        // program stops here, the next attempt calls it again, so it must bear being repeated for
        // the same cards.
        if (aoConfirmar)
            aoConfirmar(diario, cartoes);
        for (const TransacaoTef &t : confirmadasAgora)
            tef.CaixaTransacao(QStringLiteral("Confirmada a Transação"), t);
        tef.LimpaArquivosFechamento(diario.transacoes);
    } else {
        // Changes the states in place and, on success, clears the closing's files itself, which is
        // why no cleaning follows here.
        if (!tef.DesfazTransacoes(diario.transacoes)) {
            diario.Grava(local);
            r.bResolvida = false;
            r.transacoes = diario.transacoes;
            return r;
        }
    }
    // Comes last: until this line a stop finds the journal again and the recovery starts over from
    // the saved states.
    DiarioTef::Apaga(local);
    r.transacoes = diario.transacoes;
    return r;
}

} // namespace tef
