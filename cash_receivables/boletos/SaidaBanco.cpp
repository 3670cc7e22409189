#include "cash_receivables/boletos/SaidaBanco.h"

#include "cash_receivables/boletos/ArquivosRemessa.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace boletos {

std::function<void(const QString &)> AntesDeRegistrarEntrega;

namespace {

using pdv::db::Query;
using pdv::db::Transaction;

// Waits for the account's row another station holds: each ends when that
// station's short step commits.
constexpr int kTentativasConta = 50;

QString Quando(const QDateTime &d) { return d.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

RemessaGuardada LeLinha(const Query &q, int conta)
{
    RemessaGuardada r;
    r.conta = conta;
    r.numero = q.fieldByName(QStringLiteral("NUMERO")).asInteger();
    r.nome = q.fieldByName(QStringLiteral("NOME")).asString().trimmed();
    r.estacao = q.fieldByName(QStringLiteral("ESTACAO")).asString().trimmed();
    r.gerada = q.fieldByName(QStringLiteral("GERADA_EM")).isNull() ? QDateTime()
                                                                     : q.fieldByName(QStringLiteral("GERADA_EM")).asDateTime();
    r.entregueEstacao = q.fieldByName(QStringLiteral("ENTREGUE_ESTACAO")).asString().trimmed();
    r.entreguePasta = q.fieldByName(QStringLiteral("ENTREGUE_PASTA")).asString().trimmed();
    r.entregueEm = q.fieldByName(QStringLiteral("ENTREGUE_EM")).isNull()
                       ? QDateTime()
                       : q.fieldByName(QStringLiteral("ENTREGUE_EM")).asDateTime();
    return r;
}

const QString kColunas = QStringLiteral("R.NUMERO, R.NOME, R.ESTACAO, R.GERADA_EM, R.ENTREGUE_ESTACAO, R.ENTREGUE_PASTA, "
                                        "R.ENTREGUE_EM");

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

// The account's row, held by the transaction of `q`.
void TravaConta(Query &q, int conta)
{
    q.setSQL(QStringLiteral("SELECT COD_CONTA FROM CONTAS_CORRENTE WHERE COD_CONTA = :CONTA WITH LOCK"));
    q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
    q.open();
    q.close();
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
void AfastaSobras(Query &q, int conta, int numero, const QString &pasta, const QString &nome, const QByteArray &conteudo)
{
    const QDir dir(pasta);
    const QString padrao =
        QStringLiteral("CB????") + QString::number(numero).rightJustified(6, QLatin1Char('0')) + QStringLiteral(".REM");
    for (const QString &sobra : dir.entryList({padrao}, QDir::Files)) {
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
}

// The markers of any station's delivery of `nome` in the folder.
QStringList Marcadores(const QString &pasta, const QString &nome, int conta)
{
    QStringList r;
    const QDir dir(pasta);
    for (const QString &m : dir.entryList({nome + QStringLiteral(".conta%1-*.entregando").arg(conta)}, QDir::Files))
        r << dir.filePath(m);
    return r;
}

void CriaMarcador(const QString &marcador)
{
    QFile f(marcador);
    if (!f.open(QIODevice::WriteOnly))
        throw ErroBoleto(QStringLiteral("Não foi possível criar o arquivo %1 na pasta de remessa").arg(marcador));
    f.close();
}

} // namespace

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

ResultadoEntrega EntregaRemessas(pdv::db::Database &db, int conta, const QString &pastaConfigurada, const QString &estacao)
{
    ResultadoEntrega r;
    if (pastaConfigurada.isEmpty()) {
        r.erro = QStringLiteral("Pasta dos arquivos de remessa não configurada na conta");
        return r;
    }
    QString pasta = PastaEntrega(pastaConfigurada);
    for (int tentativa = 1;;) {
        Transaction tr(&db);
        RemessaGuardada remessa;
        QString marcador;
        bool visivel = false; // the file has its name in the folder
        try {
            tr.startTransaction();
            Query q(&db, &tr);
            // One delivery at a time, and none while a remittance of the
            // account takes its number.
            TravaConta(q, conta);
            q.setSQL(QStringLiteral("SELECT FIRST 1 %1, A.ARQUIVO FROM REMESSAS_BANCO R LEFT JOIN ARQUIVOS A ON A.CODIGO = "
                                    "R.COD_ARQUIVO WHERE R.COD_CONTA = :CONTA AND R.ENTREGUE_EM IS NULL ORDER BY R.NUMERO")
                         .arg(kColunas));
            q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
            q.open();
            if (q.isEmpty()) {
                q.close();
                tr.commit();
                return r;
            }
            remessa = LeLinha(q, conta);
            const QByteArray conteudo = q.fieldByName(QStringLiteral("ARQUIVO")).value().asBytes();
            q.close();
            if (conteudo.isEmpty())
                throw ErroBoleto(QStringLiteral("A cópia do arquivo da remessa %1 não está no banco de dados").arg(remessa.numero));
            // The folder is made only for a remittance to write into it.
            if (!QDir().mkpath(pastaConfigurada))
                throw ErroBoleto(QStringLiteral("Não foi possível criar a pasta de remessa %1").arg(pastaConfigurada));
            pasta = PastaEntrega(pastaConfigurada);
            const QString arquivo = pasta + remessa.nome;
            // A file of this number that is not this remittance never stays
            // beside it; one that is (a stopped delivery's) is kept as it is.
            AfastaSobras(q, conta, remessa.numero, pasta, remessa.nome, conteudo);
            const bool jaEsta = ArquivoIgual(arquivo, conteudo);
            marcador = arquivo + SufixoEntrega(conta, estacao);
            CriaMarcador(marcador);
            SincronizaPasta(pasta);
            if (!jaEsta)
                GravaArquivo(arquivo, conteudo, arquivo);
            visivel = true;
            SincronizaPasta(pasta);
            if (AntesDeRegistrarEntrega)
                AntesDeRegistrarEntrega(arquivo);
            remessa.entregueEstacao = estacao.left(100);
            remessa.entreguePasta = pasta;
            remessa.entregueEm = DataHoraAtual();
            q.setSQL(QStringLiteral("UPDATE REMESSAS_BANCO SET ENTREGUE_ESTACAO = :ESTACAO, ENTREGUE_PASTA = :PASTA, "
                                    "ENTREGUE_EM = :EM WHERE COD_CONTA = :CONTA AND NUMERO = :NUMERO AND ENTREGUE_EM IS NULL"));
            q.paramByName(QStringLiteral("ESTACAO")).setString(remessa.entregueEstacao);
            q.paramByName(QStringLiteral("PASTA")).setString(pasta);
            q.paramByName(QStringLiteral("EM")).setDateTime(remessa.entregueEm);
            q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
            q.paramByName(QStringLiteral("NUMERO")).setInteger(remessa.numero);
            q.execSQL();
            q.close();
            tr.commit();
        } catch (const pdv::db::DbError &e) {
            tr.rollbackQuietly();
            if (!visivel && !marcador.isEmpty())
                QFile::remove(marcador);
            if (e.kind() == pdv::db::DbError::Kind::LockConflict && !visivel && tentativa < kTentativasConta) {
                ++tentativa;
                continue;
            }
            // A file that got its name stays, with its marker: its record
            // may have committed; the next delivery or this station's start
            // finds out.
            r.numeroComErro = remessa.numero;
            r.erro = e.message();
            return r;
        } catch (const ErroBoleto &e) {
            tr.rollbackQuietly();
            if (!visivel && !marcador.isEmpty())
                QFile::remove(marcador);
            r.numeroComErro = remessa.numero;
            r.erro = e.mensagem();
            return r;
        }
        // Delivered: no marker of this number stays (a stopped station's
        // included, whose file this delivery took as its own).
        for (const QString &m : Marcadores(pasta, remessa.nome, conta))
            QFile::remove(m);
        SincronizaPasta(pasta);
        GravaLogOperacao(QStringLiteral("Remessa %1 da conta %2 (estação %3) gravada em %4")
                             .arg(remessa.numero)
                             .arg(conta)
                             .arg(remessa.estacao, remessa.arquivo()));
        r.entregues << remessa;
        tentativa = 1;
    }
}

QStringList AcertaCopiasDaEstacao(pdv::db::Database &db, int conta, const QString &pastaConfigurada, const QString &estacao)
{
    QStringList avisos;
    if (pastaConfigurada.isEmpty() || !QFileInfo(pastaConfigurada).isDir())
        return avisos;
    const QString pasta = PastaEntrega(pastaConfigurada);
    const QString sufixo = SufixoEntrega(conta, estacao);
    const QDir dir(pasta);
    static const QRegularExpression numeroDoNome(QStringLiteral("^CB\\d{4}(\\d{6})\\.REM$"));
    bool mudou = false;
    for (const QString &m : dir.entryList({QStringLiteral("*") + sufixo}, QDir::Files, QDir::Name)) {
        const QString nome = m.left(m.size() - sufixo.size());
        const QRegularExpressionMatch n = numeroDoNome.match(nome);
        if (!n.hasMatch())
            continue;
        const std::optional<RemessaGuardada> remessa = LeRemessa(db, conta, n.captured(1).toInt());
        // No folder has it yet: the delivery that follows takes this file.
        if (!remessa || !remessa->entregue() || remessa->nome != nome)
            continue;
        const QString marcador = dir.filePath(m);
        const QString copia = dir.filePath(nome);
        if (remessa->entreguePasta != pasta && QFileInfo::exists(copia)) {
            QByteArray deixado, registrado;
            LeArquivo(copia, deixado);
            {
                Transaction tr(&db);
                tr.startReadOnly();
                Query q(&db, &tr);
                q.setSQL(QStringLiteral("SELECT A.ARQUIVO FROM REMESSAS_BANCO R JOIN ARQUIVOS A ON A.CODIGO = "
                                        "R.COD_ARQUIVO WHERE R.COD_CONTA = :CONTA AND R.NUMERO = :NUMERO"));
                q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
                q.paramByName(QStringLiteral("NUMERO")).setInteger(remessa->numero);
                q.open();
                if (!q.isEmpty())
                    registrado = q.field(0).value().asBytes();
                q.close();
                tr.commit();
            }
            if (deixado == registrado) {
                const QString afastada = NomeAfastado(copia, QStringLiteral(".ja-entregue"));
                if (!QFile::rename(copia, afastada)) {
                    avisos << QStringLiteral("A remessa %1 da conta %2 foi gravada pela estação %3 na pasta %4 em %5. A "
                                             "cópia que esta estação deixou em %6 ao parar não pôde ser afastada: não a "
                                             "envie ao banco.")
                                  .arg(remessa->numero)
                                  .arg(conta)
                                  .arg(remessa->entregueEstacao, remessa->entreguePasta, Quando(remessa->entregueEm), copia);
                    continue;
                }
                mudou = true;
                avisos << QStringLiteral("A remessa %1 da conta %2 foi gravada pela estação %3 na pasta %4 em %5. A cópia "
                                         "que esta estação deixou aqui ao parar foi renomeada para %6: não a envie ao "
                                         "banco.")
                              .arg(remessa->numero)
                              .arg(conta)
                              .arg(remessa->entregueEstacao, remessa->entreguePasta, Quando(remessa->entregueEm),
                                   QFileInfo(afastada).fileName());
                GravaLogOperacao(avisos.last());
            }
        }
        QFile::remove(marcador);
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
    const QRegularExpression pendente(
        QStringLiteral("^(CB\\d{4}(\\d{6})\\.REM)\\.conta%1-(.*)\\.pendente$").arg(conta));
    bool mudou = false;
    for (const QString &p : dir.entryList({QStringLiteral("CB*.REM.conta%1-*.pendente").arg(conta)}, QDir::Files, QDir::Name)) {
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
        bool registrada = false, conferido = false;
        for (int tentativa = 1;; ++tentativa) {
            Transaction tr(&db);
            try {
                tr.startTransaction();
                Query q(&db, &tr);
                // No delivery and no numbering meanwhile.
                TravaConta(q, conta);
                q.setSQL(QStringLiteral("SELECT R.NOME, A.ARQUIVO FROM REMESSAS_BANCO R LEFT JOIN ARQUIVOS A ON A.CODIGO = "
                                        "R.COD_ARQUIVO WHERE R.COD_CONTA = :CONTA AND R.NUMERO = :NUMERO"));
                q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
                q.paramByName(QStringLiteral("NUMERO")).setInteger(numero);
                q.open();
                if (!q.isEmpty()) {
                    // Already among the remittances: delivered from its copy.
                    registrada = q.field(0).asString().trimmed() == nome && q.field(1).value().asBytes() == deixado;
                    q.close();
                    tr.commit();
                    conferido = true;
                    break;
                }
                q.close();
                q.setSQL(QStringLiteral("SELECT CODIGO, DATA, ARQUIVO FROM ARQUIVOS WHERE TIPO = :TIPO AND NOME = :NOME "
                                        "ORDER BY CODIGO"));
                q.paramByName(QStringLiteral("TIPO")).setString(TipoArquivoRemessa(conta));
                q.paramByName(QStringLiteral("NOME")).setString(nome);
                int arquivo = 0;
                QDateTime gerada;
                for (q.open(); !q.eof() && !arquivo; q.next())
                    if (q.field(2).value().asBytes() == deixado) {
                        arquivo = q.field(0).asInteger();
                        gerada = q.field(1).isNull() ? QDateTime() : q.field(1).asDateTime();
                    }
                q.close();
                if (arquivo) {
                    q.setSQL(QStringLiteral("INSERT INTO REMESSAS_BANCO (COD_CONTA, NUMERO, NOME, COD_ARQUIVO, ESTACAO, "
                                            "GERADA_EM) VALUES (:CONTA, :NUMERO, :NOME, :ARQUIVO, :ESTACAO, :GERADA)"));
                    q.paramByName(QStringLiteral("CONTA")).setInteger(conta);
                    q.paramByName(QStringLiteral("NUMERO")).setInteger(numero);
                    q.paramByName(QStringLiteral("NOME")).setString(nome);
                    q.paramByName(QStringLiteral("ARQUIVO")).setInteger(arquivo);
                    q.paramByName(QStringLiteral("ESTACAO")).setString(m.captured(3).left(100));
                    if (gerada.isValid())
                        q.paramByName(QStringLiteral("GERADA")).setDateTime(gerada);
                    else
                        q.paramByName(QStringLiteral("GERADA")).setNull();
                    q.execSQL();
                    q.close();
                    registrada = true;
                }
                tr.commit();
                conferido = true;
                break;
            } catch (const pdv::db::DbError &e) {
                tr.rollbackQuietly();
                if (e.kind() == pdv::db::DbError::Kind::LockConflict && tentativa < kTentativasConta)
                    continue;
                // Left as it is: the next start tries again.
                avisos << QStringLiteral("O arquivo %1 da pasta de remessa não pôde ser conferido: %2").arg(caminho, e.message());
                break;
            }
        }
        if (!conferido)
            continue;
        if (registrada) {
            if (QFile::remove(caminho)) {
                mudou = true;
                GravaLogOperacao(QStringLiteral("Remessa %1 da conta %2: o arquivo %3, deixado por uma versão anterior, "
                                                "é gravado a partir da cópia do banco de dados")
                                     .arg(numero)
                                     .arg(conta)
                                     .arg(caminho));
            }
            continue;
        }
        if (AfastaNaoRegistrado(caminho, nome, conta, numero))
            mudou = true;
        else
            avisos << NaoAfastado(caminho);
    }
    if (mudou)
        SincronizaPasta(pasta);
    return avisos;
}

} // namespace boletos
