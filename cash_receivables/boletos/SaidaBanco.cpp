#include "cash_receivables/boletos/SaidaBanco.h"

#include "cash_receivables/boletos/ArquivosRemessa.h"
#include "cash_receivables/data/EstacoesEmExecucao.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>

#include <cstdio>
#include <map>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace boletos {

std::function<void(const QString &)> AntesDeNomear;
std::function<void(const QString &)> AntesDeConcluirEntrega;

namespace {

using pdv::db::DbError;
using pdv::db::Query;
using pdv::db::Transaction;

// A step on a remittance's row (a statement and its commit) waits this many
// seconds for another station's: one that holds it longer stopped in it.
constexpr int kEsperaLinha = 1;

const QString kIdentidade = QStringLiteral(".pasta-remessas-pdv");

QString Quando(const QDateTime &d) { return d.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

QString Estacao(const QString &s) { return s.trimmed().left(100); }

QDateTime Momento(const Query &q, const char *coluna)
{
    const auto f = q.fieldByName(QString::fromLatin1(coluna));
    return f.isNull() ? QDateTime() : f.asDateTime();
}

RemessaGuardada LeLinha(const Query &q, int conta)
{
    RemessaGuardada r;
    r.conta = conta;
    r.numero = q.fieldByName(QStringLiteral("NUMERO")).asInteger();
    r.nome = q.fieldByName(QStringLiteral("NOME")).asString().trimmed();
    r.estacao = q.fieldByName(QStringLiteral("ESTACAO")).asString().trimmed();
    r.gerada = Momento(q, "GERADA_EM");
    r.entregueEstacao = q.fieldByName(QStringLiteral("ENTREGUE_ESTACAO")).asString().trimmed();
    r.entreguePasta = q.fieldByName(QStringLiteral("ENTREGUE_PASTA")).asString().trimmed();
    r.pastaId = q.fieldByName(QStringLiteral("ENTREGUE_PASTA_ID")).asString().trimmed();
    r.entregaInicio = Momento(q, "ENTREGA_INICIO");
    r.entregueEm = Momento(q, "ENTREGUE_EM");
    return r;
}

const QString kColunas = QStringLiteral("R.NUMERO, R.NOME, R.ESTACAO, R.GERADA_EM, R.ENTREGUE_ESTACAO, R.ENTREGUE_PASTA, "
                                        "R.ENTREGUE_PASTA_ID, R.ENTREGA_INICIO, R.ENTREGUE_EM");

// The account of another registered remittance whose file has this name
// and these bytes (0: none): a file of the folder that is no stray.
int ContaDeOutraRemessa(Query &q, int conta, const QString &nome, const QByteArray &conteudo)
{
    q.setSQL(QStringLiteral("SELECT R.COD_CONTA, A.ARQUIVO FROM REMESSAS_BANCO R JOIN ARQUIVOS A ON A.CODIGO = "
                            "R.COD_ARQUIVO WHERE R.NOME = :NOME AND R.COD_CONTA <> :CONTA"));
    q.paramByName(QStringLiteral("NOME")).setString(nome);
    q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
    int outra = 0;
    for (q.open(); !q.eof() && !outra; q.next())
        if (q.field(1).value().asBytes() == conteudo)
            outra = q.field(0).asInteger();
    q.close();
    return outra;
}

QString NaoAfastado(const QString &caminho)
{
    return QStringLiteral("O arquivo de remessa %1 não é uma remessa registrada e não pôde ser afastado. Não o envie ao "
                          "banco.")
        .arg(caminho);
}

// Sets aside (".nao-registrada", beside the remittance's name `nome`) a file
// of the folder that is no registered remittance: false when it could not.
bool AfastaNaoRegistrado(const QString &caminho, const QString &nome, int conta, int numero)
{
    const QString afastado = NomeAfastado(QFileInfo(caminho).dir().filePath(nome), QStringLiteral(".nao-registrada"));
    if (!QFile::rename(caminho, afastado))
        return false;
    GravaLogOperacao(QStringLiteral("Remessa %1 da conta %2: o arquivo %3, que não é uma remessa registrada, foi "
                                    "renomeado para %4")
                         .arg(numero)
                         .arg(conta)
                         .arg(caminho, afastado));
    return true;
}

// Files of the folder under this number's name, or another name with this
// number, that are not this remittance: left by a run that wrote them and
// never registered them, or by another program. Set aside, never sent.
// A file that is another account's registered remittance stops the
// delivery: two accounts cannot share a folder under one file name.
void AfastaSobras(pdv::db::Database &db, int conta, int numero, const QString &pasta, const QString &nome,
                  const QByteArray &conteudo)
{
    const QDir dir(pasta);
    const QString padrao =
        QStringLiteral("CB????") + QString::number(numero).rightJustified(6, QLatin1Char('0')) + QStringLiteral(".REM");
    const QStringList sobras = dir.entryList({padrao}, QDir::Files);
    if (sobras.isEmpty())
        return;
    Transaction tr(&db);
    tr.startReadOnly();
    Query q(&db, &tr);
    for (const QString &sobra : sobras) {
        const QString caminho = dir.filePath(sobra);
        QByteArray existente;
        if (!LeArquivo(caminho, existente))
            throw ErroBoleto(QStringLiteral("O arquivo %1 da pasta de remessa não pôde ser lido").arg(caminho));
        if (sobra == nome && existente == conteudo)
            continue;
        if (const int outra = ContaDeOutraRemessa(q, conta, sobra, existente))
            throw ErroBoleto(QStringLiteral("O arquivo %1 é a remessa da conta %2, e a remessa %3 da conta %4 teria o "
                                            "mesmo nome. Dê a cada conta uma pasta de remessa.")
                                 .arg(caminho)
                                 .arg(outra)
                                 .arg(numero)
                                 .arg(conta));
        if (!AfastaNaoRegistrado(caminho, sobra, conta, numero))
            throw ErroBoleto(NaoAfastado(caminho));
    }
    tr.commit();
}

// The copies beside `nome` in the folder of any station's delivery of it.
QStringList CopiasAoLado(const QString &pasta, const QString &nome, int conta)
{
    QStringList r;
    const QDir dir(pasta);
    for (const QString &m : dir.entryList({nome + QStringLiteral(".conta%1-*.entregando").arg(conta)}, QDir::Files))
        r << dir.filePath(m);
    return r;
}

// A file an earlier version left beside `nome` under its pending name that
// holds `conteudo` ("" when none).
QString PendenteIgual(const QString &pasta, const QString &nome, int conta, const QByteArray &conteudo)
{
    const QDir dir(pasta);
    for (const QString &p : dir.entryList({nome + QStringLiteral(".conta%1-*.pendente").arg(conta)}, QDir::Files))
        if (ArquivoIgual(dir.filePath(p), conteudo))
            return dir.filePath(p);
    return QString();
}

bool Renomeia(const QString &de, const QString &para)
{
    return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

// The lowest number of the account no folder has yet, with its file's copy.
struct Proxima {
    RemessaGuardada remessa;
    QByteArray conteudo;
};

std::optional<Proxima> ProximaNaoEntregue(pdv::db::Database &db, int conta)
{
    Transaction tr(&db);
    tr.startReadOnly();
    Query q(&db, &tr);
    q.setSQL(QStringLiteral("SELECT FIRST 1 %1, A.ARQUIVO FROM REMESSAS_BANCO R LEFT JOIN ARQUIVOS A ON A.CODIGO = "
                            "R.COD_ARQUIVO WHERE R.COD_CONTA = :CONTA AND R.ENTREGUE_EM IS NULL ORDER BY R.NUMERO")
                 .arg(kColunas));
    q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
    q.open();
    std::optional<Proxima> r;
    if (!q.isEmpty())
        r = Proxima{LeLinha(q, conta), q.fieldByName(QStringLiteral("ARQUIVO")).value().asBytes()};
    q.close();
    tr.commit();
    return r;
}

QByteArray CopiaDaRemessa(pdv::db::Database &db, int conta, int numero)
{
    Transaction tr(&db);
    tr.startReadOnly();
    Query q(&db, &tr);
    q.setSQL(QStringLiteral("SELECT A.ARQUIVO FROM REMESSAS_BANCO R JOIN ARQUIVOS A ON A.CODIGO = R.COD_ARQUIVO WHERE "
                            "R.COD_CONTA = :CONTA AND R.NUMERO = :NUMERO"));
    q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
    q.paramByName(QStringLiteral("NUMERO")).setInteger(numero);
    q.open();
    const QByteArray r = q.isEmpty() ? QByteArray() : q.field(0).value().asBytes();
    q.close();
    tr.commit();
    return r;
}

// One short step on a remittance's row, in a transaction of its own that
// waits at most kEsperaLinha for another station's step. The rows it
// changed; -1 when another station holds the row. A conflict met before
// that wait ran out is another station's step committed meanwhile: the
// step runs again and sees it.
template <typename F>
int64_t PassoNaLinha(pdv::db::Database &db, F f)
{
    for (int vez = 1;; ++vez) {
        Transaction tr(&db);
        tr.setLockTimeout(kEsperaLinha);
        QElapsedTimer relogio;
        relogio.start();
        try {
            tr.startTransaction();
            Query q(&db, &tr);
            f(q);
            q.execSQL();
            const int64_t n = q.rowsAffected();
            q.close();
            tr.commit();
            return n;
        } catch (const DbError &e) {
            tr.rollbackQuietly();
            if (e.kind() != DbError::Kind::LockConflict)
                throw;
            if (!ConflitoPassageiro(relogio.elapsed(), kEsperaLinha) || vez >= 5)
                return -1;
        }
    }
}

// "This station delivers N into this folder": recorded only while no station
// began it and every number below it is delivered; or, `anterior`, an
// earlier version's delivery (its folder not recorded) taken as one into
// this folder, where it was found or from where it was taken: only while no
// folder is recorded for it. 1 recorded, 0 another station was first, -1
// another station holds its row now.
int64_t RegistraInicio(pdv::db::Database &db, RemessaGuardada &r, const QString &pasta, const QString &id,
                       const QString &estacao, bool anterior = false)
{
    const QDateTime agora = DataHoraAtual();
    const int64_t n = PassoNaLinha(db, [&](Query &q) {
        q.setSQL(QStringLiteral("UPDATE REMESSAS_BANCO SET ENTREGA_INICIO = COALESCE(ENTREGA_INICIO, :AGORA), "
                                "ENTREGUE_ESTACAO = :ESTACAO, ENTREGUE_PASTA = :PASTA, ENTREGUE_PASTA_ID = :ID WHERE "
                                "COD_CONTA = :CONTA AND NUMERO = :NUMERO AND ")
                 + (anterior ? QStringLiteral("ENTREGUE_PASTA IS NULL")
                             : QStringLiteral("ENTREGA_INICIO IS NULL AND ENTREGUE_EM IS NULL AND NOT EXISTS (SELECT 1 "
                                              "FROM REMESSAS_BANCO B WHERE B.COD_CONTA = :CONTA AND B.NUMERO < :NUMERO "
                                              "AND B.ENTREGUE_EM IS NULL)")));
        q.paramByName(QStringLiteral("AGORA")).setDateTime(agora);
        q.paramByName(QStringLiteral("ESTACAO")).setString(Estacao(estacao));
        q.paramByName(QStringLiteral("PASTA")).setString(pasta);
        q.paramByName(QStringLiteral("ID")).setString(id);
        q.paramByName(QStringLiteral("CONTA")).setInteger(r.conta);
        q.paramByName(QStringLiteral("NUMERO")).setInteger(r.numero);
    });
    if (n == 1) {
        if (!r.entregaInicio.isValid())
            r.entregaInicio = agora;
        r.entregueEstacao = Estacao(estacao);
        r.entreguePasta = pasta;
        r.pastaId = id;
    }
    return n;
}

// How a delivery begun in a folder ended there.
enum class Fim {
    Entregue,   // named (here or found named) and marked done by this call
    JaEntregue, // another station marked it done first
    SemRastro,  // no trace of it here, and this may not be its folder
    Ocupada,    // another station holds its row now
};

// Ends in `pasta` the delivery begun there: the whole copy beside its name
// (`copia`) gets the name, or the file is found named, or, in the folder
// known to be the recorded one (`ve`), neither being there, it was named and
// the uploader took it; then the delivery is marked done, and no copy of
// any station's stays beside the name.
Fim Conclui(pdv::db::Database &db, RemessaGuardada &r, const QByteArray &conteudo, const QString &pasta, bool ve,
            const QString &copia)
{
    const QString arquivo = pasta + r.nome;
    for (int volta = 0;; ++volta) {
        if (volta > 5)
            throw ErroBoleto(QStringLiteral("O arquivo %1 não pôde receber o nome %2").arg(copia, arquivo));
        if (ArquivoIgual(arquivo, conteudo))
            break;
        if (!copia.isEmpty() && ArquivoIgual(copia, conteudo)) {
            // Under its name, another file is no remittance: set aside.
            if (QFileInfo::exists(arquivo) && !AfastaNaoRegistrado(arquivo, r.nome, r.conta, r.numero))
                throw ErroBoleto(NaoAfastado(arquivo));
            if (Renomeia(copia, arquivo)) {
                SincronizaPasta(pasta);
                break;
            }
            // Another station named it meanwhile: looked at again.
            continue;
        }
        if (!ve)
            return Fim::SemRastro;
        // A copy that is not whole (never so once its record committed: a
        // disk that lost it) is written again; it goes nowhere else.
        if (!copia.isEmpty() && QFileInfo::exists(copia) && !copia.endsWith(QLatin1String(".pendente"))) {
            GravaArquivo(copia, conteudo, arquivo);
            SincronizaPasta(pasta);
            continue;
        }
        GravaLogOperacao(QStringLiteral("Remessa %1 da conta %2: nem o arquivo %3 nem a sua cópia estão na pasta; ele "
                                        "recebeu o nome e foi levado ao banco")
                             .arg(r.numero)
                             .arg(r.conta)
                             .arg(arquivo));
        break;
    }
    if (AntesDeConcluirEntrega)
        AntesDeConcluirEntrega(arquivo);
    const QDateTime agora = DataHoraAtual();
    const int64_t n = PassoNaLinha(db, [&](Query &q) {
        q.setSQL(QStringLiteral("UPDATE REMESSAS_BANCO SET ENTREGUE_EM = :EM WHERE COD_CONTA = :CONTA AND NUMERO = :NUMERO "
                                "AND ENTREGUE_EM IS NULL"));
        q.paramByName(QStringLiteral("EM")).setDateTime(agora);
        q.paramByName(QStringLiteral("CONTA")).setInteger(r.conta);
        q.paramByName(QStringLiteral("NUMERO")).setInteger(r.numero);
    });
    if (n < 0)
        return Fim::Ocupada;
    for (const QString &c : CopiasAoLado(pasta, r.nome, r.conta))
        QFile::remove(c);
    SincronizaPasta(pasta);
    if (n == 0)
        return Fim::JaEntregue;
    r.entregueEm = agora;
    GravaLogOperacao(QStringLiteral("Remessa %1 da conta %2 (estação %3) gravada em %4 pela estação %5")
                         .arg(r.numero)
                         .arg(r.conta)
                         .arg(r.estacao, arquivo, r.entregueEstacao));
    return Fim::Entregue;
}

// The station that made a remittance an earlier version stored: the one
// that numbered its newest boleto (a batch numbers its own before it
// remits), else the one where its write-offs were received. "" when none
// is known.
QString AutoraAnterior(Query &q, int conta, int numero)
{
    const auto primeira = [&](const QString &sql) {
        q.setSQL(sql);
        q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
        q.paramByName(QStringLiteral("NUMERO")).setInteger(numero);
        q.open();
        const QString r = q.isEmpty() ? QString() : q.field(0).asString().trimmed();
        q.close();
        return r;
    };
    const QString r = primeira(QStringLiteral(
        "SELECT FIRST 1 TRIM(BOLETO_ESTACAO) FROM CONTAS_RECEBER WHERE CODIGO_CONTA = :CONTA AND COD_REMESSA = :NUMERO AND "
        "COALESCE(TRIM(BOLETO_ESTACAO), '') <> '' ORDER BY CHAR_LENGTH(TRIM(NOSSO_NUMERO_BOLETO_PRE)) DESC, "
        "TRIM(NOSSO_NUMERO_BOLETO_PRE) DESC"));
    return !r.isEmpty() ? r
                        : primeira(QStringLiteral("SELECT FIRST 1 TRIM(COALESCE(BOLETO_BAIXA_ESTACAO, NOME_COMPUTADOR)) FROM "
                                                  "CONTAS_RECEBER WHERE CODIGO_CONTA = :CONTA AND BOLETO_REMESSA_BAIXA = "
                                                  ":NUMERO AND COALESCE(TRIM(COALESCE(BOLETO_BAIXA_ESTACAO, "
                                                  "NOME_COMPUTADOR)), '') <> ''"));
}

const QRegularExpression &NumeroDoNome()
{
    static const QRegularExpression r(QStringLiteral("^CB\\d{4}(\\d{6})\\.REM$"));
    return r;
}

} // namespace

bool ConflitoPassageiro(qint64 esperaMs, int esperaSegundos)
{
    return esperaSegundos > 0 && esperaMs < esperaSegundos * 1000 / 2;
}

QString SufixoEntrega(int conta, const QString &estacao)
{
    return QStringLiteral(".conta%1-%2.entregando").arg(conta).arg(EstacaoNoArquivo(estacao));
}

QString PastaEntrega(const QString &pasta)
{
    const QFileInfo fi(pasta);
    QString p = fi.canonicalFilePath();
    if (p.isEmpty())
        p = QDir::cleanPath(fi.absoluteFilePath());
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QString IdentidadePasta(const QString &pasta, bool criar)
{
    const QString arquivo = QDir(pasta).filePath(kIdentidade);
    const auto le = [&arquivo] {
        QByteArray lido;
        return LeArquivo(arquivo, lido) ? QString::fromLatin1(lido).trimmed() : QString();
    };
    QString id = le();
    if (!id.isEmpty() || !criar)
        return id;
    // Written whole beside its name, then linked to it: of two stations
    // that make it at once, one identity stays, which both read.
    const QString novo = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString temporario = arquivo + QLatin1Char('.') + novo;
    GravaArquivo(temporario, novo.toLatin1() + '\n', arquivo);
#ifdef Q_OS_UNIX
    const bool ligado = ::link(QFile::encodeName(temporario).constData(), QFile::encodeName(arquivo).constData()) == 0;
    QFile::remove(temporario);
    // One left empty (a disk that lost it) is replaced.
    if (!ligado && le().isEmpty())
        Renomeia(temporario, arquivo);
#else
    QFile::rename(temporario, arquivo);
#endif
    SincronizaPasta(pasta);
    id = le();
    if (id.isEmpty())
        throw ErroBoleto(QStringLiteral("Não foi possível criar o arquivo %1 na pasta de remessa").arg(arquivo));
    return id;
}

void GuardaRemessa(pdv::db::Transaction &tr, int conta, int numero, const QString &nome, const QByteArray &conteudo,
                   const QString &estacao, const QDateTime &quando, int codEmpresa)
{
    pdv::db::Database *db = tr.database();
    Query q(db, &tr);
    q.setSQL(QStringLiteral("INSERT INTO ARQUIVOS (CODIGO, NOME, DATA, TIPO, ARQUIVO, COD_EMP) VALUES (NEXT VALUE FOR "
                            "GNT_COD_ARQUIVOS, :NOME, :DATA, :TIPO, :ARQUIVO, :CODEMP) RETURNING CODIGO"));
    q.paramByName(QStringLiteral("NOME")).setString(nome);
    q.paramByName(QStringLiteral("DATA")).setDateTime(quando);
    q.paramByName(QStringLiteral("TIPO")).setString(TipoArquivoRemessa(conta));
    q.paramByName(QStringLiteral("ARQUIVO")).setBytes(conteudo);
    q.paramByName(QStringLiteral("CODEMP")).setInteger(codEmpresa);
    q.execSQL();
    const int arquivo = q.field(0).asInteger();
    q.setSQL(QStringLiteral("INSERT INTO REMESSAS_BANCO (COD_CONTA, NUMERO, NOME, COD_ARQUIVO, ESTACAO, GERADA_EM) VALUES "
                            "(:CONTA, :NUMERO, :NOME, :ARQUIVO, :ESTACAO, :GERADA)"));
    q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
    q.paramByName(QStringLiteral("NUMERO")).setInteger(numero);
    q.paramByName(QStringLiteral("NOME")).setString(nome);
    q.paramByName(QStringLiteral("ARQUIVO")).setInteger(arquivo);
    q.paramByName(QStringLiteral("ESTACAO")).setString(estacao.left(100));
    q.paramByName(QStringLiteral("GERADA")).setDateTime(quando);
    q.execSQL();
    q.close();
}

std::optional<RemessaGuardada> LeRemessa(pdv::db::Database &db, int conta, int numero)
{
    Transaction tr(&db);
    tr.startReadOnly();
    Query q(&db, &tr);
    q.setSQL(QStringLiteral("SELECT %1 FROM REMESSAS_BANCO R WHERE R.COD_CONTA = :CONTA AND R.NUMERO = :NUMERO").arg(kColunas));
    q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
    q.paramByName(QStringLiteral("NUMERO")).setInteger(numero);
    q.open();
    std::optional<RemessaGuardada> r;
    if (!q.isEmpty())
        r = LeLinha(q, conta);
    q.close();
    tr.commit();
    return r;
}

QString TextoAguarda(int conta, const EntregaAguardada &a)
{
    const QString seguintes = QStringLiteral(" As remessas seguintes da conta esperam por ela.");
    if (a.gravando)
        return QStringLiteral("A remessa %1 da conta %2 está sendo gravada por outra estação neste momento.")
                   .arg(a.numero)
                   .arg(conta)
               + seguintes;
    const QString quem = a.estacao.isEmpty() ? QStringLiteral("a estação que a gerou, que a versão anterior do programa "
                                                              "não registrou")
                                             : QStringLiteral("a estação ") + a.estacao;
    QString t = QStringLiteral("A remessa %1 da conta %2 aguarda %3").arg(a.numero).arg(conta).arg(quem);
    if (a.anterior)
        t += QStringLiteral(": uma versão anterior do programa a registrou sem guardar se o arquivo chegou à pasta, e só "
                            "essa estação o confere na sua pasta ao abrir.");
    else
        t += QStringLiteral(", que começou a gravá-la na pasta %1 em %2: só essa estação, ou outra que use a mesma pasta, "
                            "termina a gravação.")
                 .arg(a.pasta, Quando(a.desde));
    if (!a.estacao.isEmpty() && !a.estacaoRoda)
        t += QStringLiteral(" A estação %1 não está aberta: a remessa vai para o banco quando ela abrir.").arg(a.estacao);
    return t + seguintes;
}

void RegistraRemessasAnteriores(pdv::db::Database &db, int conta)
{
    struct Anterior {
        int numero = 0, arquivo = 0;
        QString nome, autora;
        QDateTime data;
    };
    QList<Anterior> anteriores;
    {
        Transaction tr(&db);
        tr.startReadOnly();
        Query q(&db, &tr);
        q.setSQL(QStringLiteral("SELECT A.CODIGO, A.NOME, A.DATA FROM ARQUIVOS A WHERE A.TIPO = :TIPO AND NOT EXISTS "
                                "(SELECT 1 FROM REMESSAS_BANCO R WHERE R.COD_ARQUIVO = A.CODIGO) ORDER BY A.CODIGO"));
        q.paramByName(QStringLiteral("TIPO")).setString(TipoArquivoRemessa(conta));
        for (q.open(); !q.eof(); q.next()) {
            const QString nome = q.field(1).asString().trimmed();
            const QRegularExpressionMatch m = NumeroDoNome().match(nome);
            if (m.hasMatch())
                anteriores.append({m.captured(1).toInt(), q.field(0).asInteger(), nome, QString(),
                                   q.field(2).isNull() ? QDateTime() : q.field(2).asDateTime()});
        }
        q.close();
        if (anteriores.isEmpty()) {
            tr.commit();
            return;
        }
        // Only numbers the account's counter has passed, each once (the
        // newest copy), and none the outbox holds already.
        q.setSQL(QStringLiteral("SELECT COALESCE(VUZONUMEROARQUIVOREMESSA, 1) FROM CONTAS_CORRENTE WHERE COD_CONTA = :CONTA"));
        q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
        q.open();
        const int contador = q.isEmpty() ? 0 : q.field(0).asInteger();
        q.close();
        std::map<int, Anterior> porNumero;
        for (const Anterior &a : anteriores)
            if (a.numero > 0 && a.numero < contador)
                porNumero[a.numero] = a;
        anteriores.clear();
        for (auto &[numero, a] : porNumero) {
            q.setSQL(QStringLiteral("SELECT 1 FROM REMESSAS_BANCO WHERE COD_CONTA = :CONTA AND NUMERO = :NUMERO"));
            q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
            q.paramByName(QStringLiteral("NUMERO")).setInteger(numero);
            q.open();
            const bool tem = !q.isEmpty();
            q.close();
            if (tem)
                continue;
            a.autora = AutoraAnterior(q, conta, numero);
            anteriores << a;
        }
        tr.commit();
    }
    if (anteriores.isEmpty())
        return;
    // That version named a station's pending file when the station wrote
    // its next remittance: of each station, only its last number may still
    // wait, in its folder.
    QHash<QString, int> ultima;
    for (const Anterior &a : anteriores)
        if (!a.autora.isEmpty())
            ultima[a.autora] = qMax(ultima.value(a.autora), a.numero);
    Transaction tr(&db);
    tr.setLockTimeout(kEsperaLinha);
    try {
        tr.startTransaction();
        Query q(&db, &tr);
        q.setSQL(QStringLiteral("INSERT INTO REMESSAS_BANCO (COD_CONTA, NUMERO, NOME, COD_ARQUIVO, ESTACAO, GERADA_EM, "
                                "ENTREGUE_ESTACAO, ENTREGA_INICIO, ENTREGUE_EM) VALUES (:CONTA, :NUMERO, :NOME, :ARQUIVO, "
                                ":ESTACAO, :GERADA, :ENTREGUE_ESTACAO, :INICIO, :EM)"));
        const QDateTime agora = DataHoraAtual();
        for (const Anterior &a : anteriores) {
            const QDateTime quando = a.data.isValid() ? a.data : agora;
            const bool aguarda = a.autora.isEmpty() || ultima.value(a.autora) == a.numero;
            q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
            q.paramByName(QStringLiteral("NUMERO")).setInteger(a.numero);
            q.paramByName(QStringLiteral("NOME")).setString(a.nome);
            q.paramByName(QStringLiteral("ARQUIVO")).setInteger(a.arquivo);
            if (a.autora.isEmpty()) {
                q.paramByName(QStringLiteral("ESTACAO")).setNull();
                q.paramByName(QStringLiteral("ENTREGUE_ESTACAO")).setNull();
            } else {
                q.paramByName(QStringLiteral("ESTACAO")).setString(Estacao(a.autora));
                q.paramByName(QStringLiteral("ENTREGUE_ESTACAO")).setString(Estacao(a.autora));
            }
            if (a.data.isValid())
                q.paramByName(QStringLiteral("GERADA")).setDateTime(a.data);
            else
                q.paramByName(QStringLiteral("GERADA")).setNull();
            q.paramByName(QStringLiteral("INICIO")).setDateTime(quando);
            if (aguarda)
                q.paramByName(QStringLiteral("EM")).setNull();
            else
                q.paramByName(QStringLiteral("EM")).setDateTime(quando);
            q.execSQL();
            GravaLogOperacao(aguarda ? QStringLiteral("Remessa %1 da conta %2, de uma versão anterior: aguarda a estação %3 "
                                                      "conferir a sua pasta")
                                           .arg(a.numero)
                                           .arg(conta)
                                           .arg(a.autora.isEmpty() ? QStringLiteral("(não registrada)") : a.autora)
                                     : QStringLiteral("Remessa %1 da conta %2, de uma versão anterior: gravada pela estação "
                                                      "%3 antes da sua remessa %4")
                                           .arg(a.numero)
                                           .arg(conta)
                                           .arg(a.autora)
                                           .arg(ultima.value(a.autora)));
        }
        q.close();
        tr.commit();
    } catch (const DbError &e) {
        tr.rollbackQuietly();
        // Another station registers them at this moment.
        if (e.kind() != DbError::Kind::DuplicateKey && e.kind() != DbError::Kind::LockConflict)
            throw;
    }
}

ResultadoEntrega EntregaRemessas(pdv::db::Database &db, int conta, const QString &pastaConfigurada, const QString &estacao)
{
    ResultadoEntrega r;
    if (pastaConfigurada.isEmpty()) {
        r.erro = QStringLiteral("Pasta dos arquivos de remessa não configurada na conta");
        return r;
    }
    QString pasta, id;
    // The folder is made only for a remittance to write into it.
    const auto preparaPasta = [&] {
        if (!id.isEmpty())
            return;
        if (!QDir().mkpath(pastaConfigurada))
            throw ErroBoleto(QStringLiteral("Não foi possível criar a pasta de remessa %1").arg(pastaConfigurada));
        pasta = PastaEntrega(pastaConfigurada);
        id = IdentidadePasta(pasta, true);
    };
    const auto aguarda = [&](const RemessaGuardada &rem, bool gravando) {
        EntregaAguardada a;
        a.numero = rem.numero;
        a.estacao = rem.entregueEstacao;
        a.pasta = rem.entreguePasta;
        a.desde = rem.entregaInicio;
        a.anterior = rem.entreguePasta.isEmpty();
        a.gravando = gravando;
        if (!gravando && !a.estacao.isEmpty()) {
            try {
                a.estacaoRoda = EstacoesEmExecucao(db, estacao).Roda(a.estacao);
            } catch (const DbError &) {
            }
        }
        r.aguarda = a;
    };
    int numeroAnterior = 0, voltas = 0;
    for (;;) {
        RemessaGuardada remessa;
        try {
            if (voltas == 0)
                RegistraRemessasAnteriores(db, conta);
            std::optional<Proxima> proxima = ProximaNaoEntregue(db, conta);
            if (!proxima)
                return r;
            remessa = proxima->remessa;
            const QByteArray &conteudo = proxima->conteudo;
            // The same number again and again: another station is on it.
            voltas = remessa.numero == numeroAnterior ? voltas + 1 : 1;
            numeroAnterior = remessa.numero;
            if (voltas > 4) {
                aguarda(remessa, true);
                return r;
            }
            if (conteudo.isEmpty())
                throw ErroBoleto(QStringLiteral("A cópia do arquivo da remessa %1 não está no banco de dados").arg(remessa.numero));
            Fim fim = Fim::SemRastro;
            if (remessa.comecada() && remessa.entreguePasta.isEmpty()) {
                // Stored by an earlier version: its pending file or its file
                // here is this folder's; with neither, the station that made
                // it knows its folder had it and the uploader took it.
                preparaPasta();
                const QString pendente = PendenteIgual(pasta, remessa.nome, conta, conteudo);
                const bool aqui = !pendente.isEmpty() || ArquivoIgual(pasta + remessa.nome, conteudo);
                const bool daEstacao = !remessa.entregueEstacao.isEmpty() && remessa.entregueEstacao == Estacao(estacao);
                if (!aqui && !daEstacao) {
                    aguarda(remessa, false);
                    return r;
                }
                const int64_t n = RegistraInicio(db, remessa, pasta, id, estacao, true);
                if (n < 0) {
                    aguarda(remessa, true);
                    return r;
                }
                if (n == 0)
                    continue;
                fim = Conclui(db, remessa, conteudo, pasta, true, pendente);
            } else if (remessa.comecada()) {
                // Begun: in its folder only, seen from here when that folder
                // is this machine's under its path (its identity file), or
                // when its copy or its file is there.
                const QString onde = remessa.entreguePasta;
                const bool existe = QFileInfo(onde).isDir();
                const bool ve = existe && !remessa.pastaId.isEmpty() && IdentidadePasta(onde, false) == remessa.pastaId;
                if (existe)
                    fim = Conclui(db, remessa, conteudo, onde, ve,
                                  onde + remessa.nome + SufixoEntrega(conta, remessa.entregueEstacao));
                if (fim == Fim::SemRastro) {
                    aguarda(remessa, false);
                    return r;
                }
            } else {
                preparaPasta();
                // A file of this number that is not this remittance never
                // stays beside it; one that is (an earlier version named it
                // here and never recorded it) is this folder's delivery.
                AfastaSobras(db, conta, remessa.numero, pasta, remessa.nome, conteudo);
                const QString arquivo = pasta + remessa.nome;
                const bool jaNomeado = ArquivoIgual(arquivo, conteudo);
                const QString copia = arquivo + SufixoEntrega(conta, estacao);
                if (!jaNomeado) {
                    GravaArquivo(copia, conteudo, arquivo);
                    SincronizaPasta(pasta);
                }
                const int64_t n = RegistraInicio(db, remessa, pasta, id, estacao);
                if (n != 1) {
                    QFile::remove(copia);
                    if (n < 0) {
                        aguarda(remessa, true);
                        return r;
                    }
                    continue;
                }
                if (AntesDeNomear)
                    AntesDeNomear(arquivo);
                fim = Conclui(db, remessa, conteudo, pasta, true, copia);
            }
            if (fim == Fim::Ocupada) {
                aguarda(remessa, true);
                return r;
            }
            if (fim == Fim::Entregue)
                r.entregues << remessa;
        } catch (const DbError &e) {
            r.numeroComErro = remessa.numero;
            r.erro = e.message();
            return r;
        } catch (const ErroBoleto &e) {
            r.numeroComErro = remessa.numero;
            r.erro = e.mensagem();
            return r;
        }
    }
}

QStringList AcertaCopiasDaEstacao(pdv::db::Database &db, int conta, const QString &pastaConfigurada, const QString &estacao)
{
    QStringList avisos;
    if (pastaConfigurada.isEmpty() || !QFileInfo(pastaConfigurada).isDir())
        return avisos;
    const QString pasta = PastaEntrega(pastaConfigurada);
    const QString id = IdentidadePasta(pasta, false);
    const QString sufixo = SufixoEntrega(conta, estacao);
    const QDir dir(pasta);
    bool mudou = false;
    for (const QString &m : dir.entryList({QStringLiteral("*") + sufixo}, QDir::Files, QDir::Name)) {
        const QString nome = m.left(m.size() - sufixo.size());
        const QRegularExpressionMatch n = NumeroDoNome().match(nome);
        if (!n.hasMatch())
            continue;
        const std::optional<RemessaGuardada> remessa = LeRemessa(db, conta, n.captured(1).toInt());
        if (!remessa || remessa->nome != nome)
            continue;
        // Begun here (this folder's identity, or this station at this path):
        // the delivery ends it.
        const bool destaPasta = (!id.isEmpty() && remessa->pastaId == id)
                                || (remessa->entreguePasta == pasta && remessa->entregueEstacao == Estacao(estacao));
        if (destaPasta && !remessa->entregue())
            continue;
        const QString copiaAoLado = dir.filePath(m);
        const QString arquivo = dir.filePath(nome);
        // An earlier version named the file before recording it, beside an
        // empty mark: that file is this folder's delivery, unless the
        // number went into another folder meanwhile.
        const bool marca = QFileInfo(copiaAoLado).size() == 0;
        if (marca && !remessa->entregaInicio.isValid())
            continue;
        if (marca && remessa->entregaInicio.isValid() && !destaPasta && QFileInfo::exists(arquivo)
            && ArquivoIgual(arquivo, CopiaDaRemessa(db, conta, remessa->numero))) {
            const QString onde = remessa->entreguePasta.isEmpty() ? QStringLiteral("(pasta não registrada)")
                                                                  : remessa->entreguePasta;
            const QString afastada = NomeAfastado(arquivo, QStringLiteral(".ja-entregue"));
            if (!QFile::rename(arquivo, afastada)) {
                avisos << QStringLiteral("A remessa %1 da conta %2 foi gravada pela estação %3 na pasta %4 em %5. A "
                                         "cópia que esta estação deixou em %6 ao parar não pôde ser afastada: não a "
                                         "envie ao banco.")
                              .arg(remessa->numero)
                              .arg(conta)
                              .arg(remessa->entregueEstacao, onde, Quando(remessa->entregaInicio), arquivo);
                continue;
            }
            avisos << QStringLiteral("A remessa %1 da conta %2 foi gravada pela estação %3 na pasta %4 em %5. A cópia "
                                     "que esta estação deixou aqui ao parar foi renomeada para %6: não a envie ao "
                                     "banco.")
                          .arg(remessa->numero)
                          .arg(conta)
                          .arg(remessa->entregueEstacao, onde, Quando(remessa->entregaInicio),
                               QFileInfo(afastada).fileName());
            GravaLogOperacao(avisos.last());
        }
        // This station's unnamed copy of a number begun elsewhere, or not
        // begun (it stopped before its record): never named here.
        QFile::remove(copiaAoLado);
        mudou = true;
    }
    if (mudou)
        SincronizaPasta(pasta);
    return avisos;
}

QStringList AcolhePendentesAnteriores(pdv::db::Database &db, int conta, const QString &pastaConfigurada)
{
    QStringList avisos;
    if (pastaConfigurada.isEmpty() || !QFileInfo(pastaConfigurada).isDir())
        return avisos;
    const QString pasta = PastaEntrega(pastaConfigurada);
    const QDir dir(pasta);
    const QStringList pendentes =
        dir.entryList({QStringLiteral("CB*.REM.conta%1-*.pendente").arg(conta)}, QDir::Files, QDir::Name);
    if (pendentes.isEmpty())
        return avisos;
    try {
        RegistraRemessasAnteriores(db, conta);
    } catch (const DbError &e) {
        avisos << QStringLiteral("As remessas anteriores da conta %1 não puderam ser conferidas: %2").arg(conta).arg(e.message());
        return avisos;
    }
    const QRegularExpression pendente(
        QStringLiteral("^(CB\\d{4}(\\d{6})\\.REM)\\.conta%1-(.*)\\.pendente$").arg(conta));
    bool mudou = false;
    for (const QString &p : pendentes) {
        const QRegularExpressionMatch m = pendente.match(p);
        if (!m.hasMatch())
            continue;
        const QString caminho = dir.filePath(p);
        const QString nome = m.captured(1);
        const int numero = m.captured(2).toInt();
        QByteArray deixado;
        if (!LeArquivo(caminho, deixado)) {
            avisos << QStringLiteral("O arquivo %1 da pasta de remessa não pôde ser lido: não o envie ao banco.").arg(caminho);
            continue;
        }
        std::optional<RemessaGuardada> remessa;
        QByteArray copia;
        try {
            remessa = LeRemessa(db, conta, numero);
            if (remessa && remessa->nome == nome)
                copia = CopiaDaRemessa(db, conta, numero);
        } catch (const DbError &e) {
            avisos << QStringLiteral("O arquivo %1 da pasta de remessa não pôde ser conferido: %2").arg(caminho, e.message());
            continue;
        }
        if (copia.isEmpty() || copia != deixado) {
            // Its step never committed.
            if (AfastaNaoRegistrado(caminho, nome, conta, numero))
                mudou = true;
            else
                avisos << NaoAfastado(caminho);
            continue;
        }
        // Waiting for its turn: the delivery names it here.
        if (!remessa->entregue())
            continue;
        if (!remessa->entreguePasta.isEmpty()) {
            // Written from the database's copy: this one stays unsent.
            if (QFile::remove(caminho)) {
                mudou = true;
                GravaLogOperacao(QStringLiteral("Remessa %1 da conta %2: o arquivo %3, deixado por uma versão anterior, "
                                                "foi gravado a partir da cópia do banco de dados")
                                     .arg(numero)
                                     .arg(conta)
                                     .arg(caminho));
            }
            continue;
        }
        // Counted named by its station's later remittance, and never named:
        // it goes to the bank now, after numbers above it.
        RemessaGuardada r = *remessa;
        try {
            const QString id = IdentidadePasta(pasta, true);
            if (RegistraInicio(db, r, pasta, id, r.entregueEstacao, true) != 1)
                continue;
        } catch (const std::exception &e) {
            avisos << QStringLiteral("O arquivo %1 da pasta de remessa não pôde ser conferido: %2")
                          .arg(caminho, QString::fromUtf8(e.what()));
            continue;
        }
        const QString arquivo = pasta + nome;
        if (!ArquivoIgual(arquivo, copia) && (QFileInfo::exists(arquivo) || !Renomeia(caminho, arquivo))) {
            avisos << QStringLiteral("O arquivo %1 da pasta de remessa não pôde receber o nome %2: dê-lhe esse nome antes "
                                     "de enviá-lo ao banco.")
                          .arg(caminho, arquivo);
            continue;
        }
        QFile::remove(caminho);
        mudou = true;
        avisos << QStringLiteral("A remessa %1 da conta %2, de uma versão anterior do programa, nunca tinha recebido o seu "
                                 "nome na pasta %3: ela foi gravada agora, depois de remessas seguintes. Envie-a ao banco.")
                      .arg(numero)
                      .arg(conta)
                      .arg(pasta);
        GravaLogOperacao(avisos.last());
    }
    if (mudou)
        SincronizaPasta(pasta);
    return avisos;
}

} // namespace boletos
