#pragma once
// The imports reached as the cashier reaches them: the program started as
// main() starts it, the sale screen opened from the main window, a document
// number typed into the import panel. The server variant runs the program
// against a register database and a shop server database on the Firebird
// server of 127.0.0.1, and gives the test a connection of its own there as a
// second station.
#include "tests/support/FirebirdServer.h"
#include "tests/support/ProgramaFixture.h"

#include "core/data/Impressora.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/CurrencyEdit.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UVendasCaixa.h"
#include "sale/screens/VizinhosVenda.h"

#include <QApplication>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace importa_teste {

inline Currency V(const char *t)
{
    return *Currency::parse(QString::fromLatin1(t));
}

class Importacao : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        ReiniciaVizinhosVenda();
        ChamadasVizinhosVenda().chamadas.clear();
        // Receipts of the closing are kept, not printed.
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &, const SaidaImpressao &s) {
            impressos << s.titulo;
        });
    }
    // A neighbour the program installs itself (the table screens' fee and
    // cover) replaced by the test once the program is installed.
    std::function<void()> substituiVizinhos;
    void ProgramaInstalado() override
    {
        if (substituiVizinhos)
            substituiVizinhos();
    }
    void TearDown() override
    {
        DefineSaidaDocumento({});
        DefineRelogioVenda(nullptr);
        ReiniciaVizinhosVenda();
        ProgramaFixture::TearDown();
    }

    // The program's databases: the register's and the shop server's (the
    // same database unless the server variant splits them).
    virtual std::unique_ptr<pdv::db::Database> ConectaCaixa() { return base->connect(); }
    virtual std::unique_ptr<pdv::db::Database> ConectaServidor() { return base->connect(); }

    // CURRENT_DATE and CURRENT_TIME of the text read on this station's
    // clock, the shop's: a server reads its own machine's, in its zone.
    static QString NoRelogioDaEstacao(QString sql)
    {
        const QDateTime agora = QDateTime::currentDateTime();
        sql.replace(QRegularExpression(QStringLiteral("\\bCURRENT_DATE\\b")),
                    QStringLiteral("CAST('%1' AS DATE)").arg(agora.date().toString(Qt::ISODate)));
        sql.replace(QRegularExpression(QStringLiteral("\\bCURRENT_TIME\\b")),
                    QStringLiteral("CAST('%1' AS TIME)").arg(agora.time().toString(QStringLiteral("HH:mm:ss"))));
        return sql;
    }
    static void Roda(pdv::db::Database &db, const QString &sql)
    {
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(NoRelogioDaEstacao(sql));
        q.execSQL();
        tr.commit();
    }
    static QVariant Le(pdv::db::Database &db, const QString &sql)
    {
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QVariant() : q.field(0).toVariant();
    }
    void NoCaixa(const QString &sql) { Roda(*ConectaCaixa(), sql); }
    void NoServidor(const QString &sql) { Roda(*ConectaServidor(), sql); }
    QVariant DoCaixa(const QString &sql) { return Le(*ConectaCaixa(), sql); }
    QVariant DoServidor(const QString &sql) { return Le(*ConectaServidor(), sql); }

    // Today's register period of the cashier, in both databases.
    void AbreCaixa()
    {
        const QString sql = QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, "
                                           "HORA_ABRE) VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)");
        NoCaixa(sql);
        if (DoServidor(QStringLiteral("SELECT COUNT(*) FROM ABRE_FECHA_CAIXA WHERE CODIGO = 41")).toInt() == 0)
            NoServidor(sql);
    }

    // A budget sent to the register: CODIGO, its printed number, print
    // count; items "COD_PRO QUANT VALOR DESCONTO CANCELADO".
    void Orcamento(int codigo, int sequencia, int impressoes, const QStringList &itens, int status = 2,
                   const QString &data = QStringLiteral("CURRENT_DATE"))
    {
        NoServidor(QStringLiteral("INSERT INTO ORCAMENTO (CODIGO, SEQUENCIA_DAV, DATA, DATA_ENVIA_CAIXA, COD_CLI, COD_TPV, "
                                  "COD_VEND, COD_EMP, STATUS, NOME_VEND_DAV, CANC_ST, QTD_IMPRESSAO, NOME_CLI_DAV, "
                                  "VALOR_FRETE_ORC) VALUES (%1, %2, %3, CURRENT_DATE, 2, 1, 2, 1, %4, 'MARIA SOUZA', "
                                  "'N', %5, 'MARIA DA SILVA', 5)")
                       .arg(codigo)
                       .arg(sequencia)
                       .arg(data)
                       .arg(status)
                       .arg(impressoes));
        int ordem = 0;
        for (const QString &i : itens) {
            const QStringList c = i.split(QLatin1Char(' '));
            NoServidor(QStringLiteral("INSERT INTO ITENS_ORCAMENTO (CODIGO, ORDEM, COD_PRO, QUANT, VALOR, DESCONTO, "
                                      "CANCELADO) VALUES (%1, %2, %3, %4, %5, %6, %7)")
                           .arg(codigo)
                           .arg(++ordem)
                           .arg(c[0], c[1], c[2], c[3], c[4]));
        }
    }

    // Opens the sale screen from the main window's button and runs `passos`
    // on it; Esc leaves it afterwards (the sale must be closed or cancelled
    // by then). False when the program or the screen did not come up.
    bool NaVenda(const std::function<void(TFrmVendasCaixa *)> &passos)
    {
        TFrmPadraoVidODo *janela = IniciaCaixa();
        if (!janela) {
            ADD_FAILURE() << "o programa não iniciou: " << Mensagens();
            return false;
        }
        bool rodou = false;
        QTimer::singleShot(0, [&] {
            QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
            if (!t)
                return;
            rodou = true;
            t->activateWindow();
            QTest::qWaitForWindowActive(t);
            passos(t);
            if (!t)
                return;
            QTest::keyClick(t->edtCodBarra, Qt::Key_Escape);
            if (t && t->isVisible()) {
                ADD_FAILURE() << "a tela de venda não fechou: " << Mensagens();
                t->done(QDialog::Rejected);
            }
        });
        janela->btnEcf->click();
        EXPECT_TRUE(rodou) << Mensagens();
        return rodou;
    }

    // The import panel opened by its key (Ctrl+P pre-sale, Ctrl+O budget,
    // Ctrl+S service order, Ctrl+E tab) and the document typed into it.
    static void Importa(TFrmVendasCaixa *t, int tag, const QString &texto, int tecla = Qt::Key_Return)
    {
        static const Qt::Key letras[] = {Qt::Key_P, Qt::Key_O, Qt::Key_S, Qt::Key_E};
        QTest::keyClick(t, letras[tag], Qt::ControlModifier);
        EXPECT_TRUE(t->PanelAuxVenda->isVisible());
        EXPECT_EQ(t->EdtAuxVendaTag, tag);
        QTest::keyClicks(t->EdtAuxVenda, texto);
        QTest::keyClick(t->EdtAuxVenda, Qt::Key(tecla));
    }

    // F5 and the closing screen paid in cash with the whole value; what the
    // closing showed as the sale value. The sale is closed unless the
    // closing refused (then it is left with Esc).
    QString FechaEmDinheiro(TFrmVendasCaixa *t)
    {
        QString valor;
        QTimer::singleShot(0, [&] {
            TFrmFechaVenda *f = FrmFechaVenda.data();
            if (!f) {
                ADD_FAILURE() << "o fechamento não abriu: " << Mensagens();
                return;
            }
            QApplication::processEvents();
            valor = f->pnlValorVenda->text();
            f->DBGridFormas->setCurrentCell(0, 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
            if (FrmFechaVenda && FrmFechaVenda->isVisible()) {
                ADD_FAILURE() << "o fechamento não concluiu: " << Mensagens();
                FrmFechaVenda->done(QDialog::Rejected);
            }
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
        return valor;
    }

    // The items of a sale: "ORDEM COD_PRO QUANT VALOR DESCONTO CANCELADO".
    QStringList ItensVenda(int venda)
    {
        auto db = ConectaCaixa();
        pdv::db::Transaction tr(db.get());
        pdv::db::Query q(db.get(), &tr);
        q.setSQL(QStringLiteral("SELECT ORDEM || ' ' || COD_PRO || ' ' || QUANT || ' ' || VALOR || ' ' || DESCONTO "
                                "|| ' ' || CANCELADO FROM ITENS_VENDA WHERE COD_VEN = :V ORDER BY ORDEM"));
        q.paramByName(QStringLiteral("V")).setInteger(venda);
        q.open();
        QStringList r;
        for (; !q.eof(); q.next())
            r << q.field(0).asString();
        return r;
    }

    int UltimaVenda() { return DoCaixa(QStringLiteral("SELECT MAX(COD_VEN) FROM VENDAS")).toInt(); }

    QStringList impressos;
};

// The program on two databases of the Firebird server of 127.0.0.1: the
// register's (OFFLINE 0) and the shop server's, both from the demo shop.
class ImportacaoServidor : public Importacao {
protected:
    void SetUp() override
    {
        Importacao::SetUp();
        QString porque;
        if (!pdv::test::FirebirdServer::available(&porque))
            GTEST_SKIP() << porque.toStdString();
        const QString sufixo = QStringLiteral("%1-%2.fdb").arg(getpid()).arg(++contador());
        caixa = pdv::test::FirebirdServer::copyDatabase(base->path(), QStringLiteral("importa-caixa-") + sufixo);
        servidor = pdv::test::FirebirdServer::copyDatabase(base->path(), QStringLiteral("importa-servidor-") + sufixo);
        const QString ini = QStringLiteral("VidOdo.ini"), secao = QStringLiteral("ConfiguracaoLocal");
        GravaIni(ini, secao, QStringLiteral("OFFLINE"), QStringLiteral("0"));
        GravaIni(ini, secao, QStringLiteral("CaminhoBancoPAF"), caixa);
        GravaIni(ini, secao, QStringLiteral("CaminhoBancoServer"), servidor);
        for (const char *chave : {"UsuarioDB", "UsuarioServerDB"})
            GravaIni(ini, secao, QString::fromLatin1(chave), pdv::test::FirebirdServer::user());
        for (const char *chave : {"SenhaDB", "SenhaServerDB"})
            GravaIni(ini, secao, QString::fromLatin1(chave), pdv::test::FirebirdServer::password());
    }
    void TearDown() override
    {
        Importacao::TearDown();
        for (const QString &b : {caixa, servidor})
            if (!b.isEmpty())
                pdv::test::FirebirdServer::dropDatabase(b);
    }
    static QStringList Parametros()
    {
        return {QStringLiteral("user_name=") + pdv::test::FirebirdServer::user(),
                QStringLiteral("password=") + pdv::test::FirebirdServer::password(), QStringLiteral("lc_ctype=WIN1252")};
    }
    static std::unique_ptr<pdv::db::Database> Conecta(const QString &nome)
    {
        auto db = std::make_unique<pdv::db::Database>(nome, Parametros());
        db->open();
        return db;
    }
    std::unique_ptr<pdv::db::Database> ConectaCaixa() override { return Conecta(caixa); }
    std::unique_ptr<pdv::db::Database> ConectaServidor() override { return Conecta(servidor); }

    static int &contador()
    {
        static int c = 0;
        return c;
    }
    QString caixa, servidor;
};

} // namespace importa_teste
