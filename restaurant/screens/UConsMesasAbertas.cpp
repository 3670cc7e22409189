/*
 * Lists the restaurant tabs by status and period, shows their total and the customer's address,
 * and lets the user load a tab into the calling screen or close it. A list button asks for the
 * special password, then Lista_ reads the rows into QConsConta and fills the grid from it. Grid
 * row r stands for QConsConta[r]: the address, load and cancel steps find their tab through the
 * current row, so both must be filled together and in the same order.
 */
#include "restaurant/screens/UConsMesasAbertas.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "restaurant/data/ContasMesa.h"
#include "restaurant/screens/UTransfMesa.h"
#include "sale/screens/EditValor.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using pdv::db::Query;
using pdv::db::Transaction;

// A status outside 0 to 2 shows as an empty cell.
QString TFrmConsMesasAbertas::Linha::calcStatus() const
{
    switch (status) {
    case 0: return QStringLiteral("ABERTA");
    case 1: return QStringLiteral("FECHADA");
    case 2: return QStringLiteral("CANCELADA");
    default: return QString();
    }
}

// An open tab (status 0) is timed up to `agora`, others up to their closing moment. Opened at
// 22:30 and closed at 01:15 the next day gives 9900 seconds, shown as 02:45:00; 26 hours are 93600
// seconds, and the remainder by 86400 leaves 02:00:00. An invalid date, or a closing before the
// opening, gives 00:00:00.
QTime TFrmConsMesasAbertas::Linha::calcTempo(const QDateTime &agora) const
{
    const QDateTime inicio(dataAbertura, horaAbertura);
    const QDateTime fim = status == 0 ? agora : QDateTime(dataFechamento, horaFechamento);
    if (!inicio.isValid() || !fim.isValid())
        return QTime(0, 0);
    // The time of day only: past 24 hours it starts again.
    return QTime(0, 0).addSecs(int(qMax<qint64>(0, inicio.secsTo(fim)) % 86400));
}

// Builds the window and its connections but reads no tabs: the grid stays empty until a list
// button is pressed. The widgets belong to the dialog, which deletes them with itself.
TFrmConsMesasAbertas::TFrmConsMesasAbertas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmConsMesasAbertas"));
    setWindowTitle(QStringLiteral("Consulta de Mesas Abertas"));
    auto *l = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    auto botao = [this](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        return b;
    };
    BtnAbertas = botao("BtnAbertas", QStringLiteral("&Abertas"));
    BtnFechadas = botao("BtnFechadas", QStringLiteral("&Fechadas"));
    BtnCanceladas = botao("BtnCanceladas", QStringLiteral("&Canceladas"));
    BtnTodas = botao("BtnTodas", QStringLiteral("&Todas"));
    edtDataIni = new QDateEdit(QDate::currentDate(), this);
    edtDataIni->setObjectName(QStringLiteral("edtDataIni"));
    edtDataFin = new QDateEdit(QDate::currentDate(), this);
    edtDataFin->setObjectName(QStringLiteral("edtDataFin"));
    for (QDateEdit *d : {edtDataIni, edtDataFin}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    for (QPushButton *b : {BtnAbertas, BtnFechadas, BtnCanceladas, BtnTodas})
        topo->addWidget(b);
    topo->addSpacing(12);
    topo->addWidget(new QLabel(QStringLiteral("Período para Fechadas ou Todas"), this));
    topo->addWidget(edtDataIni);
    topo->addWidget(new QLabel(QStringLiteral("A"), this));
    topo->addWidget(edtDataFin);
    l->addLayout(topo);
    DBGrid1 = new QTableWidget(0, 8, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("MESA"), QStringLiteral("DATA"), QStringLiteral("HORA"),
                                        QStringLiteral("TEMPO"), QStringLiteral("TOTAL"), QStringLiteral("STATUS"),
                                        QStringLiteral("CLIENTE"), QStringLiteral("TELEFONE")});
    DBGrid1->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Stretch);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    l->addWidget(DBGrid1, 1);
    auto *rodape = new QHBoxLayout;
    EdtTotal = new EditValor(QStringLiteral(",#0.00"), this);
    EdtTotal->setObjectName(QStringLiteral("EdtTotal"));
    EdtTotal->setReadOnly(true);
    EdtTotal->setFocusPolicy(Qt::NoFocus);
    btnCarregarMesa = botao("btnCarregarMesa", QStringLiteral("Carregar Mesa"));
    btnCancelarMesa = botao("btnCancelarMesa", QStringLiteral("Cancelar Mesa"));
    mmEndereco = new QPlainTextEdit(this);
    mmEndereco->setObjectName(QStringLiteral("mmEndereco"));
    mmEndereco->setReadOnly(true);
    mmEndereco->setMaximumHeight(60);
    mmEndereco->hide();
    rodape->addWidget(new QLabel(QStringLiteral("Total"), this));
    rodape->addWidget(EdtTotal);
    rodape->addWidget(btnCarregarMesa);
    rodape->addWidget(btnCancelarMesa);
    rodape->addWidget(mmEndereco, 1);
    l->addLayout(rodape);
    l->addWidget(new QLabel(QStringLiteral("ESC p/Sair"), this));

    connect(BtnAbertas, &QPushButton::clicked, this, [this] { BtnAbertasClick(Lista::Abertas); });
    connect(BtnFechadas, &QPushButton::clicked, this, [this] { BtnAbertasClick(Lista::Fechadas); });
    connect(BtnCanceladas, &QPushButton::clicked, this, [this] { BtnAbertasClick(Lista::Canceladas); });
    connect(BtnTodas, &QPushButton::clicked, this, [this] { BtnAbertasClick(Lista::Todas); });
    connect(btnCarregarMesa, &QPushButton::clicked, this, &TFrmConsMesasAbertas::btnCarregarMesaClick);
    connect(btnCancelarMesa, &QPushButton::clicked, this, &TFrmConsMesasAbertas::btnCancelarMesaClick);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { btnCarregarMesaClick(); });
    // Keyboard and mouse moves alike end up here, which keeps the address in step with the current
    // row.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] { QConsContaAfterScroll(); });
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        if (ke->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        return EnterAvancaOuPressiona(this, ke, alvo);
    });
    resize(900, 520);
    BtnAbertas->setFocus(Qt::OtherFocusReason);
}

// A refused password leaves the present list as it is, since nothing is cleared before Lista_
// runs.
void TFrmConsMesasAbertas::BtnAbertasClick(Lista lista)
{
    if (!PedeSenhaEspecial(QStringLiteral("R69392")))
        return;
    Lista_(lista);
}

// Reads first and fills the grid afterwards, so a failed read still ends in a grid that agrees
// with QConsConta: the rows gathered before the error, or none, and a total that matches them.
void TFrmConsMesasAbertas::Lista_(Lista lista)
{
    // The conditions come from this fixed list; the dates are bound.
    QString condicao;
    // Closed and cancelled tabs are chosen by closing date, the full list by opening date, both
    // ends of the period included; a tab opened on the 1st and closed on the 2nd is thus absent
    // from the closed ones of the 1st. Open tabs ignore the period, so old ones still show. The
    // texts start with a blank because they are appended straight to the join.
    switch (lista) {
    case Lista::Abertas: condicao = QStringLiteral(" WHERE STATUS = 0 ORDER BY CONTA"); break;
    case Lista::Fechadas:
        condicao = QStringLiteral(" WHERE DATA_FECHAMENTO BETWEEN :DATAINI AND :DATAFIN AND STATUS = 1  ORDER BY CONTA");
        break;
    case Lista::Canceladas:
        condicao = QStringLiteral(" WHERE DATA_FECHAMENTO BETWEEN :DATAINI AND :DATAFIN AND STATUS = 2  ORDER BY CONTA");
        break;
    case Lista::Todas: condicao = QStringLiteral(" WHERE DATA_ABERTURA BETWEEN :DATAINI AND :DATAFIN  ORDER BY CONTA"); break;
    }
    QConsConta.clear();
    try {
        Transaction tr(&DM->IBDatabaseServer);
        tr.startReadOnly();
        Query q(&DM->IBDatabaseServer, &tr);
        // The left join keeps tabs without a customer in the list; an inner join would drop them.
        q.setSQL(QStringLiteral("SELECT CC.CODIGO, CC.CONTA, CC.DATA_ABERTURA, CC.DATA_FECHAMENTO, CC.HORA_ABERTURA, "
                                "CC.HORA_FECHAMENTO, CC.STATUS, CC.TOTAL, C.NOME_CLI, C.TELRES_CLI, ENDRES_CLI, "
                                "COMPRES_CLI, BAIRES_CLI FROM CONTA_CLIENTE CC LEFT JOIN CLIENTE C ON CC.COD_CLI = C.COD_CLI") +
                 condicao);
        // The query for open tabs has no date parameters, so there is nothing to bind for it.
        if (lista != Lista::Abertas) {
            q.paramByName(QStringLiteral("DATAINI")).setDate(edtDataIni->date());
            q.paramByName(QStringLiteral("DATAFIN")).setDate(edtDataFin->date());
        }
        q.open();
        // The loop below reads after the commit and so depends on the query still holding its
        // rows.
        tr.commit();
        for (; !q.eof(); q.next()) {
            Linha l;
            l.codigo = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
            l.conta = q.fieldByName(QStringLiteral("CONTA")).asInteger();
            l.dataAbertura = q.fieldByName(QStringLiteral("DATA_ABERTURA")).asDate();
            l.dataFechamento = q.fieldByName(QStringLiteral("DATA_FECHAMENTO")).asDate();
            l.horaAbertura = q.fieldByName(QStringLiteral("HORA_ABERTURA")).asTime();
            l.horaFechamento = q.fieldByName(QStringLiteral("HORA_FECHAMENTO")).asTime();
            l.status = q.fieldByName(QStringLiteral("STATUS")).asInteger();
            l.total = q.fieldByName(QStringLiteral("TOTAL")).asCurrency();
            l.nomeCliente = q.fieldByName(QStringLiteral("NOME_CLI")).asString();
            l.telefone = q.fieldByName(QStringLiteral("TELRES_CLI")).asString();
            l.endereco = q.fieldByName(QStringLiteral("ENDRES_CLI")).asString();
            l.complemento = q.fieldByName(QStringLiteral("COMPRES_CLI")).asString();
            l.bairro = q.fieldByName(QStringLiteral("BAIRES_CLI")).asString();
            QConsConta.append(l);
        }
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar as mesas\r") + QString::fromUtf8(e.what()));
    }
    // One moment for the whole list, so the times of open tabs can be compared with each other.
    const QDateTime agora = QDateTime::currentDateTime();
    Currency total;
    // Keeps currentCellChanged from calling QConsContaAfterScroll while the rows are only partly
    // written.
    DBGrid1->blockSignals(true);
    DBGrid1->setRowCount(int(QConsConta.size()));
    for (int r = 0; r < QConsConta.size(); ++r) {
        const Linha &l = QConsConta[r];
        total += l.total;
        const QStringList valores = {QString::number(l.conta),
                                     l.dataAbertura.toString(QStringLiteral("dd/MM/yyyy")),
                                     l.horaAbertura.toString(QStringLiteral("hh:mm:ss")),
                                     l.calcTempo(agora).toString(QStringLiteral("hh:mm:ss")),
                                     FormatFloat(QStringLiteral(",#0.00"), l.total),
                                     l.calcStatus(),
                                     l.nomeCliente,
                                     l.telefone};
        for (int c = 0; c < valores.size(); ++c) {
            auto *it = new QTableWidgetItem(valores[c]);
            if (l.status == 2)
                it->setForeground(Qt::red);
            DBGrid1->setItem(r, c, it);
        }
    }
    DBGrid1->blockSignals(false);
    if (!QConsConta.isEmpty())
        DBGrid1->setCurrentCell(0, 0);
    EdtTotal->setValor(total);
    // Called directly because the signal does not come when the current cell was already the first
    // one or the list is empty; the address of the former list would then stay on screen.
    QConsContaAfterScroll();
}

// Also covers an empty list, where the current row is -1: the box is hidden rather than left with
// an old address.
void TFrmConsMesasAbertas::QConsContaAfterScroll()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || r >= QConsConta.size() || QConsConta[r].nomeCliente.isEmpty()) {
        mmEndereco->hide();
        return;
    }
    const Linha &l = QConsConta[r];
    mmEndereco->setPlainText(l.endereco + QLatin1Char('\n') + l.complemento + QLatin1Char('\n') + l.bairro);
    mmEndereco->show();
}

// Serves both the button and a double click on a cell. What goes back is the tab's number, not its
// CODIGO; without a current row nothing is written and the dialog stays open.
void TFrmConsMesasAbertas::btnCarregarMesaClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || r >= QConsConta.size())
        return;
    EscreveMesaChamador(Chamador, QConsConta[r].conta);
    accept();
}

void TFrmConsMesasAbertas::btnCancelarMesaClick()
{
    const int r = DBGrid1->currentRow();
    // The row test comes first, so without a tab to close no password is asked.
    if (r < 0 || r >= QConsConta.size() || !PedeSenhaEspecial(QStringLiteral("X44151")))
        return;
    if (Pergunta(QStringLiteral("Deseja fechar essa mesa aberta?")) == IDNO)
        return;
    try {
        // Only an open tab closes here: one inside a sale belongs to the sale.
        Transaction tr(&DM->IBDatabaseServer);
        tr.startTransaction();
        // Goes by CODIGO because the number alone is not unique: a period can list several tabs of
        // the same table. The list may be out of date by now, so the answer of FechaConta decides,
        // not the status in the row.
        const bool fechou = FechaConta(tr, QConsConta[r].codigo);
        tr.commit();
        if (!fechou)
            MensagemAtencao(QStringLiteral("Só uma mesa aberta pode ser fechada"));
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao Cancelar a Mesa"));
    }
    // Reached after a closing, a refusal by FechaConta and an error alike; it takes the button's
    // path, password included.
    BtnAbertasClick(Lista::Abertas);
}
