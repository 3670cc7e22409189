/*
 * Prepares a database and the company's globals for boleto tests, then offers ways to look at the
 * outcome. A test adds an account with Conta and instalments with Insere or Parcelas, and drives
 * modulo. What it prints lands in impressos and saidas instead of going to a printer, and Campo
 * and Proximo read back what was written to the tables. CodigosDoPdf and TextoPdf run outside
 * programs, which must be installed.
 */
#pragma once
// The boleto module on the central data module of a fresh demo database:
// accounts of each bank, a customer and instalments seeded as the
// receivables write them, what was printed caught, and the PDF read back
// with pdftoppm and zbarimg.
#include "apoio_bancos.h"
#include "tests/core/test_dm_fixture.h"

#include "cash_receivables/boletos/udmBoletos.h"
#include "core/data/Impressora.h"
#include "core/routines/Globais.h"
#include "platform/base/Format.h"

#include <QDir>
#include <QProcess>
#include <QRectF>

#include <cstring>

namespace boletos_teste {

// Blocks for up to 60 seconds and returns standard output alone. A program that does not start
// gives an empty string, so a missing tool shows up in the caller as text or codes not found.
inline QString Rodar(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The bar codes zbarimg reads on the PDF's pages at 300 dpi, in page order;
// with `regiao` (millimetres from the page's corner), only that part of each
// page is read, which is quicker.
inline QStringList CodigosDoPdf(const QString &pdf, const QString &pasta, const QRectF &regiao = QRectF())
{
    // Use a folder of its own for each call: the loop below reads every pagina*.png there, so
    // images left by an earlier PDF would add their codes.
    QDir().mkpath(pasta);
    const QString prefixo = pasta + QStringLiteral("/pagina");
    QStringList args = {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png")};
    // The default rectangle is not valid, so the whole page is rendered; so is one with no width
    // or height.
    if (regiao.isValid()) {
        // An inch is 25.4 mm, so at 300 dpi 127 mm becomes 1500 pixels. The 300 here must match
        // the -r argument.
        auto px = [](double mm) { return QString::number(qRound(mm * 300 / 25.4)); };
        args << QStringLiteral("-x") << px(regiao.x()) << QStringLiteral("-y") << px(regiao.y()) << QStringLiteral("-W")
             << px(regiao.width()) << QStringLiteral("-H") << px(regiao.height());
    }
    Rodar(QStringLiteral("pdftoppm"), args << pdf << prefixo);
    QStringList codigos;
    // pdftoppm pads page numbers to equal width, so sorting by name gives page order. A page
    // without a readable code adds nothing, and one with two adds two, so a position in the result
    // is not a page number.
    const QDir d(pasta);
    for (const QString &png : d.entryList({QStringLiteral("pagina*.png")}, QDir::Files, QDir::Name))
        for (const QString &l : Rodar(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), d.filePath(png)})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            codigos << l.trimmed();
    return codigos;
}

// The final "-" sends the text to standard output, where Rodar picks it up; -layout keeps what is
// side by side on the page on one line.
inline QString TextoPdf(const QString &pdf)
{
    return Rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Only a null string becomes NULL; an empty one becomes ''. Callers that want NULL for an empty
// value pass QString() instead.
inline QString Sql(const QString &texto) { return texto.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + texto + QLatin1Char('\''); }

class BoletosDemo : public DmDemo {
protected:
    void SetUp() override
    {
        // Comes first because Cliente below already writes to the database.
        DmDemo::SetUp();
        sNomeFantasia = QStringLiteral("Mercadinho Demonstração");
        sRazaoSocial = QStringLiteral("MERCADINHO DEMONSTRACAO LTDA");
        sEnderecoEmpresa = QStringLiteral("Rua das Flores");
        sNumeroEmpresa = QStringLiteral("100");
        sBairroEmpresa = QStringLiteral("Centro");
        sCidadeEmpresa = QStringLiteral("Goiânia");
        sEstadoEmpresa = QStringLiteral("GO");
        sCEPEmpresa = QStringLiteral("74000-000");
        sSoftwareHouse = QStringLiteral("PDV-NFCE ZelkorSoft - (62) 3333-0000");
        // The clock is fixed at the issue date that Insere and TituloBase use, so expected dates
        // do not depend on the day the tests run.
        dDataHoraAtual = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
        // Both lists grow in the same call, so impressos[i] was sent with the settings in
        // saidas[i].
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            impressos.append(d);
            saidas.append(s);
        });
        Cliente(600, QStringLiteral("MARIA DA SILVA"), QStringLiteral("maria@cliente.com.br"));
        modulo = std::make_unique<boletos::TDMBoletos>();
    }
    void TearDown() override
    {
        // The module goes before DmDemo::TearDown takes down the data it works on.
        modulo.reset();
        // The handler captured this fixture, so it is taken out before the fixture is destroyed.
        DefineSaidaDocumento({});
        DmDemo::TearDown();
    }

    // An account of the bank of `caso` with its next number.
    void Conta(int codigo, const CasoBanco &caso, const QString &proximo, const QString &layoutRemessa = QStringLiteral("C400"),
               const QString &layoutImpressao = QStringLiteral("Padrao"))
    {
        // The arguments fill %1 to %14 in order, so a new column means renumbering them. Codes the
        // bank does not use become NULL, but an empty Modalidade becomes 'R$'. The holder's name
        // and CNPJ are fixed in the statement, so changing them in the Cedente does not reach the
        // row; the CNPJ is that of CedenteBase, with punctuation.
        const Cedente &c = caso.cedente;
        Executa(QStringLiteral("INSERT INTO CONTAS_CORRENTE (COD_CONTA, NOME_CONTA, BANCO, VUZOCODIGODETRANSMISSAO, "
                               "AGENCIACEDENTE, AGENCIADIGITOCEDENTE, CONTACORRENTECEDENTE, CONTACORRENTEDIGITOCEDENTE, "
                               "VUZOCNPJ, VUZOCODIGOCEDENTE, VUZOCODIGOCONVENIO, VUZOESPECIEMOD, VUZOEMITENTE, "
                               "VUZOCAMINHOARQUIVOREMESSA, VUZOCAMINHOLOGOS, VUZOLAYOUTREMESSA, VUZOLAYOUTIMPRESSAO, "
                               "VUZOCARTEIRA, VUZOESPECIEDOC, VUZOACEITE, VUZOLOCALPAG, VUZONOSSONUMEROPROXIMO, "
                               "VUZONUMEROARQUIVOREMESSA) VALUES (%1, 'BOLETOS %2', '%2', %3, '%4', '%5', '%6', '%7', "
                               "'11.222.333/0001-81', %8, %9, %10, 'MERCADINHO DEMONSTRACAO LTDA', 'c:\\ZelkorPaf\\Remessa', "
                               "'c:\\ZelkorPaf\\Logos', '%11', '%12', '%13', 'DM', 'N', "
                               "'Pagável em qualquer banco até o vencimento', %14, 1)")
                    .arg(codigo)
                    .arg(QString::fromLatin1(caso.nome), Sql(c.CodigoTransmissao.isEmpty() ? QString() : c.CodigoTransmissao),
                         c.Agencia, c.AgenciaDigito, c.Conta, c.ContaDigito,
                         Sql(c.CodigoCedente.isEmpty() ? QString() : c.CodigoCedente),
                         Sql(c.Convenio.isEmpty() ? QString() : c.Convenio))
                    .arg(Sql(c.Modalidade.isEmpty() ? QStringLiteral("R$") : c.Modalidade), layoutRemessa, layoutImpressao,
                         caso.carteira, Sql(proximo)));
    }
    void Cliente(int codigo, const QString &nome, const QString &email, const QString &carencia = QStringLiteral("NULL"),
                 const QString &protesto = QStringLiteral("NULL"))
    {
        // Customers share one CPF and address and differ by code, name and e-mail. The carencia
        // and protesto texts go in unquoted, so the default is SQL NULL and a number is passed as
        // its digits. An empty e-mail is stored as NULL.
        Executa(QStringLiteral("INSERT INTO CLIENTE (COD_CLI, NOME_CLI, FJ_CLI, CPF_CLI, COD_CLA, COD_CON, ATIVO_CLI, "
                               "ENDRES_CLI, NUMRES_CLI, BAIRES_CLI, CIDRES_CLI, ESTRES_CLI, CEPRES_CLI, EMAIL_CLI, "
                               "DIASCARENCIABOLETO_CLI, DIASPROTESTOBOLETO_CLI) VALUES (%1, '%2', 'F', '123.456.789-09', 1, "
                               "1, 'S', 'Rua 20', '22', 'Centro', 'Goiânia', 'GO', '74000-000', %3, %4, %5)")
                    .arg(codigo)
                    .arg(nome, Sql(email.isEmpty() ? QString() : email), carencia, protesto));
    }
    // The defaults make a valid row by themselves. Strings left null here, and a conta of 0, are
    // stored as NULL. Amounts and rates are SQL number text with a point, as they go in unquoted.
    struct Parcela {
        int codigo = 700, sequencia = 1, cliente = 600, conta = 0;
        QString valor = QStringLiteral("300.00"), vencimento = QStringLiteral("2026-04-10");
        QString vencimentoBoleto, juros = QStringLiteral("3"), multa = QStringLiteral("2"), obs, nossoNumero;
        QString documento = QStringLiteral("Venda 77");
    };
    void Insere(const Parcela &p)
    {
        // The sequence is used twice, as the key's second part and as the instalment's label in
        // PARCELA_CTR.
        Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, VENCTO_CTR, "
                               "VENCTO_BOLETO_CTR, VALOR_CTR, PARCELA_CTR, NUMDOCUMENTO_CTR, JUROS_ATRASO, MULTA_ATRASO, "
                               "CODIGO_CONTA, NOSSO_NUMERO_BOLETO_PRE, OBS_CTR, CODIGO_FORMA_PAGAMENTO) VALUES (%1, %2, 1, "
                               "'2026-03-10', %3, '%4', %5, %6, '%2', '%7', %8, %9, %10, %11, %12, 8)")
                    .arg(p.codigo)
                    .arg(p.sequencia)
                    .arg(p.cliente)
                    .arg(p.vencimento, Sql(p.vencimentoBoleto), p.valor, p.documento, p.juros, p.multa,
                         p.conta ? QString::number(p.conta) : QStringLiteral("NULL"), Sql(p.nossoNumero), Sql(p.obs)));
    }
    // Instalments 1 to n of one code, the rest as Parcela has it.
    void Parcelas(int codigo, int n)
    {
        // The sequence itself is the loop counter: n = 3 writes sequences 1, 2 and 3, all with the
        // same value and due date, and n = 0 writes none.
        Parcela p;
        p.codigo = codigo;
        for (p.sequencia = 1; p.sequencia <= n; ++p.sequencia)
            Insere(p);
    }
    // A null value comes back as an empty string, so this cannot tell NULL from ''.
    QString Texto(const QString &sql) { return Valor(sql).toString(); }
    // Everything said to the user, for failure output.
    std::string Mensagens() const
    {
        QStringList t;
        for (const PromptRequest &r : prompt.registros())
            t << r.texto;
        return t.join(QStringLiteral(" | ")).toStdString();
    }
    // The column name is placed in the statement as it is, so it must be a real column of
    // CONTAS_RECEBER.
    QString Campo(int codigo, int seq, const char *coluna)
    {
        return Texto(QStringLiteral("SELECT %1 FROM CONTAS_RECEBER WHERE COD_CTR = %2 AND SEQUENCIA_CTR = %3")
                         .arg(QString::fromLatin1(coluna))
                         .arg(codigo)
                         .arg(seq));
    }
    // Returned as text so that leading zeros, as in 00100, can be compared.
    QString Proximo(int conta)
    {
        return Texto(QStringLiteral("SELECT VUZONOSSONUMEROPROXIMO FROM CONTAS_CORRENTE WHERE COD_CONTA = %1").arg(conta));
    }
    static CasoBanco Caso(TipoCobranca tipo)
    {
        for (const CasoBanco &c : CasosBancos())
            if (c.tipo == tipo)
                return c;
        // A type with no case gives a blank one whose nome and numero are null pointers; add the
        // bank to CasosBancos before asking for it.
        return {};
    }

    // A pointer, so that it can be made after the database is ready and released before it closes.
    std::unique_ptr<boletos::TDMBoletos> modulo;
    QList<pdv::print::RenderedDocument> impressos;
    QList<SaidaImpressao> saidas;
};

} // namespace boletos_teste
