// The boleto module on a real database: each bank's slip as a PDF whose bar
// code a reader decodes, the account's counter, the charges of an
// instalment, numbers never handed out twice, printing and remittance files.
#include "apoio_boletos.h"

#include "cash_receivables/boletos/CodigoBarras.h"
#include "cash_receivables/boletos/SaidaBanco.h"
#include "cash_receivables/data/EstacoesEmExecucao.h"
#include "core/routines/Estacao.h"
#include "platform/print/RenderedDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace boletos;
using namespace boletos_teste;

namespace {

class ModuloBoletos : public BoletosDemo {
protected:
    // A batch of the instalments `codigo`/`sequencias` of account `conta` on
    // module `m`, with its remittance: whether its file was written.
    bool GeraRemessa(boletos::TDMBoletos &m, int conta, int codigo, std::initializer_list<int> sequencias)
    {
        EXPECT_TRUE(m.IniciaBoleta(conta, 0));
        const int n = m.IniciaRemessa(conta);
        for (int seq : sequencias)
            EXPECT_TRUE(m.InsereBoleto(codigo, seq, n, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
        return m.GerarRemessa(n);
    }
};

} // namespace

TEST_F(ModuloBoletos, CadaBancoGeraPdfComCodigoDeBarrasLidoPeloLeitor)
{
    int conta = 10;
    for (const CasoBanco &caso : CasosBancos()) {
        SCOPED_TRACE(caso.nome);
        ++conta;
        Conta(conta, caso, QStringLiteral("00123"));
        Parcela p;
        p.codigo = 700 + conta;
        Insere(p);
        ASSERT_TRUE(modulo->IniciaBoleta(conta, 3)) << Mensagens();
        ASSERT_TRUE(modulo->InsereBoleto(p.codigo, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
        const QString pdf = modulo->GerarPdfBoletos();
        ASSERT_TRUE(QFileInfo::exists(pdf)) << Mensagens();
        EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(QStringLiteral("Boleto_")));

        const QString codigo = Campo(p.codigo, 1, "BOLETO_CODIGO_BARRA");
        const QString linha = Campo(p.codigo, 1, "BOLETO_LINHA_DIGITAVEL");
        // The reader looks at the band of the page where the slip prints the bars.
        QRectF barras;
        const pdv::print::RenderedDocument documento = modulo->DocumentoBoletos();
        for (const pdv::print::RenderedItem &item : documento.pages.first().items)
            if (item.kind == pdv::print::ObjectKind::BarCode)
                barras = item.rect;
        ASSERT_TRUE(barras.isValid());
        const QStringList lidos = CodigosDoPdf(pdf, home.filePath(QStringLiteral("paginas%1").arg(conta)),
                                               QRectF(0, barras.y() - 8, 210, barras.height() + 16));
        ASSERT_EQ(lidos.size(), 1) << lidos.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(lidos.first(), codigo);
        ASSERT_EQ(codigo.size(), 44);
        EXPECT_EQ(codigo.mid(4, 1).toInt(), DigitoGeralTeste(codigo));
        EXPECT_EQ(codigo.left(3), QString::fromLatin1(caso.numero));
        EXPECT_TRUE(LinhaValidaTeste(linha, codigo)) << linha.toStdString();
        EXPECT_EQ(Campo(p.codigo, 1, "NOSSO_NUMERO_BOLETO_PRE"), QStringLiteral("00123"));
        EXPECT_EQ(Campo(p.codigo, 1, "IMPRESSO_BOLETA"), QStringLiteral("S"));
        EXPECT_EQ(Campo(p.codigo, 1, "CODIGO_CONTA"), QString::number(conta));
        EXPECT_EQ(Proximo(conta), QStringLiteral("00124"));
        // The slip shows the digitable line and the payer.
        const QString texto = documento.dump();
        EXPECT_TRUE(texto.contains(linha)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("MARIA DA SILVA")));
        if (conta == 11)
            EXPECT_TRUE(TextoPdf(pdf).contains(linha));
    }
}

TEST_F(ModuloBoletos, ContadorDaContaAvancaECresceEmLargura)
{
    const struct {
        const char *proximo;
        QStringList numeros; // given to three instalments in turn
        const char *depois;
    } casos[] = {
        {"00123", {"00123", "00124", "00125"}, "00126"},
        {"998", {"998", "999", "1000"}, "1001"},
        {"1", {"1", "2", "3"}, "4"},
    };
    int conta = 20;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.proximo);
        ++conta;
        Conta(conta, Caso(TipoCobranca::Bradesco), QString::fromLatin1(c.proximo));
        ASSERT_TRUE(modulo->IniciaBoleta(conta, 0));
        EXPECT_EQ(modulo->iLenNossoNumero, int(strlen(c.proximo)));
        for (int seq = 1; seq <= 3; ++seq) {
            Parcela p;
            p.codigo = 800 + conta;
            p.sequencia = seq;
            Insere(p);
            ASSERT_TRUE(modulo->InsereBoleto(p.codigo, seq, 0, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
            EXPECT_EQ(Campo(p.codigo, seq, "NOSSO_NUMERO_BOLETO_PRE"), c.numeros[seq - 1]);
        }
        EXPECT_EQ(Proximo(conta), QString::fromLatin1(c.depois));
        ASSERT_EQ(modulo->ListaBoletos().size(), 3);
        EXPECT_EQ(modulo->ListaBoletos().last().NossoNumero, c.numeros.last());
    }
}

TEST_F(ModuloBoletos, JurosPorDiaDatasDeJurosEProtestoEInstrucoes)
{
    Cliente(601, QStringLiteral("JOAO CARENCIA"), QString(), QStringLiteral("5"), QStringLiteral("10"));
    Conta(30, Caso(TipoCobranca::Itau), QStringLiteral("00001"));
    const struct {
        int cliente;
        QString valor, juros, vencimentoBoleto, obs;
        const char *jurosDia, *vencimento, *dataJuros, *protesto;
    } casos[] = {
        {600, "300.00", "3", {}, {}, "0,30", "10/04/2026", "11/04/2026", nullptr},
        {600, "100.00", "2", {}, "Referente à venda 77", "0,07", "10/04/2026", "11/04/2026", nullptr},
        {600, "300.00", "3", "2026-04-20", {}, "0,30", "20/04/2026", "21/04/2026", nullptr},
        {601, "300.00", "3", "2026-04-20", {}, "0,30", "20/04/2026", "25/04/2026", "30/04/2026"},
        {600, "300.00", "0", {}, {}, "0,00", "10/04/2026", "11/04/2026", nullptr},
    };
    ASSERT_TRUE(modulo->IniciaBoleta(30, 0));
    int seq = 0;
    for (const auto &c : casos) {
        Parcela p;
        p.codigo = 900;
        p.sequencia = ++seq;
        p.cliente = c.cliente;
        p.valor = c.valor;
        p.juros = c.juros;
        p.vencimentoBoleto = c.vencimentoBoleto;
        p.obs = c.obs;
        Insere(p);
        ASSERT_TRUE(modulo->InsereBoleto(900, seq, 0, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
        const Titulo &t = modulo->ListaBoletos().last();
        SCOPED_TRACE(seq);
        EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), t.ValorMoraJuros), QString::fromLatin1(c.jurosDia));
        EXPECT_EQ(t.Vencimento.toString(QStringLiteral("dd/MM/yyyy")), QString::fromLatin1(c.vencimento));
        EXPECT_EQ(t.DataMoraJuros.toString(QStringLiteral("dd/MM/yyyy")), QString::fromLatin1(c.dataJuros));
        QStringList esperadas;
        if (c.protesto) {
            EXPECT_EQ(t.DataProtesto.toString(QStringLiteral("dd/MM/yyyy")), QString::fromLatin1(c.protesto));
            esperadas << QStringLiteral("Protestar em ") + QString::fromLatin1(c.protesto);
        } else {
            EXPECT_FALSE(t.DataProtesto.isValid());
        }
        esperadas << QStringLiteral("Cobrar Multa e Juros Após ") + QString::fromLatin1(c.dataJuros)
                  << QStringLiteral("Multa %:  2,00") << QStringLiteral("Juros Dia R$:  ") + QString::fromLatin1(c.jurosDia);
        if (!c.obs.isEmpty())
            esperadas << c.obs;
        EXPECT_EQ(t.Mensagem, esperadas);
        // The due date of the bar code is the boleto's.
        EXPECT_EQ(t.CodigoBarras.mid(5, 4).toInt(), FatorVencimento(t.Vencimento));
    }
    // The instructions reach the printed slip.
    const QString pdf = modulo->GerarPdfBoletos();
    const QString texto = TextoPdf(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Juros Dia R$: 0,30")) || texto.contains(QStringLiteral("Juros Dia R$:  0,30")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Protestar em 30/04/2026")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Referente à venda 77")));
}

TEST_F(ModuloBoletos, ParcelaQueJaTemNumeroOMantemESoRenovaOCodigo)
{
    Conta(40, Caso(TipoCobranca::Santander), QStringLiteral("00500"));
    Parcela p;
    p.codigo = 940;
    p.nossoNumero = QStringLiteral("00077");
    p.conta = 40;
    Insere(p);
    ASSERT_TRUE(modulo->IniciaBoleta(40, 0));
    ASSERT_TRUE(modulo->InsereBoleto(940, 1, 9, true, OcorrenciaBoleto::RemessaRegistrar));
    EXPECT_EQ(Campo(940, 1, "NOSSO_NUMERO_BOLETO_PRE"), QStringLiteral("00077"));
    EXPECT_EQ(Proximo(40), QStringLiteral("00500"));
    const QString codigo = Campo(940, 1, "BOLETO_CODIGO_BARRA");
    EXPECT_TRUE(CodigoBarrasValido(codigo));
    EXPECT_EQ(codigo.mid(27, 12), QStringLiteral("000000000077"));
    // Remittance and booklet flags are not stored for an existing number.
    EXPECT_EQ(Campo(940, 1, "COD_REMESSA"), QString());
    EXPECT_EQ(Campo(940, 1, "CARNE_EMITIDO"), QStringLiteral("N"));

    // A number the database holds that is not a number is left alone.
    p.sequencia = 2;
    p.nossoNumero = QStringLiteral("ABC");
    Insere(p);
    EXPECT_FALSE(modulo->InsereBoleto(940, 2, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    EXPECT_EQ(Campo(940, 2, "NOSSO_NUMERO_BOLETO_PRE"), QStringLiteral("ABC"));
    EXPECT_EQ(modulo->ListaBoletos().size(), 1);
}

// The booklet flag goes with a new number; the remittance number the caller
// gives does not: a boleto counts as sent only once a remittance that took
// the account's number holds it, and that remittance is the account's next.
TEST_F(ModuloBoletos, NovoNumeroGravaCarneERemessaSoComONumeroDaConta)
{
    Conta(41, Caso(TipoCobranca::Itau), QStringLiteral("00010"));
    Parcela p;
    p.codigo = 941;
    Insere(p);
    ASSERT_TRUE(modulo->IniciaBoleta(41, 0));
    ASSERT_TRUE(modulo->InsereBoleto(941, 1, 5, true, OcorrenciaBoleto::RemessaRegistrar));
    EXPECT_EQ(Campo(941, 1, "COD_REMESSA"), QString());
    EXPECT_EQ(Campo(941, 1, "CARNE_EMITIDO"), QStringLiteral("S"));
    prompt.limpa();
    ASSERT_TRUE(modulo->GerarRemessa(5)) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              (QStringList{QStringLiteral("A remessa 5 não é a próxima da conta 41: o arquivo leva o número que a conta "
                                          "der ao gravá-lo, a partir de 1."),
                           QStringLiteral("Remessa Gerada com SUCESSO.")}));
    EXPECT_EQ(modulo->NumeroRemessa(), 1);
    EXPECT_EQ(Campo(941, 1, "COD_REMESSA"), QStringLiteral("1"));
}

TEST_F(ModuloBoletos, EmailDoClienteEntraUmaVezNoLote)
{
    Cliente(602, QStringLiteral("ANA"), QStringLiteral("ana@cliente.com.br"));
    Cliente(603, QStringLiteral("SEM EMAIL"), QString());
    Cliente(604, QStringLiteral("OUTRA ANA"), QStringLiteral("mariana@cliente.com.br"));
    Conta(42, Caso(TipoCobranca::Itau), QStringLiteral("00010"));
    ASSERT_TRUE(modulo->IniciaBoleta(42, 0));
    int seq = 0;
    for (int cliente : {600, 600, 602, 603, 604, 602}) {
        Parcela p;
        p.codigo = 942;
        p.sequencia = ++seq;
        p.cliente = cliente;
        Insere(p);
        ASSERT_TRUE(modulo->InsereBoleto(942, seq, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    }
    EXPECT_EQ(modulo->sEmail, QStringLiteral(";maria@cliente.com.br;ana@cliente.com.br;mariana@cliente.com.br"));
    // A new batch starts without recipients.
    ASSERT_TRUE(modulo->IniciaBoleta(42, 0));
    EXPECT_EQ(modulo->sEmail, QString());
    EXPECT_TRUE(modulo->ListaBoletos().isEmpty());
}

TEST_F(ModuloBoletos, NumeroImpressoNuncaVoltaMesmoQuandoOPdfFalha)
{
    Conta(43, Caso(TipoCobranca::Bradesco), QStringLiteral("00050"));
    Parcela p;
    p.codigo = 943;
    Insere(p);
    ASSERT_TRUE(modulo->IniciaBoleta(43, 0));
    ASSERT_TRUE(modulo->InsereBoleto(943, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    // The PDF folder cannot be made: a file stands where it should be.
    QFile bloqueio(home.filePath(QStringLiteral("bloqueio")));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    modulo->sDirArqPDF_HTML = bloqueio.fileName() + QStringLiteral("/temp/");
    prompt.limpa();
    EXPECT_EQ(modulo->GerarPdfBoletos(), QString());
    ASSERT_EQ(prompt.textos(PromptKind::Atencao).size(), 1);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).first().startsWith(QStringLiteral("Erro ao gerar o PDF dos boletos")));
    EXPECT_EQ(Campo(943, 1, "NOSSO_NUMERO_BOLETO_PRE"), QStringLiteral("00050"));
    EXPECT_EQ(Proximo(43), QStringLiteral("00051"));

    // Printed again, the instalment keeps its number; the next one gets 51.
    p.sequencia = 2;
    Insere(p);
    ASSERT_TRUE(modulo->IniciaBoleta(43, 0));
    ASSERT_TRUE(modulo->InsereBoleto(943, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    ASSERT_TRUE(modulo->InsereBoleto(943, 2, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    EXPECT_EQ(Campo(943, 1, "NOSSO_NUMERO_BOLETO_PRE"), QStringLiteral("00050"));
    EXPECT_EQ(Campo(943, 2, "NOSSO_NUMERO_BOLETO_PRE"), QStringLiteral("00051"));
    EXPECT_EQ(Proximo(43), QStringLiteral("00052"));
}

// An instalment has one boleto, the one of the station that numbered it:
// another station's batch is told its number and leaves it out, whether it
// was numbered before that batch began or while it ran. The numbering
// station prints it again (a reprint); a write-off goes in from anywhere.
TEST_F(ModuloBoletos, ParcelaDeOutraEstacaoNaoEntraNoLote)
{
    Conta(46, Caso(TipoCobranca::Itau), QStringLiteral("00030"));
    Parcelas(946, 4);
    boletos::TDMBoletos outra;
    DefineNomeMaquina(QStringLiteral("ESTACAO-2"));
    ASSERT_TRUE(outra.IniciaBoleta(46, 0));
    ASSERT_TRUE(outra.InsereBoleto(946, 4, 0, false, OcorrenciaBoleto::RemessaRegistrar)); // before this batch
    DefineNomeMaquina(QStringLiteral("ESTACAO-1"));
    ASSERT_TRUE(modulo->IniciaBoleta(46, 0));
    ASSERT_TRUE(outra.InsereBoleto(946, 2, 0, false, OcorrenciaBoleto::RemessaRegistrar)); // during it
    prompt.limpa();
    QList<int> registradas;
    for (int seq = 1; seq <= 4; ++seq)
        if (modulo->InsereBoleto(946, seq, 0, false, OcorrenciaBoleto::RemessaRegistrar))
            registradas << seq;
    EXPECT_EQ(registradas, (QList<int>{1, 3}));
    const QString aviso = QStringLiteral("Boleto da parcela [946/%1] não registrado: outra estação o registrou com o "
                                         "Nosso Número [%2]");
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              (QStringList{aviso.arg(2).arg(QStringLiteral("00031")), aviso.arg(4).arg(QStringLiteral("00030"))}));
    QStringList lote;
    for (const Titulo &t : modulo->ListaBoletos())
        lote << QStringLiteral("%1:%2").arg(t.Sequencia).arg(t.NossoNumero);
    EXPECT_EQ(lote, (QStringList{QStringLiteral("1:00032"), QStringLiteral("3:00033")}));
    EXPECT_EQ(Proximo(46), QStringLiteral("00034"));
    EXPECT_EQ(Campo(946, 1, "BOLETO_ESTACAO"), QStringLiteral("ESTACAO-1"));
    EXPECT_EQ(Campo(946, 4, "BOLETO_ESTACAO"), QStringLiteral("ESTACAO-2"));

    // A write-off of such an instalment is no registration: it goes in.
    EXPECT_TRUE(modulo->InsereBoleto(946, 4, 0, false, OcorrenciaBoleto::RemessaBaixar)) << Mensagens();
    EXPECT_EQ(modulo->ListaBoletos().last().NossoNumero, QStringLiteral("00030"));
    // Later batches: each station prints its own boletos again with their
    // numbers, and is still told about the other's.
    prompt.limpa();
    ASSERT_TRUE(modulo->IniciaBoleta(46, 0));
    EXPECT_TRUE(modulo->InsereBoleto(946, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
    EXPECT_EQ(modulo->ListaBoletos().last().NossoNumero, QStringLiteral("00032"));
    EXPECT_FALSE(modulo->InsereBoleto(946, 2, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{aviso.arg(2).arg(QStringLiteral("00031"))});
    DefineNomeMaquina(QStringLiteral("ESTACAO-2"));
    ASSERT_TRUE(outra.IniciaBoleta(46, 0));
    EXPECT_TRUE(outra.InsereBoleto(946, 2, 0, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
    EXPECT_EQ(outra.ListaBoletos().last().NossoNumero, QStringLiteral("00031"));
    EXPECT_EQ(Proximo(46), QStringLiteral("00034"));
    DefineNomeMaquina(QString());
}

// Another station numbers the instalment and advances the account's counter
// while this one waits for the account: this one is told the number the
// instalment got, takes none and leaves the counter as the other left it.
TEST_F(ModuloBoletos, ParcelaNumeradaEnquantoEsperaAContaEAvisada)
{
    Conta(47, Caso(TipoCobranca::Itau), QStringLiteral("00040"));
    Parcelas(947, 1);
    DefineNomeMaquina(QStringLiteral("ESTACAO-1"));
    ASSERT_TRUE(modulo->IniciaBoleta(47, 0));
    auto conexao = base->connect();
    pdv::db::Transaction tr(conexao.get());
    pdv::db::Query q(conexao.get(), &tr);
    tr.startTransaction();
    q.setSQL(QStringLiteral("UPDATE CONTAS_CORRENTE SET VUZONOSSONUMEROPROXIMO = '00041' WHERE COD_CONTA = 47"));
    q.execSQL();
    q.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET NOSSO_NUMERO_BOLETO_PRE = '00040', CODIGO_CONTA = 47, "
                            "BOLETO_ESTACAO = 'ESTACAO-2' WHERE COD_CTR = 947"));
    q.execSQL();
    std::thread confirma([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tr.commit();
    });
    prompt.limpa();
    const bool registrou = modulo->InsereBoleto(947, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar);
    confirma.join();
    DefineNomeMaquina(QString());
    EXPECT_FALSE(registrou);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("Boleto da parcela [947/1] não registrado: outra estação o registrou com o "
                                         "Nosso Número [00040]")});
    EXPECT_TRUE(modulo->ListaBoletos().isEmpty());
    EXPECT_EQ(Proximo(47), QStringLiteral("00041"));
    EXPECT_EQ(Campo(947, 1, "NOSSO_NUMERO_BOLETO_PRE"), QStringLiteral("00040"));
}

TEST_F(ModuloBoletos, NumeroQueNaoFoiGravadoNaoVaiAoPapel)
{
    Conta(44, Caso(TipoCobranca::Itau), QStringLiteral("00020"));
    Parcela p;
    p.codigo = 944;
    Insere(p);
    // The database refuses the instalment's update.
    Executa(QStringLiteral("CREATE TRIGGER TR_TESTE_RECUSA FOR CONTAS_RECEBER BEFORE UPDATE AS BEGIN "
                           "IF (NEW.COD_CTR = 944) THEN EXCEPTION E_PDV 'recusado'; END"));
    ASSERT_TRUE(modulo->IniciaBoleta(44, 0));
    prompt.limpa();
    EXPECT_FALSE(modulo->InsereBoleto(944, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    ASSERT_FALSE(prompt.textos(PromptKind::Atencao).isEmpty());
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).first().startsWith(QStringLiteral("Erro ao atualiza nosso numero na conta")));
    EXPECT_TRUE(modulo->ListaBoletos().isEmpty());
    EXPECT_EQ(modulo->sEmail, QString()); // nothing of this payer's goes out by e-mail
    EXPECT_EQ(Proximo(44), QStringLiteral("00020"));
    EXPECT_EQ(Campo(944, 1, "NOSSO_NUMERO_BOLETO_PRE"), QString());
    modulo->ImprimeBoletos();
    EXPECT_TRUE(impressos.isEmpty());
}

TEST_F(ModuloBoletos, OutraEstacaoQueTomouNumerosNaoCausaRepeticao)
{
    Conta(45, Caso(TipoCobranca::Sicred), QStringLiteral("00010"));
    Parcela p;
    p.codigo = 945;
    Insere(p);
    ASSERT_TRUE(modulo->IniciaBoleta(45, 0));
    // Meanwhile another station issued 10 and 11 from the same account.
    for (int seq : {2, 3}) {
        Parcela outra = p;
        outra.sequencia = seq;
        outra.conta = 45;
        outra.nossoNumero = QStringLiteral("000%1").arg(8 + seq);
        Insere(outra);
    }
    Executa(QStringLiteral("UPDATE CONTAS_CORRENTE SET VUZONOSSONUMEROPROXIMO = '00012' WHERE COD_CONTA = 45"));
    ASSERT_TRUE(modulo->InsereBoleto(945, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
    EXPECT_EQ(Campo(945, 1, "NOSSO_NUMERO_BOLETO_PRE"), QStringLiteral("00012"));
    EXPECT_EQ(Proximo(45), QStringLiteral("00013"));

    // A counter set back onto a number in use is refused, nothing written.
    Executa(QStringLiteral("UPDATE CONTAS_CORRENTE SET VUZONOSSONUMEROPROXIMO = '10' WHERE COD_CONTA = 45"));
    p.sequencia = 4;
    Insere(p);
    prompt.limpa();
    EXPECT_FALSE(modulo->InsereBoleto(945, 4, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Erro ao gerar Nosso Número")});
    EXPECT_EQ(Campo(945, 4, "NOSSO_NUMERO_BOLETO_PRE"), QString());
    EXPECT_EQ(Proximo(45), QStringLiteral("10"));
}

TEST_F(ModuloBoletos, ContaInexistenteSemNumeroOuSemBancoNaoIniciaLote)
{
    const struct {
        const char *banco;
        QString proximo;
        const char *mensagem;
    } casos[] = {
        {"Itau", QString(), "Não foi definido o Nosso Numero na configuração da conta"},
        // Right after an Itaú account: the bank is not carried over.
        {"Banco X", QStringLiteral("1"), "Banco da conta [%1] não permite emitir boletos: [Banco X]"},
        {"Nenhum", QStringLiteral("1"), "Banco da conta [%1] não permite emitir boletos: [Nenhum]"},
        {"Itau", QStringLiteral("12A"), "Nosso Número da conta inválido: [12A]"},
    };
    int conta = 50;
    for (const auto &c : casos) {
        ++conta;
        Executa(QStringLiteral("INSERT INTO CONTAS_CORRENTE (COD_CONTA, NOME_CONTA, BANCO, VUZONOSSONUMEROPROXIMO) VALUES "
                               "(%1, 'X', '%2', %3)")
                    .arg(conta)
                    .arg(QString::fromLatin1(c.banco), Sql(c.proximo)));
        prompt.limpa();
        EXPECT_FALSE(modulo->IniciaBoleta(conta, 0)) << c.banco;
        QString mensagem = QString::fromUtf8(c.mensagem);
        if (mensagem.contains(QLatin1String("%1")))
            mensagem = mensagem.arg(conta);
        EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{mensagem});
    }
    prompt.limpa();
    EXPECT_FALSE(modulo->IniciaBoleta(999, 0));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("Conta corrente [999] não encontrada para emissão de boletos")});
    // Nothing to add a boleto to, and an instalment that is not there.
    EXPECT_FALSE(modulo->InsereBoleto(1, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    Conta(59, Caso(TipoCobranca::Itau), QStringLiteral("1"));
    ASSERT_TRUE(modulo->IniciaBoleta(59, 0));
    prompt.limpa();
    EXPECT_FALSE(modulo->InsereBoleto(12345, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("Parcela [12345/1] não encontrada para o boleto")});
    // A slip without its payer cannot be registered.
    Parcela p;
    p.codigo = 959;
    p.cliente = 4321;
    Insere(p);
    prompt.limpa();
    EXPECT_FALSE(modulo->InsereBoleto(959, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("Cliente da parcela [959/1] não encontrado para o boleto")});
    EXPECT_EQ(Proximo(59), QStringLiteral("1"));
}

TEST_F(ModuloBoletos, ImprimeNoLayoutPedidoOuNoDaConta)
{
    const struct {
        int padrao;
        const char *layoutConta;
        const char *marca;
        int paginas; // for four boletos
    } casos[] = {
        {0, "Padrao", "Recibo do Pagador", 4},
        {0, "PadraoEntrega", "Comprovante de Entrega", 4},
        {0, "Boleta", "FATURA", 4},
        {0, "Carne", "Corte na linha pontilhada", 2},
        {2, "Padrao", "Corte na linha pontilhada", 2},
        {1, "Carne", "FATURA", 4},
        {4, "Padrao", "Comprovante de Entrega", 4},
    };
    int conta = 60;
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.layoutConta) + " " + std::to_string(c.padrao));
        ++conta;
        Conta(conta, Caso(TipoCobranca::Bancoob), QStringLiteral("1"), QStringLiteral("C400"),
              QString::fromLatin1(c.layoutConta));
        ASSERT_TRUE(modulo->IniciaBoleta(conta, c.padrao));
        for (int seq = 1; seq <= 4; ++seq) {
            Parcela p;
            p.codigo = 960 + conta;
            p.sequencia = seq;
            Insere(p);
            ASSERT_TRUE(modulo->InsereBoleto(p.codigo, seq, 0, false, OcorrenciaBoleto::RemessaRegistrar, seq, 4));
        }
        impressos.clear();
        modulo->ImprimeBoletos();
        ASSERT_EQ(impressos.size(), 1);
        EXPECT_TRUE(saidas.last().visualizar);
        const pdv::print::RenderedDocument &d = impressos.first();
        EXPECT_EQ(d.pageCount(), c.paginas);
        EXPECT_TRUE(d.warnings.isEmpty()) << d.warnings.join(QLatin1Char(' ')).toStdString();
        const QString dump = d.dump();
        EXPECT_TRUE(dump.contains(QString::fromLatin1(c.marca)));
        EXPECT_EQ(dump.count(QStringLiteral(" i2of5 ")), 4);
        EXPECT_TRUE(dump.contains(QStringLiteral("756-0")));
    }
}

TEST_F(ModuloBoletos, RemessaNumeradaPelaContaComOsTitulosDoLote)
{
    Conta(70, Caso(TipoCobranca::Bradesco), QStringLiteral("00001"));
    for (int seq : {1, 2}) {
        Parcela p;
        p.codigo = 970;
        p.sequencia = seq;
        Insere(p);
    }
    ASSERT_TRUE(modulo->IniciaBoleta(70, 0));
    const int n = modulo->IniciaRemessa(70);
    EXPECT_EQ(n, 1);
    // The number is the account's once its file is written, not before.
    const QString contador = QStringLiteral("SELECT VUZONUMEROARQUIVOREMESSA FROM CONTAS_CORRENTE WHERE COD_CONTA = 70");
    EXPECT_EQ(Texto(contador), QStringLiteral("1"));
    EXPECT_EQ(modulo->IniciaRemessa(70), 1);
    ASSERT_TRUE(modulo->InsereBoleto(970, 1, n, false, OcorrenciaBoleto::RemessaRegistrar));
    ASSERT_TRUE(modulo->InsereBoleto(970, 2, n, false, OcorrenciaBoleto::RemessaRegistrar));
    EXPECT_EQ(Campo(970, 1, "COD_REMESSA"), QString());
    prompt.limpa();
    ASSERT_TRUE(modulo->GerarRemessa(n)) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Remessa Gerada com SUCESSO.")});
    EXPECT_EQ(Texto(contador), QStringLiteral("2"));
    EXPECT_EQ(modulo->NumeroRemessa(), 1);
    EXPECT_EQ(Campo(970, 1, "COD_REMESSA"), QStringLiteral("1"));
    EXPECT_EQ(Campo(970, 2, "COD_REMESSA"), QStringLiteral("1"));
    const QString arquivo = modulo->ArquivoRemessa();
    EXPECT_EQ(QFileInfo(arquivo).absolutePath(), QDir(home.filePath(QStringLiteral("ZelkorPaf/Remessa"))).absolutePath());
    EXPECT_EQ(QFileInfo(arquivo).fileName(), QStringLiteral("CB1003000001.REM"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    EXPECT_TRUE(conteudo.endsWith("\r\n"));
    const QList<QByteArray> linhas = conteudo.split('\n');
    ASSERT_EQ(linhas.size(), 5); // header, two titles, trailer and the end after the last line
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(linhas[i].size(), 401); // 400 and the CR
        EXPECT_EQ(linhas[i].mid(394, 6).toInt(), i + 1);
    }
    EXPECT_EQ(linhas[0].mid(110, 7), QByteArray("0000001"));
    EXPECT_EQ(linhas[1].mid(70, 11), QByteArray("00000000001"));
    EXPECT_EQ(linhas[2].mid(70, 11), QByteArray("00000000002"));
    // The same number again would send the titles twice.
    prompt.limpa();
    EXPECT_FALSE(modulo->GerarRemessa(n));
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).first().contains(QStringLiteral("já existe")));
}

// A boleto is registered with the bank once, by the remittance of the batch
// that numbered it: printed again in a later batch (or twice in one), it is
// left out of the remittance, and a remittance with nothing else is not
// written.
TEST_F(ModuloBoletos, BoletoRegistradoNumaSoRemessa)
{
    Conta(72, Caso(TipoCobranca::Bradesco), QStringLiteral("00001"));
    Parcelas(972, 4);
    // The instalments of a remittance's registrations, in the file's order.
    const auto lote = [&](int remessa, std::initializer_list<int> sequencias) {
        EXPECT_TRUE(modulo->IniciaBoleta(72, 0));
        for (int seq : sequencias)
            EXPECT_TRUE(modulo->InsereBoleto(972, seq, remessa, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
        QStringList r;
        if (!modulo->GerarRemessa(remessa))
            return QStringList{QString::fromStdString(Mensagens())};
        QFile f(modulo->ArquivoRemessa());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray &l : f.readAll().split('\n'))
            if (l.startsWith('1'))
                r << QString::fromLatin1(l.mid(37, 25)).trimmed();
        return r;
    };
    EXPECT_EQ(lote(1, {1, 2, 2}), (QStringList{QStringLiteral("972/1"), QStringLiteral("972/2")}));
    EXPECT_EQ(lote(2, {1, 3, 4}), (QStringList{QStringLiteral("972/3"), QStringLiteral("972/4")}));
    EXPECT_EQ(modulo->ListaBoletos().size(), 3); // printed, all three
    prompt.limpa();
    EXPECT_EQ(lote(3, {2, 3}), QStringList{QStringLiteral("Os boletos deste lote já estão numa remessa anterior: nada "
                                                          "a enviar ao banco. Nenhum arquivo de remessa foi gerado.")});
    EXPECT_EQ(Campo(972, 1, "COD_REMESSA"), QStringLiteral("1"));
    EXPECT_EQ(Campo(972, 3, "COD_REMESSA"), QStringLiteral("2"));
    EXPECT_EQ(Proximo(72), QStringLiteral("00005"));
}

TEST_F(ModuloBoletos, RemessaDeBaixaDaParcelaRecebidaNoLayout240DaConta)
{
    Conta(71, Caso(TipoCobranca::CaixaEconomica), QStringLiteral("00001"), QStringLiteral("C240"));
    Parcela p;
    p.codigo = 971;
    p.conta = 71;
    p.nossoNumero = QStringLiteral("00033");
    Insere(p);
    ASSERT_TRUE(modulo->IniciaBoleta(71, 0));
    const int n = modulo->IniciaRemessa(71);
    ASSERT_TRUE(modulo->InsereBoleto(971, 1, n, false, OcorrenciaBoleto::RemessaBaixar));
    ASSERT_TRUE(modulo->GerarRemessa(n)) << Mensagens();
    QFile f(modulo->ArquivoRemessa());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().split('\n');
    ASSERT_EQ(linhas.size(), 7); // headers, P, Q, trailers
    EXPECT_EQ(linhas[2].mid(13, 4), QByteArray("P 02"));
    EXPECT_EQ(linhas[2].mid(42, 15), QByteArray("000000000000033"));
}

// The account's remittance numbers go out only with files that hold a
// boleto, in order, whichever station writes them: a batch left with
// nothing to send (its instalments registered by the other station) or
// whose file cannot be written takes none; two batches open at once each
// get their own number when they write.
TEST_F(ModuloBoletos, NumeroDeRemessaSoComArquivoESemBuraco)
{
    Conta(74, Caso(TipoCobranca::Bradesco), QStringLiteral("00001"));
    Parcelas(974, 4);
    const QString contador = QStringLiteral("SELECT VUZONUMEROARQUIVOREMESSA FROM CONTAS_CORRENTE WHERE COD_CONTA = 74");
    // The other station runs: its batch is its own to send.
    RegistraEstacaoEmExecucao(DM->IBDatabase, QStringLiteral("ESTACAO-2"));
    boletos::TDMBoletos outra;
    DefineNomeMaquina(QStringLiteral("ESTACAO-2"));
    ASSERT_TRUE(outra.IniciaBoleta(74, 0));
    DefineNomeMaquina(QStringLiteral("ESTACAO-1"));
    ASSERT_TRUE(modulo->IniciaBoleta(74, 0));
    const int deOutra = outra.IniciaRemessa(74);
    const int desta = modulo->IniciaRemessa(74);
    EXPECT_EQ(deOutra, 1);
    EXPECT_EQ(desta, 1);
    ASSERT_TRUE(outra.InsereBoleto(974, 1, deOutra, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
    ASSERT_TRUE(modulo->InsereBoleto(974, 2, desta, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
    // This station writes first and takes 1; the other, open before it, 2.
    ASSERT_TRUE(modulo->GerarRemessa(desta)) << Mensagens();
    ASSERT_TRUE(outra.GerarRemessa(deOutra)) << Mensagens();
    EXPECT_EQ(modulo->NumeroRemessa(), 1);
    EXPECT_EQ(outra.NumeroRemessa(), 2);
    EXPECT_TRUE(QFileInfo(outra.ArquivoRemessa()).fileName().endsWith(QStringLiteral("000002.REM")));
    EXPECT_EQ(Campo(974, 1, "COD_REMESSA"), QStringLiteral("2"));
    EXPECT_EQ(Campo(974, 2, "COD_REMESSA"), QStringLiteral("1"));
    EXPECT_EQ(Texto(contador), QStringLiteral("3"));

    // Everything of this batch registered by the other station: said as
    // nothing to send, no file, no number.
    ASSERT_TRUE(modulo->IniciaBoleta(74, 0));
    const int vazia = modulo->IniciaRemessa(74);
    EXPECT_EQ(vazia, 3);
    EXPECT_FALSE(modulo->InsereBoleto(974, 1, vazia, false, OcorrenciaBoleto::RemessaRegistrar));
    prompt.limpa();
    EXPECT_FALSE(modulo->GerarRemessa(vazia));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("Nenhum boleto neste lote: nada a enviar ao banco. Nenhum arquivo de remessa "
                                         "foi gerado.")});
    EXPECT_EQ(modulo->ArquivoRemessa(), QString());
    EXPECT_EQ(Texto(contador), QStringLiteral("3"));

    // A file that cannot be written gives its number back, and its
    // instalment is in no remittance yet.
    Executa(QStringLiteral("UPDATE CONTAS_CORRENTE SET VUZOCAMINHOARQUIVOREMESSA = NULL WHERE COD_CONTA = 74"));
    ASSERT_TRUE(modulo->IniciaBoleta(74, 0));
    const int semPasta = modulo->IniciaRemessa(74);
    EXPECT_EQ(semPasta, 3);
    ASSERT_TRUE(modulo->InsereBoleto(974, 4, semPasta, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
    prompt.limpa();
    EXPECT_FALSE(modulo->GerarRemessa(semPasta));
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).value(0).contains(QStringLiteral("Pasta dos arquivos de remessa")))
        << Mensagens();
    EXPECT_EQ(Texto(contador), QStringLiteral("3"));
    EXPECT_EQ(Campo(974, 4, "COD_REMESSA"), QString());
    // The next file that goes out is 3, and it registers that boleto.
    Executa(QStringLiteral("UPDATE CONTAS_CORRENTE SET VUZOCAMINHOARQUIVOREMESSA = 'c:\\ZelkorPaf\\Remessa' WHERE "
                           "COD_CONTA = 74"));
    ASSERT_TRUE(modulo->IniciaBoleta(74, 0));
    const int seguinte = modulo->IniciaRemessa(74);
    ASSERT_TRUE(modulo->InsereBoleto(974, 4, seguinte, false, OcorrenciaBoleto::RemessaBaixar)) << Mensagens();
    ASSERT_TRUE(modulo->GerarRemessa(seguinte)) << Mensagens();
    EXPECT_EQ(modulo->NumeroRemessa(), 3);
    EXPECT_EQ(Texto(contador), QStringLiteral("4"));
    EXPECT_EQ(Campo(974, 4, "COD_REMESSA"), QStringLiteral("3"));

    // A run stopped between its file and its commit left a file with the
    // number the account still gives: set aside, and the number goes out
    // with the new file.
    const QString pasta = QFileInfo(modulo->ArquivoRemessa()).absolutePath();
    const QString sobra = pasta + QStringLiteral("/CB0101000004.REM");
    {
        QFile f(sobra);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SOBRA\r\n");
    }
    ASSERT_TRUE(modulo->IniciaBoleta(74, 0));
    const int depoisDaSobra = modulo->IniciaRemessa(74);
    EXPECT_EQ(depoisDaSobra, 4);
    ASSERT_TRUE(modulo->InsereBoleto(974, 3, depoisDaSobra, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
    ASSERT_TRUE(modulo->GerarRemessa(depoisDaSobra)) << Mensagens();
    EXPECT_EQ(modulo->NumeroRemessa(), 4);
    EXPECT_EQ(Texto(contador), QStringLiteral("5"));
    EXPECT_FALSE(QFileInfo::exists(sobra));
    EXPECT_TRUE(QFileInfo::exists(sobra + QStringLiteral(".nao-registrada")));
    EXPECT_TRUE(QFileInfo(modulo->ArquivoRemessa()).fileName().endsWith(QStringLiteral("000004.REM")));
}

TEST_F(ModuloBoletos, RemessaSemPastaOuSemTituloOuLayoutQueOBancoNaoTemNaoGeraArquivo)
{
    Conta(72, Caso(TipoCobranca::BancoMercantil), QStringLiteral("1"), QStringLiteral("C400"));
    Parcela p;
    p.codigo = 972;
    Insere(p);
    ASSERT_TRUE(modulo->IniciaBoleta(72, 0));
    prompt.limpa();
    EXPECT_FALSE(modulo->GerarRemessa(1));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("Nenhum boleto neste lote: nada a enviar ao banco. Nenhum arquivo de remessa "
                                         "foi gerado.")});
    ASSERT_TRUE(modulo->InsereBoleto(972, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    prompt.limpa();
    EXPECT_FALSE(modulo->GerarRemessa(1));
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).first().contains(QStringLiteral("CNAB 400 não disponível")));
    EXPECT_EQ(modulo->ArquivoRemessa(), QString());
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("ZelkorPaf/Remessa"))).exists());
    EXPECT_EQ(modulo->IniciaRemessa(999), 0);
}

TEST_F(ModuloBoletos, FormaAntigaGravaCarneERemessaENumeroSemCodigo)
{
    Conta(73, Caso(TipoCobranca::Itau), QStringLiteral("00300"));
    Parcela p;
    p.codigo = 973;
    Insere(p);
    ASSERT_TRUE(modulo->IniciaBoleta(73, 0));
    ASSERT_TRUE(modulo->InsereBoleto1(973, 1, 4, true));
    EXPECT_EQ(Campo(973, 1, "NOSSO_NUMERO_BOLETO_PRE"), QStringLiteral("00300"));
    EXPECT_EQ(Campo(973, 1, "BOLETO_CODIGO_BARRA"), QString());
    EXPECT_EQ(Campo(973, 1, "COD_REMESSA"), QString());
    EXPECT_EQ(Campo(973, 1, "CARNE_EMITIDO"), QStringLiteral("S"));
    EXPECT_EQ(Proximo(73), QStringLiteral("00301"));
    EXPECT_EQ(modulo->ListaBoletos().first().Ocorrencia, TipoOcorrencia::RemessaRegistrar);
    EXPECT_TRUE(CodigoBarrasValido(modulo->ListaBoletos().first().CodigoBarras));
}

namespace {

// The registrations ("code/sequence") and write-offs ("B code/sequence") of
// a remittance file, in the file's order.
QStringList TitulosDoArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("sem arquivo ") + arquivo};
    QStringList r;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith('1'))
            r << (l.mid(108, 2) == "02" ? QStringLiteral("B ") : QString()) + QString::fromLatin1(l.mid(37, 25)).trimmed();
    return r;
}

QByteArray Conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Controles(int codigo, std::initializer_list<int> sequencias)
{
    QStringList r;
    for (int s : sequencias)
        r << QStringLiteral("%1/%2").arg(codigo).arg(s);
    return r;
}

} // namespace

// A batch whose file could not be written (here a plain file stands where
// the remittance folder goes) leaves its boletos numbered and in no
// remittance: the station's next remittance of the account carries them,
// the same batch run again or another one, and only once. So does a boleto
// printed at a sale; not one already paid, nor one another station numbered
// while that station runs: once it stopped, the next remittance takes it.
TEST_F(ModuloBoletos, BoletosDeArquivoQueNaoFoiGravadoVaoNaProximaRemessaUmaVez)
{
    Conta(75, Caso(TipoCobranca::Bradesco), QStringLiteral("00001"));
    Parcelas(975, 16);
    DefineNomeMaquina(QStringLiteral("ESTACAO-1"));
    const QString contador = QStringLiteral("SELECT VUZONUMEROARQUIVOREMESSA FROM CONTAS_CORRENTE WHERE COD_CONTA = 75");
    // The folder's files kept aside meanwhile.
    QFile bloqueio(home.filePath(QStringLiteral("ZelkorPaf")));
    const QString guardada = home.filePath(QStringLiteral("guardada"));
    const auto bloqueia = [&] {
        if (QFileInfo::exists(bloqueio.fileName())) {
            ASSERT_TRUE(QDir().rename(bloqueio.fileName(), guardada));
        }
        ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
        bloqueio.close();
    };
    const auto desbloqueia = [&] {
        ASSERT_TRUE(bloqueio.remove());
        if (QFileInfo::exists(guardada)) {
            ASSERT_TRUE(QDir().rename(guardada, bloqueio.fileName()));
        }
    };
    // A batch with its remittance: the file's titles, or what was said.
    const auto lote = [&](const QList<int> &sequencias) {
        prompt.limpa();
        EXPECT_TRUE(modulo->IniciaBoleta(75, 0));
        const int n = modulo->IniciaRemessa(75);
        for (int seq : sequencias)
            EXPECT_TRUE(modulo->InsereBoleto(975, seq, n, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
        if (!modulo->GerarRemessa(n))
            return QStringList{QStringLiteral("MSG ") + prompt.textos(PromptKind::Atencao).join(QLatin1Char('|'))};
        return QStringList{QStringLiteral("ARQUIVO %1").arg(modulo->NumeroRemessa())}
               + TitulosDoArquivo(modulo->ArquivoRemessa());
    };
    const QList<int> dez = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    bloqueia();
    const QStringList falhou = lote(dez);
    ASSERT_EQ(falhou.size(), 1);
    EXPECT_TRUE(falhou.first().startsWith(QStringLiteral("MSG Erro ao gerar a remessa\rNão foi possível criar o "
                                                         "arquivo de remessa")))
        << falhou.first().toStdString();
    EXPECT_EQ(Texto(contador), QStringLiteral("1"));
    EXPECT_EQ(Campo(975, 10, "NOSSO_NUMERO_BOLETO_PRE"), QStringLiteral("00010"));
    EXPECT_EQ(Campo(975, 10, "COD_REMESSA"), QString());

    // The same batch again, once the folder can be written: the whole batch
    // goes, with nothing else said; a third run has nothing to send.
    desbloqueia();
    EXPECT_EQ(lote(dez), QStringList{QStringLiteral("ARQUIVO 1")} + Controles(975, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Remessa Gerada com SUCESSO.")});
    EXPECT_EQ(lote(dez), QStringList{QStringLiteral("MSG Os boletos deste lote já estão numa remessa anterior: nada a "
                                                    "enviar ao banco. Nenhum arquivo de remessa foi gerado.")});
    EXPECT_EQ(Texto(contador), QStringLiteral("2"));
    for (int seq : dez)
        EXPECT_EQ(Campo(975, seq, "COD_REMESSA"), QStringLiteral("1")) << seq;

    // Another batch fails; printed at a sale (no remittance), 13 and 14, the
    // latter then paid; 15 numbered by another station.
    bloqueia();
    EXPECT_EQ(lote({11}).size(), 1);
    desbloqueia();
    ASSERT_TRUE(modulo->IniciaBoleta(75, 0));
    ASSERT_TRUE(modulo->InsereBoleto(975, 13, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    ASSERT_TRUE(modulo->InsereBoleto(975, 14, 0, false, OcorrenciaBoleto::RemessaRegistrar));
    Executa(QStringLiteral("UPDATE CONTAS_RECEBER SET DTPAGTO_CTR = '2026-03-11' WHERE COD_CTR = 975 AND SEQUENCIA_CTR = 14"));
    // ESTACAO-2 runs on a connection of its own.
    auto conexaoDaOutra = base->connect();
    RegistraEstacaoEmExecucao(*conexaoDaOutra, QStringLiteral("ESTACAO-2"));
    {
        boletos::TDMBoletos outra;
        DefineNomeMaquina(QStringLiteral("ESTACAO-2"));
        ASSERT_TRUE(outra.IniciaBoleta(75, 0));
        ASSERT_TRUE(outra.InsereBoleto(975, 15, 0, false, OcorrenciaBoleto::RemessaRegistrar));
        DefineNomeMaquina(QStringLiteral("ESTACAO-1"));
    }
    // The next remittance, of another boleto, takes 11 and 13 along, once.
    EXPECT_EQ(lote({12}), QStringList{QStringLiteral("ARQUIVO 2")} + Controles(975, {12, 11, 13}));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              (QStringList{QStringLiteral("Remessa Gerada com SUCESSO."),
                           QStringLiteral("A remessa 2 leva também os boletos que nenhuma remessa tinha levado ao banco: "
                                          "parcelas 975/11, 975/13")}));
    EXPECT_EQ(lote({16}), QStringList{QStringLiteral("ARQUIVO 3")} + Controles(975, {16}));
    EXPECT_EQ(Campo(975, 14, "COD_REMESSA"), QString());
    EXPECT_EQ(Campo(975, 15, "COD_REMESSA"), QString());
    EXPECT_EQ(Texto(contador), QStringLiteral("4"));
    // ESTACAO-2 stops (its connection goes): its boleto goes in the next
    // remittance of the account, whichever station writes it, once.
    conexaoDaOutra->close();
    EXPECT_EQ(lote({}), QStringList{QStringLiteral("ARQUIVO 4")} + Controles(975, {15}));
    EXPECT_EQ(lote({}), QStringList{QStringLiteral("MSG Nenhum boleto neste lote: nada a enviar ao banco. Nenhum arquivo de "
                                                   "remessa foi gerado.")});
    EXPECT_EQ(Campo(975, 15, "COD_REMESSA"), QStringLiteral("4"));
    EXPECT_EQ(Texto(contador), QStringLiteral("5"));
    DefineNomeMaquina(QString());
}

// The bank's outbox, one station at a time on one database. A remittance
// whose station stopped after its commit and before its file was written is
// written by the next station that writes the account, before its own and
// into its own folder. One whose delivery was begun goes into that folder
// only: ended there by the next delivery into it, or by any station that
// sees it; a station that cannot see it writes nothing and says what waits
// for whom. Each number is recorded delivered once, and no folder gets a
// number before the one below it.
TEST_F(ModuloBoletos, RemessaRegistradaEGravadaNaOrdemNaPastaEmQueComecou)
{
    Conta(76, Caso(TipoCobranca::Bradesco), QStringLiteral("00001"));
    Parcelas(976, 8);
    DefineNomeMaquina(QStringLiteral("ESTACAO-1"));
    const QString pastaA = QDir(home.filePath(QStringLiteral("ZelkorPaf/Remessa"))).absolutePath() + QLatin1Char('/');
    QTemporaryDir outraPasta;
    ASSERT_TRUE(outraPasta.isValid());
    const QString pastaB = QFileInfo(outraPasta.path()).canonicalFilePath() + QLatin1Char('/');
    // The other station writes into its own folder: the account's folder as
    // that station sees it.
    const auto naPastaB = [&](bool b) {
        Executa(QStringLiteral("UPDATE CONTAS_CORRENTE SET VUZOCAMINHOARQUIVOREMESSA = '%1' WHERE COD_CONTA = 76")
                    .arg(b ? pastaB : QStringLiteral("c:\\ZelkorPaf\\Remessa")));
    };
    const auto remessa = [&](boletos::TDMBoletos &m, std::initializer_list<int> sequencias) {
        return GeraRemessa(m, 76, 976, sequencias);
    };
    boletos::TDMBoletos outra;
    const auto daOutra = [&](std::initializer_list<int> sequencias) {
        naPastaB(true);
        DefineNomeMaquina(QStringLiteral("ESTACAO-2"));
        EXPECT_TRUE(remessa(outra, sequencias)) << Mensagens();
        DefineNomeMaquina(QStringLiteral("ESTACAO-1"));
        naPastaB(false);
    };
    // Where each number was written: "number station folder".
    const auto entregas = [&] {
        QStringList r;
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        tr.startReadOnly();
        q.setSQL(QStringLiteral("SELECT NUMERO, ENTREGUE_ESTACAO, ENTREGUE_PASTA FROM REMESSAS_BANCO WHERE COD_CONTA = 76 "
                                "ORDER BY NUMERO"));
        for (q.open(); !q.eof(); q.next())
            r << QStringLiteral("%1 %2 %3")
                     .arg(q.field(0).asInteger())
                     .arg(q.field(1).asString().trimmed(),
                          q.field(2).asString().trimmed() == pastaB ? QStringLiteral("B")
                          : q.field(2).isNull()                     ? QStringLiteral("-")
                                                                    : QStringLiteral("A"));
        return r;
    };
    const auto copia = [&](int numero) {
        return Valor(QStringLiteral("SELECT A.ARQUIVO FROM REMESSAS_BANCO R JOIN ARQUIVOS A ON A.CODIGO = R.COD_ARQUIVO "
                                    "WHERE R.COD_CONTA = 76 AND R.NUMERO = %1")
                         .arg(numero))
            .toByteArray();
    };

    // Stopped after its commit, before its file.
    QString depois;
    boletos::TDMBoletos::DepoisDeConfirmarRemessa = [&](const QString &arquivo) {
        depois = arquivo;
        throw ErroBoleto(QStringLiteral("parou"));
    };
    EXPECT_FALSE(remessa(*modulo, {1}));
    boletos::TDMBoletos::DepoisDeConfirmarRemessa = {};
    EXPECT_EQ(depois, pastaA + QStringLiteral("CB1003000001.REM"));
    EXPECT_FALSE(QFileInfo::exists(depois));
    EXPECT_EQ(Campo(976, 1, "COD_REMESSA"), QStringLiteral("1"));
    EXPECT_EQ(entregas(), QStringList{QStringLiteral("1  -")});
    // The other station writes 1 before its own 2, into its folder.
    daOutra({2});
    EXPECT_EQ(outra.ArquivoRemessa(), pastaB + QStringLiteral("CB1003000002.REM"));
    EXPECT_EQ(QDir(pastaB).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("CB1003000001.REM"), QStringLiteral("CB1003000002.REM")}));
    EXPECT_EQ(Conteudo(pastaB + QStringLiteral("CB1003000001.REM")), copia(1));
    EXPECT_EQ(TitulosDoArquivo(pastaB + QStringLiteral("CB1003000001.REM")), Controles(976, {1}));

    // Stopped with the file of 3 named and its delivery not marked done:
    // the next delivery into the same folder finds it named and ends it.
    const auto paraNoPasso = [&](std::function<void(const QString &)> &passo, std::initializer_list<int> sequencias) {
        passo = [](const QString &) { throw ErroBoleto(QStringLiteral("parou")); };
        EXPECT_FALSE(remessa(*modulo, sequencias));
        passo = {};
    };
    prompt.limpa();
    paraNoPasso(boletos::AntesDeConcluirEntrega, {3});
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("A remessa 3 da conta 76 está registrada, mas não pôde ser gravada na pasta %1: "
                                         "parou\rEla e as seguintes são gravadas na próxima remessa da conta ou quando um "
                                         "caixa abrir, nesta pasta ou na da estação que as gravar.")
                              .arg(pastaA)});
    EXPECT_EQ(QDir(pastaA).entryList(QDir::Files, QDir::Name), QStringList{QStringLiteral("CB1003000003.REM")});
    EXPECT_EQ(entregas().value(2), QStringLiteral("3 ESTACAO-1 A"));
    EXPECT_TRUE(remessa(*modulo, {4})) << Mensagens();
    EXPECT_EQ(QDir(pastaA).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("CB1003000003.REM"), QStringLiteral("CB1003000004.REM")}));
    EXPECT_EQ(Conteudo(pastaA + QStringLiteral("CB1003000003.REM")), copia(3));

    // Stopped with 5 begun (its whole copy beside its name, its record
    // committed): the other station, which sees this folder, names it here
    // and writes its 6 into its own.
    paraNoPasso(boletos::AntesDeNomear, {5});
    EXPECT_EQ(QDir(pastaA).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("CB1003000003.REM"), QStringLiteral("CB1003000004.REM"),
                           QStringLiteral("CB1003000005.REM.conta76-ESTACAO-1.entregando")}));
    daOutra({6});
    EXPECT_EQ(QDir(pastaA).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("CB1003000003.REM"), QStringLiteral("CB1003000004.REM"),
                           QStringLiteral("CB1003000005.REM")}));
    EXPECT_EQ(Conteudo(pastaA + QStringLiteral("CB1003000005.REM")), copia(5));

    // Stopped with 7 begun, its folder out of the other station's reach (as
    // a folder of another machine): the other station writes nothing, says
    // which number waits for which station, and its 8 waits too. This
    // station's start names 7 and writes 8 here.
    paraNoPasso(boletos::AntesDeNomear, {7});
    const QString escondida = QDir::cleanPath(pastaA) + QStringLiteral("-fora");
    ASSERT_TRUE(QDir().rename(pastaA, escondida));
    prompt.limpa();
    naPastaB(true);
    DefineNomeMaquina(QStringLiteral("ESTACAO-2"));
    EXPECT_FALSE(remessa(outra, {8}));
    DefineNomeMaquina(QStringLiteral("ESTACAO-1"));
    naPastaB(false);
    const QStringList ditos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(ditos.size(), 1) << Mensagens();
    EXPECT_TRUE(ditos.first().startsWith(QStringLiteral("A remessa 7 da conta 76 aguarda a estação ESTACAO-1, que começou "
                                                        "a gravá-la na pasta %1 em ")
                                             .arg(pastaA)))
        << ditos.first().toStdString();
    EXPECT_TRUE(ditos.first().endsWith(QStringLiteral("As remessas seguintes da conta esperam por ela.")))
        << ditos.first().toStdString();
    EXPECT_EQ(QDir(pastaB).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("CB1003000001.REM"), QStringLiteral("CB1003000002.REM"),
                           QStringLiteral("CB1003000006.REM")}));
    ASSERT_TRUE(QDir().rename(escondida, pastaA));
    prompt.limpa();
    {
        boletos::TDMBoletos partida;
        partida.ConcluiPendenciasDaPartida();
    }
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList()) << Mensagens();
    EXPECT_EQ(QDir(pastaA).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("CB1003000003.REM"), QStringLiteral("CB1003000004.REM"),
                           QStringLiteral("CB1003000005.REM"), QStringLiteral("CB1003000007.REM"),
                           QStringLiteral("CB1003000008.REM")}));
    EXPECT_EQ(entregas(), (QStringList{QStringLiteral("1 ESTACAO-2 B"), QStringLiteral("2 ESTACAO-2 B"),
                                       QStringLiteral("3 ESTACAO-1 A"), QStringLiteral("4 ESTACAO-1 A"),
                                       QStringLiteral("5 ESTACAO-1 A"), QStringLiteral("6 ESTACAO-2 B"),
                                       QStringLiteral("7 ESTACAO-1 A"), QStringLiteral("8 ESTACAO-1 A")}));
    for (int seq = 1; seq <= 8; ++seq)
        EXPECT_EQ(Campo(976, seq, "COD_REMESSA"), QString::number(seq)) << seq;
    DefineNomeMaquina(QString());
}

// A folder holding, under a number's name, a file that is not that
// remittance (a stray of another program, another day's name for the
// number): set aside before the remittance is written, never sent. One that
// is another account's remittance stops the delivery: accounts that share a
// folder would give two files one name.
TEST_F(ModuloBoletos, ArquivoQueNaoEARemessaAfastadoEOutraContaNaMesmaPastaDito)
{
    Conta(79, Caso(TipoCobranca::Bradesco), QStringLiteral("00001"));
    Conta(80, Caso(TipoCobranca::Bradesco), QStringLiteral("00001"));
    Parcelas(979, 2);
    Parcela p;
    p.codigo = 980;
    Insere(p);
    DefineNomeMaquina(QStringLiteral("ESTACAO-1"));
    const QString pasta = home.filePath(QStringLiteral("ZelkorPaf/Remessa/"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    for (const char *nome : {"CB1003000001.REM", "CB0903000001.REM"}) {
        QFile f(pasta + QString::fromLatin1(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SOBRA\r\n");
    }
    ASSERT_TRUE(GeraRemessa(*modulo, 79, 979, {1})) << Mensagens();
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("CB0903000001.REM.nao-registrada"), QStringLiteral("CB1003000001.REM"),
                           QStringLiteral("CB1003000001.REM.nao-registrada")}));
    EXPECT_EQ(TitulosDoArquivo(pasta + QStringLiteral("CB1003000001.REM")), Controles(979, {1}));
    // Account 80, same folder, same day: its remittance 1 is registered and
    // waits, said as such; account 79's file stays.
    prompt.limpa();
    EXPECT_FALSE(GeraRemessa(*modulo, 80, 980, {1}));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("A remessa 1 da conta 80 está registrada, mas não pôde ser gravada na pasta %1: O "
                                         "arquivo %2CB1003000001.REM é a remessa da conta 79, e a remessa 1 da conta 80 "
                                         "teria o mesmo nome. Dê a cada conta uma pasta de remessa.\rEla e as seguintes "
                                         "são gravadas na próxima remessa da conta ou quando um caixa abrir, nesta pasta "
                                         "ou na da estação que as gravar.")
                              .arg(pasta, QFileInfo(pasta).canonicalFilePath() + QLatin1Char('/'))});
    EXPECT_EQ(TitulosDoArquivo(pasta + QStringLiteral("CB1003000001.REM")), Controles(979, {1}));
    EXPECT_EQ(Campo(980, 1, "COD_REMESSA"), QStringLiteral("1"));
    DefineNomeMaquina(QString());
}

// A write-off the bank is owed (recorded with the settlement) is asked
// about by the station that answers for it: before the account's next
// remittance and at its start, naming the instalment; "Sim" puts it in that
// file, once; "Não" declines it for good. One received at another station
// is asked here only once that station no longer runs (the connection it
// names gone, or none kept and the station not running), saying where and
// when it was received; while it runs, only it asks, whatever connection
// the write-off names.
TEST_F(ModuloBoletos, BaixaDevidaPerguntadaPorQuemRespondePorElaAteGravadaOuRecusada)
{
    Conta(77, Caso(TipoCobranca::Bradesco), QStringLiteral("00001"));
    Parcelas(977, 7);
    DefineNomeMaquina(QStringLiteral("ESTACAO-1"));
    const auto remessa = [&](std::initializer_list<int> sequencias) {
        prompt.limpa();
        if (!GeraRemessa(*modulo, 77, 977, sequencias))
            return QStringList{QStringLiteral("MSG ") + prompt.textos(PromptKind::Atencao).join(QLatin1Char('|'))};
        return QStringList{QStringLiteral("ARQUIVO %1").arg(modulo->NumeroRemessa())}
               + TitulosDoArquivo(modulo->ArquivoRemessa());
    };
    EXPECT_EQ(remessa({1, 2, 3, 6}), QStringList{QStringLiteral("ARQUIVO 1")} + Controles(977, {1, 2, 3, 6}));
    // Received at `estacao`; on `conexao`, that station answers for it while
    // that connection lives (as the settlement records it).
    const auto paga = [&](int seq, const QString &estacao, pdv::db::Database *conexao) {
        const QString sql = QStringLiteral("UPDATE CONTAS_RECEBER SET DTPAGTO_CTR = '2026-03-11', VLRPAGO_CTR = VALOR_CTR, "
                                           "DT_BAIXA = '2026-03-11', HORA_BAIXA = '10:15:00', BOLETO_BAIXA_BANCO = 'P', "
                                           "NOME_COMPUTADOR = '%1', BOLETO_BAIXA_ESTACAO = '%1', BOLETO_BAIXA_CONEXAO = %2 "
                                           "WHERE COD_CTR = 977 AND SEQUENCIA_CTR = %3")
                                .arg(estacao, conexao ? QStringLiteral("CURRENT_CONNECTION") : QStringLiteral("NULL"))
                                .arg(seq);
        if (conexao)
            conexao->executeImmediate(sql);
        else
            Executa(sql);
    };
    auto conexaoDaOutra = base->connect();
    RegistraEstacaoEmExecucao(*conexaoDaOutra, QStringLiteral("ESTACAO-2"));
    paga(1, QStringLiteral("ESTACAO-3"), nullptr);
    paga(2, QStringLiteral("ESTACAO-3"), nullptr);
    paga(6, QStringLiteral("ESTACAO-2"), conexaoDaOutra.get());
    const QString pergunta = QStringLiteral("A baixa da parcela 977/%1 (boleto %2 da conta 77)%3 não foi enviada ao banco.\r"
                                            "Titulo referente a boleto, Deseja gerar arquivo de remessa da baixa?");
    const auto deOutra = [](const char *estacao) {
        return QStringLiteral(", recebida na estação %1 em 11/03/2026 10:15 (que não está aberta),")
            .arg(QLatin1String(estacao));
    };
    prompt.limpa();
    prompt.respondeSim(); // 977/1
    prompt.respondeNao(); // 977/2
    EXPECT_TRUE(modulo->IniciaBoleta(77, 0));
    int n = modulo->IniciaRemessa(77);
    EXPECT_TRUE(modulo->InsereBoleto(977, 4, n, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
    ASSERT_TRUE(modulo->GerarRemessa(n)) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta), (QStringList{pergunta.arg(1).arg(QStringLiteral("00001"), deOutra("ESTACAO-3")),
                                                                pergunta.arg(2).arg(QStringLiteral("00002"), deOutra("ESTACAO-3"))}));
    EXPECT_EQ(TitulosDoArquivo(modulo->ArquivoRemessa()), (QStringList{QStringLiteral("977/4"), QStringLiteral("B 977/1")}));
    EXPECT_EQ(Campo(977, 1, "BOLETO_BAIXA_BANCO") + Campo(977, 1, "BOLETO_REMESSA_BAIXA"), QStringLiteral("S2"));
    EXPECT_EQ(Campo(977, 2, "BOLETO_BAIXA_BANCO") + Campo(977, 2, "BOLETO_REMESSA_BAIXA") +
                  Campo(977, 2, "BOLETO_BAIXA_ESTACAO"),
              QStringLiteral("NESTACAO-1"));
    EXPECT_EQ(Campo(977, 6, "BOLETO_BAIXA_BANCO") + Campo(977, 6, "BOLETO_BAIXA_ESTACAO"), QStringLiteral("PESTACAO-2"));
    // Written or declined: never asked again; 977/6 is ESTACAO-2's.
    EXPECT_EQ(remessa({5}), QStringList{QStringLiteral("ARQUIVO 3")} + Controles(977, {5}));
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta), QStringList());

    // Owed at this station when it stopped, and ESTACAO-2's once it
    // stopped: this station's start asks, once each.
    paga(3, RetornaNomeComputador().left(100), nullptr);
    conexaoDaOutra->close();
    for (int vez = 1; vez <= 2; ++vez) {
        prompt.limpa();
        boletos::TDMBoletos partida;
        partida.ConcluiPendenciasDaPartida();
        EXPECT_EQ(prompt.textos(PromptKind::Pergunta).join(QLatin1Char('\n')).toStdString(),
                  (vez == 1 ? QStringList{pergunta.arg(3).arg(QStringLiteral("00003"), QString()),
                                          pergunta.arg(6).arg(QStringLiteral("00004"), deOutra("ESTACAO-2"))}
                            : QStringList())
                      .join(QLatin1Char('\n'))
                      .toStdString())
            << vez;
        if (vez == 1) {
            EXPECT_EQ(TitulosDoArquivo(partida.ArquivoRemessa()),
                      (QStringList{QStringLiteral("B 977/3"), QStringLiteral("B 977/6")}));
        }
    }
    EXPECT_EQ(Campo(977, 3, "BOLETO_BAIXA_BANCO") + Campo(977, 3, "BOLETO_REMESSA_BAIXA"), QStringLiteral("S4"));
    EXPECT_EQ(Campo(977, 6, "BOLETO_BAIXA_BANCO") + Campo(977, 6, "BOLETO_REMESSA_BAIXA") +
                  Campo(977, 6, "BOLETO_BAIXA_ESTACAO"),
              QStringLiteral("S4ESTACAO-1"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT VUZONUMEROARQUIVOREMESSA FROM CONTAS_CORRENTE WHERE COD_CONTA = 77")),
              QStringLiteral("5"));

    // A batch of write-offs another remittance wrote or another station
    // declined: each said where it went, never as nothing to send.
    Executa(QStringLiteral("UPDATE CONTAS_RECEBER SET DTPAGTO_CTR = '2026-03-11', NOSSO_NUMERO_BOLETO_PRE = '00099', "
                           "CODIGO_CONTA = 77, BOLETO_BAIXA_BANCO = 'N', BOLETO_BAIXA_ESTACAO = 'ESTACAO-2', "
                           "BOLETO_BAIXA_DECISAO = '2026-03-11 10:20:00' WHERE COD_CTR = 977 AND SEQUENCIA_CTR = 7"));
    prompt.limpa();
    ASSERT_TRUE(modulo->IniciaBoleta(77, 0));
    n = modulo->IniciaRemessa(77);
    EXPECT_TRUE(modulo->InsereBoleto(977, 1, n, false, OcorrenciaBoleto::RemessaBaixar)) << Mensagens();
    EXPECT_TRUE(modulo->InsereBoleto(977, 7, n, false, OcorrenciaBoleto::RemessaBaixar)) << Mensagens();
    EXPECT_FALSE(modulo->GerarRemessa(n));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("A baixa da parcela 977/1 já foi enviada ao banco na remessa 2, gravada pela "
                                         "estação ESTACAO-1 em 10/03/2026 09:30 na pasta %1. A baixa da parcela 977/7 "
                                         "já foi recusada na estação ESTACAO-2 em 11/03/2026 10:20. Nenhum arquivo de "
                                         "remessa foi gerado.")
                              .arg(QFileInfo(home.filePath(QStringLiteral("ZelkorPaf/Remessa"))).canonicalFilePath()
                                   + QLatin1Char('/'))});
    DefineNomeMaquina(QString());
}
