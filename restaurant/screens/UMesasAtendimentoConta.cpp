// The table service screen's totals, persons and check, the delivery page
// with its customer, and the hand-over of a tab to the sale screen.
#include "restaurant/screens/UMesasAtendimento.h"

#include "core/data/ImpressaoGerencial.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "customers_products/screens/UConsMunicipios.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/ui/PromptService.h"
#include "restaurant/data/ClienteMesa.h"
#include "restaurant/data/ConferenciaMesa.h"
#include "restaurant/data/RegrasMesa.h"
#include "restaurant/screens/ApoioTelasMesa.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UVendasCaixa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using pdv::db::Query;
using pdv::db::Transaction;

// ---- Totals and persons -----------------------------------------------------------------------

int TfrmMesasAtendimento::PessoasDaTela() const
{
    // The button's caption is where the screen keeps the count: everything but the digits is
    // dropped, so "   4" reads as 4. btnPessoasClick writes the caption back in the same form.
    return StrParaInteiro(SomenteNumeros(btnPessoas->text()));
}

// Gathers what CalculaValoresMesa needs from the controls as they stand. The fee and the cover
// count only when their box is both shown and ticked. isVisibleTo(this) asks about the control
// relative to the form, so the answer holds even while the form itself is hidden for a sale. The
// check routines replace the subtotal with the sum of the lines they print.
TaxasMesa TfrmMesasAtendimento::TaxasDaTela() const
{
    TaxasMesa t;
    t.subtotal = EdtTotalBruto->Valor();
    t.percentual = cTaxaServico;
    t.cover = cTaxaCover;
    t.pessoas = PessoasDaTela();
    // A Tag of -1 on the button leaves the persons out even when the button itself is on show.
    t.pessoasVisiveis = btnPessoas->property("Tag").toInt() != -1 && btnPessoas->isVisibleTo(this);
    t.gorjeta = chkTaxaGorjeta->isVisibleTo(this) && chkTaxaGorjeta->isChecked();
    t.comCover = chkTaxaCover->isVisibleTo(this) && chkTaxaCover->isChecked();
    return t;
}

void TfrmMesasAtendimento::chkTaxaGorjetaClick()
{
    // Without the m_carregandoTaxa test, a box changed while the fee is being loaded would start
    // another load of the items. With no tab on screen there is nothing to recalculate.
    if (!m_carregandoTaxa && iCodigoContaMesa > 0)
        CarregaItens();
}

void TfrmMesasAtendimento::btnPessoasClick()
{
    if (iCodigoContaMesa <= 0)
        return;
    // The box opens with the current count, so accepting it unchanged saves the same number again.
    const PromptAnswer r = PromptService::current().inputBox(
        QStringLiteral("Número de Pessoas"), QStringLiteral("Informe o numero de pessoas da mesa ") + EdtMesa->text(),
        QString::number(PessoasDaTela()));
    if (!r.aceito())
        return;
    // A whole number of 0 or more: a typing slip keeps the old count.
    const int pessoas = LePessoas(r.texto);
    if (pessoas < 0) {
        MensagemAtencao(QStringLiteral("Erro ao gravar o qtd de pessoas"));
        return;
    }
    // Each person pays the cover: a slip of the keys would charge the
    // table a fortune.
    if (pessoas > kPessoasMaximo) {
        MensagemAtencao(QStringLiteral("Número de pessoas inválido: %1\rInforme de 0 a %2 pessoas.")
                            .arg(r.texto.trimmed())
                            .arg(kPessoasMaximo));
        return;
    }
    // Counts above kPessoasSemConfirmar and up to kPessoasMaximo are accepted only after a yes.
    // When there is a cover the question shows what it adds up to: 60 persons at 5.00 would read
    // as 60 x 5.00 = 300.00.
    if (pessoas > kPessoasSemConfirmar) {
        QString pergunta = QStringLiteral("Confirma %1 pessoas na mesa %2?").arg(pessoas).arg(EdtMesa->text());
        if (cTaxaCover > Currency())
            pergunta += QStringLiteral("\rCover: %1 x %2 = %3")
                            .arg(pessoas)
                            .arg(FormatCurr(QStringLiteral("#,##0.00"), cTaxaCover),
                                 FormatCurr(QStringLiteral("#,##0.00"), cTaxaCover * int64_t(pessoas)));
        if (Pergunta(pergunta, QStringLiteral("Número de Pessoas")) != IDYES)
            return;
    }
    // The caption changes only once the save has gone through. NaTransacao returns false after
    // rolling back, and the button then still shows the count the tab had before.
    if (NaTransacao(QStringLiteral("Erro ao gravar o qtd de pessoas"),
                    [&](Transaction &tr) { GravaPessoas(tr, iCodigoContaMesa, pessoas); }))
        btnPessoas->setText(QStringLiteral("   ") + QString::number(pessoas));
    // Runs after a failed save too, so items and totals are loaded again in either case.
    CarregaItens();
}

// ---- Check --------------------------------------------------------------------------------------------

void TfrmMesasAtendimento::BtnConferenciaClick()
{
    // The visibility test matters for calls that don't come from a click: where the button is
    // hidden, no check is printed.
    if (!BtnConferencia->isVisibleTo(this) || iCodigoContaMesa <= 0)
        return;
    const int conta = StrParaInteiro(EdtMesa->text());
    // Delivery orders are numbered from 3000. Their note dialog is modal and comes before the tab
    // is read, so a note stored there is already in the ContaCliente that gets printed.
    if (conta >= 3000) {
        PedidoTela p;
        p.campos.insert(QStringLiteral("Codigo"), iCodigoContaMesa);
        ExecutaTelaModal(QStringLiteral("TfrmObservacaoDaMesa"), this, p);
    }
    // The graphic check adds its lines to this total one by one. Without the reset a second print
    // of a 50.00 tab would arrive at 100.00.
    cTotalConta = Currency();
    std::optional<ContaCliente> c;
    QList<ItemConta> itens;
    try {
        // Lines and tab header are read in one transaction, which is committed before printing
        // starts so that it isn't held open while the printer works.
        ReiniciaTransacao(m_tr);
        itens = ItensConta(m_tr, iCodigoContaMesa, FiltroItens::Ativos);
        c = LeConta(m_tr, iCodigoContaMesa);
        m_tr.commit();
    } catch (const std::exception &e) {
        m_tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao buscar os itens da mesa\r") + QString::fromUtf8(e.what()));
        return;
    }
    if (!c)
        return;
    try {
        // 1 prints plain text, 2 the wide graphic ticket and 3 the compact one. Any other value
        // prints nothing and leaves cTotalConta at zero.
        switch (config.confMesaTipoImpressao) {
        case 1: ImprimeConferenciaTexto(*c, itens); break;
        case 2: ImprimeConferenciaGrafica(*c, itens, false); break;
        case 3: ImprimeConferenciaGrafica(*c, itens, true); break;
        default: break;
        }
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir a conferência\r") + QString::fromUtf8(e.what()));
    }
}

void TfrmMesasAtendimento::ImprimeConferenciaTexto(const ContaCliente &conta, const QList<ItemConta> &itens)
{
    // Fee, cover and persons come from the screen, but the subtotal is summed from the lines just
    // read from the server, so the totals agree with the items on the paper. cTotalConta receives
    // that subtotal, not the final amount with fee and cover.
    TaxasMesa t = TaxasDaTela();
    t.subtotal = SomaItens(itens);
    const ValoresMesa v = CalculaValoresMesa(t);
    cTotalConta = v.subtotal;
    // The report text is gathered line by line before it is printed, so it has to start empty or
    // the previous text would come out with this check.
    LimpaTextoGerencial();
    for (const QString &linha : LinhasConferenciaMesa(conta.conta, conta.dataAbertura, conta.horaAbertura, itens, v))
        AdicionaLinhaGerencial(linha);
    ImprimeTextoGerencial(QString(), 80);
    // The tab is stamped with the sale code and the register only after printing. An exception
    // during printing goes to the catch in BtnConferenciaClick and skips the stamp.
    // EntregaContaVenda later reads the tab's check data for the sale.
    NaTransacao(QStringLiteral("Erro ao atualizar a Mesa com o COO e Num.ECF"), [&](Transaction &tr) {
        CarimbaConferencia(tr, iCodigoContaMesa, StrParaInteiro(RetornaCodigoVenda()), iCodCaixa);
    });
}

// Fills a ConferenciaGrafica in steps (heading, company, options, customer, lines, totals) and
// passes it to the compact or the wide layout. It adds to cTotalConta without clearing it, so the
// caller must have set it to zero.
void TfrmMesasAtendimento::ImprimeConferenciaGrafica(const ContaCliente &conta, const QList<ItemConta> &itens,
                                                    bool compacta)
{
    const auto ini = [](const char *chave) {
        return LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QString::fromLatin1(chave));
    };
    ConferenciaGrafica g;
    const QString ficha = edtMesaOBS->text().trimmed();
    if (compacta) {
        g.numero = QStringLiteral("Mesa: ") + Zeros(conta.conta, 3);
        g.observacao = conta.observacao;
    } else {
        // The wide ticket says "Ficha" instead of "Mesa" when the table note field on screen is
        // filled. The compact one says "Mesa" regardless and pads the number to 3 places instead
        // of 4.
        g.numero = (ficha.isEmpty() ? QStringLiteral("Mesa: ") : QStringLiteral("Ficha: ")) + Zeros(conta.conta, 4);
        // A delivery's note (change, card...) was asked for this very check.
        g.mostraObservacao = !ficha.isEmpty() || (conta.conta >= 3000 && !conta.observacao.trimmed().isEmpty());
        g.observacao = conta.observacao;
    }
    g.abertura = QStringLiteral("Abertura: ") + conta.dataAbertura.toString(QStringLiteral("dd/MM/yyyy")) +
                 QLatin1Char(' ') + conta.horaAbertura.toString(QStringLiteral("hh:mm:ss"));
    g.empresa = sNomeFantasia;
    g.telefone = sTelefoneEmpresa;
    g.dadosEmpresa = {sEnderecoEmpresa, sBairroEmpresa, sTelefoneEmpresa, sEmailEmpresa};
    if (!compacta) {
        const QString logo = ini("LogoConferencia");
        // A key that reads empty is written back empty, which leaves the entry in the ini file
        // ready to be filled in.
        if (logo.isEmpty())
            GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"),
                          QStringLiteral("LogoConferencia"), QString());
        g.logo = CarregaLogo(logo);
        g.logoSenha = CarregaLogo(ini("LogoSenha"));
        // The number's range picks the setting: 150 follows comprovanteSenhaMesa, 1500 follows
        // comprovanteSenha, and 3001, a delivery, gets no slip. The compact ticket below uses
        // comprovanteSenha for every number.
        g.comprovante = conta.conta < 1000 ? config.comprovanteSenhaMesa
                                           : conta.conta < 3000 && config.comprovanteSenha;
        // This option and the next are on by default: only an exact "N" turns them off, and a
        // missing or different value leaves them on.
        g.mensagemCupom = ini("ExibeMensCupom") != QLatin1String("N");
        g.subtotais = ini("ExibeSubTotais") != QLatin1String("N");
        // An empty setting keeps the caption that ConferenciaGrafica starts with.
        const QString legenda = ini("LegendaGorjeta");
        if (!legenda.isEmpty())
            g.legendaGorjeta = legenda;
    } else {
        g.comprovante = config.comprovanteSenha;
    }
    g.codigoConta = conta.codigo;
    // Only a tab with a customer gets the delivery block. "E" is delivered and "R" is picked up.
    // With any other type the wide ticket prints "..." while the compact one prints "A RETIRAR".
    if (conta.codCliente > 0) {
        g.delivery = true;
        if (conta.tipoDelivery == QLatin1String("E"))
            g.tipoDelivery = QStringLiteral("ENTREGA");
        else if (conta.tipoDelivery == QLatin1String("R") || compacta)
            g.tipoDelivery = QStringLiteral("A RETIRAR");
        else
            g.tipoDelivery = QStringLiteral("...");
        // A read-only transaction of its own, because m_tr was already committed by the caller. An
        // error here leaves through the caller's catch, and nothing is printed.
        Transaction tr(&DM->IBDatabaseServer);
        tr.startReadOnly();
        Query q(&DM->IBDatabaseServer, &tr);
        q.setSQL(QStringLiteral("SELECT NOME_CLI, ENDRES_CLI, NUMRES_CLI, BAIRES_CLI, TELRES_CLI, COMPRES_CLI "
                                "FROM CLIENTE WHERE COD_CLI = :C"));
        q.paramByName(QStringLiteral("C")).setInteger(conta.codCliente);
        q.open();
        // The fields are read after this commit, so the code relies on the query keeping its row
        // once the transaction has ended.
        tr.commit();
        const auto campo = [&](const char *nome) { return q.fieldByName(QString::fromLatin1(nome)).asString().trimmed(); };
        // The compact ticket takes phone and reference point from the delivery panel, the wide one
        // from the customer's record. The compact one also prints labels with no value, while the
        // wide one leaves those lines out.
        const QList<std::pair<QString, QString>> linhas = {
            {QStringLiteral("Nome: "), campo("NOME_CLI")},
            {QStringLiteral("End.: "), campo("ENDRES_CLI")},
            {QStringLiteral("Num.: "), campo("NUMRES_CLI")},
            {QStringLiteral("Bai.: "), campo("BAIRES_CLI")},
            {QStringLiteral("Fone: "), compacta ? edtTelCli->text().trimmed() : campo("TELRES_CLI")},
            {QStringLiteral("Ref.: "), compacta ? edtPontoReferencia->text().trimmed() : campo("COMPRES_CLI")}};
        for (const auto &[rotulo, valor] : linhas)
            if (compacta || !valor.isEmpty())
                g.linhasCliente << rotulo + valor;
    }
    // Equal items are merged only on the wide ticket and only when the setting is "S". The compact
    // ticket lists the lines as they were entered.
    const bool agrupar = ini("AGRUPAR_ITENS") == QLatin1String("S") && !compacta;
    for (const ItemConta &i : agrupar ? AgrupaItens(itens) : itens) {
        if (i.cancelado)
            continue;
        g.linhas.append({i.nomeProduto,
                         CurrToStr(i.quant) + QStringLiteral(" x ") + FormatFloat(QStringLiteral("#0.00"), i.valor),
                         i.total(), i.observacao, i.contaOrigem});
        // Sums exactly the lines that go on the ticket, before fee and cover. This sum becomes the
        // subtotal below, so the printed lines and the totals agree.
        cTotalConta += i.total();
    }
    TaxasMesa t = TaxasDaTela();
    t.subtotal = cTotalConta;
    g.valores = CalculaValoresMesa(t);
    g.totalTela = EdtTotalTotal->Valor();
    const auto ticket = compacta ? MontaConferencia55(g) : MontaConferencia80(g);
    ImprimeTicket(*ticket, config.confMesaImpressoraPadrao);
}

// ---- Delivery -----------------------------------------------------------------------------------------

void TfrmMesasAtendimento::btnDelEntregaClick()
{
    // LimpaEntrega leaves the phone alone, so whoever starts a new customer has to clear it first.
    edtTelCli->clear();
    LimpaEntrega();
    PCComanda->setCurrentWidget(tsDelivery);
    pnlDelivery->show();
    edtTelCli->setFocus(Qt::OtherFocusReason);
}

// Empties the customer fields, except the phone, and returns the panel to its starting state: code
// field open, neither saving nor ordering possible. m_editandoCliente is up meanwhile; otherwise
// CampoClienteAlterado would take each cleared field for typing and enable the save button.
void TfrmMesasAtendimento::LimpaEntrega()
{
    m_editandoCliente = true;
    edtCodCli->setEnabled(true);
    for (QLineEdit *e : {edtCodCli, edtNomeCli, edtEnderecoCli, edtNumeroCli, edtBairroCli, EdtIBGECli, EdtCidadeCli,
                         EdtCepCli, edtPontoReferencia, edtEmailCli, EdtNasc})
        e->clear();
    ComboEstadoCli->setCurrentIndex(-1);
    btnGravarCliente->setEnabled(false);
    btnEfetuarPedido->setEnabled(false);
    m_editandoCliente = false;
}

void TfrmMesasAtendimento::CampoClienteAlterado()
{
    // Typing in a customer field makes the data differ from what is stored, so ordering is blocked
    // until btnGravarClienteClick has saved it. Changes made by the code itself are ignored
    // through m_editandoCliente or a Tag of 1 on the name field.
    if (m_editandoCliente || edtNomeCli->property("Tag").toInt() == 1)
        return;
    btnEfetuarPedido->setEnabled(false);
    btnGravarCliente->setEnabled(true);
    // The code being typed stays open to the rest of it: disabling the field
    // under the cashier's fingers would send the next digits elsewhere.
    if (!edtCodCli->hasFocus())
        edtCodCli->setEnabled(edtCodCli->text().trimmed().isEmpty());
}

void TfrmMesasAtendimento::edtTelCliEnter()
{
    const QString fone = edtTelCli->text().trimmed();
    // With no phone to search by, the keyboard moves on to the customer code.
    if (fone.isEmpty()) {
        edtCodCli->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A result of 0 means there is no customer to fill in, so the keyboard goes to the name for a
    // new one to be typed.
    if (ProcuraCliente(this, 11, BuscaCliente::PorTelefone, fone) == 0)
        edtNomeCli->setFocus(Qt::OtherFocusReason);
}

void TfrmMesasAtendimento::edtCodCliEnter()
{
    const QString cod = edtCodCli->text().trimmed();
    if (cod.isEmpty())
        return;
    ProcuraCliente(this, 11, BuscaCliente::PorCodigo, cod);
}

void TfrmMesasAtendimento::btnConsCliEntregaClick()
{
    MostraConsultaCliente(this, 11);
}

void TfrmMesasAtendimento::BtnConsCidadeClick()
{
    TFrmConsMunicipios f(this);
    // Both must be set before exec(), which returns only when the dialog is closed.
    f.Tag = 1;
    f.Chamador = this;
    f.exec();
}

void TfrmMesasAtendimento::btnNovoCancelaClienteClick()
{
    edtTelCli->clear();
    LimpaEntrega();
    edtTelCli->setFocus(Qt::OtherFocusReason);
}

void TfrmMesasAtendimento::btnGravarClienteClick()
{
    ClienteRapido c = ClienteDoFormulario(*this);
    // Text that isn't a full valid date, such as 31/02/2000, gives an invalid QDate instead of an
    // error.
    c.nascimento = QDate::fromString(EdtNasc->text(), QStringLiteral("dd/MM/yyyy"));
    try {
        // The customer is saved in a local transaction on DM->IBDatabase, separate from the tab
        // transaction m_tr, which belongs to the server.
        Transaction tr(&DM->IBDatabase);
        tr.startTransaction();
        GravaClienteRapido(tr, c, iCodEmpresa);
        tr.commit();
    } catch (const std::exception &e) {
        // Nothing was stored: the order waits for a customer that exists.
        MensagemAtencao(QStringLiteral("Erro ao Gravar o Cliente\r") + QString::fromUtf8(e.what()));
        if (StrParaInteiro(edtCodCli->text()) == 0)
            edtCodCli->clear();
        return;
    }
    DM->InsereTelefone(c.codigo, c.telefone);
    // Without the flag, setting the code would count as an edit in CampoClienteAlterado and ask
    // for another save. The code is then locked, since it now identifies a stored customer.
    m_editandoCliente = true;
    edtCodCli->setText(QString::number(c.codigo));
    edtCodCli->setEnabled(false);
    m_editandoCliente = false;
    // The order goes on from here: the focus moves to "Efetuar Pedido" before
    // "Gavar" is disabled, or Qt would pass it on down the form to the table
    // number, whose entry starts the screen over and drops the panel.
    btnEfetuarPedido->setEnabled(true);
    btnEfetuarPedido->setFocus(Qt::OtherFocusReason);
    btnGravarCliente->setEnabled(false);
}

void TfrmMesasAtendimento::btnEfetuarPedidoClick()
{
    // An order needs a customer code above zero; without one nothing is written, not even the
    // phone.
    const int cliente = StrParaInteiro(edtCodCli->text());
    if (cliente <= 0)
        return;
    DM->InsereTelefone(cliente, edtTelCli->text());
    NovaConta n;
    n.data = QDate::currentDate();
    n.hora = QTime::currentTime();
    n.codCaixa = iCodCaixa;
    n.codEmpresa = iCodEmpresa;
    n.comCliente = true;
    n.codCliente = cliente;
    // Delivery is the default and only the pick-up button changes it. The graphic check reads
    // these same letters back.
    n.tipoDelivery = rbRetirar->isChecked() ? QStringLiteral("R") : QStringLiteral("E");
    int codigo = 0;
    try {
        // A number another station took at the same moment is another
        // customer's order: this one takes the next number.
        for (int tentativa = 0; tentativa < 20 && codigo == 0; ++tentativa) {
            ReiniciaTransacao(m_tr);
            n.conta = ProximaEntrega(m_tr);
            bool criada = false;
            const int c = AbreConta(m_tr, n, &criada);
            // Committed even when the number was taken, so the next attempt begins a fresh
            // transaction and can see what the other station stored.
            m_tr.commit();
            if (criada)
                codigo = c;
        }
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao Gravar o Registro da Mesa"));
        return;
    }
    // No attempt created a tab, so the delivery panel keeps its data and the order can be placed
    // again.
    if (codigo == 0)
        return;
    LimpaItens();
    // AbreMesaDoCampo works from the number in this field. The tab was committed above, so it is
    // found open and loaded rather than opened a second time.
    EdtMesa->setText(QString::number(n.conta));
    AbreMesaDoCampo();
    pcAtendimento->setCurrentIndex(0);
    EscolheGarcon();
}

// ---- Hand-over to the sale ------------------------------------------------------------------------

void TfrmMesasAtendimento::BtnRecebimentoClick()
{
    if (!PedeSenhaEspecial(QStringLiteral("T84316")))
        return;
    EntregaContaVenda(true);
    // EntregaContaVenda repaints the board only when it reaches its end; this call covers its
    // early return.
    AtualizaMesas();
}

void TfrmMesasAtendimento::EntregaContaVenda(bool bFiscal)
{
    // Hands the tab over through shared globals (waiter, check data, tab code, document model),
    // hides this screen, runs the sale screen until it closes and then restores what it changed.
    // It goes ahead only with a loaded tab and the receive button available.
    if (!BtnRecebimento->isVisibleTo(this) || StrParaInteiro(EdtCodigo->text()) == 0 || iCodigoContaMesa == 0)
        return;
    try {
        ReiniciaTransacao(m_tr);
        m_itens = ItensConta(m_tr, iCodigoContaMesa, FiltroItens::Ativos);
        m_tr.commit();
        cTotalConta = Currency();
        // The waiter of the first line becomes the seller of the sale. A tab without lines keeps
        // the one already set.
        iCodVendedorMesa = m_itens.isEmpty() ? iCodVendedorMesa : m_itens.first().codVendedor;
        // The sum of the lines without fee or cover; the sale reads those from this screen's own
        // boxes and properties.
        cTotalConta = SomaItens(m_itens);
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
    }
    int codCliente = 0;
    try {
        ReiniciaTransacao(m_tr);
        const std::optional<ContaCliente> c = LeConta(m_tr, iCodigoContaMesa);
        m_tr.commit();
        // Zeros stand for a tab that was not found. Like the reset in the catch, they keep the
        // check data of an earlier tab from passing to this sale.
        iCooConferenciaMesa = c ? c->coo : 0;
        iCaixaConferenciaMesa = c ? c->codCaixa : 0;
        iCerConferenciaMesa = c ? c->cer : 0;
        codCliente = c ? c->codCliente : 0;
    } catch (const std::exception &) {
        m_tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao buscar o COO e Num.ECF da mesa"));
        iCooConferenciaMesa = iCaixaConferenciaMesa = iCerConferenciaMesa = 0;
    }
    iCodContaCliente = iCodigoContaMesa;
    // Kept because a non-fiscal hand-over changes the document model for this one sale; it is put
    // back once the sale screen has closed.
    const int modeloAntes = iModeloDocumento;
    if (!bFiscal)
        iModeloDocumento = iModeloDocumentoCaixa = MODELO_NAO_FISCAL;

    // Hidden while the sale runs: the screen that runs it waits for it to be
    // closed, not hidden, and it shows again after the sale.
    const bool estavaVisivel = isVisible();
    // Raised before hide(), so the flag already holds when Qt delivers the hide event.
    m_naVenda = true;
    hide();
    PedidoTela p;
    p.tag = 2;
    // The QPointer turns null if the sale screen is destroyed while it runs, which keeps the later
    // uses and the delete valid.
    QPointer<QWidget> tela = CriaTela(Telas::VendasCaixa, parentWidget(), p);
    if (auto *v = qobject_cast<TFrmVendasCaixa *>(tela.data())) {
        v->AtivaBotao(iCodVendaAtual, false);
        v->LimpaNovaVenda(false);
        v->Tag = 2;
        if (codCliente > 0) {
            // Set before the look-ups, so a database error there, which is swallowed, still leaves
            // the sale with its customer code.
            v->iCodCliente = codCliente;
            v->DefineTextoStatus(7, QString::number(codCliente));
            try {
                v->DefineTextoStatus(3, DM->RetornaStringTabela(QStringLiteral("NOME_CLI"), QStringLiteral("CLIENTE"),
                                                                QStringLiteral("COD_CLI"), codCliente));
                const QString credito = DM->RetornaStringTabela(QStringLiteral("TIPO_CREDITO_CLI"), QStringLiteral("CLIENTE"),
                                                                QStringLiteral("COD_CLI"), codCliente)
                                            .trimmed();
                // A customer with one of these credit types starts on the term sale type. The
                // query below runs afterwards and has the last word.
                if (QStringList{QStringLiteral("PR"), QStringLiteral("CH"), QStringLiteral("CC"), QStringLiteral("BO"),
                                QStringLiteral("PC")}
                        .contains(credito)) {
                    iCodTipoVenda = iCodTipoVendaPrazo;
                    v->DefineTextoStatus(4, DM->RetornaStringTabela(QStringLiteral("NOME_TPV"), QStringLiteral("TIPO_VENDA"),
                                                                    QStringLiteral("COD_TPV"), iCodTipoVenda));
                }
                Transaction tr(&DM->IBDatabaseServer);
                tr.startReadOnly();
                Query q(&DM->IBDatabaseServer, &tr);
                q.setSQL(QStringLiteral("SELECT COD_TPV FROM CLIENTE_TIPO_VENDA WHERE COD_CLI = :C"));
                q.paramByName(QStringLiteral("C")).setInteger(codCliente);
                q.open();
                tr.commit();
                // Only a single linked sale type is decisive. With one row of code 4 the sale uses
                // 4, even over the term type set above; with no row or several, the type stays as
                // it was.
                if (q.recordCount() == 1)
                    iCodTipoVenda = q.field(0).asInteger();
            } catch (const std::exception &) {
            }
        }
    }
    // exec() blocks here until the sale is finished or given up, so everything below runs after
    // it.
    if (auto *dlg = qobject_cast<QDialog *>(tela.data()))
        dlg->exec();
    else if (tela)
        tela->show();
    delete tela.data();
    m_naVenda = false;
    iModeloDocumento = iModeloDocumentoCaixa = modeloAntes;
    // Shown again only if it was on screen before and nothing has brought it back in the meantime.
    if (estavaVisivel && !isVisible()) {
        show();
        activateWindow();
    }
    // Paid or given back, the board shows it as it is now.
    AtualizaMesas();
}
