/*
 * Runs the loyalty program for one sale: a mobile number finds or registers the customer, the
 * purchase is recorded, and a balance that reaches the redemption value is turned into credit.
 * Enter, the Carregar button and leaving the phone field all lead to btnCarregarClick, which
 * searches through BuscaCliente and then records through GravaCompra, or offers registration.
 * GravaCompra searches once more so the balance counts the new purchase. iCliente is the shared
 * result, zero while no customer is known, and AbreProgramaFidelidade reads it after the dialog
 * closes. m_numeroCarregado remembers the number last searched, so focus moves do not repeat the
 * work.
 */
#include "customers_products/screens/uProgramaDeFidelidade.h"

#include "core/data/CreditoCliente.h"
#include "core/data/SuporteEmail.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/ui/ExceptionGuard.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *Rotulo(QWidget *pai, const char *nome, const QString &texto = QString())
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// Whole units for the progress bar, which takes integers. Halves round away from zero: 49.49 gives
// 49 and 49.50 gives 50.
int Arredondado(Currency v)
{
    return int(std::llround(v.toDouble()));
}

} // namespace

TfrmProgramaDeFidelidade::TfrmProgramaDeFidelidade(int codPrograma, int codVenda, QWidget *parent)
    : QDialog(parent), m_codVenda(codVenda)
{
    // Only the code is known here; FormShow reads the rest of the program.
    m_programa.codigo = codPrograma;
    setObjectName(QStringLiteral("frmProgramaDeFidelidade"));
    setWindowTitle(QStringLiteral("Programa de Fidelidade"));
    resize(620, 420);
    lblPrograma = Rotulo(this, "lblPrograma");
    lblPrograma->setStyleSheet(QStringLiteral("font: bold 16pt;"));
    lblInformacao = Rotulo(this, "lblInformacao");
    lblInformacao->setWordWrap(true);
    edtCelular = new QLineEdit(this);
    edtCelular->setObjectName(QStringLiteral("edtCelular"));
    // The mask adds brackets and a dash to the text, so comparisons go through Digitos. A fully
    // typed number has 11 digits, the length FocoMudou requires.
    edtCelular->setInputMask(QStringLiteral("(99)99999-9999;_"));
    btnCarregar = new QPushButton(QStringLiteral("Carregar"), this);
    btnCarregar->setObjectName(QStringLiteral("btnCarregar"));
    edtNome = new QLineEdit(this);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtNome->setMaxLength(60);
    MaiusculasAoDigitar(edtNome);
    btnCadastrar = new QPushButton(QStringLiteral("Cadastrar"), this);
    btnCadastrar->setObjectName(QStringLiteral("btnCadastrar"));
    btnCadastrar->hide();
    lblMensErro = Rotulo(this, "lblMensErro", QStringLiteral("Número inválido, informe um celular"));
    lblMensErro->setStyleSheet(QStringLiteral("color: red;"));
    lblMensErro->hide();
    lblValorVenda = Rotulo(this, "lblValorVenda");
    lblResgate = Rotulo(this, "lblResgate");
    lblSaldo = Rotulo(this, "lblSaldo");
    ggProgress = new QProgressBar(this);
    ggProgress->setObjectName(QStringLiteral("ggProgress"));
    btnSair = new QPushButton(QStringLiteral("SAIR"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    // Enter is handled in Tecla; an auto-default button would also react to it.
    for (QPushButton *b : {btnCarregar, btnCadastrar, btnSair})
        b->setAutoDefault(false);

    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("CELULAR PARA WHASTAPP"), this), 0, 0);
    g->addWidget(edtCelular, 0, 1);
    g->addWidget(btnCarregar, 0, 2);
    g->addWidget(lblMensErro, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Nome"), this), 2, 0);
    g->addWidget(edtNome, 2, 1);
    g->addWidget(btnCadastrar, 2, 2);
    auto *l = new QVBoxLayout(this);
    l->addWidget(lblPrograma);
    l->addWidget(lblInformacao);
    l->addLayout(g);
    l->addWidget(lblValorVenda);
    l->addWidget(lblResgate);
    l->addWidget(lblSaldo);
    l->addWidget(ggProgress);
    l->addStretch();
    l->addWidget(btnSair, 0, Qt::AlignRight);

    connect(btnCarregar, &QPushButton::clicked, this, &TfrmProgramaDeFidelidade::btnCarregarClick);
    connect(btnCadastrar, &QPushButton::clicked, this, &TfrmProgramaDeFidelidade::btnCadastrarClick);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::accept);
    m_foco = connect(qApp, &QApplication::focusChanged, this, &TfrmProgramaDeFidelidade::FocoMudou);
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) { return Tecla(e, alvo); });
}

TfrmProgramaDeFidelidade::~TfrmProgramaDeFidelidade()
{
    // The connection hangs on the application object. Qt would drop it only in the QObject
    // destructor, after the child widgets are destroyed, and a focus change in between would reach
    // FocoMudou with its fields gone.
    disconnect(m_foco);
}

QString TfrmProgramaDeFidelidade::Digitos() const
{
    return SomenteNumeros(edtCelular->text());
}

QString TfrmProgramaDeFidelidade::NomeCliente() const
{
    return edtNome->text().trimmed();
}

void TfrmProgramaDeFidelidade::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can repeat after a restore, and running FormShow again would cancel the sale's
    // loyalty entry and reset the bar.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Calls the cancellation for this sale before anything else, so it comes ahead of the purchase
// that GravaCompra records. Then it reads the program and copies the redemption and bonus values
// that the later steps use.
void TfrmProgramaDeFidelidade::FormShow()
{
    CancelaFidelidadeVenda(m_codVenda);
    try {
        LeProgramaFidelidade(m_programa.codigo, m_programa);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o programa de fidelidade\r") + QString::fromUtf8(e.what()));
    }
    lblPrograma->setText(m_programa.nome);
    lblInformacao->setText(m_programa.informacao);
    lblResgate->setText(QStringLiteral("Vr. Resgate: ") + FormatFloat(QStringLiteral("0.00"), m_programa.valorResgate));
    cVrResgate = m_programa.valorResgate;
    iTipoBonus = m_programa.tipoBonus;
    cValorBonus = m_programa.valorBonus;
    // The upper end is at least 1, because a bar with the range 0 to 0 shows a busy animation. A
    // redemption value of 50.00 gives 0 to 50, and 0.40 rounds to 0 and is raised to 1.
    ggProgress->setRange(0, std::max(1, Arredondado(cVrResgate)));
    ggProgress->setValue(0);
    edtCelular->setFocus();
}

bool TfrmProgramaDeFidelidade::Tecla(QKeyEvent *e, QWidget *alvo)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape counts as SAIR, so a customer already loaded is still returned to the caller.
        btnSair->click();
        return true;
    }
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    if (alvo == edtCelular) {
        if (!Digitos().isEmpty())
            btnCarregarClick();
        else
            Pergunta(QStringLiteral("Telefone não informado, deseja informar?"));
        return true;
    }
    // Enter with a name registers the customer. With an empty name, any answer but yes closes the
    // dialog without registering.
    if (alvo == edtNome) {
        if (!NomeCliente().isEmpty()) {
            btnCadastrarClick();
        } else if (Pergunta(QStringLiteral("Nome informado, deseja informar?")) != IDYES) {
            MensagemAtencao(QStringLiteral("Não será cadastrado"));
            reject();
        }
        return true;
    }
    return EnterAvancaOuPressiona(this, e, alvo);
}

// Follows the phone field in both directions. Entering it hides the registration button and drops
// a customer that no longer matches the number; leaving it loads a complete number or sends the
// user back.
void TfrmProgramaDeFidelidade::FocoMudou(QWidget *antes, QWidget *agora)
{
    if (!isVisible())
        return;
    if (agora == edtCelular && antes != edtCelular) {
        btnCadastrar->hide();
        if (Digitos() != m_numeroCarregado) {
            iCliente = 0;
            edtNome->clear();
        }
        // Queued so that it runs after the event that brought the focus; a mouse click would
        // otherwise place the cursor and undo the selection.
        QMetaObject::invokeMethod(edtCelular, &QLineEdit::selectAll, Qt::QueuedConnection);
        return;
    }
    // Leaving for SAIR must always work, even with an incomplete number. A null or outside widget
    // means another window or a message box took the focus, which is not a move to the next field.
    if (antes != edtCelular || agora == btnSair || !agora || !isAncestorOf(agora))
        return;
    // Eleven digits load the customer unless this number was already searched. With ten, the error
    // label appears and the focus returns, queued because a focus change is still being reported.
    if (Digitos().size() == 11) {
        lblMensErro->hide();
        if (Digitos() != m_numeroCarregado)
            btnCarregarClick();
    } else {
        lblMensErro->show();
        QMetaObject::invokeMethod(edtCelular, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    }
}

// Finds the customer by phone, redeems when the balance allows it and refreshes the balance
// display. False means either not found or a failed read; the failed read also empties the phone
// field, which is how btnCarregarClick tells them apart.
bool TfrmProgramaDeFidelidade::BuscaCliente()
{
    iCliente = 0;
    ClienteFidelidade c;
    try {
        if (!BuscaClienteFidelidade(Digitos(), c))
            return false;
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o cliente"));
        edtCelular->clear();
        edtCelular->setFocus();
        return false;
    }
    iCliente = c.codigo;
    edtNome->setText(c.nome);
    cVrSaldo = c.saldo;
    // With a redemption value of 50.00, a balance of 50.00 redeems and 49.99 does not. A program
    // whose value is zero never redeems.
    if (cVrResgate > Currency() && cVrResgate <= cVrSaldo) {
        QString erro;
        const Currency total = ResgataFidelidade(m_programa, iCliente, cVrSaldo, erro);
        // A failed redemption does not lose the customer: it is reported and the method still
        // returns true.
        if (!erro.isEmpty()) {
            const QString resumo = ResumoLancamentoCredito(
                iCliente, QStringLiteral("C"),
                QStringLiteral("Gerado atravez do Programa de Fidelidade [") + m_programa.nome + QLatin1Char(']'),
                BonusResgate(m_programa), DataHoraAtual());
            // The notice is a best effort. Any exception is swallowed so that the user still gets
            // the message below.
            try {
                EnviaWhatsappSistema(QString(), QStringLiteral("LANCAMENTO DE CREDITO/DEBITO PELO [") +
                                                    PdvApplication::title() + QStringLiteral("]<br><br>") + resumo +
                                                    QStringLiteral("<br><br>") + erro +
                                                    QStringLiteral("<br><br>Empresa:") + sNomeFantasia +
                                                    QLatin1Char('/') + sRazaoSocial);
            } catch (...) {
            }
            MensagemAtencao(QStringLiteral("Erro ao lançar Credito/Debito Cliente") + erro + QLatin1Char('\r') + resumo);
        } else if (total > Currency()) {
            MensagemAtencao(QStringLiteral("CLIENTE RECEBEU UM CRÉDITO DE [") + FormatFloat(QStringLiteral("0.00"), total) +
                            QStringLiteral("]\rREFERENTE À SUA FIDELIDADE, IRÁ APARECER PARA SER USADO COMO FORMA DE "
                                           "PAGAEMENTO"));
        }
    }
    // The bar stops at its ends: on a range of 0 to 50, a balance of 120.00 shows full and a
    // negative one empty. The label shows the unclamped amount.
    ggProgress->setValue(std::clamp(Arredondado(cVrSaldo), ggProgress->minimum(), ggProgress->maximum()));
    lblSaldo->setText(QStringLiteral("Vr. Saldo:") + FormatFloat(QStringLiteral("0.00"), cVrSaldo));
    return true;
}

void TfrmProgramaDeFidelidade::btnCarregarClick()
{
    if (Digitos().isEmpty())
        return;
    // Set before the search, because moving the focus to the name field triggers FocoMudou, which
    // would otherwise search the same number again.
    m_numeroCarregado = Digitos();
    if (BuscaCliente()) {
        // Registration is offered only when the number is still in the field. After a read error
        // it is empty, and the customer may well exist.
        GravaCompra();
    } else if (iCliente == 0 && !Digitos().isEmpty()) {
        btnCadastrar->show();
        edtNome->setFocus();
    }
}

void TfrmProgramaDeFidelidade::btnCadastrarClick()
{
    if (Digitos().isEmpty())
        return;
    try {
        iCliente = CadastraClienteFidelidade(Digitos(), NomeCliente());
        // The digits stand in for a missing name on screen, and NomeCliente then returns them to
        // the caller.
        if (NomeCliente().isEmpty())
            edtNome->setText(Digitos());
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o cliente"));
        edtCelular->clear();
        edtCelular->setFocus();
        return;
    }
    btnCadastrar->hide();
    // The number now has a customer, so leaving or re-entering the phone field neither reloads nor
    // drops it.
    m_numeroCarregado = Digitos();
    GravaCompra();
}

// Records the purchase, links the customer to the sale, then reads the balance again. If the
// purchase cannot be recorded, the sale keeps its customer as it was.
void TfrmProgramaDeFidelidade::GravaCompra()
{
    if (iCliente < 1) {
        MensagemAtencao(QStringLiteral("Cliente não localizado"));
        edtNome->clear();
        edtCelular->setFocus();
        return;
    }
    // The label carries the sale value given to AbreProgramaFidelidade. Text that is not a number
    // counts as zero.
    const Currency valor = Currency::parse(lblValorVenda->text()).value_or(Currency());
    try {
        GravaCompraFidelidade(iCliente, m_programa.codigo, m_codVenda, valor);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao gravar\r") + QString::fromUtf8(e.what()));
        return;
    }
    // The sale takes the customer.
    if (m_codVenda > 0) {
        try {
            ReiniciaTransacao(DM->IBTransaction);
            pdv::db::Query q(&DM->IBDatabase, &DM->IBTransaction);
            q.setSQL(QStringLiteral("UPDATE VENDAS SET COD_CLI = :CODCLI WHERE COD_VEN = :CODVEN"));
            q.paramByName(QStringLiteral("CODCLI")).setInteger(iCliente);
            q.paramByName(QStringLiteral("CODVEN")).setInteger(m_codVenda);
            q.execSQL();
            DM->IBTransaction.commit();
        } catch (const std::exception &) {
            // The transaction is shared through DM, so a failed update must not leave it open for
            // the next user.
            DM->IBTransaction.rollbackQuietly();
            MensagemAtencao(QStringLiteral("Erro ao Atualizar a Venda"));
        }
    }
    // This second read can redeem: a balance of 45.00 with a purchase that adds 5.00 reaches a
    // value of 50.00 only now.
    BuscaCliente();
    btnSair->setFocus();
}

// Returns false without a configured program or an identified customer, and then leaves both
// output arguments untouched. The result of exec is ignored, because iCliente alone says whether
// there is a customer.
bool AbreProgramaFidelidade(QWidget *pai, const QString &valorVenda, int &iCodCliente, QString &sNome)
{
    if (iCodProgramaFidelidade <= 0)
        return false;
    TfrmProgramaDeFidelidade f(iCodProgramaFidelidade, iCodVendaAtual, pai);
    // Must be set before exec, since GravaCompra reads the value back from this label.
    f.lblValorVenda->setText(valorVenda);
    f.exec();
    if (f.iCliente < 1)
        return false;
    iCodCliente = f.iCliente;
    sNome = f.NomeCliente();
    return true;
}
