// Printing a receipt again, its e-mail (one or several receipts) and its SMS.
#include "apoio_gerenciar.h"

#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"

#include <QDialog>
#include <QTimer>

using namespace gerenciar_teste;

namespace {

// Runs the management screen's print, e-mail and SMS keys against sales stored in the test
// database. The e-mail form is replaced by a factory that records what the screen asked for and
// closes by itself, so F9 finishes with no operator and the tests read the recorded fields
// afterwards.
class EnviosNFCe : public GerenciarNFCe {
protected:
    void SetUp() override
    {
        GerenciarNFCe::SetUp();
        // The e-mail form, as the screen fills it.
        RegistraTela(Telas::SendEmail, [this](QWidget *pai, const PedidoTela &p) -> QWidget * {
            // Keeps its own copy of the request, so the tests can still read the fields after the
            // form has closed.
            emails << p;
            auto *d = new QDialog(pai);
            // Accepted from the event loop, after this factory has returned the dialog. With the
            // dialog as context, the timer does nothing if the dialog is destroyed first.
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        });
    }
    void TearDown() override
    {
        // The registered factory holds this fixture's pointer, so it has to go before the fixture
        // does.
        RemoveEntradaTela(Telas::SendEmail);
        GerenciarNFCe::TearDown();
    }
    // The sale's receipt customer, as the closing stores it.
    void ClienteDoCupom(int venda)
    {
        // The name and document appear in the e-mail body. The blanks around the mobile matter:
        // the SMS test expects the number without them.
        Executa(QStringLiteral("UPDATE VENDAS SET R04_NOME_CLIENTE = 'ANA', R04_CNPJ_CLIENTE = '529.982.247-25', "
                               "R04_CELULAR_CLIENTE = ' (62) 98111-2222 ' WHERE COD_VEN = %1")
                    .arg(venda));
    }
    // Filters the shared call record anew each time, so its count covers everything since that
    // record was last cleared.
    QStringList Sms() const { return ChamadasModulos().chamadas.filter(QStringLiteral("InsereSmsMysql(")); }

    // One entry for each form opened, in order; prompt.limpa() does not empty it.
    QList<PedidoTela> emails;
};

} // namespace

TEST_F(EnviosNFCe, ImprimeDeNovoSoAAutorizada)
{
    const int autorizada = VendaAutorizada();
    const int semResposta = VendaSemResposta();
    const int contingencia = VendaContingencia();
    // Drops whatever making the three sales printed, so the exact comparison after F8 sees the
    // reprint alone.
    impressora->impressos.clear();
    const VendaGravada v = LeVendaGravada(*base, autorizada);
    AbreTela();
    MostraTudo();
    ASSERT_TRUE(Seleciona(autorizada));
    Tecla(Qt::Key_F8);
    EXPECT_EQ(impressora->impressos, QStringList{v.chave + "|" + v.protocolo + "|1"});
    EXPECT_TRUE(Atencoes().isEmpty()) << Mensagens();

    struct Caso {
        int venda;
        const char *mensagem;
    };
    for (const Caso &c : {Caso{semResposta, "CUPOM FISCAL sem autorização"},
                          Caso{contingencia, "NFCe em CONTINGENCIA\rNão pode ser impressa!"}}) {
        // Without this the exact comparison below would also find the previous refusal's message.
        prompt.limpa();
        ASSERT_TRUE(Seleciona(c.venda));
        Tecla(Qt::Key_F8);
        EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8(c.mensagem)});
    }
    // This sale still has no authorization, yet now gets the voided message: being voided takes
    // precedence over lacking the protocol.
    Executa(QStringLiteral("UPDATE VENDAS SET INUTILIZADA = 'S' WHERE COD_VEN = %1").arg(semResposta));
    prompt.limpa();
    ASSERT_TRUE(Seleciona(semResposta));
    Tecla(Qt::Key_F8);
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("NFCe INUTILIZADA\rNão pode ser impressa!")});
    // Still the one print from the authorized sale; the three refusals added none.
    EXPECT_EQ(impressora->impressos.size(), 1);
    // Nothing left in the working folder by a refused print.
    EXPECT_TRUE(QDir(PastaTrabalhoNFCe()).entryList({"*-nfce.xml"}).isEmpty());
}

TEST_F(EnviosNFCe, EmailDeUmaNFCeLevaXmlEPdfEODeVariasOsXmlsDasAutorizadas)
{
    const int venda = VendaAutorizada();
    ClienteDoCupom(venda);
    // The addresses come from the customer's record, not from the receipt, and both end up in the
    // recipient field joined by a semicolon.
    Executa(QStringLiteral("UPDATE CLIENTE SET EMAIL_CLI = 'ana@exemplo.com.br', "
                           "EMAIL_CONTADOR_CLI = 'contador@exemplo.com.br' WHERE COD_CLI = 1"));
    const int semResposta = VendaSemResposta();
    const VendaGravada v = LeVendaGravada(*base, venda);
    AbreTela();
    MostraTudo();
    ASSERT_TRUE(Seleciona(venda));
    Tecla(Qt::Key_F9);

    ASSERT_EQ(emails.size(), 1) << Mensagens();
    // A reference into the recorded list, which may move its elements when it grows, so read it
    // only before the next form opens.
    const QVariantMap &e = emails[0].campos;
    EXPECT_EQ(emails[0].tag, 0);
    EXPECT_EQ(e.value("edtPara").toString(), "ana@exemplo.com.br;contador@exemplo.com.br");
    EXPECT_EQ(e.value("edtAssunto").toString(), QStringLiteral("NFC-e N. %1 Enviado: 10/03/2026").arg(v.numero));
    const QStringList anexos = e.value("Anexos").toStringList();
    ASSERT_EQ(anexos.size(), 2);
    EXPECT_EQ(anexos[0], PastaTrabalhoNFCe() + v.chave + "-nfce.xml");
    EXPECT_EQ(lerArquivo(anexos[0]), v.xml);
    EXPECT_EQ(anexos[1], PastaTrabalhoNFCe() + v.chave + "-nfe.pdf");
    EXPECT_EQ(impressora->impressos.last(), "PDF|" + v.chave);
    const QStringList linhas = e.value("MemoMensagem").toString().split('\n');
    // Only the first nine lines are compared by position; the company name further down is just
    // searched for.
    EXPECT_EQ(linhas.mid(0, 9),
              (QStringList{QStringLiteral("Esta mensagem refere-se a Nota Fiscal Consumiro Eletronica de numero [%1] "
                                          "emitida para:")
                               .arg(v.numero),
                           "", "", "Nome: ANA", "CPF/CNPJ: 529.982.247-25", "", "", "Chave de acesso: " + v.chave,
                           "Protocolo: " + v.protocolo}));
    EXPECT_TRUE(e.value("MemoMensagem").toString().contains("<b>MERCADINHO DEMONSTRACAO LTDA</b>"));

    // The receipt without its authorization is refused alone and left out of several.
    prompt.limpa();
    ASSERT_TRUE(Seleciona(semResposta));
    Tecla(Qt::Key_F9);
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("NFCe não autorizada")});
    EXPECT_EQ(emails.size(), 1);

    QTest::mouseClick(tela->chkSelecionarMultiplasNFCe, Qt::LeftButton);
    EXPECT_FALSE(tela->btnCFEnviar->isEnabled());
    EXPECT_FALSE(tela->btnCFImprimir->isEnabled());
    EXPECT_FALSE(tela->btnCFCancelamento->isEnabled());
    EXPECT_TRUE(tela->btnCFEnviarEmail->isEnabled());
    ASSERT_TRUE(tela->ChkCFSelecionarTodos->isVisible());
    QTest::mouseClick(tela->ChkCFSelecionarTodos, Qt::LeftButton);
    EXPECT_EQ(tela->ChkCFSelecionarTodos->text(), "DesMarcar Todas CF");
    // Marking all takes the unauthorized receipt too; it is left out later, when the e-mail is put
    // together.
    EXPECT_EQ(tela->VendasSelecionadas(), (QList<int>{venda, semResposta}));
    Tecla(Qt::Key_F9);
    ASSERT_EQ(emails.size(), 2) << Mensagens();
    const QVariantMap &varias = emails[1].campos;
    // Several receipts may belong to different customers, so no recipient is proposed, and the
    // subject carries the shop's name instead of a receipt number.
    EXPECT_TRUE(varias.value("edtPara").toString().isEmpty());
    EXPECT_EQ(varias.value("edtAssunto").toString(), "NFC-e [Mercadinho] Enviado: 10/03/2026");
    // One XML for two marked sales, and no PDF, unlike the e-mail of a single receipt.
    EXPECT_EQ(varias.value("Anexos").toStringList(), QStringList{PastaTrabalhoNFCe() + v.chave + "-nfce.xml"});
    const QString corpo = varias.value("MemoMensagem").toString();
    EXPECT_TRUE(corpo.contains(QStringLiteral("Número: %1      Série: 1\nChave de acesso: %2\nProtocolo: %3\n")
                                   .arg(v.numero)
                                   .arg(v.chave, v.protocolo)))
        << corpo.toStdString();
    EXPECT_TRUE(corpo.contains("CNPJ: 12.345.678/0001-95"));
    EXPECT_FALSE(corpo.contains(LeVendaGravada(*base, semResposta).chave));

    QTest::mouseClick(tela->ChkCFSelecionarTodos, Qt::LeftButton);
    EXPECT_EQ(tela->ChkCFSelecionarTodos->text(), "Marcar Todas CF");
    EXPECT_TRUE(tela->VendasSelecionadas().isEmpty());
    QTest::mouseClick(tela->chkSelecionarMultiplasNFCe, Qt::LeftButton);
    EXPECT_TRUE(tela->btnCFEnviar->isEnabled());
    EXPECT_FALSE(tela->ChkCFSelecionarTodos->isVisible());
}

TEST_F(EnviosNFCe, SmsComOValorDaVendaEOLinkDoComprovante)
{
    const int venda = VendaAutorizada();
    ClienteDoCupom(venda);
    const VendaGravada v = LeVendaGravada(*base, venda);
    // The message carries the sale's own time, so the expected text is built from the stored
    // value.
    const QString dataHora =
        Valor(QStringLiteral("SELECT DATA_HORA_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toDateTime().toString(
            "dd/MM/yyyy hh:mm");
    AbreTela();
    MostraTudo();
    ASSERT_TRUE(Seleciona(venda));

    Tecla(Qt::Key_F10);
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("SMS não habilitado")});
    // Changed while the screen is open, and the next F10 obeys it without reopening.
    Executa("UPDATE PARAMETROS SET EVENTO_SMS_FECHA_VENDA = 'S'");
    GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("SiteNFCe"),
                  QStringLiteral("https://nfce.exemplo.com.br/"));
    prompt.limpa();
    Tecla(Qt::Key_F10);
    // One send makes two messages, the purchase text and then the link.
    ASSERT_EQ(Sms().size(), 2) << ChamadasModulos().chamadas.join("\n").toStdString();
    EXPECT_EQ(Sms()[0], "InsereSmsMysql(||(62) 98111-2222|ANA#####Compra realizada Mercadinho: #####"
                        "Valor RS 59,00: #####Desconto de RS 1,00: #####em " +
                            dataHora + " #####Comprovante Digital em:||S)");
    // The site's final slash is not doubled, and the company's 12.345.678/0001-95 goes as digits
    // only, 12345678000195.
    EXPECT_EQ(Sms()[1], "InsereSmsMysql(||(62) 98111-2222|https://nfce.exemplo.com.br/nfce.aspx?p=" + v.protocolo +
                            "&c=12345678000195&m=65||S)");
    EXPECT_TRUE(Atencoes().isEmpty()) << Mensagens();

    // Without a mobile on the receipt it is asked; none typed, nothing sent.
    Executa(QStringLiteral("UPDATE VENDAS SET R04_CELULAR_CLIENTE = NULL, DESCONTO_VEN = 0 WHERE COD_VEN = %1").arg(venda));
    ChamadasModulos().chamadas.clear();
    // Text without digits counts as no number given.
    prompt.respondeTexto(QStringLiteral("sem numero"));
    Tecla(Qt::Key_F10);
    EXPECT_EQ(prompt.textos(PromptKind::Entrada), QStringList{"Informe o numero do Celular "});
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("Numero de Celular não informado")});
    EXPECT_TRUE(Sms().isEmpty());
    // Typed, it goes; a sale without discount has no discount line.
    prompt.limpa();
    prompt.respondeTexto(QStringLiteral(" 62 98222-3333 "));
    Tecla(Qt::Key_F10);
    ASSERT_EQ(Sms().size(), 2);
    // The typed number loses only its outer blanks; the name still comes from the receipt.
    EXPECT_TRUE(Sms()[0].startsWith("InsereSmsMysql(||62 98222-3333|ANA#####")) << Sms()[0].toStdString();
    EXPECT_FALSE(Sms()[0].contains("Desconto")) << Sms()[0].toStdString();
}
