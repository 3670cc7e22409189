/*
 * Checks how charge and refund records fill themselves from INI input, which may be the INI text
 * itself or the path of a file holding it. The usual path is to build a small INI, hand it to
 * LoadFromIni, look at single fields and then compare AsJSON with that of a record filled through
 * its setters. iniCobCompleto and preencheCobAMao describe one and the same charge, so a change to
 * one needs the same change in the other or the JSON comparisons fail. Refusals are checked by
 * exception type and, in several tests, by what the record still holds afterwards.
 */
#include "pix/VUZoPIXSchemasCob.h"
#include "pix/VUZoPIXSchemasPix.h"
#include "platform/base/Win1252.h"
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Has the form of a random key, so setchave accepts it in the records filled by hand.
const QString kChave = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");

// The raw unit is one ten-thousandth: reais(125000) is 12.50 and reais(150) is 0.015.
Currency reais(int64_t raw) { return Currency::fromRaw(raw); }

// Every key of a charge, with section and key names in other letter cases
// than the reader asks for, as people write them by hand.
QString iniCobCompleto(const QString &secao, const QString &extra = QString())
{
    // The extra lines land after devedorNome and before the next header, so they still belong to
    // the charge section; each must bring its own line end. The blanks around Caixa and the quotes
    // around Maria are deliberate: the tests expect both values without them. CPF and CNPJ carry
    // punctuation here and come out as bare digits.
    return QStringLiteral("; cobrança da venda\r\n"
                          "[%1]\r\n"
                          "chave=%2\r\n"
                          "SolicitacaoPagador=Venda 15 - caixa 2\r\n"
                          "expiracao=600\r\n"
                          "valorOriginal=12,50\r\n"
                          "modalidadeAlteracao=1\r\n"
                          "DEVEDORCPF=529.982.247-25\r\n"
                          "devedorCNPJ=11.222.333/0001-81\r\n"
                          "devedorNome=João da Conceição\r\n"
                          "%3"
                          "\r\n"
                          "[infoAdicionais001]\r\n"
                          "nome=  Caixa  \r\n"
                          "valor=2\r\n"
                          "[INFOADICIONAIS002]\r\n"
                          "nome=Operador\r\n"
                          "valor=\"Maria\"\r\n")
        .arg(secao, kChave, extra);
}

// The same charge built through the record's own interface.
void preencheCobAMao(TVUZoPIXCobSolicitada &cob)
{
    // The values are given in their final form, digits only and without blanks or quotes, so that
    // the JSON of this record is what the INI reader has to arrive at.
    cob.setchave(kChave);
    cob.setsolicitacaoPagador(QStringLiteral("Venda 15 - caixa 2"));
    cob.calendario().setexpiracao(600);
    cob.valor().setoriginal(reais(125000));
    cob.valor().setmodalidadeAlteracao(true);
    cob.devedor().setcpf(QStringLiteral("52998224725"));
    cob.devedor().setcnpj(QStringLiteral("11222333000181"));
    cob.devedor().setnome(QStringLiteral("João da Conceição"));
    // New appends an item and returns a reference to it, so the setters below change the item in
    // the list. The order of the two calls is the order in the JSON array, and it has to follow
    // the section numbers 001 and 002.
    auto &a = cob.infoAdicionais().New();
    a.setnome(QStringLiteral("Caixa"));
    a.setvalor(QStringLiteral("2"));
    auto &b = cob.infoAdicionais().New();
    b.setnome(QStringLiteral("Operador"));
    b.setvalor(QStringLiteral("Maria"));
}

QString gravaWin1252(const QTemporaryDir &dir, const QString &nome, const QString &texto)
{
    const QString path = dir.filePath(nome);
    QFile f(path);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a QString.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(win1252::encode(texto));
    // The QFile closes as it leaves scope, which flushes the bytes before the caller opens the
    // path for reading.
    return path;
}

// E cannot be deduced and has to be named by the caller, while F comes from the argument.
template <typename E, typename F>
QString mensagemDe(F &&f)
{
    // Only E is caught. An exception of another type passes through and fails the test, so a
    // non-empty result also proves the type. An empty result means that nothing was raised, or
    // that the message itself was empty.
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    return QString();
}

TEST(LoadFromIni, CobSolicitadaWithEveryKeyEqualsTheChargeBuiltByHand)
{
    TVUZoPIXCobSolicitada lida;
    // False is expected although the fields are read, so the result is not a success flag. Input
    // that cannot be used is reported by an exception.
    EXPECT_FALSE(lida.LoadFromIni(iniCobCompleto(QStringLiteral("cobsolicitada"))));

    EXPECT_EQ(lida.chave(), kChave);
    EXPECT_EQ(lida.solicitacaoPagador(), QStringLiteral("Venda 15 - caixa 2"));
    EXPECT_EQ(lida.calendario().expiracao(), 600);
    // "12,50" with a decimal comma is 12.5 times 10000, raw 125000.
    EXPECT_EQ(lida.valor().original(), reais(125000));
    EXPECT_TRUE(lida.valor().modalidadeAlteracao());
    EXPECT_EQ(lida.devedor().cpf(), QStringLiteral("52998224725"));
    EXPECT_EQ(lida.devedor().cnpj(), QStringLiteral("11222333000181"));
    EXPECT_EQ(lida.devedor().nome(), QStringLiteral("João da Conceição"));
    // ASSERT stops the test here, since the lines below index the list and must not run on a
    // shorter one.
    ASSERT_EQ(lida.infoAdicionais().Count(), 2);
    EXPECT_EQ(lida.infoAdicionais()[0].nome(), QStringLiteral("Caixa"));
    EXPECT_EQ(lida.infoAdicionais()[1].valor(), QStringLiteral("Maria"));

    TVUZoPIXCobSolicitada aMao;
    preencheCobAMao(aMao);
    // Comparing the whole JSON also covers what the single checks leave out, such as the value of
    // the first item and the name of the second.
    EXPECT_EQ(lida.AsJSON(), aMao.AsJSON());
}

TEST(LoadFromIni, FileInWindows1252ReadsLikeTheText)
{
    // The folder is deleted when this object is destroyed, so it has to outlive the reads from the
    // path.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString texto = iniCobCompleto(QStringLiteral("CobSolicitada"));
    // In Windows-1252 the "ã" of João is the single byte E3, which followed by "o" is not valid
    // UTF-8. A reader that took the file for UTF-8 would fail the name check below.
    const QString path = gravaWin1252(dir, QStringLiteral("pix.ini"), texto);

    TVUZoPIXCobSolicitada doArquivo, doTexto;
    EXPECT_FALSE(doArquivo.LoadFromIni(path));
    doTexto.LoadFromIni(texto);
    EXPECT_EQ(doArquivo.devedor().nome(), QStringLiteral("João da Conceição"));
    EXPECT_EQ(doArquivo.AsJSON(), doTexto.AsJSON());

    // Blanks around the file name, as read from a field on screen.
    TVUZoPIXCobSolicitada comBrancos;
    comBrancos.LoadFromIni(QStringLiteral("  ") + path + QStringLiteral(" "));
    EXPECT_EQ(comBrancos.AsJSON(), doTexto.AsJSON());
}

TEST(LoadFromIni, CobRevisadaReadsItsOwnSectionAndTheStatus)
{
    TVUZoPIXCobRevisada lida;
    // The ordinal 3 travels in through the extra lines and has to become the matching enumerator.
    EXPECT_FALSE(lida.LoadFromIni(iniCobCompleto(QStringLiteral("CobRevisada"), QStringLiteral("status=3\r\n"))));
    EXPECT_EQ(lida.status(), stcREMOVIDA_PELO_USUARIO_RECEBEDOR);

    TVUZoPIXCobRevisada aMao;
    // The helper takes a TVUZoPIXCobSolicitada by reference; a revision can be passed because it
    // derives from that type. The status is not part of the helper and is set separately.
    preencheCobAMao(aMao);
    aMao.setstatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    EXPECT_EQ(lida.AsJSON(), aMao.AsJSON());
    // The closing brace in the expected text pins status as the last member of the object.
    EXPECT_TRUE(lida.AsJSON().endsWith(QStringLiteral(",\"status\":\"REMOVIDA_PELO_USUARIO_RECEBEDOR\"}")));

    // The section of a new charge is not the one of a revision.
    TVUZoPIXCobRevisada outra;
    // A missing section does not raise. Its keys count as missing, so expiracao becomes 3600 and
    // the status none.
    outra.LoadFromIni(iniCobCompleto(QStringLiteral("CobSolicitada"), QStringLiteral("status=3\r\n")));
    EXPECT_TRUE(outra.chave().isEmpty());
    EXPECT_EQ(outra.status(), stcNENHUM);
    EXPECT_EQ(outra.calendario().expiracao(), 3600);
}

TEST(LoadFromIni, MissingKeysGiveTheDefaults)
{
    TVUZoPIXCobRevisada cob;
    // A lone section header is enough to be taken as INI text, whereas "chave=123" without a
    // header raises in a later test.
    cob.LoadFromIni(QStringLiteral("[CobRevisada]\n"));
    EXPECT_TRUE(cob.chave().isEmpty());
    EXPECT_TRUE(cob.solicitacaoPagador().isEmpty());
    EXPECT_EQ(cob.calendario().expiracao(), 3600);
    EXPECT_TRUE(cob.valor().original().isZero());
    EXPECT_FALSE(cob.valor().modalidadeAlteracao());
    EXPECT_TRUE(cob.devedor().IsEmpty());
    EXPECT_EQ(cob.status(), stcNENHUM);
    EXPECT_EQ(cob.infoAdicionais().Count(), 0);
    // The default expiration is written out, while the zero amount, the empty debtor and the
    // status none leave no trace in the JSON.
    EXPECT_EQ(cob.AsJSON(), QStringLiteral("{\"calendario\":{\"expiracao\":3600}}"));

    // A key that is missing is read as its default, not left as it was.
    TVUZoPIXCobSolicitada cheia;
    preencheCobAMao(cheia);
    // The record starts full and the INI names only the key, so 600, 12.50 and the debtor have to
    // give way to the defaults. Loading replaces these fields and does not merge into them.
    cheia.LoadFromIni(QStringLiteral("[CobSolicitada]\nchave=") + kChave + QStringLiteral("\n"));
    EXPECT_EQ(cheia.calendario().expiracao(), 3600);
    EXPECT_TRUE(cheia.valor().original().isZero());
    EXPECT_TRUE(cheia.devedor().IsEmpty());
}

TEST(LoadFromIni, ValuesThatCannotBeReadGiveTheDefault)
{
    struct Caso {
        const char *linha;
        // Receives the record after loading and holds the expectation for that one line.
        std::function<void(TVUZoPIXCobRevisada &)> confere;
    };
    // Amounts take a comma or a dot as the decimal sign but no thousands separator: "1.234,56"
    // gives zero, while "1234.5" gives raw 12345000. Four decimals are kept, so 0,015 is raw 150
    // and is not rounded to cents. For the flag, a number other than 0 such as 2 counts as true
    // and so does the word True, but "sim" does not. Status 4 is still known, while 5, -1 and a
    // name give none.
    const Caso casos[] = {
        {"expiracao=abc", [](auto &c) { EXPECT_EQ(c.calendario().expiracao(), 3600); }},
        {"expiracao=", [](auto &c) { EXPECT_EQ(c.calendario().expiracao(), 3600); }},
        {"expiracao=86400", [](auto &c) { EXPECT_EQ(c.calendario().expiracao(), 86400); }},
        {"valorOriginal=abc", [](auto &c) { EXPECT_TRUE(c.valor().original().isZero()); }},
        {"valorOriginal=1.234,56", [](auto &c) { EXPECT_TRUE(c.valor().original().isZero()); }},
        {"valorOriginal=1234.5", [](auto &c) { EXPECT_EQ(c.valor().original(), reais(12345000)); }},
        {"valorOriginal= 0,015 ", [](auto &c) { EXPECT_EQ(c.valor().original(), reais(150)); }},
        {"modalidadeAlteracao=2", [](auto &c) { EXPECT_TRUE(c.valor().modalidadeAlteracao()); }},
        {"modalidadeAlteracao=0", [](auto &c) { EXPECT_FALSE(c.valor().modalidadeAlteracao()); }},
        {"modalidadeAlteracao=True", [](auto &c) { EXPECT_TRUE(c.valor().modalidadeAlteracao()); }},
        {"modalidadeAlteracao=sim", [](auto &c) { EXPECT_FALSE(c.valor().modalidadeAlteracao()); }},
        {"status=4", [](auto &c) { EXPECT_EQ(c.status(), stcREMOVIDA_PELO_PSP); }},
        {"status=5", [](auto &c) { EXPECT_EQ(c.status(), stcNENHUM); }},
        {"status=-1", [](auto &c) { EXPECT_EQ(c.status(), stcNENHUM); }},
        {"status=ATIVA", [](auto &c) { EXPECT_EQ(c.status(), stcNENHUM); }},
    };
    for (const Caso &caso : casos) {
        // Adds the INI line to failure messages, which would otherwise point at a lambda without
        // telling the input.
        SCOPED_TRACE(caso.linha);
        TVUZoPIXCobRevisada cob;
        cob.LoadFromIni(QStringLiteral("[CobRevisada]\n") + QString::fromUtf8(caso.linha) + QStringLiteral("\n"));
        caso.confere(cob);
    }
}

TEST(LoadFromIni, KeyAndMessageAreStoredAsWrittenButTheDebtorIsChecked)
{
    // The key and the message skip the setters: no key check, no cut to 140.
    const QString longa(180, QLatin1Char('m'));
    TVUZoPIXCobSolicitada cob;
    // The last line has no line end, so this also shows that a value closed by the end of the text
    // is read whole.
    cob.LoadFromIni(QStringLiteral("[CobSolicitada]\nchave=nao-e-chave\nsolicitacaoPagador=") + longa);
    EXPECT_EQ(cob.chave(), QStringLiteral("nao-e-chave"));
    EXPECT_EQ(cob.solicitacaoPagador(), longa);

    // The debtor goes through its setters: a bad CPF raises and the CPF
    // already there stays.
    cob.devedor().setcpf(QStringLiteral("52998224725"));
    // Only the last check digit differs from the valid CPF set above, 4 in place of 5. The valid
    // one has to be set after the first load, because a load without devedorCPF would have emptied
    // it.
    const QString msg = mensagemDe<EVUZoPixException>(
        [&] { cob.LoadFromIni(QStringLiteral("[CobSolicitada]\ndevedorCPF=529.982.247-24\n")); });
    EXPECT_TRUE(msg.contains(QStringLiteral("CPF")));
    EXPECT_EQ(cob.devedor().cpf(), QStringLiteral("52998224725"));
    EXPECT_FALSE(mensagemDe<EVUZoPixException>(
                     [&] { cob.LoadFromIni(QStringLiteral("[CobSolicitada]\ndevedorCNPJ=11222333000182\n")); })
                     .isEmpty());
    // The refused CNPJ, which ends in 82 where 81 would be valid, has not been stored.
    EXPECT_TRUE(cob.devedor().cnpj().isEmpty());

    // The name is cut to 200 like any name.
    cob.LoadFromIni(QStringLiteral("[CobSolicitada]\ndevedorNome=") + QString(250, QLatin1Char('n')));
    EXPECT_EQ(cob.devedor().nome().size(), 200);
}

TEST(LoadFromIni, AdditionalInformationStopsAtTheFirstMissingNumber)
{
    TVUZoPIXCobSolicitada cob;
    // Numbers are looked up as three digits from 001 on. 003 is missing, so 004 is never reached,
    // and "infoAdicionais1" is not taken for 001. The first item has a name of 60 letters, cut to
    // 50, and an empty value, which does not keep it out of the list.
    cob.LoadFromIni(QStringLiteral("[CobSolicitada]\n"
                                   "[infoAdicionais001]\nnome=%1\nvalor=\n"
                                   "[infoAdicionais002]\nnome=B\nvalor=2\n"
                                   "[infoAdicionais004]\nnome=D\nvalor=4\n"
                                   "[infoAdicionais1]\nnome=X\n")
                        .arg(QString(60, QLatin1Char('a'))));
    ASSERT_EQ(cob.infoAdicionais().Count(), 2);
    EXPECT_EQ(cob.infoAdicionais()[0].nome().size(), 50);
    EXPECT_TRUE(cob.infoAdicionais()[0].valor().isEmpty());
    EXPECT_EQ(cob.infoAdicionais()[1].nome(), QStringLiteral("B"));

    // More than 50 sections: the 51st raises and the list keeps 50.
    QString muitas = QStringLiteral("[CobSolicitada]\n");
    // Padding to three digits gives 001 to 051, the form the reader looks for. The first arg fills
    // %1, which leaves %2 for the plain number in the name.
    for (int n = 1; n <= 51; ++n)
        muitas += QStringLiteral("[infoAdicionais%1]\nnome=N%2\nvalor=V\n").arg(n, 3, 10, QLatin1Char('0')).arg(n);
    TVUZoPIXCobSolicitada lotada;
    EXPECT_EQ(mensagemDe<EVUZoPixException>([&] { lotada.LoadFromIni(muitas); }),
              QStringLiteral("Limite de infoAdicionais atingido (50)"));
    // The items read before the exception stay, so a load that fails at this point is not rolled
    // back.
    EXPECT_EQ(lotada.infoAdicionais().Count(), 50);
    EXPECT_EQ(lotada.infoAdicionais()[49].nome(), QStringLiteral("N50"));
}

TEST(LoadFromIni, NeitherAFileNorIniTextRaisesAndChangesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "chave=123" has a key but no section header, which is not enough to pass as INI text. The
    // missing file is named inside the temporary folder so that it surely does not exist.
    const QString entradas[] = {
        QString(),
        QStringLiteral("   "),
        dir.filePath(QStringLiteral("nao-existe.ini")),
        QStringLiteral("chave=123"),
        dir.path(), // a folder is not a file
    };
    for (const QString &entrada : entradas) {
        SCOPED_TRACE(entrada.toStdString());
        // Both records get a value before the call; on empty ones an unwanted reset to the
        // defaults would go unnoticed.
        TVUZoPIXCobSolicitada cob;
        cob.setchave(kChave);
        TVUZoPIXDevolucaoSolicitada dev;
        dev.setdescricao(QStringLiteral("antes"));
        EXPECT_FALSE(mensagemDe<pdv::ini::IniError>([&] { cob.LoadFromIni(entrada); }).isEmpty());
        EXPECT_FALSE(mensagemDe<pdv::ini::IniError>([&] { dev.LoadFromIni(entrada); }).isEmpty());
        EXPECT_EQ(cob.chave(), kChave);
        EXPECT_EQ(dev.descricao(), QStringLiteral("antes"));
    }
}

TEST(LoadFromIni, GeneratedChargeReadsNothingAndTheCallDispatches)
{
    const QString ini = iniCobCompleto(QStringLiteral("CobSolicitada"));
    TVUZoPIXCobGerada gerada;
    // The same text that fills a requested charge leaves this type empty, and without an
    // exception.
    EXPECT_FALSE(gerada.LoadFromIni(ini));
    EXPECT_TRUE(gerada.IsEmpty());

    TVUZoPIXCobSolicitada solicitada;
    // The call goes through a reference to the base, so chave is filled only if LoadFromIni is
    // dispatched to the derived type.
    TVUZoPIXCobBase &base = solicitada;
    EXPECT_FALSE(base.LoadFromIni(ini));
    EXPECT_EQ(solicitada.chave(), kChave);
}

TEST(LoadFromIni, RefundRequest)
{
    // One INI text with the fields and the exact JSON it must give; valorRaw is in
    // ten-thousandths.
    struct Caso {
        const char *ini;
        const char *descricao;
        TVUZoPIXNaturezaDevolucao natureza;
        int64_t valorRaw;
        const char *json;
    };
    // The nature is read by ordinal: 1 and 2 are known, while 3 and "x" give none. An amount of -1
    // is kept as raw -10000 and written as "-1.00", but a zero amount is left out of the JSON. A
    // text with only a foreign section reads as all defaults and does not raise.
    const Caso casos[] = {
        {"[DevolucaoSolicitada]\ndescricao=Troca de produto\nnaturezaDevolucao=1\nvalor=10.5\n", "Troca de produto",
         ndORIGINAL, 105000, "{\"descricao\":\"Troca de produto\",\"natureza\":\"ORIGINAL\",\"valor\":\"10.50\"}"},
        {"[devolucaosolicitada]\nNATUREZADEVOLUCAO=2\nValor=0,99\n", "", ndRETIRADA, 9900,
         "{\"natureza\":\"RETIRADA\",\"valor\":\"0.99\"}"},
        {"[DevolucaoSolicitada]\n", "", ndNENHUMA, 0, "{}"},
        {"[DevolucaoSolicitada]\nnaturezaDevolucao=3\nvalor=dez\n", "", ndNENHUMA, 0, "{}"},
        {"[DevolucaoSolicitada]\nnaturezaDevolucao=x\nvalor=-1\n", "", ndNENHUMA, -10000, "{\"valor\":\"-1.00\"}"},
        {"[Outra]\ndescricao=nao\n", "", ndNENHUMA, 0, "{}"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.ini);
        TVUZoPIXDevolucaoSolicitada dev;
        EXPECT_FALSE(dev.LoadFromIni(QString::fromUtf8(caso.ini)));
        EXPECT_EQ(dev.descricao(), QString::fromUtf8(caso.descricao));
        EXPECT_EQ(dev.natureza(), caso.natureza);
        EXPECT_EQ(dev.valor(), reais(caso.valorRaw));
        EXPECT_EQ(dev.AsJSON(), QString::fromUtf8(caso.json));

        // The setters must give the same JSON, also where empty text, none or zero is set
        // explicitly, which shows that setting a default is the same as leaving it.
        TVUZoPIXDevolucaoSolicitada aMao;
        aMao.setdescricao(QString::fromUtf8(caso.descricao));
        aMao.setnatureza(caso.natureza);
        aMao.setvalor(reais(caso.valorRaw));
        EXPECT_EQ(dev.AsJSON(), aMao.AsJSON());
    }

    // The description is stored as written, longer than the setter allows.
    TVUZoPIXDevolucaoSolicitada longa;
    // The 150 letters stay whole, as the message of a charge does, because loading does not go
    // through setdescricao.
    longa.LoadFromIni(QStringLiteral("[DevolucaoSolicitada]\ndescricao=") + QString(150, QLatin1Char('d')));
    EXPECT_EQ(longa.descricao().size(), 150);

    // From a Windows-1252 file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = gravaWin1252(dir, QStringLiteral("dev.ini"),
                                      QStringLiteral("[DevolucaoSolicitada]\r\ndescricao=Devolução\r\nvalor=3\r\n"));
    TVUZoPIXDevolucaoSolicitada doArquivo;
    doArquivo.LoadFromIni(path);
    EXPECT_EQ(doArquivo.descricao(), QStringLiteral("Devolução"));
    // A whole number without a decimal sign counts as reais, not cents: "3" is 3.00.
    EXPECT_EQ(doArquivo.valor(), Currency::fromInt(3));
}

} // namespace
