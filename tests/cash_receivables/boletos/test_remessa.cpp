// Remittance files of every bank and layout, without a database: line
// lengths, header and trailer, counts and sums, and the fields in the
// columns the banks' layout tables give.
#include "apoio_bancos.h"

#include "cash_receivables/boletos/Remessa.h"

#include <gtest/gtest.h>

using namespace boletos;
using namespace boletos_teste;

namespace {

// Columns as the layouts number them, from 1, both ends included.
QString Col(const QString &linha, int inicio, int fim) { return linha.mid(inicio - 1, fim - inicio + 1); }

// Builds the two-title remittance that the tests below share. The first title is a registration
// with a fine, a CPF payer and protest on 15/04, five days after it falls due; the second is a
// write-off without a fine, for a CNPJ payer. Expected counts, sums and record positions all
// follow from this pair, so a change here moves them. The result keeps only a raw pointer to the
// bank, which the caller must keep alive while the lines are written.
DadosRemessa Remessa(const CasoBanco &caso, const Banco *banco, LayoutRemessa layout)
{
    DadosRemessa d;
    d.banco = banco;
    d.cedente = caso.cedente;
    // Cases without a beneficiary code get a fixed one, so that the field is filled for every
    // bank.
    d.cedente.CodigoCedente = caso.cedente.CodigoCedente.isEmpty() ? QStringLiteral("1234567") : caso.cedente.CodigoCedente;
    d.layout = layout;
    d.numeroRemessa = 7;
    d.geracao = QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9));
    Titulo a = TituloBase(caso.carteira, 123);
    a.DataProtesto = QDate(2026, 4, 15);
    Titulo b = TituloBase(caso.carteira, 124);
    b.Sequencia = 2;
    // The raw value counts ten-thousandths: 1505000 / 10000 = 150,50. With the first title's
    // 300,00 the sum is 450,50, the 45050 cents in the trailers.
    b.ValorDocumento = Currency::fromRaw(1505000); // 150,50
    b.PercentualMulta = Currency();
    b.Sacado.CNPJCPF = QStringLiteral("11222333000181");
    b.Ocorrencia = TipoOcorrencia::RemessaBaixar;
    d.titulos = {a, b};
    return d;
}

} // namespace

// Goes through each layout that each bank says it has, so a layout added to LayoutsRemessa() is
// covered here without changing the test.
TEST(Remessa, TodasAsLinhasTemOTamanhoDoLayoutEEstaoNumeradas)
{
    for (const CasoBanco &caso : CasosBancos()) {
        auto banco = CriaBanco(caso.tipo);
        for (LayoutRemessa layout : banco->LayoutsRemessa()) {
            const int tamanho = layout == LayoutRemessa::C240 ? 240 : 400;
            SCOPED_TRACE(std::string(caso.nome) + " " + std::to_string(tamanho));
            const QStringList linhas = LinhasRemessa(Remessa(caso, banco.get(), layout));
            // The least a file can have is a header, one line for each of the two titles, and a
            // trailer.
            ASSERT_GE(linhas.size(), 4);
            for (int i = 0; i < linhas.size(); ++i) {
                const QString &l = linhas[i];
                EXPECT_EQ(l.size(), tamanho) << "linha " << i + 1;
                // Plain printable ASCII takes one byte per character. An accented letter or a
                // control character could shift the columns after it once the file is written.
                for (QChar ch : l)
                    ASSERT_TRUE(ch.unicode() >= 0x20 && ch.unicode() < 0x7F) << "linha " << i + 1;
                // In the 400 layout the header is number 1 and every line counts, including extra
                // records such as a fine's.
                if (tamanho == 400)
                    EXPECT_EQ(Col(l, 395, 400).toInt(), i + 1) << "linha " << i + 1;
            }
            if (tamanho == 400) {
                EXPECT_EQ(Col(linhas.first(), 1, 9), QStringLiteral("01REMESSA"));
                EXPECT_EQ(Col(linhas.last(), 1, 1), QStringLiteral("9"));
            }
        }
    }
}

// Covers the part of the 240 layout that is the same for all banks; the account and title fields
// that differ are checked in the next test. Banks without this layout are skipped.
TEST(Remessa, Cnab240CabecalhosSegmentosETrailersDoPadraoFebraban)
{
    for (const CasoBanco &caso : CasosBancos()) {
        auto banco = CriaBanco(caso.tipo);
        if (!banco->LayoutsRemessa().contains(LayoutRemessa::C240))
            continue;
        SCOPED_TRACE(caso.nome);
        const QStringList l = LinhasRemessa240(Remessa(caso, banco.get(), LayoutRemessa::C240));
        const QString numero = QString::fromLatin1(caso.numero);
        // File header, batch header, P Q R (fine) for the first title, P Q
        // for the write-off, batch trailer, file trailer.
        ASSERT_EQ(l.size(), 9);
        for (const QString &linha : l)
            EXPECT_EQ(Col(linha, 1, 3), numero);
        const QString &h = l[0];
        EXPECT_EQ(Col(h, 4, 8), QStringLiteral("00000"));
        // The leading 2 marks a CNPJ, and its 14 digits follow.
        EXPECT_EQ(Col(h, 18, 32), QStringLiteral("211222333000181"));
        EXPECT_EQ(Col(h, 143, 143), QStringLiteral("1"));
        // Date and time of generation run together: 10/03/2026 and 14:05:09.
        EXPECT_EQ(Col(h, 144, 157), QStringLiteral("10032026140509"));
        EXPECT_EQ(Col(h, 158, 163), QStringLiteral("000007"));
        EXPECT_EQ(Col(h, 73, 102).trimmed(), QStringLiteral("MERCADINHO DEMONSTRACAO LTDA"));
        const QString &lote = l[1];
        // Batch 0001, record type 1 for a batch header, R for remittance, and service 01.
        EXPECT_EQ(Col(lote, 4, 11), QStringLiteral("00011R01"));
        // Remittance number 7 in eight digits, then the recording date.
        EXPECT_EQ(Col(lote, 184, 199), QStringLiteral("0000000710032026"));
        const QStringList segmentos = {QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("R"), QStringLiteral("P"),
                                       QStringLiteral("Q")};
        for (int i = 0; i < segmentos.size(); ++i) {
            const QString &s = l[2 + i];
            EXPECT_EQ(Col(s, 4, 8), QStringLiteral("00013"));
            // The sequence counts segments across the whole batch and does not start again at the
            // second title.
            EXPECT_EQ(Col(s, 9, 13).toInt(), i + 1);
            EXPECT_EQ(Col(s, 14, 14), segmentos[i]);
            // The first three segments belong to the registration, 01; the last two belong to the
            // write-off, 02.
            EXPECT_EQ(Col(s, 16, 17), i < 3 ? QStringLiteral("01") : QStringLiteral("02"));
        }
        const QString &p = l[2];
        EXPECT_EQ(Col(p, 63, 77).trimmed(), QStringLiteral("VENDA 77"));
        EXPECT_EQ(Col(p, 78, 85), QStringLiteral("10042026"));
        EXPECT_EQ(Col(p, 86, 100), QStringLiteral("000000000030000"));
        EXPECT_EQ(Col(p, 107, 109), QStringLiteral("02N")); // DM, not accepted
        EXPECT_EQ(Col(p, 110, 117), QStringLiteral("10032026"));
        // 1 means interest as an amount per day, counted from 11/04, the day after the due date.
        // The amount follows in the next field: 0,30 as 30 cents.
        EXPECT_EQ(Col(p, 118, 126), QStringLiteral("111042026"));
        EXPECT_EQ(Col(p, 127, 141), QStringLiteral("000000000000030"));
        // Code 1 with the days in two digits: from 10/04 to 15/04 is 05. The second title has no
        // protest date, so its P segment carries code 3 with 00 days.
        EXPECT_EQ(Col(p, 221, 223), QStringLiteral("105")); // protest after 5 days
        EXPECT_EQ(Col(p, 228, 229), QStringLiteral("09"));
        EXPECT_EQ(Col(l[5], 221, 223), QStringLiteral("300")); // no protest
        const QString &q = l[3];
        // The payer's type takes one position and the document 15, so a CPF gets four zeros in
        // front and the CNPJ of the second title gets one.
        EXPECT_EQ(Col(q, 18, 33), QStringLiteral("1000012345678909"));
        EXPECT_EQ(Col(q, 34, 73).trimmed(), QStringLiteral("MARIA DA SILVA"));
        EXPECT_EQ(Col(q, 74, 113).trimmed(), QStringLiteral("RUA 20, 22"));
        EXPECT_EQ(Col(q, 129, 136), QStringLiteral("74000000"));
        // The city is padded to 15 characters so that the state always begins in column 152.
        EXPECT_EQ(Col(q, 137, 153), QStringLiteral("GOIANIA        GO"));
        EXPECT_EQ(Col(l[6], 18, 33), QStringLiteral("2011222333000181"));
        const QString &r = l[4];
        // Code 2 marks a percentage fine, here 2,00 % from the day after the due date. Only the
        // first title has one, which is why the second has no R segment.
        EXPECT_EQ(Col(r, 66, 89), QStringLiteral("2") + QStringLiteral("11042026") + QStringLiteral("000000000000200"));
        const QString &tl = l[7];
        EXPECT_EQ(Col(tl, 4, 8), QStringLiteral("00015"));
        EXPECT_EQ(Col(tl, 18, 23), QStringLiteral("000007")); // batch header, 5 segments, trailer
        EXPECT_EQ(Col(tl, 24, 29), QStringLiteral("000002"));
        // 300,00 + 150,50 in cents. The write-off enters both the count of titles and the sum.
        EXPECT_EQ(Col(tl, 30, 46), QStringLiteral("00000000000045050"));
        const QString &ta = l[8];
        EXPECT_EQ(Col(ta, 4, 8), QStringLiteral("99999"));
        // One batch and nine records, six digits each; this count includes both file records.
        EXPECT_EQ(Col(ta, 18, 29), QStringLiteral("000001000009"));
    }
}

// Checks where each bank puts the account and the title's number in segment P, whose columns are
// filled differently from bank to bank.
TEST(Remessa, Cnab240IdentificaContaETituloComoCadaBanco)
{
    const auto casos = CasosBancos();
    // Finds the bank's case, writes its remittance and hands over l[2], the P segment of the first
    // title, number 123. It stops at the first match, so each check runs once.
    auto linhaP = [&](TipoCobranca tipo, const std::function<void(const QString &, const Banco &, const CasoBanco &)> &confere) {
        for (const CasoBanco &caso : casos)
            if (caso.tipo == tipo) {
                auto banco = CriaBanco(tipo);
                const DadosRemessa d = Remessa(caso, banco.get(), LayoutRemessa::C240);
                const QStringList l = LinhasRemessa240(d);
                SCOPED_TRACE(caso.nome);
                confere(l[2], *banco, caso);
                return;
            }
    };
    linhaP(TipoCobranca::BancoDoBrasil, [](const QString &p, const Banco &, const CasoBanco &) {
        // Agency 00057 with digit 1, account with digit 7 and a blank, then agreement 1234567
        // joined to the number in ten digits. Three blanks fill the 20 positions of the number.
        if (!p.isEmpty())
            EXPECT_EQ(Col(p, 18, 57), QStringLiteral("000571000000012345") + QStringLiteral("7 ")
                                          + QStringLiteral("12345670000000123   "));
    });
    linhaP(TipoCobranca::Itau, [](const QString &p, const Banco &b, const CasoBanco &c) {
        if (p.isEmpty())
            return;
        // Rebuilt with the same carteira and number as the first title, so that the bank's rule
        // gives the check digit expected in the file.
        const Titulo t = TituloBase(c.carteira, 123);
        EXPECT_EQ(Col(p, 38, 49), QStringLiteral("109") + QStringLiteral("00000123") + b.DigitoNossoNumero(t, c.cedente));
        EXPECT_EQ(Col(p, 19, 22), QStringLiteral("0057"));
    });
    linhaP(TipoCobranca::Santander, [](const QString &p, const Banco &b, const CasoBanco &c) {
        if (p.isEmpty())
            return;
        const Titulo t = TituloBase(c.carteira, 123);
        EXPECT_EQ(Col(p, 45, 57), QStringLiteral("000000000123") + b.DigitoNossoNumero(t, c.cedente));
    });
    linhaP(TipoCobranca::CaixaEconomica, [](const QString &p, const Banco &, const CasoBanco &) {
        // Beneficiary code, eleven zeros, modality 1 with issuer 4, and the number in 15 digits.
        if (!p.isEmpty())
            EXPECT_EQ(Col(p, 24, 57), QStringLiteral("123456") + QStringLiteral("00000000000") + QStringLiteral("14")
                                          + QStringLiteral("000000000000123"));
    });
    linhaP(TipoCobranca::Bradesco, [](const QString &p, const Banco &b, const CasoBanco &c) {
        if (p.isEmpty())
            return;
        const Titulo t = TituloBase(c.carteira, 123);
        // Carteira in three digits, five zeros, the number in eleven and its check digit fill
        // columns 38 to 57.
        EXPECT_EQ(Col(p, 38, 57), QStringLiteral("009") + QStringLiteral("00000") + QStringLiteral("00000000123")
                                      + b.DigitoNossoNumero(t, c.cedente));
    });
}

TEST(Remessa, Cnab400CamposNasColunasDeCadaBanco)
{
    // One row for each bank with the 400 layout. A row that leaves out the last field expects the
    // check digit to follow the number.
    struct Esperado {
        TipoCobranca tipo;
        int detalhe;                 // first character of a detail line
        int nnInicio, nnFim;         // the title's number with its digit
        int nnLargura;               // zero-padded width of number + digit
        int ocorrencia, vencimento, valor; // first columns (occurrence 2, due date 6, value 13 wide)
        bool digito = true;          // the file carries the number's check digit
    };
    const Esperado esperados[] = {
        {TipoCobranca::Bradesco, 1, 71, 82, 12, 109, 121, 127},
        {TipoCobranca::Itau, 1, 63, 70, 8, 109, 121, 127, false},
        {TipoCobranca::Santander, 1, 63, 70, 8, 109, 121, 127},
        {TipoCobranca::BancoDoBrasil, 7, 64, 80, 17, 109, 121, 127},
        {TipoCobranca::CaixaEconomica, 1, 57, 73, 17, 109, 121, 127, false},
        {TipoCobranca::Sicred, 1, 48, 56, 9, 109, 121, 127},
        {TipoCobranca::Banrisul, 1, 63, 72, 10, 109, 121, 127},
        {TipoCobranca::Bancoob, 1, 63, 74, 12, 109, 121, 127},
    };
    for (const CasoBanco &caso : CasosBancos()) {
        auto banco = CriaBanco(caso.tipo);
        const Esperado *e = nullptr;
        for (const Esperado &x : esperados)
            if (x.tipo == caso.tipo)
                e = &x;
        if (!banco->LayoutsRemessa().contains(LayoutRemessa::C400)) {
            // The table and the banks must agree both ways: a row for a bank without the layout
            // fails here, and a bank with the layout but no row fails at the assertion below.
            EXPECT_EQ(e, nullptr) << caso.nome;
            continue;
        }
        ASSERT_NE(e, nullptr) << caso.nome;
        SCOPED_TRACE(caso.nome);
        const DadosRemessa d = Remessa(caso, banco.get(), LayoutRemessa::C400);
        const QStringList l = LinhasRemessa400(d);
        QStringList detalhes;
        // Picking lines by their first character leaves out the header, the trailer and the
        // separate fine records, so exactly the two titles remain, in the order they were given.
        for (const QString &linha : l)
            if (Col(linha, 1, 1) == QString::number(e->detalhe))
                detalhes << linha;
        ASSERT_EQ(detalhes.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const Titulo &t = d.titulos[i];
            const QString nn = banco->NossoNumeroSemDigito(t, d.cedente)
                               + (e->digito ? banco->DigitoNossoNumero(t, d.cedente) : QString());
            // Keeps the rightmost digits when the number is longer than the field and pads with
            // zeros when it is shorter. For Itaú, which carries no digit here, title 123 gives
            // 00000123.
            QString esperado = nn.right(e->nnLargura).rightJustified(e->nnLargura, QLatin1Char('0'));
            if (caso.tipo == TipoCobranca::Santander) // 7 digits and the digit
                esperado = nn.right(8);
            EXPECT_EQ(Col(detalhes[i], e->nnInicio, e->nnFim), esperado);
            EXPECT_EQ(Col(detalhes[i], e->ocorrencia, e->ocorrencia + 1), i == 0 ? QStringLiteral("01") : QStringLiteral("02"));
            EXPECT_EQ(Col(detalhes[i], e->vencimento, e->vencimento + 5), QStringLiteral("100426"));
            // Thirteen digits of cents: 300,00 is 30000 and 150,50 is 15050.
            EXPECT_EQ(Col(detalhes[i], e->valor, e->valor + 12),
                      i == 0 ? QStringLiteral("0000000030000") : QStringLiteral("0000000015050"));
            EXPECT_EQ(Col(detalhes[i], 111, 120).trimmed(), QStringLiteral("VENDA 77"));
        }
        // The payer's CPF or CNPJ in 221-234, the name from 235.
        EXPECT_EQ(Col(detalhes[0], 221, 234), QStringLiteral("00012345678909"));
        // A CNPJ fills the 14 positions exactly, while the CPF above needs three zeros in front.
        EXPECT_EQ(Col(detalhes[1], 221, 234), QStringLiteral("11222333000181"));
        EXPECT_TRUE(Col(detalhes[0], 235, 274).startsWith(QStringLiteral("MARIA DA SILVA")));
    }
}

// The count, sum, fine and protest fields sit in different columns for each bank, so they are
// checked bank by bank.
TEST(Remessa, Cnab400TrailersComQuantidadeESomaEMultaDosBancos)
{
    for (const CasoBanco &caso : CasosBancos()) {
        auto banco = CriaBanco(caso.tipo);
        if (!banco->LayoutsRemessa().contains(LayoutRemessa::C400))
            continue;
        SCOPED_TRACE(caso.nome);
        const QStringList l = LinhasRemessa400(Remessa(caso, banco.get(), LayoutRemessa::C400));
        const QString &t = l.last();
        const QString &d = l[1];
        switch (caso.tipo) {
        case TipoCobranca::Santander:
            // Counts every line of the file: header, two titles and trailer.
            EXPECT_EQ(Col(t, 2, 7), QStringLiteral("000004"));
            EXPECT_EQ(Col(t, 8, 20), QStringLiteral("0000000045050"));
            EXPECT_EQ(Col(d, 78, 82), QStringLiteral("40200")); // fine 2,00 %
            EXPECT_EQ(Col(d, 392, 393), QStringLiteral("05"));
            break;
        case TipoCobranca::Banrisul:
            EXPECT_EQ(Col(t, 28, 40), QStringLiteral("0000000045050"));
            // This field has one decimal, so 2,0 % is written 020, where the other banks checked
            // here write 0200.
            EXPECT_EQ(Col(d, 322, 324), QStringLiteral("020"));
            EXPECT_EQ(Col(d, 370, 371), QStringLiteral("05"));
            break;
        case TipoCobranca::Bradesco:
            EXPECT_EQ(Col(d, 66, 70), QStringLiteral("20200"));
            EXPECT_EQ(Col(d, 157, 160), QStringLiteral("0605")); // protest after 5 days
            EXPECT_EQ(Col(d, 161, 173), QStringLiteral("0000000000030"));
            break;
        case TipoCobranca::Itau:
        case TipoCobranca::BancoDoBrasil:
            // The fine goes in a record of its own after the title.
            EXPECT_EQ(Col(l[2], 1, 1), caso.tipo == TipoCobranca::Itau ? QStringLiteral("2") : QStringLiteral("5"));
            EXPECT_EQ(Col(d, 392, 393), QStringLiteral("05"));
            break;
        case TipoCobranca::Sicred:
            EXPECT_EQ(Col(t, 1, 10), QStringLiteral("9174800623"));
            EXPECT_EQ(Col(d, 93, 96), QStringLiteral("0200"));
            EXPECT_EQ(Col(d, 157, 160), QStringLiteral("0605"));
            break;
        // Banks without a case of their own still go through the check of the trailer's number
        // below.
        default:
            break;
        }
        // The trailer is the last line, so its sequence number equals the number of lines, fine
        // records included.
        EXPECT_EQ(Col(t, 395, 400).toInt(), l.size());
    }
}

TEST(Remessa, LayoutQueOBancoNaoTemOuValorQueNaoCabeSaoRecusados)
{
    for (const CasoBanco &caso : CasosBancos()) {
        // Neither of these two banks has the 400 layout, and asking for it must throw instead of
        // giving an empty file.
        if (caso.tipo != TipoCobranca::BancoMercantil && caso.tipo != TipoCobranca::CaixaSicob)
            continue;
        auto banco = CriaBanco(caso.tipo);
        EXPECT_THROW(LinhasRemessa(Remessa(caso, banco.get(), LayoutRemessa::C400)), ErroBoleto) << caso.nome;
    }
    // Taken by position, so this depends on the order of CasosBancos(): the case at index 7
    // supplies the carteira and the beneficiary used with Itaú's rules.
    const CasoBanco itau = CasosBancos()[7];
    auto banco = CriaBanco(TipoCobranca::Itau);
    DadosRemessa d = Remessa(itau, banco.get(), LayoutRemessa::C400);
    // 100000000000,00 is 14 digits in cents, one more than the field. The largest value that fits
    // is 99999999999,99.
    d.titulos.first().ValorDocumento = Currency::fromInt(100000000000LL); // 13 digits of cents do not hold it
    EXPECT_THROW(LinhasRemessa(d), ErroBoleto);
    // Clearing the list also removes the oversized value, so what is refused now is a remittance
    // without titles.
    d.titulos.clear();
    EXPECT_THROW(LinhasRemessa(d), ErroBoleto);
    d.banco = nullptr;
    EXPECT_THROW(LinhasRemessa(d), ErroBoleto);
}
