// The closing screen on the real engine, with the test authority: the
// forms offered, amounts typed from the keyboard, change, the recording of
// payments and the NFC-e, discounts with their limits, a static PIX, the
// drawer, and confirmations repeated after a failure.
#include "apoio_fechamento.h"

#include "core/screens/USenhaEspecial.h"
#include "platform/ui/CurrencyEdit.h"

#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fechamento_teste;

namespace {

class FechamentoTela : public Fechamento {};

TEST_F(FechamentoTela, CartaoEDinheiroComTrocoGravaFormasMeiosENFCe)
{
    const int venda = AbreVendaComItens({{1, "2", "25"}, {2, "1", "30"}}); // 80,00
    TFrmFechaVenda *f = Abre(Dados(venda));
    EXPECT_EQ(f->windowTitle(), "Fechamento de Caixa");
    EXPECT_EQ(f->pnlValorVenda->text(), "80,00");
    EXPECT_EQ(f->lblTipoVenda->text(), "A VISTA");
    // Cash sale type, customer without credit: cash, cards, PIX, credit, cheques;
    // the whole value waits on the first form.
    QStringList tipos;
    for (const FormaFechamento &fp : f->CDSFormas)
        tipos << fp.TIPO;
    EXPECT_EQ(tipos.join(','), "DN,CA,CA,CV,TI,CH");
    EXPECT_EQ(f->CDSFormas[0].VALOR, V("80"));
    EXPECT_EQ(QApplication::focusWidget(), f->DBGridFormas);

    DigitaValor(2, "50");
    DigitaValor(1, "50");
    EXPECT_EQ(f->pnlRecebido->text(), "100,00");
    Tecla(Qt::Key_Return); // leaves the list: the change is worked out
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), f->btnOK);
    EXPECT_EQ(f->pnlTroco->text(), "20,00");
    EXPECT_EQ(f->pnlFaltaPagar->text(), "0,00");

    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_EQ(pagamentos->chamadas, QStringList{"CartaoManual(2|50,00|DEBITO)"});
    // The card, the cash and the change form's row.
    EXPECT_EQ(Formas(venda), "1=50,00 2=50,00 9=20,00");
    EXPECT_EQ(Meios(venda), "DINHEIRO=50,00 CARTAO DEBITO=50,00");
    EXPECT_EQ(Texto(QStringLiteral("SELECT TOTAL_VEN || '|' || DESCONTO_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)),
              "80.00|0.00");
    // Authorized once, stored and printed.
    EXPECT_EQ(autoridade->autorizadas().size(), 1);
    EXPECT_FALSE(Texto(QStringLiteral("SELECT NFCE_PROTOCOLO FROM VENDAS WHERE COD_VEN = %1").arg(venda)).isEmpty());
    EXPECT_EQ(impressora->impressos.size(), 1);
    EXPECT_TRUE(DocumentoValido(QStringLiteral("fechamento-cartao"), venda_teste::lerArquivo(autoridade->recebidas().value(0)),
                                false));
    EXPECT_TRUE(venda_teste::lerArquivo(autoridade->recebidas().value(0)).contains("<vTroco>20.00</vTroco>"));
    EXPECT_TRUE(Atencoes().contains("Troco\r20,00")) << Mensagens().toStdString();
    EXPECT_EQ(vendaTela.chamadas, QStringList{"MarcaDocumentosVendidos"});
}

TEST_F(FechamentoTela, ValoresRecusadosDeixamATelaAbertaComOsValoresDigitados)
{
    const int venda = AbreVendaComItens({{1, "1", "80"}});
    TFrmFechaVenda *f = Abre(Dados(venda));
    DigitaValor(1, "100");
    DigitaValor(2, "20");
    // PageDown from the list: the change is that of the amounts as they stand.
    Tecla(Qt::Key_PageDown);
    EXPECT_FALSE(f->VendaFechada());
    EXPECT_EQ(Atencoes(), QStringList{"Verifique as formas de pagamento"});
    EXPECT_TRUE(f->btnOK->isEnabled());
    EXPECT_EQ(f->pnlTroco->text(), "40,00");
    EXPECT_EQ(f->CDSFormas[Linha(1)].VALOR, V("100"));
    // Cards above the amount with no cash.
    prompt.limpa();
    DigitaValor(1, "0");
    DigitaValor(2, "50");
    DigitaValor(3, "40");
    Tecla(Qt::Key_PageDown);
    EXPECT_EQ(Atencoes(), QStringList{"Troco maior que o dinheiro!"});
    EXPECT_TRUE(pagamentos->chamadas.isEmpty());
    EXPECT_EQ(Formas(venda), "");
    EXPECT_EQ(autoridade->chamadas, QStringList());
    // Debit and credit both typed by hand: one card window would book one of
    // them and the other would be recorded with no receivable.
    prompt.limpa();
    DigitaValor(2, "10");
    DigitaValor(3, "20");
    DigitaValor(1, "50");
    Tecla(Qt::Key_PageDown);
    EXPECT_FALSE(f->VendaFechada());
    EXPECT_EQ(Atencoes(), QStringList{"Um cartão lançado à mão não pode ir com outra forma de cartão no mesmo "
                                      "fechamento.\rDeixe uma só forma de cartão e receba a diferença de outra forma."});
    EXPECT_TRUE(pagamentos->chamadas.isEmpty());
    EXPECT_EQ(Formas(venda), "");
    DigitaValor(1, "0");
    DigitaValor(2, "50");
    // Ctrl+Enter puts the rest into the row; then it closes.
    prompt.limpa();
    DigitaValor(3, "0");
    tela->DBGridFormas->setCurrentCell(Linha(1), 1);
    Tecla(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f->CDSFormas[Linha(1)].VALOR, V("30"));
    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_EQ(Formas(venda), "1=30,00 2=50,00 9=0,00");
}

TEST_F(FechamentoTela, FormasPeloTipoDeVendaCreditoDoClienteESaldo)
{
    Executa("INSERT INTO CLIENTE_CRED (COD_CLI, COD_EMP, VR_CREDITO) VALUES (3, 0, 12.5)");
    const int venda = AbreVendaComItens({{1, "1", "80"}}, 3, 2);
    VendaFechamento d = Dados(venda, 3, 2);
    d.iCodFormaPagamentoVenda = 6;
    TFrmFechaVenda *f = Abre(d);
    QStringList tipos;
    for (const FormaFechamento &fp : f->CDSFormas)
        tipos << fp.TIPO;
    // A credit sale type and a customer of any instrument ("PC").
    EXPECT_EQ(tipos.join(','), "DN,CA,CA,CV,TI,PR,CH,BO");
    EXPECT_EQ(f->CDSFormas[Linha(5)].DESCRICAO, "CREDITO CLIENTE Saldo [12,50]");
    EXPECT_EQ(f->CDSFormas[Linha(6)].VALOR, V("80")); // the sale's own form
    f->close();
    tela.reset();

    // The sale type allows cash and cards only: the sale's form is gone and
    // the last row left holds the value.
    Executa("UPDATE TIPO_VENDA SET FP_PERMITIDAS = 'DN;CA' WHERE COD_TPV = 2");
    f = Abre(d);
    tipos.clear();
    for (const FormaFechamento &fp : f->CDSFormas)
        tipos << fp.TIPO;
    EXPECT_EQ(tipos.join(','), "DN,CA,CA");
    EXPECT_EQ(f->CDSFormas.last().VALOR, V("80"));
    EXPECT_EQ(f->CDSFormas[0].VALOR, V("0"));
}

// The special password window of a release: the password typed and confirmed.
void LiberaComSenha(const QString &senha, bool *pedida)
{
    QTimer::singleShot(0, [senha, pedida] {
        TFrmSenhaEspecial *s = FrmSenhaEspecial.data();
        ASSERT_TRUE(s);
        *pedida = true;
        s->meSenha->setText(senha);
        s->btnConfirmarClick();
    });
}

TEST_F(FechamentoTela, DescontoDentroDosLimitesComSenhaERecusado)
{
    Executa("UPDATE PARAMETROS SET DESCONTO_MAXIMO_VENDA = 5, DESCONTO_MAXIMO_VENDA_GERENCIA = 10");
    // The demo's release above the cashier's limit, held by ADMIN.
    Executa("UPDATE FORMAS_PAGAMENTO SET CONCEDER_DESCONTO = 'S' WHERE CODIGO = 4");
    iCodUsuario = 2;
    const int venda = AbreVendaComItens({{1, "1", "80"}});
    VendaFechamento d = Dados(venda);
    d.iCodFormaPagamentoVenda = 1;
    TFrmFechaVenda *f = Abre(d);
    EXPECT_FALSE(f->EdtPercentualDesconto->isEnabled());

    // 10 %: the second limit is strict; refused without asking.
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(f->EdtPercentualDesconto->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), f->EdtPercentualDesconto);
    Digita("10");
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Atencoes(), QStringList{"Desconto superior ao maximo permitido\rOperação Negativa"});
    EXPECT_EQ(f->cValorDesconto, V("0"));
    EXPECT_EQ(QApplication::focusWidget(), f->EdtPercentualDesconto);
    EXPECT_EQ(FrmSenhaEspecial.data(), nullptr);

    // 7 %: asks for the release; granted, 5,60 off and only the forms that
    // grant discounts stay, the sale's form holding the rest.
    prompt.limpa();
    bool pedida = false;
    LiberaComSenha(QStringLiteral("1234"), &pedida);
    f->EdtPercentualDesconto->selectAll();
    Digita("7");
    Tecla(Qt::Key_Return);
    EXPECT_TRUE(pedida);
    EXPECT_EQ(f->cValorDesconto, V("5.60"));
    EXPECT_EQ(f->EdtValorDesconto->text(), "5,60");
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM LIBERACOES L JOIN AUTORIZACOES A ON A.COD_AUTORIZACAO = L.COD_AUTORIZACAO "
                      "WHERE A.APELIDO_AUTORIZACAO = 'Z56355' AND L.COD_USUARIO_AUTORIZOU = 1"),
              1);
    QStringList tipos;
    for (const FormaFechamento &fp : f->CDSFormas)
        tipos << fp.TIPO + "=" + FormatFloat("0.00", fp.VALOR);
    EXPECT_EQ(tipos.join(','), "DN=74,40,CV=0,00");
    EXPECT_FALSE(f->EdtPercentualDesconto->isEnabled());
    EXPECT_EQ(f->pnlFaltaPagar->text(), "0,00");

    f->DBGridFormas->setFocus();
    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_EQ(Texto(QStringLiteral("SELECT TOTAL_VEN || '|' || DESCONTO_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)),
              "74.40|5.60");
    EXPECT_EQ(Formas(venda), "1=74,40 9=0,00");
}

TEST_F(FechamentoTela, DescontoEmValorCentavosESemBaseForaDaPromocao)
{
    Executa("UPDATE PARAMETROS SET DESCONTO_MAXIMO_VENDA = 5, DESCONTO_MAXIMO_VENDA_GERENCIA = 10");
    const int venda = AbreVendaComItens({{1, "1", "52.37"}});
    VendaFechamento d = Dados(venda);
    d.iCodFormaPagamentoVenda = 1;
    TFrmFechaVenda *f = Abre(d);
    // F6 offers the cents; more than that is refused, the cents are taken.
    prompt.respondeTexto(QStringLiteral("0,50"));
    Tecla(Qt::Key_F6);
    EXPECT_EQ(Atencoes(), QStringList{"Desconto maior que o permitido"});
    EXPECT_EQ(prompt.registros().first().valorInicial, "0,37");
    prompt.limpa();
    prompt.respondeTexto(QStringLiteral("0,37"));
    Tecla(Qt::Key_F6);
    EXPECT_EQ(f->cValorDesconto, V("0.37"));
    EXPECT_EQ(f->CDSFormas[0].VALOR, V("52"));
    // A value of 2,60 on 52,37 is 4,96 %: within the first limit.
    f->EdtValorDesconto->setValue(V("2.60"));
    f->EdtValorDescontoExit();
    EXPECT_EQ(f->cValorDesconto, V("2.60"));
    // A value discount set back to 0 brings every form back.
    f->EdtValorDesconto->setValue(Currency());
    f->EdtValorDescontoExit();
    EXPECT_EQ(f->cValorDesconto, V("0"));
    EXPECT_EQ(f->CDSFormas.size(), 6);
    f->close();
    tela.reset();

    // Every item in promotion: there is nothing to take a discount from.
    Executa(QStringLiteral("UPDATE ITENS_VENDA SET PRODUTO_PROMOCAO = 'S' WHERE COD_VEN = %1").arg(venda));
    prompt.limpa();
    f = Abre(d);
    f->EdtValorDesconto->setValue(V("1"));
    f->EdtValorDescontoExit();
    EXPECT_EQ(Atencoes(), QStringList{"Sem itens fora de promoção"});
    EXPECT_EQ(f->cValorDesconto, V("0"));
    // F3 unlocks nothing then.
    Tecla(Qt::Key_F3);
    EXPECT_FALSE(f->EdtPercentualDesconto->isEnabled());
}

// ---- Repeated confirmations ------------------------------------------------------------

class FechamentoRepetido : public Fechamento {
protected:
    void SetUp() override
    {
        Fechamento::SetUp();
        // Failures switched on by a row, so no metadata changes while the
        // program's statements are prepared.
        for (const char *sql : {
                 "CREATE TABLE FALHA_TESTE (ONDE INTEGER)",
                 "CREATE EXCEPTION E_FALHA_TESTE 'falha forçada pelo teste'",
                 "CREATE TRIGGER T_FALHA_FORMAS FOR VENDAS_FORMAS_PAGAMENTO BEFORE INSERT AS BEGIN "
                 "IF (EXISTS(SELECT 1 FROM FALHA_TESTE WHERE ONDE = 1)) THEN EXCEPTION E_FALHA_TESTE; END",
                 "CREATE TRIGGER T_FALHA_CREDITO FOR CLIENTE_CRED_LOG BEFORE INSERT AS BEGIN "
                 "IF (EXISTS(SELECT 1 FROM FALHA_TESTE WHERE ONDE = 2)) THEN EXCEPTION E_FALHA_TESTE; END",
             })
            Executa(QString::fromUtf8(sql));
    }
    QString Contagens(int venda)
    {
        return Texto(QStringLiteral(
                         "SELECT (SELECT COUNT(*) FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1) || '|' || "
                         "(SELECT COUNT(*) FROM MEIOS_PAGAMENTOS_ECF WHERE COD_VEN = %1) || '|' || "
                         "(SELECT COUNT(*) FROM CLIENTE_CRED_LOG) FROM RDB$DATABASE")
                         .arg(venda));
    }
};

TEST_F(FechamentoRepetido, FalhaAoGravarOFechamentoNaoDeixaNadaEARepeticaoGravaUmaVez)
{
    const int venda = AbreVendaComItens({{1, "1", "80"}});
    TFrmFechaVenda *f = Abre(Dados(venda));
    Executa("INSERT INTO FALHA_TESTE VALUES (1)");
    Tecla(Qt::Key_PageDown);
    EXPECT_FALSE(f->VendaFechada());
    ASSERT_EQ(prompt.textos(PromptKind::Aviso).size(), 1);
    EXPECT_TRUE(prompt.textos(PromptKind::Aviso).first().startsWith("Erro ao gravar o fechamento da venda\r"));
    EXPECT_EQ(Contagens(venda), "0|0|0");
    EXPECT_TRUE(autoridade->chamadas.isEmpty());
    // Nothing was left for the next start either.
    EXPECT_TRUE(Valor(QStringLiteral("SELECT NFCE_ETAPA FROM VENDAS WHERE COD_VEN = %1").arg(venda)).isNull());
    EXPECT_TRUE(f->btnOK->isEnabled());

    Executa("DELETE FROM FALHA_TESTE");
    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_EQ(Formas(venda), "1=80,00 9=0,00");
    EXPECT_EQ(Contagens(venda), "2|1|0");
    EXPECT_EQ(autoridade->autorizadas().size(), 1);
    EXPECT_EQ(autoridade->recebidas().size(), 1);
}

TEST_F(FechamentoRepetido, CreditoQueFalhaNaoEmiteEARepeticaoLancaUmaVezSo)
{
    const int venda = AbreVendaComItens({{1, "1", "80"}}, 2);
    VendaFechamento d = Dados(venda, 2);
    TFrmFechaVenda *f = Abre(d);
    DigitaValor(5, "30");
    DigitaValor(1, "50");
    Executa("INSERT INTO FALHA_TESTE VALUES (2)");
    Tecla(Qt::Key_PageDown);
    EXPECT_FALSE(f->VendaFechada());
    EXPECT_EQ(pagamentos->chamadas, QStringList{"CreditoCliente(2|30,00)"});
    // Refused before anything of the closing was written.
    EXPECT_EQ(Contagens(venda), "0|0|0");
    EXPECT_TRUE(autoridade->chamadas.isEmpty());
    EXPECT_TRUE(f->btnOK->isEnabled());

    Executa("DELETE FROM FALHA_TESTE");
    prompt.limpa();
    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_EQ(Contagens(venda), "3|2|1");
    EXPECT_EQ(Formas(venda), "1=50,00 5=30,00 9=0,00");
    EXPECT_EQ(Texto("SELECT TIPO || '|' || VALOR || '|' || JUSTIFICATIVA FROM CLIENTE_CRED_LOG"),
              QStringLiteral("D|30.00|VENDA %1").arg(venda));
    const int credito = Inteiro("SELECT CODIGO FROM CLIENTE_CRED_LOG");
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_CREDITO FROM VENDAS WHERE COD_VEN = %1").arg(venda)), credito);
    EXPECT_EQ(autoridade->autorizadas().size(), 1);
    tela.reset();

    // The same sale confirmed again (taken up after a stop): nothing twice.
    pagamentos->chamadas.clear();
    f = Abre(d);
    DigitaValor(5, "30");
    DigitaValor(1, "50");
    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_EQ(Contagens(venda), "3|2|1");
    EXPECT_EQ(autoridade->recebidas().size(), 1);
    EXPECT_EQ(autoridade->chamadas.filter("Autoriza").size(), 1);
    EXPECT_EQ(impressora->impressos.size(), 1);
}

TEST_F(FechamentoRepetido, PixPagoNaoECobradoDeNovoESoASuaLinhaLevaACobranca)
{
    Executa("UPDATE FORMAS_PAGAMENTO SET PIX_PSP = 'Sicredi', PIX_TIPO = 'CNPJ', PIX_CHAVE = '12345678000195' WHERE CODIGO = 4");
    pagamentos->pix = {QStringLiteral("TX123"), QStringLiteral("00020101QR"), QStringLiteral("E1234"), V("40")};
    pagamentos->cartaoManual = false;
    const int venda = AbreVendaComItens({{1, "1", "80"}});
    TFrmFechaVenda *f = Abre(Dados(venda));
    DigitaValor(1, "0");
    DigitaValor(4, "40");
    DigitaValor(2, "40");
    Tecla(Qt::Key_PageDown);
    EXPECT_FALSE(f->VendaFechada());
    EXPECT_EQ(pagamentos->chamadas, QStringList({"CobrancaPix(4|40,00|CNPJ: 12345678000195)", "CartaoManual(2|40,00|DEBITO)"}));
    pagamentos->cartaoManual = true;
    pagamentos->chamadas.clear();
    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_EQ(pagamentos->chamadas, QStringList{"CartaoManual(2|40,00|DEBITO)"});
    EXPECT_EQ(Texto(QStringLiteral("SELECT LIST(COD_FORMA || ':' || COALESCE(PIX_ID_TRANSACAO, '-') || ':' || "
                                   "COALESCE(PIX_ID_E2E, '-') || ':' || COALESCE(PIX_VALOR_RECEBIDO, 0), ' ') FROM "
                                   "(SELECT * FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1 ORDER BY COD_FORMA)")
                        .arg(venda)),
              "2:-:-:0.00 4:TX123:E1234:40.00 9:-:-:0.00");
}

TEST_F(FechamentoRepetido, PixNaoPagoRecusa)
{
    Executa("UPDATE FORMAS_PAGAMENTO SET PIX_PSP = 'Sicredi', PIX_TIPO = 'CNPJ', PIX_CHAVE = '12345678000195' WHERE CODIGO = 4");
    const int venda = AbreVendaComItens({{1, "1", "80"}});
    TFrmFechaVenda *f = Abre(Dados(venda));
    DigitaValor(1, "0");
    DigitaValor(4, "80");
    Tecla(Qt::Key_PageDown);
    EXPECT_FALSE(f->VendaFechada());
    EXPECT_EQ(Atencoes(), QStringList{"Recebimento de Pix não efetuado"});
    EXPECT_EQ(Formas(venda), "");
}

// A SmartTEF payment of 80,00 the terminal approved before a stop: the
// closing offers it on its form; kept there, the SmartTEF screen takes it;
// the form zeroed, the payment is reversed (when the cashier agrees and the
// service does it) before the sale closes another way; any other amount on
// its form is refused.
TEST_F(FechamentoRepetido, SmartTefAprovadoAntesDaParadaEUsadoOuEstornadoAntesDeOutraForma)
{
    Executa("UPDATE FORMAS_PAGAMENTO SET USA_TEF = 'S', LANCA_CARTAO_MANUAL = 'N', SMARTTEF_TOKEN_LOJA = 'loja' "
            "WHERE CODIGO = 2");
    pagamentos->smartTef = true;
    const struct Caso {
        const char *nome;
        const char *naForma, *emDinheiro; // typed; empty: as offered
        char resposta;                   // to the reversal question: 'S', 'N' or 0 (none asked)
        bool estorno;                    // the service reverses it
        bool fecha;
        QStringList chamadas;
        const char *formas;
        const char *aviso; // the last message
        bool depois = false; // approved by an earlier confirmation of this closing
    } casos[] = {
        {"usado", "", "", 0, true, true, {"SmartTef(80,00)"}, "2=80,00 9=0,00", "aprovado nesta venda"},
        {"estornado", "0", "80", 'S', true, true, {"EstornaSmartTef(%1)"}, "1=80,00 9=0,00",
         "Pagamento SmartTEF de R$ 80,00 estornado. A venda segue com as outras formas."},
        {"estorno não confirmado", "0", "80", 'N', true, false, {}, "", "aprovado nesta venda"},
        {"estorno que falha", "0", "80", 'S', false, false, {"EstornaSmartTef(%1)"}, "",
         "Não foi possível estornar o pagamento SmartTEF de R$ 80,00:\rHTTP 500: indisponível"},
        {"outro valor na forma", "50", "30", 0, true, false, {}, "",
         "Informe esse valor na forma CARTAO DEBITO para usá-lo, ou zere essa forma"},
        {"aprovado numa confirmação anterior", "", "", 'S', true, true, {"EstornaSmartTef(%1)"}, "1=80,00 9=0,00",
         "Pagamento SmartTEF de R$ 80,00 estornado.", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        prompt.limpa();
        pagamentos->chamadas.clear();
        const SmartTefAprovado aprovado{2, V("80"), QStringLiteral("VISA NSU 77")};
        pagamentos->smartTefAprovado = c.depois ? SmartTefAprovado() : aprovado;
        pagamentos->estornoSmartTef = c.estorno;
        const int venda = AbreVendaComItens({{1, "1", "80"}});
        TFrmFechaVenda *f = Abre(Dados(venda));
        if (c.depois) {
            // The card approved while the sale's recording failed; the cashier then pays in cash.
            pagamentos->smartTefAprovado = aprovado;
            EXPECT_EQ(TotalizaFormasPagamento(f->CDSFormas, QString(), 1), V("80"));
        } else {
            // Offered first, on its own form, and the cashier told.
            EXPECT_EQ(TotalizaFormasPagamento(f->CDSFormas, QString(), 2), V("80"));
            EXPECT_EQ(TotalizaFormasPagamento(f->CDSFormas, QString(), 1), Currency());
            EXPECT_EQ(Atencoes().value(0),
                      "Pagamento SmartTEF aprovado nesta venda antes da parada do programa: R$ 80,00 (VISA NSU 77).\r"
                      "Ele já está na forma CARTAO DEBITO: confirme o fechamento para usá-lo, sem nova cobrança. "
                      "Fechar a venda de outra forma estorna esse pagamento.");
        }
        if (*c.naForma) {
            DigitaValor(2, QString::fromLatin1(c.naForma));
            DigitaValor(1, QString::fromLatin1(c.emDinheiro));
        }
        if (c.resposta == 'S')
            prompt.respondeSim();
        else if (c.resposta == 'N')
            prompt.respondeNao();
        Tecla(Qt::Key_PageDown);
        EXPECT_EQ(f->VendaFechada(), c.fecha) << Mensagens().toStdString();
        EXPECT_EQ(prompt.textos(PromptKind::Pergunta).size(), c.resposta ? 1 : 0);
        QStringList chamadas;
        for (QString ch : c.chamadas)
            chamadas << ch.replace(QStringLiteral("%1"), QString::number(venda));
        EXPECT_EQ(pagamentos->chamadas, chamadas);
        EXPECT_EQ(Formas(venda), QString::fromLatin1(c.formas));
        EXPECT_TRUE(Atencoes().last().contains(QString::fromUtf8(c.aviso))) << Mensagens().toStdString();
        tela.reset();
    }
}

// ---- Static PIX and the drawer ---------------------------------------------------------

TEST_F(FechamentoTela, PixSemProvedorMostraOQrCodeEFechaSemTela)
{
    Executa("UPDATE FORMAS_PAGAMENTO SET PIX_PSP = 'Nenhum', PIX_TIPO = 'CNPJ', PIX_CHAVE = '12345678000195' WHERE CODIGO = 4");
    const int venda = AbreVendaComItens({{1, "1", "80"}});
    TFrmFechaVenda *f = Abre(Dados(venda));
    EXPECT_FALSE(f->pnlPIX->isVisible());
    DigitaValor(1, "0");
    DigitaValor(4, "80");
    Tecla(Qt::Key_Return);
    ASSERT_TRUE(f->pnlPIX->isVisible());
    EXPECT_TRUE(f->mmResultPix->toPlainText().startsWith("000201"));
    EXPECT_TRUE(f->mmResultPix->toPlainText().contains("12345678000195"));
    EXPECT_TRUE(f->mmResultPix->toPlainText().contains("540580.00"));
    EXPECT_FALSE(f->QrCodeImg->pixmap().isNull());
    EXPECT_EQ(f->edtValor->text(), "80.0000");
    f->btnPixCopiarClick();
    EXPECT_EQ(QApplication::clipboard()->text(), f->mmResultPix->toPlainText());
    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_TRUE(pagamentos->chamadas.isEmpty());
    EXPECT_EQ(Formas(venda), "4=80,00 9=0,00");
}

// A receipt printer on 127.0.0.1 that counts the pulses it receives.
class GavetaTcp {
public:
    GavetaTcp()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 16);
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n);
        porta = ntohs(a.sin_port);
    }
    ~GavetaTcp() { ::close(m_fd); }
    // Pulses received so far (each connection brings its bytes and closes).
    int Pulsos()
    {
        int n = 0;
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 200) != 1)
                return n;
            const int c = ::accept(m_fd, nullptr, nullptr);
            QByteArray dados;
            char buf[64];
            ssize_t r;
            while ((r = ::read(c, buf, sizeof buf)) > 0)
                dados.append(buf, int(r));
            ::close(c);
            if (dados == QByteArray("\x1B\x70\x00\x0D\x0A", 5))
                ++n;
        }
    }
    int porta = 0;

private:
    int m_fd = -1;
};

TEST_F(FechamentoTela, GavetaAbreUmaVezPorFormaQueAPedeMesmoQuandoRecusa)
{
    GavetaTcp gaveta;
    iIndiceGaveta = 4;
    Executa("UPDATE CAIXA SET NFCE_IMPRESSORA = 'GAVETA' WHERE COD_CAI = 1");
    MapaImpressoras().set(QStringLiteral("GAVETA"), QStringLiteral("tcp://127.0.0.1:%1").arg(gaveta.porta));
    iModeloDocumentoCaixa = iModeloDocumento = MODELO_NAO_FISCAL;
    const int venda = AbreVendaComItens({{1, "1", "80"}});
    TFrmFechaVenda *f = Abre(Dados(venda));
    // Cash 100 and a cheque of 20: refused, but the drawer opened for both.
    DigitaValor(1, "100");
    DigitaValor(7, "20");
    Tecla(Qt::Key_PageDown);
    EXPECT_FALSE(f->VendaFechada());
    EXPECT_EQ(gaveta.Pulsos(), 2);
    DigitaValor(1, "40");
    DigitaValor(7, "40");
    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_EQ(gaveta.Pulsos(), 2);
    // A non-fiscal sale: forms, no payment means, no NFC-e.
    EXPECT_EQ(Formas(venda), "1=40,00 7=40,00 9=0,00");
    EXPECT_EQ(Meios(venda), "");
    EXPECT_TRUE(autoridade->chamadas.isEmpty());
    // Ctrl+G opens it at any time.
    tela.reset();
    f = Abre(Dados(venda));
    Tecla(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(gaveta.Pulsos(), 1);
}

TEST_F(FechamentoTela, CartaoRecusadoPorItemENaoFiscalViraFiscal)
{
    Executa("UPDATE PRODUTO SET BLOQUEIA_VENDA_CARTAO_PAF = 'S' WHERE COD_PRO = 2");
    iModeloDocumento = MODELO_NAO_FISCAL;
    const int venda = AbreVendaComItens({{1, "1", "50"}, {2, "1", "30"}});
    TFrmFechaVenda *f = Abre(Dados(venda));
    DigitaValor(1, "0");
    DigitaValor(2, "80");
    Tecla(Qt::Key_PageDown);
    EXPECT_FALSE(f->VendaFechada());
    EXPECT_EQ(Atencoes(), QStringList{"Item [FEIJAO CARIOCA 1KG] não permitido venda CARTÃO"});
    // Without the blocked item the card sale becomes a fiscal one.
    Executa("UPDATE PRODUTO SET BLOQUEIA_VENDA_CARTAO_PAF = 'N' WHERE COD_PRO = 2");
    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_EQ(iModeloDocumento, MODELO_NFCE);
    EXPECT_EQ(autoridade->autorizadas().size(), 1);
}

// The payment grid of a non-fiscal sale is drawn in red, that of a fiscal one
// in black: read from the grid's picture, as the cashier sees it.
TEST_F(FechamentoTela, GradeDeFormasVermelhaNaVendaNaoFiscal)
{
    auto pixelsVermelhos = [](QWidget *w) {
        const QImage img = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        return n;
    };
    for (const int modelo : {MODELO_NAO_FISCAL, MODELO_NFCE}) {
        iModeloDocumento = modelo;
        const int venda = AbreVendaComItens({{1, "1", "50"}});
        TFrmFechaVenda *f = Abre(Dados(venda));
        const int vermelhos = pixelsVermelhos(f->DBGridFormas);
        if (modelo == MODELO_NAO_FISCAL)
            EXPECT_GT(vermelhos, 50) << "grade da venda não fiscal sem texto vermelho";
        else
            EXPECT_EQ(vermelhos, 0) << "grade da venda fiscal com texto vermelho";
        f->done(QDialog::Rejected);
    }
}

TEST_F(FechamentoTela, EscSaiSemGravarETotaisDosProdutos)
{
    const int venda = AbreVendaComItens({{1, "1", "50"}, {2, "1", "30"}});
    Executa(QStringLiteral("UPDATE ITENS_VENDA SET PRODUTO_PROMOCAO = 'S' WHERE COD_VEN = %1 AND ORDEM = 2").arg(venda));
    TFrmFechaVenda *f = Abre(Dados(venda));
    bool visto = false;
    QTimer::singleShot(0, [&] {
        auto *t = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(t);
        visto = true;
        EXPECT_EQ(t->windowTitle(), "Total dos Produtos");
        EXPECT_EQ(t->findChild<QLineEdit *>("EdtPromocao")->text(), "30,00");
        EXPECT_EQ(t->findChild<QLineEdit *>("EdtForaPromocao")->text(), "50,00");
        QTest::keyClick(t, Qt::Key_Escape);
    });
    Tecla(Qt::Key_F2);
    EXPECT_TRUE(visto);
    Tecla(Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->VendaFechada());
    EXPECT_EQ(Formas(venda), "");
}

} // namespace
