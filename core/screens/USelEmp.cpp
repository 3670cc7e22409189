#include "core/screens/USelEmp.h"

#include "core/data/Tributos.h"

#include "core/data/FusoDaLoja.h"
#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/UPadraoVidOdo.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString Campo(const pdv::db::Query &q, const char *nome)
{
    return q.fieldByName(QString::fromLatin1(nome)).asString();
}

QDeadlineTimer &PrazoPartida()
{
    static QDeadlineTimer prazo(QDeadlineTimer::Forever);
    return prazo;
}

qint64 LimiteVerificacoesMs()
{
    bool ok = false;
    const int s = LeServico(QStringLiteral("PartidaTempoConsultas")).toInt(&ok);
    return qint64(ok && s > 0 ? s : 10) * 1000;
}

} // namespace

void CarregaEmpresaGlobais(const pdv::db::Query &q)
{
    sNomeFantasia = Campo(q, "FANTASIA_EMP");
    sSlogan = Campo(q, "SLOGAN");
    sRazaoSocial = Campo(q, "RAZAO_EMP");
    sCNPJEmpresa = Campo(q, "CNPJ_EMP");
    sEmailEmpresa = Campo(q, "EMAIL");
    sResponsavelEmpresa = Campo(q, "RESP_EMP");
    sCidadeEmpresa = Campo(q, "CID_EMP");
    sEstadoEmpresa = Campo(q, "EST_EMP");
    sEnderecoEmpresa = Campo(q, "END_EMP");
    sTelefoneEmpresa = Campo(q, "TEL_EMP");
    sTelefone2Empresa = Campo(q, "TEL_2_EMP");
    sTelefoneAtendimento = Campo(q, "TEL_ATEN_EMP");
    sSiteEmpresa = Campo(q, "SITE_EMP");
    sSkypeEmpresa = Campo(q, "SKYPE_EMP");
    sBairroEmpresa = Campo(q, "BAI_EMP");
    sNumeroEmpresa = Campo(q, "NUMERO_EMP");
    sCEPEmpresa = Campo(q, "CEP_EMP");
    sCaminhoFotoEmpresa = Campo(q, "CAMINHO_FOTO_EMP");
}

TFrmSelEmp::TFrmSelEmp(QWidget *parent) : QDialog(parent), QEmp(&DM->IBDatabase, &DM->IBTransaction)
{
    setObjectName(QStringLiteral("FrmSelEmp"));
    setWindowTitle(QStringLiteral("Selecionar Empresa"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(620, 320);

    DBGrid1 = new QTableWidget(0, 3, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Cod."), QStringLiteral("Razão Social"), QStringLiteral("Fantasia")});
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(0, 50);
    DBGrid1->setColumnWidth(1, 300);

    BtnOk = new QPushButton(QStringLiteral("&Entrar"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setAutoDefault(false);
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    BtnSair->setAutoDefault(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->showMessage(QStringLiteral("Selecione a empresa desejada"));

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnOk);
    botoes->addWidget(BtnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(botoes);
    layout->addWidget(StatusBar1);

    connect(BtnOk, &QPushButton::clicked, this, [this] {
        BtnOkClick();
        if (m_escolhida)
            accept();
    });
    connect(BtnSair, &QPushButton::clicked, this, &TFrmSelEmp::BtnSairClick);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, BtnOk, &QPushButton::click);

    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) { return EnterAvancaOuPressiona(this, ke, alvo); });
}

int TFrmSelEmp::exec()
{
    // The list is read before the window shows: one company is taken (and
    // the start's checks say what they say) with no choice on the screen
    // that would wait for nobody under their windows; none ends the
    // program the same way.
    m_mostrado = true;
    FormShow();
    if (m_podeFechar)
        return m_escolhida ? QDialog::Accepted : QDialog::Rejected;
    return QDialog::exec();
}

void TFrmSelEmp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        // Shown without exec(): runs once the dialog's loop is turning, so
        // that closing it by itself (one company, or none) ends that loop.
        QTimer::singleShot(0, this, &TFrmSelEmp::FormShow);
    }
}

void TFrmSelEmp::FormShow()
{
    m_podeFechar = false;
    BuscaEmpresas();
}

void TFrmSelEmp::BuscaEmpresas()
{
    ReiniciaTransacao(DM->IBTransaction);
    QEmp.close();
    QEmp.setSQL(QString());
    QEmp.sqlAdd(QStringLiteral("SELECT E.* "));
    QEmp.sqlAdd(QStringLiteral("FROM EMPRESA_USUARIO U "));
    QEmp.sqlAdd(QStringLiteral("INNER JOIN EMPRESA E ON (U.COD_EMP = E.COD_EMP) "));
    QEmp.sqlAdd(QStringLiteral("WHERE U.COD_USU = :CODUSU  "));
    QEmp.sqlAdd(QStringLiteral("AND SO_ESTOQUE = 'N' "));
    QEmp.sqlAdd(QStringLiteral("AND DESATIVADA <> 'S' "));
    QEmp.sqlAdd(QStringLiteral("ORDER BY U.COD_EMP"));
    QEmp.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
    QEmp.open();
    DM->IBTransaction.commitRetaining();

    DBGrid1->setRowCount(0);
    for (QEmp.first(); !QEmp.eof(); QEmp.next()) {
        const int r = DBGrid1->rowCount();
        DBGrid1->insertRow(r);
        DBGrid1->setItem(r, 0, new QTableWidgetItem(Campo(QEmp, "COD_EMP")));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(Campo(QEmp, "RAZAO_EMP")));
        DBGrid1->setItem(r, 2, new QTableWidgetItem(Campo(QEmp, "FANTASIA_EMP")));
    }
    BtnOk->setEnabled(QEmp.recordCount() > 0);

    if (QEmp.recordCount() == 1) {
        QEmp.first();
        BtnOkClick();
        if (isVisible())
            QTimer::singleShot(0, this, &QDialog::accept);
    } else if (QEmp.recordCount() > 1) {
        QEmp.first();
        DBGrid1->selectRow(0);
        DBGrid1->setFocus();
    } else {
        MensagemAtencao(QStringLiteral("Usuario [") + sNomeUsuario +
                        QStringLiteral("] não tem acesso a nenhuma empresa vá no cadastro do usuário e informe a empresa"));
        BtnSairClick();
    }
}

void TFrmSelEmp::Seleciona()
{
    const int linha = DBGrid1->currentRow();
    if (linha >= 0 && linha < QEmp.recordCount())
        QEmp.setRecNo(linha + 1);
}

void TFrmSelEmp::BtnOkClick()
{
    if (QEmp.recordCount() == 0)
        return;
    if (QEmp.recordCount() > 1)
        Seleciona();

    iCodEmpresa = QEmp.fieldByName(QStringLiteral("COD_EMP")).asInteger();
    DefineFusoDaLoja(iCodEmpresa);
    if (FrmPadraoVidODo)
        FrmPadraoVidODo->DefineTextoStatus(3, Campo(QEmp, "RAZAO_EMP"));
    CarregaEmpresaGlobais(QEmp);

    // The company dataset the other screens read. It stays open for the
    // whole run: in a read-only run, which holds back no record version
    // (an open read-write one kept every row's old versions all day, and
    // each sale wrote more pages for them).
    ReiniciaLeitura(DM->IBTREmpCnf);
    DM->QEmpCnf.close();
    if (DM->QEmpCnf.sql().trimmed().isEmpty())
        DM->QEmpCnf.setSQL(QStringLiteral("select * from empresa where cod_emp = :codemp"));
    DM->QEmpCnf.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    DM->QEmpCnf.open();

    // Opening notice. The SMS module is created before the central data
    // module at start-up, so it exists here; without it the notice is skipped.
    // The column holds the numbers to notify; a value without any digit (a
    // plain S/N flag) has nobody to send to.
    const QString numeros = DM->RetornaStringTabela(QStringLiteral("EVENTO_SMS_ABRE_PAF"), QStringLiteral("PARAMETROS"),
                                                    QStringLiteral("COD_EMP"), iCodEmpresa);
    if (!SomenteNumeros(numeros).isEmpty() && dmSms) {
        const QString nome = sNomeFantasia.left(10);
        const QString texto = QStringLiteral("Abertura PAF-ECF\rDataHora: ") +
                              DataHoraAtual().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char('\r') +
                              QStringLiteral("Caixa: ") + QString::number(iCodCaixa) + QLatin1Char('\r') +
                              QStringLiteral("Usuario: ") + sNomeUsuario;
        QString resposta;
        dmSms->InsereSms(nome, nome, numeros, texto, false, 1, resposta);
    }

    m_podeFechar = true;
    m_escolhida = true;
    VerificacoesDaPartida();
    // The company's state names the IBPT table: a faulty one is told now,
    // not found out item by item.
    AvisaTabelaIBPT();
}

void TFrmSelEmp::BtnSairClick()
{
    m_podeFechar = true;
    m_escolhida = false;
    try {
        if (DM->IBTransaction.inTransaction())
            DM->IBTransaction.commit();
    } catch (...) {
    }
    QEmp.close();
    if (isVisible())
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
}

void TFrmSelEmp::reject()
{
    // Esc and the close box do nothing: only "&Entrar" or "&Sair" leave.
    if (m_podeFechar)
        QDialog::reject();
}

void TFrmSelEmp::closeEvent(QCloseEvent *event)
{
    if (!m_podeFechar)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

std::function<void()> ConfiguraNFCeEmpresa;

QDeadlineTimer PrazoVerificacoesPartida()
{
    return PrazoPartida();
}

void VerificacoesDaPartida()
{
    if (!ConfiguraNFCeEmpresa)
        return;
    PrazoPartida() = QDeadlineTimer(LimiteVerificacoesMs());
    ConfiguraNFCeEmpresa();
    PrazoPartida() = QDeadlineTimer(QDeadlineTimer::Forever);
}

PausaPrazoPartida::PausaPrazoPartida()
{
    if (!PrazoPartida().isForever())
        m_restaMs = PrazoPartida().remainingTime();
}

PausaPrazoPartida::~PausaPrazoPartida()
{
    if (m_restaMs >= 0 && !PrazoPartida().isForever())
        PrazoPartida() = QDeadlineTimer(m_restaMs);
}
