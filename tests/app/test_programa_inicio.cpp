// The program started as main() starts it (ProgramaFixture): the modules in
// their order, the sale command of a cashier, the receipt of the report
// module, the station and the application in the audit rows, the
// identification of the attention window and of the support e-mail, the
// WhatsApp greeting, the unverified state registration, the static PIX, and
// the windows the data module and the routines open through the start-up's
// hooks.
#include "tests/support/ProgramaFixture.h"
#include "tests/support/net/TestServers.h"

#include "core/data/CreditoCliente.h"
#include "core/data/Direitos.h"
#include "core/data/Impressora.h"
#include "core/data/Operadora.h"
#include "core/data/SuporteEmail.h"
#include "core/data/UDM.h"
#include "core/routines/Download.h"
#include "core/routines/Logs.h"
#include "core/routines/PixEstatico.h"
#include "core/routines/dmPopUp.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/FrmAtencao.h"
#include "core/screens/FrmDownload.h"
#include "core/screens/FrmStatus.h"
#include "core/screens/UConfigImpressora.h"
#include "reports_messaging/dmRelatorios.h"
#include "reports_messaging/udmWhatsapp.h"
#include "sale/screens/UVendasCaixa.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Runs the whole start-up against a test database and home folder, then checks what it left
// behind: modules, windows, audit rows, mail and HTTP traffic. A case puts its rows and settings
// in place, calls IniciaCaixa or IniciaAdmin, and stops at once if no main window comes back,
// printing the recorded messages. After that it works on the program's own globals, such as DM,
// dmRelatorios and frmAtencao. The shared prompt recorder keeps messages between steps, so it is
// cleared just before a step whose messages are compared.
class Programa : public ProgramaFixture {
protected:
    // The base runs first, then the station name is written, so it is in place before a test body
    // starts the program. The value " caixa 7 " is expected back as "CAIXA 7" in the audit rows
    // and in the attention window, that is, without the blanks and in capitals.
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        // The station's name as a technician sets it, blanks included.
        GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"),
                 QStringLiteral("NomeComputador"), QStringLiteral(" caixa 7 "));
    }
    // A register period of today held by the cashier (user 2).
    void CaixaAbertoHoje()
    {
        // Period 41 belongs to company 1 and register 1, which the attention window later shows as
        // [1/41]. The date comes from the database server, so the row counts as today's whenever
        // the test runs.
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
    }
    // Joins the text of the files in the home folder's temp/Log. A missing folder or a file that
    // won't open adds nothing, so an empty result can also mean that no log was written. The bytes
    // are read as Latin-1, so search for plain ASCII words, which read the same in other common
    // encodings.
    QString ErroLog() const
    {
        QString texto;
        const QDir pasta(home.path() + QStringLiteral("/temp/Log"));
        for (const QString &f : pasta.entryList(QDir::Files)) {
            QFile arquivo(pasta.filePath(f));
            if (arquivo.open(QIODevice::ReadOnly))
                texto += QString::fromLatin1(arquivo.readAll());
        }
        return texto;
    }
};

} // namespace

TEST_F(Programa, ModulosDasAreasNaOrdemDaPartida)
{
    // The list of calls is global and may hold entries from before this start-up, which would
    // spoil the exact comparison below.
    ChamadasModulos().chamadas.clear();
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    EXPECT_TRUE(janela->isVisible());
    // The casts prove that the globals hold the classes of the report and messaging areas, not
    // just some object of the type the core declares. A null global fails here too.
    EXPECT_NE(dynamic_cast<TdmWhatsappApi *>(dmWhatsapp), nullptr);
    EXPECT_NE(dynamic_cast<relatorios::TdmRelatorios *>(dmRelatorios), nullptr);
    EXPECT_NE(dynamic_cast<TdmPortabilidadeServico *>(dmPortabilidade), nullptr);
    EXPECT_NE(dmPopUp, nullptr);
    EXPECT_NE(frmAtencao.data(), nullptr);
    // Each module once, in the start-up order: six before the main window
    // (with the SMS module, for the company choice's notice), the rest after
    // the login.
    QStringList criados;
    // Keeps the creation entries and reduces them to the class name. For example,
    // "Cria(8TdmMysql)" loses its five leading characters and becomes "8TdmMysql)", and the
    // pattern then removes the leading digits and the closing bracket, leaving "TdmMysql".
    for (const QString &c : ChamadasModulos().chamadas)
        if (c.startsWith(QStringLiteral("Cria(")))
            criados << c.mid(5).remove(QRegularExpression(QStringLiteral("^[0-9]+|\\)$")));
    // Comparing the whole list catches a missing, repeated, additional or misplaced module. A
    // module added to the start-up has to be entered here at its place.
    EXPECT_EQ(criados, (QStringList{"TdmMysql", "TdmSistema", "TdmPix", "TdmAPI", "TdmWhatsapp", "TdmLeitorDigital",
                                    "TdmSms", "TdmRelatorios", "TDMBoletos", "TdmPopUp", "TFrmDadosCliente",
                                    "TdmPortabilidade"}));
}

// A cashier of a non-fiscal register (the sale menu item hidden by the
// register's settings) opens the sale from the big button.
TEST_F(Programa, OCaixaAbreAVendaPeloBotao)
{
    CaixaAbertoHoje();
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // These two lines fix the starting condition. With the menu item visible, the click below
    // would no longer show that the button works without it.
    ASSERT_FALSE(janela->M001->isVisible());
    ASSERT_TRUE(janela->btnEcf->isVisible());

    // The program's own sale screen: free, so it closes at once.
    bool telaVenda = false;
    // The click does not return while the sale screen is open, so the check has to be queued
    // beforehand. The timer fires inside the screen's own event loop, notes what it sees and
    // closes the screen, which lets the click return.
    QTimer::singleShot(0, [&] {
        telaVenda = FrmVendasCaixa && FrmVendasCaixa->Tag == 0;
        if (FrmVendasCaixa)
            FrmVendasCaixa->close();
    });
    prompt.limpa();
    janela->btnEcf->click();
    EXPECT_TRUE(telaVenda);
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();

    int vendas = 0;
    bool principalEscondida = false;
    // From here on the sale screen is a plain dialog made by this function, so the test can count
    // openings and watch the main window. The audit check below still expects a row for this
    // opening, which means the row must come from the code that opens the screen and not from the
    // screen itself.
    RegistraTelaTeste(Telas::VendasCaixa, [&](QWidget *pai, const PedidoTela &p) -> QWidget * {
        ++vendas;
        EXPECT_EQ(p.tag, 0);
        auto *d = new QDialog(pai);
        // The main window leaves once the sale screen has the keyboard.
        QTimer::singleShot(0, d, [&, d] {
            // Handles events for up to three seconds until the main window is hidden. The dialog
            // is accepted even if that never happens, so a failure shows up in the expectation
            // below instead of leaving the click blocked.
            principalEscondida = QTest::qWaitFor([&] { return !janela->isVisible(); }, 3000);
            d->accept();
        });
        return d;
    });
    prompt.limpa();
    janela->btnEcf->click();
    EXPECT_EQ(vendas, 1);
    EXPECT_TRUE(principalEscondida);
    // Once the sale screen is gone the main window must be back and its button usable again, or
    // the cashier could not start another sale.
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(janela->btnEcf->isEnabled());
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
    // Each entry into the sale is recorded for this station and program.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO_LOG WHERE EVENTO = 'Entrou' AND TELA = 'FrmVendasCaixa' "
                                   "AND COD_USU = 2 AND COMPUTADOR = 'CAIXA 7' AND APLICACAO = 'PDV-NFCE ZelkorSoft'"))
                  .toInt(),
              2);

    // Hidden and switched off: refused.
    janela->M001->setEnabled(false);
    // The item was already hidden when both clicks above succeeded, so hiding alone does not
    // refuse the sale. The refusal is expected once the widget is disabled and this property is
    // false as well.
    janela->M001->setProperty("Habilitado", false);
    prompt.limpa();
    janela->btnEcf->click();
    // The count stays at 1 because the refusal comes before any sale screen is created.
    EXPECT_EQ(vendas, 1);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QString::fromUtf8("Não autorizado")});
}

// Prints one stored sale through two of the report module's receipt methods and reads the rendered
// documents instead of sending them to a printer.
TEST_F(Programa, CupomNaoFiscalDoModuloDeRelatorios)
{
    // The three inserts agree with each other: 2 units at 10 with no discount make 20.00, which is
    // both the sale's total and the single payment. Keep them in step when changing a value.
    Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, HORA, COD_EMP, COD_CAI, COD_USU, COD_CLI, TOTAL_VEN) "
                           "VALUES (900, CURRENT_DATE, CURRENT_TIME, 1, 1, 2, 2, 20.00)"));
    Executa(QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                           "VALUES (900, 1, 1, 1, 2, 10, 0, 0)"));
    Executa(QStringLiteral("INSERT INTO VENDAS_FORMAS_PAGAMENTO (COD_VENDA, COD_FORMA, VALOR) VALUES (900, 1, 20.00)"));
    QList<pdv::print::RenderedDocument> documentos;
    // Diverts rendered documents into the local list. The function refers to that list by
    // reference, so it must not stay installed after the test ends.
    DefineSaidaDocumento([&](const pdv::print::RenderedDocument &d, const SaidaImpressao &) { documentos << d; });
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_NE(dmRelatorios, nullptr);
    EXPECT_NO_THROW(dmRelatorios->ImpressaoCupomNaoFiscal(900, false));
    EXPECT_NO_THROW(dmRelatorios->ImpressaoCupomNaoFiscal4(900, true));
    // Takes the diversion out before the assertions, because a failing ASSERT leaves the test at
    // once and would skip a later reset.
    DefineSaidaDocumento({});
    ASSERT_EQ(documentos.size(), 2);
    for (const pdv::print::RenderedDocument &d : documentos) {
        const QString texto = d.dump();
        EXPECT_TRUE(texto.contains(QStringLiteral("Venda: 900"))) << texto.toStdString();
        // The product's name is in none of the rows inserted above, so finding it shows that the
        // receipt looked up product 1.
        EXPECT_TRUE(texto.contains(QStringLiteral("ARROZ TIPO 1 5KG"))) << texto.toStdString();
    }
}

// Every audit row names the station by its INI name and the program by its
// title.
TEST_F(Programa, RegistrosDeAuditoriaComEstacaoEAplicacao)
{
    CaixaAbertoHoje();
    // CaixaAbertoHoje gives the period to user 2, but this case logs in as the administrator, so
    // the period is handed to user 1 before the start.
    Executa(QStringLiteral("UPDATE ABRE_FECHA_CAIXA SET COD_USU = 1 WHERE CODIGO = 41"));
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // The cash movements below belong to an open register period, so the test stops here if the
    // period is not recognised.
    ASSERT_TRUE(DM->VerificaSituacaoCaixa());
    EXPECT_TRUE(DM->Acesso(QStringLiteral("C204"), QStringLiteral("I"), -1)); // super group: REGISTRO_LOG
    EXPECT_TRUE(DM->GravaSangria(Currency::fromInt(10), QStringLiteral("troco")));
    EXPECT_TRUE(DM->GravaSuprimento(Currency::fromInt(5), QStringLiteral("fundo")));
    RegistraLogOrcamento(50, 3, 96, QStringLiteral("lida errada"));
    RegistraLogUsuario(QStringLiteral("Saiu"), QStringLiteral("FrmPadraoVidODo"));
    // The returned code is the key of the new row and is used below to read back its application
    // and version.
    const int liberacao = RegistraLiberacao(47449, QStringLiteral("teste"), 1);
    EXPECT_GT(liberacao, 0);
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();

    // Pairs each audit table with its station column, whose name differs: four tables use
    // COMPUTADOR and two use NOME_COMPUTADOR. A new audit table can be covered by adding a pair
    // here and a call above that writes to it.
    const struct {
        const char *tabela, *coluna;
    } rows[] = {
        {"REGISTRO_LOG", "COMPUTADOR"},   {"SANGRIAS_ECF", "COMPUTADOR"},
        {"SUPRIMENTOS_ECF", "COMPUTADOR"}, {"ORCAMENTO_REG_ENTREGA", "NOME_COMPUTADOR"},
        {"USUARIO_LOG", "COMPUTADOR"},    {"LIBERACOES", "NOME_COMPUTADOR"},
    };
    for (const auto &r : rows) {
        const QString sql = QStringLiteral("SELECT COUNT(*), MIN(%1), MAX(%1) FROM %2")
                                .arg(QString::fromLatin1(r.coluna), QString::fromLatin1(r.tabela));
        // Without a row in the table the next check would pass with nothing to examine, so at
        // least one is required first.
        EXPECT_GE(Valor(sql).toInt(), 1) << r.tabela;
        // IS DISTINCT FROM also counts rows whose station is NULL. A plain <> would yield unknown
        // for them and leave them out, hiding a row written without a station.
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS DISTINCT FROM 'CAIXA 7'")
                            .arg(QString::fromLatin1(r.tabela), QString::fromLatin1(r.coluna)))
                      .toInt(),
                  0)
            << r.tabela;
    }
    EXPECT_EQ(Valor(QStringLiteral("SELECT MIN(APLICACAO) FROM USUARIO_LOG")).toString(),
              QStringLiteral("PDV-NFCE ZelkorSoft"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT APLICATIVO FROM LIBERACOES WHERE CODIGO = %1").arg(liberacao)).toString(),
              QStringLiteral("PDV-NFCE ZelkorSoft"));
    // The row is expected to hold at most the first 20 characters of the version, so the expected
    // text is cut the same way.
    EXPECT_EQ(Valor(QStringLiteral("SELECT VERSAO FROM LIBERACOES WHERE CODIGO = %1").arg(liberacao)).toString(),
              sVersao.left(20));
}

// The attention window and the support e-mail identify the session.
TEST_F(Programa, JanelaDeAtencaoEEmailDeSuporteIdentificamASessao)
{
    pdv::testnet::TestSmtpServer smtp;
    const QString secao = QStringLiteral("EmailSuporte");
    GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Servidor"), QStringLiteral("127.0.0.1"));
    // The test server picks its port, so the setting is taken from the running server. These
    // entries are written before the program starts.
    GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Porta"), QString::number(smtp.port()));
    GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Seguranca"), QStringLiteral("NENHUMA"));
    GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Remetente"), QStringLiteral("caixa@loja.test"));
    GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Destinatario"), QStringLiteral("suporte@loja.test"));
    GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Destinatario2"), QStringLiteral("plantao@loja.test"));
    CaixaAbertoHoje();
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // The caption checked below carries the register and its period as [1/41], so the open period
    // has to be recognised before the window is prepared.
    ASSERT_TRUE(DM->VerificaSituacaoCaixa());

    ASSERT_NE(frmAtencao.data(), nullptr);
    TfrmAtencao *w = frmAtencao;
    // The text given here must turn up again in the body of the support e-mail, which ties the
    // message to the failure on display.
    w->Prepara(QStringLiteral("Falha de teste"), QString(), false, 10);
    w->show();
    // The window shows the company's name with its accents, while the e-mail checked further down
    // is expected to carry it without them.
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lblMensagem"))->text(),
              QString::fromUtf8("Usu: [2]CAIXA CX: [1/41] Fant: Mercadinho Demonstração"));
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lblMensagem2"))->text(),
              QString::fromUtf8("Comp.: [CAIXA 7] Versão: [") + sVersao.trimmed() + QStringLiteral("] "));

    prompt.limpa();
    w->findChild<QPushButton *>(QStringLiteral("btnEnviarEmail"))->click();
    w->hide();
    ASSERT_TRUE(smtp.waitForMessages(1));
    const pdv::testnet::ReceivedMail m = smtp.messages().first();
    // Both support addresses are expected as recipients of a single message, in the order of the
    // settings.
    EXPECT_EQ(m.recipients, (QList<QByteArray>{"suporte@loja.test", "plantao@loja.test"}));
    // In a multipart message the readable text is the first part, and otherwise it is the body
    // itself. Taking both forms keeps the checks valid whether or not the mail carries
    // attachments.
    const QByteArray corpo = pdv::testnet::parseMime(m.data).parts.isEmpty()
                                 ? pdv::testnet::parseMime(m.data).body
                                 : pdv::testnet::parseMime(m.data).parts.first().body;
    for (const QString &linha : {QStringLiteral("Fantasia: Mercadinho Demonstracao"),
                                 QStringLiteral("Empresa: MERCADINHO DEMONSTRACAO LTDA"),
                                 QStringLiteral("Cidade: Goiania"), QStringLiteral("Versao: ") + sVersao.trimmed(),
                                 QStringLiteral("Falha de teste")})
        EXPECT_TRUE(corpo.contains(linha.toUtf8())) << linha.toStdString() << "\n" << corpo.constData();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Email Enviado")});

    // Without the support addresses nothing is sent, and the user is told.
    GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Destinatario"), QString());
    // Both addresses must be blank to reach the refusal. They are changed while the program runs,
    // so the test also expects the settings to be taken up without a restart.
    GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Destinatario2"), QString());
    prompt.limpa();
    w->show();
    w->findChild<QPushButton *>(QStringLiteral("btnEnviarEmail"))->click();
    w->hide();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QString::fromUtf8("Email não informado")});
    // The one message counted is the earlier one, so the second click sent nothing.
    EXPECT_EQ(smtp.messages().size(), 1);
}

TEST_F(Programa, AvisoDoSistemaPorWhatsappComASaudacao)
{
    pdv::testnet::TestHttpServer servidor;
    servidor.on("POST", "/mensagem", pdv::testnet::CannedResponse::json("{}"));
    // One column holds both the service address and the token, separated by ##. The part before it
    // leads the requests to the local server, and the part after it is expected in the
    // Authorization header as "Bearer segredo".
    Executa(QStringLiteral("UPDATE PARAMETROS SET TOKEN_WHATSAPP = '%1##segredo' WHERE COD_EMP = 1")
                .arg(servidor.url(QStringLiteral("/mensagem"))));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_NE(dmSistema, nullptr);
    EXPECT_EQ(dmSistema->sSaudacao, QStringLiteral("*ZelkorSoft Empresarial: COMUNICA*##########"));

    // Two numbers in one string, parted by a comma and a blank and written with different
    // punctuation, must give two requests.
    EnviaWhatsappSistema(QStringLiteral("62 99999-0000, 6288880000"), QStringLiteral("Credito nao lancado"));
    ASSERT_EQ(servidor.requestCount(), 2);
    for (const pdv::testnet::RecordedRequest &r : servidor.requests()) {
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        // The # signs that end the stored greeting must not reach the customer. The message shows
        // line breaks in their place, followed by the text on a line of its own.
        EXPECT_TRUE(o.value(QStringLiteral("body"))
                        .toString()
                        .startsWith(QStringLiteral("*ZelkorSoft Empresarial: COMUNICA*\r\n\r\nCredito nao lancado\r\n")))
            << r.body.constData();
        EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer segredo"));
    }
    // Without numbers: one message, without the greeting.
    EnviaWhatsappSistema(QString(), QStringLiteral("Sem numero"));
    // The count runs on from the two requests above, so 3 means that exactly one more was sent.
    ASSERT_EQ(servidor.requestCount(), 3);
    EXPECT_TRUE(QJsonDocument::fromJson(servidor.lastRequest().body)
                    .object()
                    .value(QStringLiteral("body"))
                    .toString()
                    .startsWith(QStringLiteral("Sem numero\r\n")));
}

// An unverified registration must not stop the user: the check reports that it did not verify,
// validation lets the number pass, and the log takes the notice.
TEST_F(Programa, InscricaoEstadualNaoVerificadaSemMensagem)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    prompt.limpa();
    EXPECT_EQ(VerificaInscricaoEstadual(QStringLiteral("10.123.456-7"), QStringLiteral("GO")),
              SituacaoInscricao::NaoVerificada);
    // This number differs from the one above only in its last digit, 8 instead of 7, and is
    // accepted as well, so acceptance says nothing about the check digit.
    EXPECT_TRUE(ValidaInscricaoEstadual(QStringLiteral("10.123.456-8"), QStringLiteral("GO")));
    EXPECT_TRUE(ValidaInscricaoEstadual(QStringLiteral("ISENTO"), QStringLiteral("GO")));
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
    // Three calls were made but the notice may appear just once, which keeps repeated checks from
    // filling the log.
    EXPECT_EQ(ErroLog().count(QStringLiteral("verificadas")), 1) << ErroLog().toStdString();
}

TEST_F(Programa, ChavePixLongaDemaisEPixInvalido)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    prompt.limpa();
    QImage img;
    QString payload;
    // The key is 80 characters long. A static PIX payload writes field lengths with two digits, so
    // a field ends at 99, and the account field would need 18 for its identifier plus 4 and 80 for
    // the key, 102 in all.
    GeraQRCodePix(QStringLiteral("Aleatoria"), QString(80, QLatin1Char('a')), QStringLiteral("Venda 1"),
                  QStringLiteral("1,00"), img, payload);
    // On refusal both outputs must stay empty, so a caller can't show or print a half-built code.
    EXPECT_TRUE(payload.isEmpty());
    EXPECT_TRUE(img.isNull());
    ASSERT_EQ(prompt.registros().size(), 1);
    EXPECT_EQ(prompt.registros()[0].texto, QString::fromUtf8("Pix inválido !"));
}

// A shop's database an earlier version left with its pages unforced is
// opened by the program's start-up with its forced writes back on: every
// page then reaches the disk in the engine's order.
TEST_F(Programa, BancoDaEstacaoDeixadoSemForcarVoltaAForcarCadaPagina)
{
    // The setting is stored in the database file itself, so it is switched off before the start-up
    // opens the file. Doing it afterwards would test nothing.
    pdv::test::setForcedWrites(base->path(), false);
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // A separate transaction, begun after the start-up, matters because Firebird's monitoring
    // tables keep the same picture throughout a transaction. In MON$FORCED_WRITES the value 1
    // means that forced writes are on.
    pdv::db::Transaction t(&DM->IBDatabase);
    t.startReadOnly();
    pdv::db::Query q(&DM->IBDatabase, &t);
    q.setSQL(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    t.commit();
}

TEST_F(Programa, JanelasDoNucleoInstaladasPelaPartida)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();

    // The web-service status of the data module.
    DM->OnStatusNFCe(QStringLiteral("Enviando NFC-e..."));
    // A status text must create and show the window, and an empty text must take it away again.
    // The last check accepts either a hidden window or one already destroyed.
    ASSERT_TRUE(frmStatus);
    EXPECT_TRUE(frmStatus->isVisible());
    DM->OnStatusNFCe(QString());
    EXPECT_FALSE(frmStatus && frmStatus->isVisible());

    // The download window of the routines, left at once.
    bool viuDownload = false;
    // Queued before the call because BaixaArquivo does not return while its window is open.
    // Rejecting the window ends the wait, and the call must then report failure.
    QTimer::singleShot(0, [&] {
        viuDownload = frmDownload && frmDownload->isVisible();
        if (frmDownload)
            frmDownload->reject();
    });
    EXPECT_FALSE(BaixaArquivo(QStringLiteral("c:\\Dest"), QStringLiteral("Nada.zip"), true, false));
    EXPECT_TRUE(viuDownload);

    // The printer choice of the data module, cancelled.
    bool viuImpressoras = false;
    QTimer::singleShot(0, [&] {
        viuImpressoras = frmConfigImpressoras && frmConfigImpressoras->isVisible();
        if (frmConfigImpressoras)
            frmConfigImpressoras->reject();
    });
    prompt.limpa();
    // Asking for the path of this printer opens the choice window, which the timer above cancels.
    // The empty result tells the caller that no printer was chosen.
    EXPECT_EQ(RetornaCaminhoImpressora(QStringLiteral("@@teste")), QString());
    EXPECT_TRUE(viuImpressoras);
}
