/*
 * Identifies the customer for a table, or registers a new one, and accepts the dialog once the
 * record is saved. The phone and code fields search through ProcuraCliente; a CPF that belongs to
 * another customer can be switched to by putting that code in edtCodCli and running the code
 * search. edtCodCli is thus the centre of the form: searches read it, btnGravarClick uses it to
 * tell a known customer from a new one, and a save writes the resulting code back to it. Earlier
 * orders are kept in pedidos and drawn from there into the grid.
 */
#include "restaurant/screens/UMesaInformeCliente.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "restaurant/data/ClienteMesa.h"
#include "restaurant/data/RegrasMesa.h"
#include "restaurant/screens/ApoioTelasMesa.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using pdv::db::Query;
using pdv::db::Transaction;

TfrmMesaInformeCliente::TfrmMesaInformeCliente(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMesaInformeCliente"));
    setWindowTitle(QStringLiteral("Informe Cliente"));
    auto *l = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    edtTelCli = CampoTela(this, "edtTelCli", true);
    edtTelCli->setPlaceholderText(QStringLiteral("DDDXXXXXXXXX"));
    edtTelCli->setToolTip(QStringLiteral("Somente Números DDD+NUMERO"));
    f->addRow(QStringLiteral("Fone"), edtTelCli);
    f->addRow(QString(), new QLabel(QStringLiteral("Dê preferência que seja Whatsapp, para envio do cardápio"), this));
    auto *lc = new QHBoxLayout;
    edtCodCli = CampoTela(this, "edtCodCli", true);
    btnConsCliEntrega = new QPushButton(QStringLiteral("..."), this);
    btnConsCliEntrega->setObjectName(QStringLiteral("btnConsCliEntrega"));
    // Without focus of its own, a click leaves the cursor in edtCodCli and does not count as
    // leaving that field, which would start a code search.
    btnConsCliEntrega->setFocusPolicy(Qt::NoFocus);
    lc->addWidget(edtCodCli);
    lc->addWidget(btnConsCliEntrega);
    f->addRow(QStringLiteral("Código"), lc);
    edtNomeCli = CampoTela(this, "edtNomeCli");
    MaiusculasAoDigitar(edtNomeCli);
    f->addRow(QStringLiteral("Nome"), edtNomeCli);
    l->addLayout(f);

    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    tsCadastro = new QWidget(this);
    tsCadastro->setObjectName(QStringLiteral("tsCadastro"));
    auto *fc = new QFormLayout(tsCadastro);
    edtEnderecoCli = CampoTela(tsCadastro, "edtEnderecoCli");
    edtBairroCli = CampoTela(tsCadastro, "edtBairroCli");
    edtNumeroCli = CampoTela(tsCadastro, "edtNumeroCli");
    EdtIBGECli = CampoTela(tsCadastro, "EdtIBGECli", true);
    EdtIBGECli->setMaxLength(7);
    EdtCidadeCli = CampoTela(tsCadastro, "EdtCidadeCli");
    EdtCidadeCli->setReadOnly(true);
    EdtCidadeCli->setMaxLength(30);
    ComboEstadoCli = new QComboBox(tsCadastro);
    ComboEstadoCli->setObjectName(QStringLiteral("ComboEstadoCli"));
    // The 27 Brazilian federative units plus EX, which is not one of them.
    for (const char *uf : {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                           "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO", "EX"})
        ComboEstadoCli->addItem(QString::fromLatin1(uf));
    // A combo box selects its first entry as soon as one is added; without this a blank form would
    // show AC.
    ComboEstadoCli->setCurrentIndex(-1);
    EdtCepCli = CampoTela(tsCadastro, "EdtCepCli");
    EdtCepCli->setInputMask(QStringLiteral("99999-999;_"));
    edtPontoReferencia = CampoTela(tsCadastro, "edtPontoReferencia");
    edtEmailCli = CampoTela(tsCadastro, "edtEmailCli");
    edtEmailCli->setMaxLength(100);
    MinusculasAoDigitar(edtEmailCli);
    edtCPF = CampoTela(tsCadastro, "edtCPF");
    // A masked field returns its separators even when nothing was typed, here "..-", so its text
    // is never empty. That is why the tests on CPF and CNPJ go through SomenteNumeros first.
    edtCPF->setInputMask(QStringLiteral("999.999.999-99;_"));
    edtCNPJ = CampoTela(tsCadastro, "edtCNPJ");
    edtCNPJ->setInputMask(QStringLiteral("99.999.999/9999-99;_"));
    edtNasc = CampoTela(tsCadastro, "edtNasc");
    edtNasc->setInputMask(QStringLiteral("99/99/9999;_"));
    fc->addRow(QStringLiteral("Endereço"), edtEnderecoCli);
    fc->addRow(QStringLiteral("Bairro"), edtBairroCli);
    fc->addRow(QStringLiteral("Número"), edtNumeroCli);
    fc->addRow(QStringLiteral("IBGE"), EdtIBGECli);
    fc->addRow(QStringLiteral("Cidade"), EdtCidadeCli);
    fc->addRow(QStringLiteral("Estado"), ComboEstadoCli);
    fc->addRow(QStringLiteral("CEP"), EdtCepCli);
    fc->addRow(QStringLiteral("Ponto Referência/Complemnto"), edtPontoReferencia);
    fc->addRow(QStringLiteral("E-mail"), edtEmailCli);
    fc->addRow(QStringLiteral("CPF"), edtCPF);
    fc->addRow(QStringLiteral("CNPJ"), edtCNPJ);
    fc->addRow(QStringLiteral("Data Nascimento"), edtNasc);
    tsUltimasCompras = new QWidget(this);
    tsUltimasCompras->setObjectName(QStringLiteral("tsUltimasCompras"));
    auto *lu = new QVBoxLayout(tsUltimasCompras);
    gridPedidos = new QTableWidget(0, 5, tsUltimasCompras);
    gridPedidos->setObjectName(QStringLiteral("gridPedidos"));
    // The two "Vr. Total" columns differ: column 1 is the total of the whole order, column 4 that
    // of the item on the row.
    gridPedidos->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Vr. Total"), QStringLiteral("Produto"),
                                            QStringLiteral("Quant"), QStringLiteral("Vr. Total")});
    gridPedidos->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    gridPedidos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPedidos->verticalHeader()->hide();
    lu->addWidget(gridPedidos);
    pc->addTab(tsCadastro, QStringLiteral("Cadastro Completo"));
    pc->addTab(tsUltimasCompras, QStringLiteral("Ultimas Compras"));
    l->addWidget(pc, 1);

    auto *rodape = new QHBoxLayout;
    btnGravar = new QPushButton(QStringLiteral("Gravar e Carregar Cliente"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    rodape->addStretch(1);
    rodape->addWidget(btnGravar);
    rodape->addWidget(btnCancelar);
    l->addLayout(rodape);

    connect(btnGravar, &QPushButton::clicked, this, &TfrmMesaInformeCliente::btnGravarClick);
    // Cancel leaves without a customer: the table opens without one.
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnConsCliEntrega, &QPushButton::clicked, this, &TfrmMesaInformeCliente::btnConsCliEntregaClick);
    // Connected after the tabs were added, because adding the first tab already emits
    // currentChanged and would run this during construction.
    connect(pc, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == pc->indexOf(tsCadastro))
            edtEnderecoCli->setFocus(Qt::OtherFocusReason);
    });
    for (QLineEdit *e : {edtTelCli, edtCodCli})
        connect(e, &QLineEdit::textEdited, this, [this] { LimpaPedidos(); });
    // Only these two fields act on being left; eventFilter tells them apart by the watched object.
    edtCodCli->installEventFilter(this);
    edtCPF->installEventFilter(this);

    // Enter moves along the fields of each part of the form.
    const QList<QList<QWidget *>> ordens = {
        {edtNomeCli, edtCPF, edtEmailCli, btnGravar},
        {edtEnderecoCli, edtBairroCli, edtNumeroCli, EdtIBGECli, EdtCepCli, edtPontoReferencia, btnGravar}};
    // ordens is captured by value, since the local list is gone once the constructor returns while
    // the handler lives on with the dialog.
    new TeclasForm(this, [this, ordens](QKeyEvent *ke, QWidget *alvo) {
        if (ke->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (ke->key() == Qt::Key_F2 && alvo == edtCodCli) {
            btnConsCliEntregaClick();
            return true;
        }
        if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
            return false;
        // Phone and code are handled before the field orders because Enter there searches instead
        // of just moving on.
        if (alvo == edtTelCli) {
            edtTelCliEnter();
            return true;
        }
        if (alvo == edtCodCli) {
            BuscaClienteCodigo(true);
            return true;
        }
        // Enter in edtCPF, index 1 of the first list, goes to edtEmailCli at index 2. btnGravar
        // ends both lists, so it has no successor and falls through to the general handling, as do
        // fields in neither list such as edtCNPJ and edtNasc.
        for (const QList<QWidget *> &ordem : ordens) {
            const int i = int(ordem.indexOf(alvo));
            if (i >= 0 && i + 1 < ordem.size()) {
                ordem[i + 1]->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return EnterAvancaOuPressiona(this, ke, alvo);
    });
    resize(720, 560);
}

// Runs at each show, so a dialog shown again also starts on the purchases tab with the cursor in
// the phone field.
void TfrmMesaInformeCliente::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    pc->setCurrentWidget(tsUltimasCompras);
    edtTelCli->setFocus(Qt::OtherFocusReason);
}

// Empties list and grid together, because grid row i is drawn from pedidos[i]. Typing in the phone
// or code field calls it, so the orders of one customer do not stay beside the number of another.
void TfrmMesaInformeCliente::LimpaPedidos()
{
    pedidos.clear();
    gridPedidos->setRowCount(0);
}

// An empty phone passes on to the code field. After a search that returns 0 the cursor goes to the
// name, ready for a new customer; for other results the focus is left as the search set it.
void TfrmMesaInformeCliente::edtTelCliEnter()
{
    const QString fone = edtTelCli->text().trimmed();
    if (fone.isEmpty()) {
        edtCodCli->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (ProcuraCliente(this, 12, BuscaCliente::PorTelefone, fone) == 0)
        edtNomeCli->setFocus(Qt::OtherFocusReason);
}

// porEnter tells Enter from leaving the field, and matters only for an empty code: leaving clears
// the name, Enter changes nothing.
void TfrmMesaInformeCliente::BuscaClienteCodigo(bool porEnter)
{
    const QString cod = edtCodCli->text().trimmed();
    if (cod.isEmpty()) {
        if (!porEnter)
            edtNomeCli->clear();
        return;
    }
    // While this is set, eventFilter ignores edtCodCli losing the focus, so a focus change during
    // the search does not start a second search inside the first.
    m_emSaidaCodigo = true;
    if (ProcuraCliente(this, 12, BuscaCliente::PorCodigo, cod) == 1) {
        bool existe = false;
        try {
            Transaction tr(&DM->IBDatabase);
            tr.startReadOnly();
            // Read from the field again instead of from cod, so the code checked is the one
            // standing there after the search.
            existe = ClienteExiste(tr, StrParaInteiro(edtCodCli->text()));
            tr.commit();
        } catch (const std::exception &) {
        }
        // A failed check leaves existe false: the cursor simply does not jump to the save button,
        // and no message appears.
        if (existe)
            btnGravar->setFocus(Qt::OtherFocusReason);
    }
    m_emSaidaCodigo = false;
}

void TfrmMesaInformeCliente::btnConsCliEntregaClick()
{
    MostraConsultaCliente(this, 12);
}

// Runs when the user leaves the CPF field and looks for another customer with the same document. A
// failed lookup ends quietly, leaving the typed CPF in place.
void TfrmMesaInformeCliente::edtCPFExit()
{
    if (SomenteNumeros(edtCPF->text()).isEmpty())
        return;
    int codigo = 0;
    try {
        Transaction tr(&DM->IBDatabase);
        tr.startReadOnly();
        codigo = ClientePorCpf(tr, edtCPF->text());
        tr.commit();
    } catch (const std::exception &) {
        return;
    }
    // No question when nobody has the CPF or when it belongs to the customer already on the form:
    // with code 15 in the field, an answer of 15 is ignored and 40 asks.
    if (codigo <= 0 || codigo == StrParaInteiro(edtCodCli->text()))
        return;
    if (Pergunta(QStringLiteral("CPF já cadastrado no codigo [%1], deseja capturar este cliente?").arg(codigo)) == IDYES) {
        // The code must be in the field before the search, which takes it from there and not from
        // a parameter.
        edtCodCli->setText(QString::number(codigo));
        BuscaClienteCodigo(false);
    } else {
        // The CPF is left as typed, so leaving the field again with it unchanged asks the same
        // question.
        edtCPF->setFocus(Qt::OtherFocusReason);
    }
}

bool TfrmMesaInformeCliente::eventFilter(QObject *watched, QEvent *event)
{
    if (SaidaDoUsuario(event)) {
        // Qt changes the focus widget before it delivers the focus-out event, so this is already
        // the widget being entered, or null if there is none.
        QWidget *foco = QApplication::focusWidget();
        // Leaving the code for the phone, the save or cancel button, or the tab bar does not
        // search: the user is going back, finishing or only switching tabs. Moving to any other
        // field does, and so does a null foco.
        if (watched == edtCodCli && !m_emSaidaCodigo && foco != edtTelCli && foco != btnGravar &&
            foco != btnCancelar && !(foco && pc->isAncestorOf(foco) && foco == pc->tabBar()))
            BuscaClienteCodigo(false);
        else if (watched == edtCPF)
            edtCPFExit();
    }
    // The event is passed on after the search, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// Fills pedidos with one entry per item sold, not per order, so the date and total of an order
// repeat on each of its rows.
void TfrmMesaInformeCliente::CarregaPedidosCliente(int codigo)
{
    LimpaPedidos();
    // The list was emptied first, so a code of zero or less leaves a blank grid rather than the
    // previous customer's orders.
    if (codigo <= 0 || !DM)
        return;
    try {
        Transaction tr(&DM->IBDatabase);
        tr.startReadOnly();
        Query q(&DM->IBDatabase, &tr);
        // The inner joins leave out orders without items and items whose product no longer exists.
        // Sorting by order code is also needed by the colouring below, which expects the rows of
        // one order to be adjacent.
        q.setSQL(QStringLiteral("Select cc.codigo, cc.data_abertura, cc.hora_abertura, cc.total, cc.tipo_delivery, "
                                "icc.cod_pro, icc.valor, icc.quant, icc.observacao, p.nome_pro from conta_cliente cc "
                                "inner join itens_conta_cliente icc on cc.codigo = icc.codigo "
                                "inner join produto p on icc.cod_pro = p.cod_pro where cod_cli = :cod_cli "
                                "order by cc.codigo desc, icc.ordem"));
        q.paramByName(QStringLiteral("cod_cli")).setInteger(codigo);
        q.open();
        tr.commit();
        int cor = 0, anterior = 0;
        for (; !q.eof(); q.next()) {
            PedidoCliente p;
            p.codigo = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
            // Flips between 0 and 1 whenever the order changes: rows of orders 52, 52, 51, 50 get
            // 0, 0, 1, 0. The test on anterior keeps the first row at 0.
            if (anterior != 0 && p.codigo != anterior)
                cor = 1 - cor;
            anterior = p.codigo;
            p.cor = cor;
            p.data = q.fieldByName(QStringLiteral("DATA_ABERTURA")).asDate().toString(QStringLiteral("dd/MM/yyyy"));
            p.hora = q.fieldByName(QStringLiteral("HORA_ABERTURA")).asTime().toString(QStringLiteral("hh:mm"));
            p.total = FormatFloat(QStringLiteral(",#0.00"), q.fieldByName(QStringLiteral("TOTAL")).asCurrency());
            p.tipo = q.fieldByName(QStringLiteral("TIPO_DELIVERY")).asString();
            p.produto = q.fieldByName(QStringLiteral("NOME_PRO")).asString();
            const Currency quant = q.fieldByName(QStringLiteral("QUANT")).asCurrency();
            const Currency valor = q.fieldByName(QStringLiteral("VALOR")).asCurrency();
            p.unitario = FormatFloat(QStringLiteral(",#0.00"), valor);
            p.quant = FormatFloat(QStringLiteral(",#0.000"), quant);
            // Worked out from quantity and price for this item, whereas p.total above is read from
            // the order itself.
            p.totalItem = FormatFloat(QStringLiteral(",#0.00"), TotalItem(quant, valor));
            p.observacao = q.fieldByName(QStringLiteral("OBSERVACAO")).asString();
            pedidos.append(p);
        }
    } catch (const std::exception &e) {
        // Returning here leaves the grid with the zero rows set by LimpaPedidos, so no partial
        // list is shown.
        MensagemAtencao(QStringLiteral("Erro ao buscar os pedidos do cliente\r") + QString::fromUtf8(e.what()));
        return;
    }
    gridPedidos->setRowCount(int(pedidos.size()));
    for (int i = 0; i < pedidos.size(); ++i) {
        const PedidoCliente &p = pedidos[i];
        // The order must match the five headers. The time, type, unit price and note are kept in
        // pedidos but have no column.
        const QStringList valores = {p.data, p.total, p.produto, p.quant, p.totalItem};
        for (int c = 0; c < valores.size(); ++c) {
            auto *it = new QTableWidgetItem(valores[c]);
            // Green for 0 and blue for 1, so the items of one order read as a block.
            it->setForeground(p.cor == 0 ? QColor(0, 128, 0) : QColor(0, 0, 200));
            gridPedidos->setItem(i, c, it);
        }
    }
}

// Saves what is on the form in a single transaction and returns false, after telling the user, if
// that fails; the caller then keeps the dialog open.
bool TfrmMesaInformeCliente::GravaClienteMesa()
{
    ClienteRapido c = ClienteDoFormulario(*this);
    // A birth date left blank reads "//", which does not parse, so nascimento becomes an invalid
    // QDate; an impossible date such as 31/02/2000 ends the same way.
    c.nascimento = QDate::fromString(edtNasc->text(), QStringLiteral("dd/MM/yyyy"));
    // The documents the form asks for are kept.
    if (!SomenteNumeros(edtCPF->text()).isEmpty())
        c.cpf = edtCPF->text();
    // The text is taken with its mask punctuation; the digits alone serve only to see whether
    // anything was typed.
    if (!SomenteNumeros(edtCNPJ->text()).isEmpty())
        c.cnpj = edtCNPJ->text();
    try {
        Transaction tr(&DM->IBDatabase);
        tr.startTransaction();
        GravaClienteRapido(tr, c, iCodEmpresa);
        tr.commit();
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao Gravar o Cliente\r") + QString::fromUtf8(e.what()));
        return false;
    }
    // Set only after the commit, so a failed save leaves the code field as it was and a retry
    // takes the same path through btnGravarClick.
    edtCodCli->setText(QString::number(c.codigo));
    DM->InsereTelefone(c.codigo, c.telefone);
    return true;
}

// A code above zero must belong to an existing customer; without one the form is a new
// registration and needs phone, name and usually a document. Both paths then save, so changes made
// to a known customer are written too.
void TfrmMesaInformeCliente::btnGravarClick()
{
    const int codigo = StrParaInteiro(edtCodCli->text());
    if (codigo > 0) {
        // Stays false if the query fails, so a code that could not be checked is refused like an
        // unknown one.
        bool existe = false;
        try {
            Transaction tr(&DM->IBDatabase);
            tr.startReadOnly();
            existe = ClienteExiste(tr, codigo);
            tr.commit();
        } catch (const std::exception &) {
        }
        if (!existe) {
            MensagemAtencao(QStringLiteral("Cliente informado inválido"));
            edtCodCli->setFocus(Qt::OtherFocusReason);
            return;
        }
    } else {
        // Counts characters after trimming: 12345678 passes and 1234567 is refused, so a number
        // without its area code is accepted.
        if (edtTelCli->text().trimmed().size() < 8) {
            MensagemAtencao(QStringLiteral("Telefone informado inválido ex.: DDD+NUMERO"));
            edtTelCli->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (edtNomeCli->text().trimmed().isEmpty()) {
            MensagemAtencao(QStringLiteral("Nome não informado"));
            edtNomeCli->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Stays empty when the setting cannot be read, and only "S" waives the document, so in
        // doubt a CPF or CNPJ is asked for. Either of the two is enough.
        QString semCpf;
        try {
            semCpf = DM->RetornaStringTabela(QStringLiteral("CADASTRAR_CLIENTE_SEM_CPF"), QStringLiteral("EMPRESA"),
                                             QStringLiteral("COD_EMP"), iCodEmpresa)
                         .trimmed();
        } catch (const std::exception &) {
        }
        if (semCpf != QLatin1String("S") && SomenteNumeros(edtCNPJ->text()).isEmpty() &&
            SomenteNumeros(edtCPF->text()).isEmpty()) {
            MensagemAtencao(QStringLiteral("CNPJ ou CPF não informado"));
            // The tab must be opened before the focus is set: opening it sends the cursor to the
            // address through the currentChanged handler, and the next call then moves it to the
            // CPF.
            pc->setCurrentWidget(tsCadastro);
            edtCPF->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // A customer that could not be saved is not handed to the table.
    if (!GravaClienteMesa())
        return;
    // By now the customer is saved, so an error while reading or sending the message is dropped
    // and the dialog still accepts. A blank message text means nothing is sent.
    try {
        const QString mensagem = DM->RetornaStringTabela(QStringLiteral("WHATS_ABERTURA_MESA"), QStringLiteral("PARAMETROS"),
                                                         QStringLiteral("COD_EMP"), iCodEmpresa);
        if (!mensagem.trimmed().isEmpty())
            DM->EnviaWhatsapp(edtTelCli->text(), mensagem);
    } catch (const std::exception &) {
    }
    accept();
}
