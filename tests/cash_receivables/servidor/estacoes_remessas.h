#pragma once
// Two stations of the shop on one database of the suite's server, each the
// program started as main() starts it: this test program as one station,
// copies of it as the others. What they share to run remittances of the
// demo's boleto account (2, Itaú) into folders the test watches, and to
// judge what reached the bank.
#include "cash_receivables/boletos/SaidaBanco.h"
#include "cash_receivables/boletos/udmBoletos.h"
#include "core/data/Modulos.h"
#include "core/routines/Globais.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/cash_receivables/partida_boletos.h"
#include "tests/support/EstacaoNoServidor.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ProgramaNoServidor.h"
#include "tests/support/ServidorPrivado.h"
#include "tests/support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

QList<int> Codigos(int primeiro, int ultimo)
{
    QList<int> r;
    for (int c = primeiro; c <= ultimo; ++c)
        r << c;
    return r;
}

QStringList Textos(const QList<int> &codigos)
{
    QStringList r;
    for (int c : codigos)
        r << QString::number(c);
    return r;
}

QString Parcelas(const QList<int> &codigos)
{
    QStringList r;
    for (int c : codigos)
        r << QStringLiteral("%1/1").arg(c);
    return r.join(QStringLiteral(", "));
}

QByteArray Conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines a station printed with `prefixo`, without it.
QStringList Linhas(const QString &saida, const QString &prefixo)
{
    QStringList r;
    const QRegularExpression linha(QStringLiteral("^%1 (.*)$").arg(prefixo), QRegularExpression::MultilineOption);
    for (auto it = linha.globalMatch(saida); it.hasNext();)
        r << it.next().captured(1);
    return r;
}

const QString kJaEnviados = QStringLiteral("MSG Os boletos deste lote já estão numa remessa anterior: nada a enviar ao "
                                           "banco. Nenhum arquivo de remessa foi gerado.");

class RemessasServidor : public ProgramaNoServidor {
protected:
    // `variavel`, `prefixo`: as ProgramaNoServidor takes them.
    explicit RemessasServidor(const char *variavel = "PDV_REMESSAS_BANCO", const char *prefixo = "remessas")
        : ProgramaNoServidor(variavel, prefixo)
    {
    }

    static boletos::TDMBoletos *Modulo() { return dynamic_cast<boletos::TDMBoletos *>(DMBoletos); }

    bool Inicia(const QString &nome)
    {
        GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("NomeComputador"), nome);
        TFrmPadraoVidODo *janela = IniciaCaixa();
        EXPECT_NE(janela, nullptr) << Mensagens();
        EXPECT_TRUE(Modulo());
        // What the start settles beside it, once the main window is up.
        EXPECT_TRUE(janela && EsperaPartidaDosBoletos());
        return janela && Modulo();
    }

    // The shop's day, as the dates the test writes take it: the test's own
    // clock is the shop's (the fixture made it so), the server's is the
    // machine's.
    static QString Dia(int dias = 0) { return QDate::currentDate().addDays(dias).toString(Qt::ISODate); }

    // Open instalments of the demo's boleto account (2, Itaú).
    void Insere(const QList<int> &codigos)
    {
        for (int c : codigos)
            ExecutaNoServidor(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, "
                                             "VENCTO_CTR, VALOR_CTR, PARCELA_CTR, NUMDOCUMENTO_CTR, JUROS_ATRASO, "
                                             "MULTA_ATRASO, CODIGO_CONTA, CODIGO_FORMA_PAGAMENTO) VALUES (%1, 1, 1, "
                                             "'%2', 2, '%3', 50, '1', 'Venda 900', 3, 2, 2, 8)")
                                  .arg(c)
                                  .arg(Dia(), Dia(30)));
    }

    // A batch of these instalments with its remittance, as a cashier would
    // ask it: "ARQUIVO n" and the instalments the file registers, in its
    // order, then "MSG text" of what was said besides the success.
    QStringList Lote(const QList<int> &codigos)
    {
        prompt.limpa();
        QStringList r;
        if (!DMBoletos->IniciaBoleta(2, 0))
            return {QStringLiteral("MSG lote não iniciou")};
        const int remessa = DMBoletos->IniciaRemessa(2);
        for (int c : codigos)
            if (!DMBoletos->InsereBoleto(c, 1, remessa, false, OcorrenciaBoleto::RemessaRegistrar))
                r << QStringLiteral("SEM BOLETO %1").arg(c);
        if (DMBoletos->GerarRemessa(remessa)) {
            r << QStringLiteral("ARQUIVO %1").arg(Modulo()->NumeroRemessa());
            QFile f(Modulo()->ArquivoRemessa());
            if (!f.open(QIODevice::ReadOnly))
                r << QStringLiteral("SEM ARQUIVO ") + Modulo()->ArquivoRemessa();
            for (const QByteArray &l : f.readAll().split('\n'))
                if (l.startsWith('1'))
                    r << QString::fromLatin1(l.mid(37, 25)).trimmed().section(QLatin1Char('/'), 0, 0);
        }
        for (const QString &m : prompt.textos(PromptKind::Atencao))
            if (m != QLatin1String("Remessa Gerada com SUCESSO."))
                r << QStringLiteral("MSG ") + QString(m).replace(QLatin1Char('\r'), QLatin1Char(' '));
        return r;
    }

    // What the station said so far, a line each.
    QStringList Ditos()
    {
        QStringList r = prompt.textos(PromptKind::Atencao);
        for (QString &d : r)
            d.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return r;
    }

    static void Imprime(const char *prefixo, const QStringList &linhas)
    {
        for (const QString &l : linhas)
            std::printf("%s %s\n", prefixo, qPrintable(QString(l).replace(QLatin1Char('\r'), QLatin1Char(' '))));
        std::fflush(stdout);
    }

    QString Remessa(const QString &coluna, int codigo) const
    {
        return TextoNoServidor(
            QStringLiteral("SELECT %1 FROM CONTAS_RECEBER WHERE COD_CTR = %2 AND SEQUENCIA_CTR = 1").arg(coluna).arg(codigo));
    }
    QString Contador() const
    {
        return TextoNoServidor(QStringLiteral("SELECT VUZONUMEROARQUIVOREMESSA FROM CONTAS_CORRENTE WHERE COD_CONTA = 2"));
    }
};



const QRegularExpression kRem(QStringLiteral("^[AB]:CB\\d{4}(\\d{6})\\.REM$"));

// The bank's files ("CB" ddmm number ".REM") in the order they appeared in
// any folder: "" when each came after every number below it had come
// somewhere, and `esperados` came in all; else what did not.
QString ForaDeOrdem(const QStringList &nomes, int esperados)
{
    if (nomes.filter(kRem).size() != esperados)
        return QStringLiteral("%1 arquivos .REM em vez de %2 (%3)")
            .arg(nomes.filter(kRem).size())
            .arg(esperados)
            .arg(nomes.join(' '));
    QList<int> vistos;
    for (const QString &nome : nomes) {
        const QRegularExpressionMatch m = kRem.match(nome);
        if (!m.hasMatch())
            continue;
        const int numero = m.captured(1).toInt();
        for (int antes = 1; antes < numero; ++antes)
            if (!vistos.contains(antes))
                return QStringLiteral("%1 antes de %2 (%3)").arg(nome).arg(antes).arg(nomes.join(QLatin1Char(' ')));
        vistos << numero;
    }
    return QString();
}

// The titles of a remittance file: "code/sequence" of each registration,
// "B code/sequence" of each write-off, in the file's order.
QStringList TitulosDe(const QByteArray &conteudo)
{
    QStringList r;
    for (const QByteArray &l : conteudo.split('\n'))
        if (l.startsWith('1'))
            r << (l.mid(108, 2) == "02" ? QStringLiteral("B ") : QString()) + QString::fromLatin1(l.mid(37, 25)).trimmed();
    return r;
}

// A station's home left by a killed run, removed at the end.
struct CasaDaMorta {
    QString casa;
    ~CasaDaMorta()
    {
        if (!casa.isEmpty())
            QDir(casa).removeRecursively();
    }
};

class RemessasNaPasta : public RemessasServidor {
protected:
    using RemessasServidor::RemessasServidor;

    // This station writing `pasta` (PDV_REMESSAS_PASTA in a station the test
    // started) where the account's remittance folder goes.
    bool IniciaNaPasta(const QString &estacao, QString pasta = QString())
    {
        if (pasta.isEmpty())
            pasta = qEnvironmentVariable("PDV_REMESSAS_PASTA");
        EXPECT_FALSE(pasta.isEmpty());
        EXPECT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("ZelkorPaf"))));
        EXPECT_TRUE(QFile::link(pasta, home.filePath(QStringLiteral("ZelkorPaf/Remessa"))));
        return Inicia(estacao);
    }
    // Another station (a test of this program) writing `pasta`, `momento`
    // handed to it: true once it said it is ready (false when it ended
    // before, as one killed in its start does).
    bool Outra(QProcess &p, const char *teste, const QString &momento, const QString &pasta,
               const char *suite = "RemessasNaPasta")
    {
        qputenv("PDV_REMESSAS_PASTA", pasta.toLocal8Bit());
        qputenv("PDV_REMESSAS_MOMENTO", momento.toLocal8Bit());
        const bool ok = OutraEstacao(p, QLatin1String(suite) + QLatin1Char('.') + QLatin1String(teste));
        qunsetenv("PDV_REMESSAS_PASTA");
        qunsetenv("PDV_REMESSAS_MOMENTO");
        return ok;
    }
    // Kills this station at `momento` of its next remittance, saying the file
    // the remittance has or would have in its folder: "antes": before the
    // commit that takes its number; "depois": committed, before its file;
    // "registro": its delivery recorded, its whole copy beside its name;
    // "nomeado": its file named in the folder, its delivery not marked done.
    // `congela`: frozen there instead (SIGSTOP), once; it goes on from there
    // when it gets SIGCONT.
    static void MorreNaRemessa(const QString &momento, bool congela = false)
    {
        static bool parou;
        parou = false;
        const auto morre = [congela](const QString &arquivo) {
            if (parou)
                return;
            parou = true;
            std::printf("PENDENTE %s\n", qPrintable(arquivo));
            std::fflush(stdout);
            ::kill(::getpid(), congela ? SIGSTOP : SIGKILL);
        };
        if (momento == QLatin1String("antes"))
            boletos::TDMBoletos::AntesDeConfirmarRemessa = morre;
        else if (momento == QLatin1String("depois"))
            boletos::TDMBoletos::DepoisDeConfirmarRemessa = morre;
        else if (momento == QLatin1String("registro"))
            boletos::AntesDeNomear = morre;
        else if (momento == QLatin1String("nomeado"))
            boletos::AntesDeConcluirEntrega = morre;
    }
    // The shop's database on a server of the test's own, to kill and start
    // again, instead of the suite's: the stations this test starts get it.
    bool NoServidor(pdv::test::ServidorPrivado &servidor)
    {
        QString erro;
        if (!servidor.Inicia(&erro)) {
            ADD_FAILURE() << erro.toStdString();
            return false;
        }
        const QString privado = servidor.CopiaBanco(pdv::test::templateDatabase(true), QStringLiteral("loja.fdb"));
        if (privado.isEmpty())
            return false;
        pdv::test::FirebirdServer::dropDatabase(nome);
        nome = privado;
        for (const char *chave : {"CaminhoBancoPAF", "CaminhoBancoServer"})
            GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QString::fromLatin1(chave), nome);
        proprio = false; // the suite's copy is dropped; this one goes with its server
        return true;
    }
    // Waits until process `pid` is stopped (a signal stopped it): false
    // when it did not within two minutes.
    static bool Parou(qint64 pid)
    {
        const QDeadlineTimer prazo(120000);
        for (;;) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (stat.open(QIODevice::ReadOnly)
                && QString::fromLatin1(stat.readAll()).section(QStringLiteral(") "), 1, 1).startsWith(QLatin1Char('T')))
                return true;
            if (prazo.hasExpired())
                return false;
            QThread::msleep(10);
        }
    }
    void DizCasa() const
    {
        std::printf("CASA %s\n", qPrintable(home.path()));
        std::fflush(stdout);
    }

    // Waits until the engine no longer lists the connection `estacao`
    // registered: the server has seen a killed station go (and rolled its
    // work back). False when that did not happen within two minutes.
    bool EsperaParar(const QString &estacao) const
    {
        const QString conexao =
            TextoNoServidor(QStringLiteral("SELECT CONEXAO FROM ESTACOES_EM_EXECUCAO WHERE ESTACAO = '%1'").arg(estacao));
        if (conexao.isEmpty())
            return false;
        const QDeadlineTimer prazo(120000);
        while (TextoNoServidor(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(conexao))
               != QLatin1String("0")) {
            if (prazo.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    static QStringList Arquivos(const QString &pasta, const QString &filtro)
    {
        return QDir(pasta).entryList({filtro}, QDir::Files, QDir::Name);
    }
    QByteArray CopiaNoBanco(int numero) const
    {
        pdv::db::Database db(nome, EstacaoNoServidor::Parametros());
        db.open();
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(QStringLiteral("SELECT A.ARQUIVO FROM REMESSAS_BANCO R JOIN ARQUIVOS A ON A.CODIGO = R.COD_ARQUIVO WHERE "
                                "R.COD_CONTA = 2 AND R.NUMERO = :NUMERO"));
        q.paramByName(QStringLiteral("NUMERO")).setInteger(numero);
        q.open();
        return q.isEmpty() ? QByteArray("(sem cópia)") : q.field(0).value().asBytes();
    }
    // Each remittance of the account as delivered: "number folder: titles",
    // its file read from the folder its record names; every file
    // byte-identical to its copy in the database, and the only file under
    // its name in the watched folders.
    QStringList Entregues(const QStringList &pastas) const
    {
        pdv::db::Database db(nome, EstacaoNoServidor::Parametros());
        db.open();
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(QStringLiteral("SELECT NUMERO, NOME, ENTREGUE_PASTA FROM REMESSAS_BANCO WHERE COD_CONTA = 2 ORDER BY NUMERO"));
        QStringList r;
        for (q.open(); !q.eof(); q.next()) {
            const int numero = q.field(0).asInteger();
            const QString nomeArquivo = q.field(1).asString().trimmed();
            const QString pasta = q.field(2).asString().trimmed();
            int letra = -1, copias = 0;
            for (int i = 0; i < pastas.size(); ++i) {
                const QString p = QFileInfo(pastas[i]).canonicalFilePath() + QLatin1Char('/');
                if (p == pasta)
                    letra = i;
                if (i > 0 && pastas[i] == pastas[0])
                    continue;
                copias += QFileInfo::exists(p + nomeArquivo);
            }
            EXPECT_EQ(copias, 1) << nomeArquivo.toStdString();
            const QByteArray conteudo = Conteudo(pasta + nomeArquivo);
            EXPECT_EQ(conteudo, CopiaNoBanco(numero)) << numero;
            r << QStringLiteral("%1 %2: ").arg(numero).arg(letra < 0 ? QStringLiteral("?") : QString(QLatin1Char(char('A' + letra))))
                     + TitulosDe(conteudo).join(QLatin1Char(' '));
        }
        return r;
    }
    // The instalments among `codigos` that no delivered remittance holds
    // ("" when each is in one).
    QStringList ForaDeRemessaEntregue(const QList<int> &codigos) const
    {
        QStringList r;
        for (int c : codigos)
            if (TextoNoServidor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER P JOIN REMESSAS_BANCO R ON R.COD_CONTA = "
                                               "P.CODIGO_CONTA AND R.NUMERO = P.COD_REMESSA WHERE P.COD_CTR = %1 AND "
                                               "R.ENTREGUE_EM IS NOT NULL")
                                    .arg(c))
                != QLatin1String("1"))
                r << QString::number(c);
        return r;
    }
    // Every title once over the delivered remittances, in the remittance its
    // instalment names.
    void CadaTituloUmaVez(const QStringList &entregues, const QList<int> &codigos)
    {
        QHash<QString, int> vezes;
        for (const QString &e : entregues) {
            const QString numero = e.section(QLatin1Char(' '), 0, 0);
            for (const QString &t : e.section(QStringLiteral(": "), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                ++vezes[t];
                const int codigo = t.section(QLatin1Char('/'), 0, 0).toInt();
                EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), codigo), numero) << t.toStdString();
            }
        }
        for (int c : codigos)
            EXPECT_EQ(vezes.value(QStringLiteral("%1/1").arg(c)), 1) << c;
    }

    // The cashier's register period of today, her right to receive an
    // instalment with a boleto, and instalment 9301 (customer 3) with boleto
    // 50 of account 2, in no remittance.
    void PreparaBaixa()
    {
        const QDateTime agora = QDateTime::currentDateTime();
        ExecutaNoServidor(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, "
                                         "HORA_ABRE) VALUES (41, 1, 1, 2, '%1', '%2')")
                              .arg(Dia(), agora.time().toString(QStringLiteral("HH:mm:ss"))));
        ExecutaNoServidor(QStringLiteral("INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) SELECT 2, "
                                         "COD_AUTORIZACAO FROM AUTORIZACOES WHERE APELIDO_AUTORIZACAO = 'B33954' AND NOT "
                                         "EXISTS (SELECT 1 FROM USUARIO_AUTORIZACOES U WHERE U.COD_USU = 2 AND "
                                         "U.COD_AUTORIZACAO = AUTORIZACOES.COD_AUTORIZACAO)"));
        ExecutaNoServidor(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, "
                                         "VENCTO_CTR, VALOR_CTR, PARCELA_CTR, NUMDOCUMENTO_CTR, CODIGO_CLASSIFICACAO, "
                                         "JUROS_ATRASO, MULTA_ATRASO, CODIGO_CONTA, NOSSO_NUMERO_BOLETO_PRE, COD_REMESSA) "
                                         "VALUES (9301, 1, 1, '%1', 3, '%2', 75, '1', 'Venda 930', 1, 2, 2, 2, '00000050', "
                                         "1)")
                              .arg(Dia(-10), Dia(20)));
    }
    // When 9301 was received, as the cashier reads it ("dd/mm/yyyy hh:mm").
    QString RecebidaEm() const
    {
        pdv::db::Database db(nome, EstacaoNoServidor::Parametros());
        db.open();
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(QStringLiteral("SELECT DT_BAIXA, HORA_BAIXA FROM CONTAS_RECEBER WHERE COD_CTR = 9301"));
        q.open();
        return QDateTime(q.field(0).asDate(), q.field(1).asTime()).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }

    // The folder each station writes: A's, and B's (A's when they share
    // one); `todas` the distinct ones, A's first.
    struct Pastas {
        QString deA, deB;
        QStringList todas;
    };
    Pastas PastasDasEstacoes(bool duas)
    {
        EXPECT_TRUE(pastaA.isValid() && pastaB.isValid());
        Pastas p{pastaA.path(), duas ? pastaB.path() : pastaA.path(), {pastaA.path()}};
        if (duas)
            p.todas << pastaB.path();
        return p;
    }

    QTemporaryDir pastaA, pastaB;
};

} // namespace
