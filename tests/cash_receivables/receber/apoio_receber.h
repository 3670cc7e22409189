#pragma once
// The receivables on the central data module of a fresh demo database: the
// receivables area installed (payment screens, look-ups, the receivables
// screen), the modules' stand-ins (the boleto module records its calls),
// documents caught on their way to a printer, a scripted prompt service,
// and helpers that seed sales and instalments and act on modal screens.
#include "tests/cash_receivables/receber/quando.h"
#include "tests/core/test_dm_fixture.h"

#include "cash_receivables/screens/InstalaReceber.h"
#include "core/data/Impressora.h"
#include "core/data/Modulos.h"
#include "platform/print/Printers.h"
#include "platform/print/RenderedDocument.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline Currency Reais(const char *texto)
{
    return *Currency::parse(QString::fromLatin1(texto));
}

class ReceberDemo : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        CriaModulosPadrao();
        ChamadasModulos().chamadas.clear();
        InstalaReceber();
        iIdCaixa = 1;
        sNomeFantasia = QStringLiteral("Mercadinho Demonstração");
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            documentos.append(d);
            saidas.append(s);
        });
    }
    void TearDown() override
    {
        for (QTimer *t : timers)
            delete t;
        DefineSaidaDocumento({});
        DesinstalaReceber();
        LiberaModulosPadrao();
        DmDemo::TearDown();
    }

    // A sale of the demo shop (customer, total).
    void Venda(int codigo, int cliente, const char *total)
    {
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, DATA_HORA_VEN, COD_EMP, COD_CAI, COD_USU, COD_CLI, "
                               "COD_VEND, COD_TPV, TOTAL_VEN) VALUES (%1, '2026-03-10', '2026-03-10 09:00:00', 1, 1, 1, "
                               "%2, 1, 2, %3)")
                    .arg(codigo)
                    .arg(cliente)
                    .arg(QString::fromLatin1(total)));
    }
    // An open instalment.
    void Parcela(int ctr, int seq, int cliente, const char *valor, const QDate &vencimento, const char *juros = "0",
                 const char *multa = "0", const char *devolucao = "0", int conta = 0, const char *nossoNumero = "0",
                 int venda = 0)
    {
        Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_VENDA, COD_CLI, "
                               "VENCTO_CTR, VALOR_CTR, PARCELA_CTR, NUMDOCUMENTO_CTR, CODIGO_CLASSIFICACAO, DEVOLUCAO_CTR, "
                               "NOSSO_NUMERO_BOLETO_PRE, CODIGO_CONTA, JUROS_ATRASO, MULTA_ATRASO, CAIXA_EMISSAO_CTR) "
                               "VALUES (%1, %2, 1, '2026-01-10', %3, %4, '%5', %6, '%2', 'DOC %1', 1, %7, '%8', %9, "
                               "%10, %11, 1)")
                    .arg(ctr)
                    .arg(seq)
                    .arg(venda > 0 ? QString::number(venda) : QStringLiteral("NULL"))
                    .arg(cliente)
                    .arg(vencimento.toString(Qt::ISODate), QString::fromLatin1(valor), QString::fromLatin1(devolucao),
                         QString::fromLatin1(nossoNumero),
                         conta > 0 ? QString::number(conta) : QStringLiteral("NULL"), QString::fromLatin1(juros),
                         QString::fromLatin1(multa)));
    }
    // The rows of a query, their columns joined by "|" (dates dd/mm/yyyy).
    QStringList Linhas(const QString &sql)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.open();
        QStringList r;
        for (; !q.eof(); q.next()) {
            QStringList campos;
            for (int i = 0; i < q.fieldCount(); ++i) {
                const pdv::db::Value v = q.field(i).value();
                // Amounts with two decimals and a point, as the columns keep them.
                campos << (v.type() == pdv::db::Value::Numeric ? v.asCurrency().toPlainString().chopped(2)
                                                               : v.asString());
            }
            r << campos.join(QLatin1Char('|'));
        }
        return r;
    }

    // Runs `acao` once on the modal window of type T, when `pronta` says it
    // finished showing.
    template <typename T>
    void Quando(std::function<void(T *)> acao, std::function<bool(T *)> pronta = [](T *) { return true; })
    {
        timers.append(QuandoModal<T>(std::move(acao), std::move(pronta)));
    }

    // Text of a document as pdftotext lays it out.
    QString TextoPdf(const pdv::print::RenderedDocument &d, const QString &nome = QStringLiteral("doc.pdf"))
    {
        const QString pdf = home.filePath(nome);
        if (!pdv::print::exportPdf(d, pdf))
            return QString();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QList<pdv::print::RenderedDocument> documentos;
    QList<SaidaImpressao> saidas;
    QList<QTimer *> timers;
};
