/*
 * Gives the register tests one fixture that turns the program's output into things a test can
 * read: receipts become a file, rendered documents a list, module calls recorded text. SetUp
 * points global hooks and variables at the fixture's members, and TearDown takes the hooks away
 * again before the base fixture ends. The seeding helpers write rows directly with SQL, under
 * codes chosen by the caller, so a test can build a period and work out its totals by hand. The
 * reading helpers then fetch what the code under test has stored or printed.
 */
#pragma once
// The register area on the central data module of a fresh demo database:
// the station's receipt printer written to a file, the modules' stand-ins,
// a scripted prompt service, and helpers that seed sales, receipts and
// movements as the other areas write them.
#include "tests/core/test_dm_fixture.h"

#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/Modulos.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Win1252.h"

#include <QFile>
#include <QProcess>

class CaixaDemo : public DmDemo {
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the hooks set below live entirely
        // within its lifetime.
        DmDemo::SetUp();
        CriaModulosPadrao();
        ChamadasModulos().chamadas.clear();
        sNomeUsuario = QStringLiteral("ADMIN");
        // Set again for each test, so one that turns it off for a restricted cashier does not
        // affect the next.
        bSuperUsuario = true;
        sNomeFantasia = QStringLiteral("Mercadinho Demonstração");
        // A fixed moment keeps printed times and file names predictable, such as the 0530 that
        // ends the control report's name, from 18:05:30.
        dDataHoraAtual = QDateTime(QDate(2026, 3, 10), QTime(18, 5, 30));
        arquivoImpressora = pasta.filePath(QStringLiteral("recibo.bin"));
        // The printer is reached in two steps: this gives its name, and the map below turns the
        // name into a file. Both are needed for Impresso to find anything.
        DefineImpressoraNFCe([] { return QStringLiteral("RECIBO"); });
        MapaImpressoras().set(QStringLiteral("RECIBO"), QStringLiteral("file:") + arquivoImpressora);
        Visualizar("N");
        // The lambda holds this fixture's address, so TearDown must replace it, or a later
        // document would be written into a destroyed object. Both lists grow together, so the same
        // index in documentos and saidas belongs to the same output.
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            documentos.append(d);
            saidas.append(s);
        });
    }
    void TearDown() override
    {
        DefineSaidaDocumento({});
        DefineImpressoraNFCe({});
        MapaImpressoras().clear();
        LiberaModulosPadrao();
        DmDemo::TearDown();
    }

    void Visualizar(const char *valor)
    {
        GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"),
                      QStringLiteral("visualizarrelatorios"), QString::fromUtf8(valor));
    }
    // What the receipt printer got last (its file is rewritten per print),
    // as text; "" when nothing was printed.
    QString Impresso() const
    {
        // A file that cannot be opened counts as nothing printed. The bytes are decoded from
        // Windows-1252, so accented text compares as ordinary Unicode.
        QFile f(arquivoImpressora);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return win1252::decode(f.readAll());
    }
    void LimpaImpressora() { QFile::remove(arquivoImpressora); }

    QString Texto(const QString &sql) { return Valor(sql).toString(); }
    Currency Dinheiro(const QString &sql)
    {
        // A connection of its own sees what has been committed, not what another transaction still
        // holds. The locals end in reverse order: query, transaction, connection.
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.open();
        return q.field(0).asCurrency();
    }

    // A period opened at 08:00 of the test day with a float.
    int AbrePeriodo(int codigo, const QString &suprimento, int usuario = 1, const QString &data = QStringLiteral("2026-03-10"))
    {
        // Each arg call fills the lowest markers left, so the calls must follow the numbers:
        // codigo, usuario, then data and suprimento.
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE, "
                               "VR_SUPRIMENTO) VALUES (%1, 1, 1, %2, '%3', '08:00:00', %4)")
                    .arg(codigo)
                    .arg(usuario)
                    .arg(data, suprimento));
        // The float's deposit takes the code 900 + codigo, so period 7 gets 907, apart from the
        // 1001 and 1002 the review's tests use. The second %5 ties the row to its period.
        Executa(QStringLiteral("INSERT INTO SUPRIMENTOS_ECF (CODIGO, DATA_HORA, COD_CAI, COD_EMP, VALOR, FORMA_PAGAMENTO, "
                               "COD_USU, MOTIVO, TIPO_LANC, COD_ID_CAIXA) VALUES (%1, '%2 08:00:00', 1, 1, %3, 'Dinheiro', "
                               "%4, 'Abertura de Caixa ID_CAIXA [%5]', 'A', %5)")
                    .arg(900 + codigo)
                    .arg(data, suprimento)
                    .arg(usuario)
                    .arg(codigo));
        return codigo;
    }
    // A sale of the period with its payments ("forma:valor" pairs).
    void Venda(int codigo, int periodo, const QString &momento, const QString &total,
               const QList<std::pair<int, QString>> &pagamentos, int cancelada = 0, const QString &desconto = "0",
               int usuario = 1)
    {
        // momento must be written as yyyy-MM-dd HH:mm:ss, because its first ten characters become
        // DATA_VEN. usuario fills %8 and so comes last in the chain, although the marker stands in
        // the middle of the text.
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, DATA_HORA_VEN, COD_EMP, COD_CAI, COD_USU, COD_CLI, "
                               "COD_VEND, COD_TPV, COD_ES, COD_ID_CAIXA, TOTAL_VEN, DESCONTO_VEN, CANCELADA_VEN, "
                               "CUPOM_FISCAL_VEN) VALUES (%1, '%2', '%3', 1, 1, %8, 1, 2, 1, 1, %4, %5, %6, %7, '%1')")
                    .arg(codigo)
                    .arg(momento.left(10), momento)
                    .arg(periodo)
                    .arg(total, desconto)
                    .arg(cancelada)
                    .arg(usuario));
        // Change is passed as one more payment with a positive value under a change form, as in
        // 100 under form 1 and 20 under form 9 for a sale of 80.
        for (const auto &[forma, valor] : pagamentos)
            Executa(QStringLiteral("INSERT INTO VENDAS_FORMAS_PAGAMENTO (COD_VENDA, COD_FORMA, VALOR) VALUES (%1, %2, %3)")
                        .arg(codigo)
                        .arg(forma)
                        .arg(valor));
    }
    void Item(int venda, int ordem, int produto, const QString &quant, const QString &valor, const QString &desconto = "0",
              int cancelado = 0)
    {
        // valor is the price of one unit: quant 2 at 40 makes the 80 of a sale.
        Executa(QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, "
                               "CANCELADO) VALUES (%1, %2, %3, 1, %4, %5, %6, %7)")
                    .arg(venda)
                    .arg(ordem)
                    .arg(produto)
                    .arg(quant, valor, desconto)
                    .arg(cancelado));
    }
    // An instalment received at the register in the period.
    void Recebimento(int codigo, int periodo, const QString &data, const QString &valor, int forma)
    {
        // valor fills both the amount due and the amount paid, so the instalment is settled in
        // full, and data serves as both payment and write-off date.
        Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, COD_CLI, VALOR_CTR, "
                               "VLRPAGO_CTR, DTPAGTO_CTR, DT_BAIXA, COD_USU_BAIXA, COD_CAI, COD_CAIXA_RECEBIDO, "
                               "COD_EMP_RECEBIDO, COD_ID_CAIXA, CODIGO_FORMA_PAGAMENTO) VALUES (%1, 1, 1, 2, %3, %3, "
                               "'%2', '%2', 1, 1, 1, 1, %4, %5)")
                    .arg(codigo)
                    .arg(data, valor)
                    .arg(periodo)
                    .arg(forma));
    }
    void Movimento(bool sangria, int codigo, int periodo, const QString &momento, const QString &valor,
                   const QString &motivo, int conta = 0)
    {
        // sangria picks the table and, for withdrawals, adds the COD_CONTA column and its value;
        // for deposits both markers become empty and conta is ignored. A conta of 0 is stored as
        // NULL. valor is stored as given, so withdrawals are passed as positive amounts too.
        Executa(QStringLiteral("INSERT INTO %1 (CODIGO, DATA_HORA, COO, COD_CAI, COD_EMP, VALOR, COD_USU, MOTIVO, "
                               "COD_ID_CAIXA%2) VALUES (%3, '%4', 0, 1, 1, %5, 1, '%6', %7%8)")
                    .arg(sangria ? QStringLiteral("SANGRIAS_ECF") : QStringLiteral("SUPRIMENTOS_ECF"),
                         sangria ? QStringLiteral(", COD_CONTA") : QString())
                    .arg(codigo)
                    .arg(momento, valor, motivo)
                    .arg(periodo)
                    .arg(sangria ? QStringLiteral(", %1").arg(conta > 0 ? QString::number(conta) : QStringLiteral("NULL"))
                                 : QString()));
    }

    // Text of a PDF as pdftotext lays it out.
    static QString TextoPdf(const QString &caminho)
    {
        // Needs pdftotext on the path. If it is missing the result is an empty text, which shows
        // up as failed text checks in the caller. The final dash sends the text to standard
        // output, with a form feed after each page.
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), caminho, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The folder and the printer's file in it are removed with the fixture, so no receipt carries
    // over to the next test.
    QTemporaryDir pasta;
    QString arquivoImpressora;
    QList<pdv::print::RenderedDocument> documentos;
    QList<SaidaImpressao> saidas;
};

// texto must be an amount that parse accepts, since its result is dereferenced directly.
inline Currency Reais(const char *texto) { return *Currency::parse(QString::fromLatin1(texto)); }
