/*
 * Composes a message with attachments and sends it by SMTP, plus a WhatsApp copy when a server for
 * it is configured. CarregaConfiguracoes must run before a send, as it fills ConfiguracaoSmtp and
 * the sender; showEvent calls it on the first showing. btnEnviarClick checks the fields, then
 * calls AssinaturaEmail, which turns the text into HtmlBody, and after it EnviarEmail and
 * EnviarMensagemWhats, which both build on that list. With Tag 0 notices are shown and the form
 * closes itself after a send; with other tags the caller reads the result flags and sErroEnvio.
 */
#include "reports_messaging/UFrmSendEmail.h"

#include "core/data/Arquivos.h"
#include "core/data/EnvioEmail.h"
#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/data/USqlCommand.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/FrmStatus.h"
#include "platform/db/Query.h"
#include "platform/net/Zip.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/ui/ExceptionGuard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>


// While this is empty, btnAnexarClick falls back to the standard file dialog; a function set here
// takes its place and returns "" for a cancelled choice.
std::function<QString(QWidget *)> TFrmSendEmail::EscolheArquivo;

namespace {

// CRLF stands first in the pattern so that it counts as one break, not two. An empty text gives a
// list with one empty line.
QStringList LinhasDe(const QString &texto)
{
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    return texto.split(quebra);
}

// The credit line under the signature and in other e-mails of the program.
QString CreditoSistema()
{
    // Upper-cased before comparing, so the spelling of sSistema makes no difference here.
    const QString marca = sSistema.toUpper();
    if (marca == QLatin1String("ZELKOR") || marca == QLatin1String("PAF_ZELKOR"))
        return PdvApplication::title();
    return QStringLiteral("Tavond Sistemas");
}

QLineEdit *Edit(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    return e;
}

QCheckBox *Check(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *c = new QCheckBox(texto, pai);
    c->setObjectName(nome);
    return c;
}

QPushButton *Botao(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(true);
    return b;
}

// Recipient fields are lower case, as typed or filled.
void MinusculasAoMudar(QLineEdit *e)
{
    // setText fires textChanged again, but the second pass finds the text already in lower case
    // and stops there. The cursor is put back because setText moves it to the end, which would
    // disturb typing in the middle of the field.
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString &t) {
        const QString m = t.toLower();
        if (m != t) {
            const int cursor = e->cursorPosition();
            e->setText(m);
            e->setCursorPosition(cursor);
        }
    });
}

} // namespace

TFrmSendEmail::TFrmSendEmail(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSendEmail"));
    setWindowTitle(QStringLiteral("Enviar E-mail"));
    sRodapeEmail = CreditoSistema();

    auto *layout = new QVBoxLayout(this);
    auto *campos = new QFormLayout;
    edtPara = Edit(this, QStringLiteral("edtPara"));
    edtCC = Edit(this, QStringLiteral("edtCC"));
    edtCCO = Edit(this, QStringLiteral("edtCCO"));
    // Hidden but still in use: CarregaConfiguracoes fills it from the EMAILCCO parameter and
    // MontaMensagem turns it into the blind copies.
    edtCCO->hide();
    edtAssunto = Edit(this, QStringLiteral("edtAssunto"));
    // Hidden holder of a customer code: a value above 0 makes CarregaConfiguracoes load that
    // customer's contacts.
    edtCodCli = Edit(this, QStringLiteral("edtCodCli"));
    edtCodCli->hide();
    for (QLineEdit *e : {edtPara, edtCC, edtCCO})
        MinusculasAoMudar(e);

    auto *linhaPara = new QHBoxLayout;
    linhaPara->addWidget(edtPara, 1);
    btnConsultaCliente = Botao(this, QStringLiteral("btnConsultaCliente"), QStringLiteral("Consulta C&liente"));
    btnConsultaFornecedor = Botao(this, QStringLiteral("btnConsultaFornecedor"), QStringLiteral("Consulta Fornecedor"));
    btnConsultaFornecedor->hide();
    linhaPara->addWidget(btnConsultaCliente);
    linhaPara->addWidget(btnConsultaFornecedor);
    auto *rotuloPara = new QLabel(QStringLiteral("&Para:"), this);
    rotuloPara->setBuddy(edtPara);
    campos->addRow(rotuloPara, linhaPara);
    campos->addRow(QStringLiteral("C&C:"), edtCC);
    campos->addRow(QStringLiteral("A&ssunto:"), edtAssunto);
    CheckEnviarContabilidade = Check(this, QStringLiteral("CheckEnviarContabilidade"), QStringLiteral("Email Contabilidade"));
    campos->addRow(QString(), CheckEnviarContabilidade);
    layout->addLayout(campos);

    MemoMensagem = new QPlainTextEdit(this);
    MemoMensagem->setObjectName(QStringLiteral("MemoMensagem"));
    MemoMensagem->setTabChangesFocus(true);
    auto *rotuloMensagem = new QLabel(QStringLiteral("&Mensagem:"), this);
    rotuloMensagem->setBuddy(MemoMensagem);
    layout->addWidget(rotuloMensagem);
    layout->addWidget(MemoMensagem, 1);

    auto *grupoAnexos = new QGroupBox(QStringLiteral(" Anexos "), this);
    grupoAnexos->setObjectName(QStringLiteral("gbAnexos"));
    auto *la = new QHBoxLayout(grupoAnexos);
    LbAnexos = new QListWidget(grupoAnexos);
    LbAnexos->setObjectName(QStringLiteral("LbAnexos"));
    LbAnexos->setContextMenuPolicy(Qt::ActionsContextMenu);
    LbAnexos->setMaximumHeight(90);
    CopiarCaminhoArquivo1 = new QAction(QStringLiteral("Copiar Caminho Arquivo"), LbAnexos);
    CopiarCaminhoArquivo1->setObjectName(QStringLiteral("CopiarCaminhoArquivo1"));
    LbAnexos->addAction(CopiarCaminhoArquivo1);
    la->addWidget(LbAnexos, 1);
    auto *botoesAnexo = new QVBoxLayout;
    btnAnexar = Botao(grupoAnexos, QStringLiteral("btnAnexar"), QStringLiteral("&Anexar"));
    btnRemover = Botao(grupoAnexos, QStringLiteral("btnRemover"), QStringLiteral("&Remover"));
    lblQtdAnexos = new QLabel(grupoAnexos);
    lblQtdAnexos->setObjectName(QStringLiteral("lblQtdAnexos"));
    chkCompactar = Check(grupoAnexos, QStringLiteral("chkCompactar"), QStringLiteral("Compactar Arquivos"));
    edtNomeArquivo = Edit(grupoAnexos, QStringLiteral("edtNomeArquivo"));
    edtNomeArquivo->setPlaceholderText(QStringLiteral("Nome do arquivo compactado"));
    edtNomeArquivo->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{btnAnexar, btnRemover, lblQtdAnexos, chkCompactar, edtNomeArquivo})
        botoesAnexo->addWidget(w);
    la->addLayout(botoesAnexo);
    layout->addWidget(grupoAnexos);

    auto *opcoes = new QHBoxLayout;
    chkNaoAssinar = Check(this, QStringLiteral("chkNaoAssinar"), QStringLiteral("Não Assinar para o envio"));
    chkOutlook = Check(this, QStringLiteral("chkOutlook"), QStringLiteral("E-mail Pelo Outlook"));
    chkOutlook->hide();
    chkConfirmacaoLeitura = Check(this, QStringLiteral("chkConfirmacaoLeitura"), QStringLiteral("Solicito confirmação de Leitura."));
    chkConfirmacaoLeitura->hide();
    opcoes->addWidget(chkNaoAssinar);
    opcoes->addWidget(chkOutlook);
    opcoes->addWidget(chkConfirmacaoLeitura);
    opcoes->addStretch(1);
    layout->addLayout(opcoes);

    pnlWhats = new QGroupBox(QStringLiteral(" WhatsApp "), this);
    pnlWhats->setObjectName(QStringLiteral("pnlWhats"));
    auto *lw = new QHBoxLayout(pnlWhats);
    edtWhats = Edit(pnlWhats, QStringLiteral("edtWhats"));
    edtWhats->setPlaceholderText(QStringLiteral("Números separados por vírgula"));
    btnBuscaCliente = Botao(pnlWhats, QStringLiteral("btnBuscaCliente"), QStringLiteral("&Busca do Cliente"));
    chkAgendar = Check(pnlWhats, QStringLiteral("chkAgendar"), QString());
    dtpAgendamento = new QDateTimeEdit(pnlWhats);
    dtpAgendamento->setObjectName(QStringLiteral("dtpAgendamento"));
    dtpAgendamento->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    dtpAgendamento->hide();
    auto *rotuloWhats = new QLabel(QStringLiteral("&WhatsApp:"), pnlWhats);
    rotuloWhats->setBuddy(edtWhats);
    lw->addWidget(rotuloWhats);
    lw->addWidget(edtWhats, 1);
    lw->addWidget(btnBuscaCliente);
    lw->addWidget(chkAgendar);
    lw->addWidget(dtpAgendamento);
    // Stays hidden until CarregaConfiguracoes finds a WhatsApp server. btnEnviarClick reads this
    // visibility to decide whether the copy is sent.
    pnlWhats->hide();
    layout->addWidget(pnlWhats);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnEnviar = Botao(this, QStringLiteral("btnEnviar"), QStringLiteral("&Enviar"));
    btnCancelar = Botao(this, QStringLiteral("btnCancelar"), QStringLiteral("Cancelar"));
    btnEnviar->setMinimumWidth(110);
    btnCancelar->setMinimumWidth(110);
    botoes->addWidget(btnEnviar);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);
    resize(720, 560);

    connect(btnEnviar, &QPushButton::clicked, this, [this] { btnEnviarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    connect(btnAnexar, &QPushButton::clicked, this, [this] { btnAnexarClick(); });
    connect(btnRemover, &QPushButton::clicked, this, [this] { btnRemoverClick(); });
    connect(btnConsultaCliente, &QPushButton::clicked, this, [this] { btnConsultaClienteClick(); });
    connect(btnBuscaCliente, &QPushButton::clicked, this, [this] { btnBuscaClienteClick(); });
    connect(CopiarCaminhoArquivo1, &QAction::triggered, this, [this] { CopiarCaminhoArquivo1Click(); });
    connect(CheckEnviarContabilidade, &QCheckBox::clicked, this, [this] { CheckEnviarContabilidadeClick(); });
    // The name is needed only for the zip that ZipAnexos writes, so its field follows the box.
    connect(chkCompactar, &QCheckBox::toggled, edtNomeArquivo, &QWidget::setVisible);
    connect(chkAgendar, &QCheckBox::toggled, this, [this](bool marcado) {
        dtpAgendamento->setDateTime(DataHoraAtual());
        dtpAgendamento->setVisible(marcado);
    });
    // Phone lists: digits, "+" and "," only, typed or pasted.
    connect(edtWhats, &QLineEdit::textChanged, this, [this](const QString &t) {
        // As in MinusculasAoMudar, setText re-enters this handler, and the comparison ends the
        // loop once nothing is left to strip.
        const QString limpo = SomenteNumerosTelefones(t);
        if (limpo != t)
            edtWhats->setText(limpo);
    });
    // Enter and Tab go through the message first, the extras after.
    const QList<QWidget *> ordem = {edtPara, edtCC, edtAssunto, MemoMensagem, btnAnexar, btnRemover, chkCompactar,
                                    edtNomeArquivo, chkNaoAssinar, edtWhats, btnBuscaCliente, chkAgendar,
                                    dtpAgendamento, btnEnviar, btnCancelar, CheckEnviarContabilidade,
                                    btnConsultaCliente};
    // setTabOrder links one pair at a time, so the pairs must run in list order to form a single
    // chain.
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    AtualizaContador();
}

TFrmSendEmail::~TFrmSendEmail() = default;

// Keeps the form silent for callers that set another Tag, so code that needs the reason of a
// failed e-mail must read sErroEnvio.
void TFrmSendEmail::Avisa(const QString &texto) const
{
    if (Tag == 0)
        MensagemAtencao(texto);
}

void TFrmSendEmail::AtualizaContador()
{
    lblQtdAnexos->setText(QStringLiteral("Anexos: ") + QString::number(m_anexos));
}

void TFrmSendEmail::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loaded once, and before the focus is chosen, because the load can fill edtPara. The focus
    // then goes to the recipient if empty, else to the subject if empty, else to the message.
    if (!m_configurado)
        CarregaConfiguracoes();
    (edtPara->text().isEmpty() ? edtPara : edtAssunto->text().isEmpty() ? edtAssunto : static_cast<QWidget *>(MemoMensagem))
        ->setFocus();
}

// QDialog answers Enter by clicking its default button, so this returns before the base class sees
// the key; otherwise Enter in a field could send the message half written.
void TFrmSendEmail::keyPressEvent(QKeyEvent *event)
{
    // Enter in a single-line field moves on, as everywhere in the program.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && qobject_cast<QLineEdit *>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Reads the mail and WhatsApp parameters of the current company and then sets up the fields that
// depend on them. m_configurado is set at the very start, so showEvent does not repeat a load that
// failed or one that a caller has already made.
void TFrmSendEmail::CarregaConfiguracoes()
{
    m_configurado = true;
    ConfiguracaoSmtp = {};
    sRemetente.clear();
    sWhatsServer.clear();
    m_emailCopiaOculta.clear();
    if (!DM)
        return;
    try {
        pdv::db::Transaction tr(&DM->IBDatabase);
        tr.startTransaction();
        pdv::db::Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral(
            "SELECT SERVIDOR_SMTP, PORTA_SMTP, USUARIO_SMTP, SENHA_SMTP, FROM_SMTP, SMTP_CONEXAO_SEGURA, "
            "ASSUNTO_EMAIL_DANFE, MENSAGEM_EMAIL_DANFE, EmailCCO, SMTP_AUTENTICACAO, EMAIL_ASSUNTO, EMAIL_MSG, "
            "WHATS_SERVER FROM PARAMETROS WHERE COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        auto valor = [&q](const char *c) { return q.fieldByName(QString::fromLatin1(c)).asString().trimmed(); };
        ConfiguracaoSmtp.host = valor("SERVIDOR_SMTP");
        // A null port means 587, the standard port for mail submission; a stored number is taken
        // as it is.
        ConfiguracaoSmtp.port = q.fieldByName(QStringLiteral("PORTA_SMTP")).isNull()
            ? 587 : q.fieldByName(QStringLiteral("PORTA_SMTP")).asInteger();
        ConfiguracaoSmtp.user = valor("USUARIO_SMTP");
        ConfiguracaoSmtp.password = valor("SENHA_SMTP");
        // "S": TLS, implicit on the SMTPS port, STARTTLS on the others.
        if (valor("SMTP_CONEXAO_SEGURA") == QLatin1String("S"))
            ConfiguracaoSmtp.security = ConfiguracaoSmtp.port == 465 ? pdv::net::SmtpSettings::Security::Tls
                                                                      : pdv::net::SmtpSettings::Security::StartTls;
        else
            ConfiguracaoSmtp.security = pdv::net::SmtpSettings::Security::None;
        // The login is the sender unless it has no "@" while FROM_SMTP has one. When neither has
        // one, the login stays.
        sRemetente = ConfiguracaoSmtp.user;
        // An account whose login is not an address sends as FROM_SMTP.
        if (!sRemetente.contains(QLatin1Char('@')) && valor("FROM_SMTP").contains(QLatin1Char('@')))
            sRemetente = valor("FROM_SMTP");
        m_emailCopiaOculta = valor("EMAILCCO");
        sWhatsServer = valor("WHATS_SERVER");
        q.close();
        tr.commit();
    } catch (const std::exception &) {
        // Values read before the error are dropped, so a half-filled set of server data is not
        // used for a send.
        ConfiguracaoSmtp = {};
        Avisa(QStringLiteral("erro ao buscar os parâmetros do email"));
    }
    // Runs after a failed read too: sWhatsServer is then still empty unless the error came after
    // it was read, and an empty value hides the panel.
    pnlWhats->setVisible(!sWhatsServer.isEmpty());
    edtCCO->setText(m_emailCopiaOculta);
    // A code placed in edtCodCli beforehand is resolved last, and CarregaCliente then replaces the
    // text of edtPara.
    const int cliente = StrParaInteiro(edtCodCli->text().trimmed());
    if (cliente > 0)
        CarregaCliente(cliente);
}

// Replaces the recipients and the phone list with those of one customer, without merging what was
// typed before. Both fields are set after the commit, so an error while reading leaves them as
// they were and only gives a notice.
void TFrmSendEmail::CarregaCliente(int iCodCli)
{
    if (!DM)
        return;
    try {
        pdv::db::Transaction tr(&DM->IBDatabase);
        tr.startTransaction();
        pdv::db::Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral(
            "SELECT EMAIL_CLI, EMAIL_NFE, EMAIL_CONTADOR_CLI, WHATSAPP_MENSAGENS FROM CLIENTE WHERE COD_CLI = :CODCLI"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.open();
        QString para = q.fieldByName(QStringLiteral("EMAIL_CLI")).asString().trimmed();
        // Empty columns are skipped, so no stray separator appears: with EMAIL_CLI = A, EMAIL_NFE
        // empty and EMAIL_CONTADOR_CLI = C the result is "A;C". SeparaEnderecos later splits at
        // the ";".
        for (const char *c : {"EMAIL_NFE", "EMAIL_CONTADOR_CLI"}) {
            const QString outro = q.fieldByName(QString::fromLatin1(c)).asString().trimmed();
            if (!outro.isEmpty())
                para = para.isEmpty() ? outro : para + QLatin1Char(';') + outro;
        }
        const QString whatsCliente = q.fieldByName(QStringLiteral("WHATSAPP_MENSAGENS")).asString().trimmed();
        q.close();
        tr.commit();
        edtPara->setText(para);
        // A flag such as "S" has no digits and is left out, while a value with 8 digits or more is
        // appended after a comma, the separator EnviarMensagemWhats splits at.
        QString whats = DM->BuscaCelularCliente(iCodCli);
        // The column may be a yes/no flag: only a number is added.
        if (SomenteNumeros(whatsCliente).size() >= 8)
            whats = whats.isEmpty() ? whatsCliente : whats + QLatin1Char(',') + whatsCliente;
        edtWhats->setText(whats);
    } catch (const std::exception &) {
        Avisa(QStringLiteral("erro ao buscar os e-mails do cliente"));
    }
}

// Receives the customer chosen in the look-up, and m_buscaWhats tells which button opened it. For
// the WhatsApp search the phone is added to the list already there; otherwise the customer's
// contacts replace the fields. Codes of 0 or less change nothing.
void TFrmSendEmail::CapturaCliente(int iCodCli)
{
    if (iCodCli <= 0)
        return;
    if (m_buscaWhats) {
        const QString celular = DM ? DM->BuscaCelularCliente(iCodCli) : QString();
        if (!celular.isEmpty())
            edtWhats->setText(edtWhats->text().isEmpty() ? celular : edtWhats->text() + QLatin1Char(',') + celular);
        return;
    }
    edtCodCli->setText(QString::number(iCodCli));
    CarregaCliente(iCodCli);
}

// Must run before EnviarEmail and EnviarMensagemWhats, which build their texts from HtmlBody. The
// list is rebuilt from the message on each call, so a second attempt picks up the user's edits and
// does not double the lines.
void TFrmSendEmail::AssinaturaEmail()
{
    HtmlBody.clear();
    // The signature is written into the message field itself, so it would pile up on each attempt.
    // m_assinado limits it to once per form, for instance when the user tries again after a failed
    // send.
    if (!chkNaoAssinar->isChecked() && !m_assinado) {
        m_assinado = true;
        QStringList assinatura = {QString(), QStringLiteral("Empresa:"), QStringLiteral("   ") + sNomeFantasia,
                                  QStringLiteral("   ") + sRazaoSocial};
        const QList<QPair<QString, QString>> contatos = {
            {QStringLiteral("      Fone: "), sTelefoneEmpresa},
            {QStringLiteral("      Fone: "), sTelefone2Empresa},
            {QStringLiteral("      Fone/Whatsapp: "), sTelefoneAtendimento},
            {QStringLiteral("      E-mail: "), sEmailEmpresa},
            {QStringLiteral("      Site: "), sSiteEmpresa},
            {QStringLiteral("      Instagram: "), sSkypeEmpresa},
            {QStringLiteral("      Resp.: "), sResponsavelEmpresa},
        };
        // Contacts left blank in the company data get no line, so no label stands without a value.
        for (const auto &c : contatos)
            if (!c.second.trimmed().isEmpty())
                assinatura << c.first + c.second;
        for (const QString &l : assinatura)
            MemoMensagem->appendPlainText(l);
    }
    // Lines that already carry a break or table markup get no extra "<br>"; "tr>" matches both the
    // opening and the closing row tag. "Total" becomes "Total<br>", while "<tr><td>10</td></tr>"
    // stays as it is.
    static const QRegularExpression jaQuebra(QStringLiteral("<br>|<td|tr>"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &l : LinhasDe(MemoMensagem->toPlainText()))
        HtmlBody << (l.contains(jaQuebra) ? l : l + QStringLiteral("<br>"));
    // The credit goes into HtmlBody only, not into the message field, so it needs no once-only
    // flag like the signature.
    if (!chkNaoAssinar->isChecked() && bAssinaturaSistema) {
        HtmlBody << QStringLiteral("<br>");
        HtmlBody << QStringLiteral("enviado por: ") + sRodapeEmail;
    }
}

// Splits a field at semicolons, commas and white space: "A; B" becomes "A, B", then "A,,B", and
// the empty part is skipped, which leaves A and B. One bad entry makes the whole result empty and
// is returned in invalido. An empty field also gives an empty list but leaves invalido untouched,
// and that is how callers tell the two apart.
QStringList TFrmSendEmail::SeparaEnderecos(const QString &texto, QString *invalido)
{
    QString lista = texto;
    lista.replace(QLatin1Char(';'), QLatin1Char(','));
    static const QRegularExpression brancos(QStringLiteral("\\s"));
    lista.replace(brancos, QStringLiteral(","));
    QStringList enderecos;
    for (const QString &e : lista.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Only a plain address reaches the SMTP dialogue and the headers:
        // nothing typed can add a header or a recipient of its own.
        static const QRegularExpression simples(QStringLiteral("^[^@\\s<>\"(),;:\\\\\\[\\]]+@[A-Za-z0-9.-]+$"));
        // A form with a display name, "Ana <address>", is split at the blank and refused at "Ana",
        // which has no "@".
        if (!ValidaEmail(e) || !simples.match(e).hasMatch()) {
            if (invalido)
                *invalido = e;
            return {};
        }
        enderecos << e;
    }
    return enderecos;
}

// The root is picked by sSistema and written as a Windows path; mapPath converts it for this
// machine. The folder is not created here, so ZipAnexos calls mkpath before writing.
QString TFrmSendEmail::PastaTrabalho()
{
    const QString raiz = sSistema == QLatin1String("Zelkor") ? QStringLiteral("c:\\ZelkorSoft\\")
                                                             : QStringLiteral("c:\\Tavond\\");
    return pdv::paths::mapPath(raiz + QStringLiteral("Temp\\"));
}

// Compresses nothing itself: it settles the zip's name and, with bApagar, removes a file left
// there earlier. "Notas" becomes "Notas.zip", "Notas.ZIP" stays, and "Notas.2024" becomes
// "Notas.2024.zip" because its suffix is not zip.
QString TFrmSendEmail::CompactaAnexos(const QString &sNomeZip, bool bApagar)
{
    QString nome = sNomeZip;
    if (QFileInfo(nome).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0)
        nome += QStringLiteral(".zip");
    if (bApagar && QFileInfo::exists(nome))
        QFile::remove(nome);
    return nome;
}

// Packs the attachments into one zip and replaces the list with that single path, so the caller
// attaches the zip in place of the files. The name comes from edtNomeArquivo, then the subject,
// then "Anexos". The caller has to delete the zip after use.
QString TFrmSendEmail::ZipAnexos(QStringList &anexos)
{
    QString nome = edtNomeArquivo->text().trimmed();
    if (nome.isEmpty())
        nome = edtAssunto->text().trimmed();
    nome = RemoveCaracteresEspeciais(nome, true);
    if (nome.isEmpty())
        nome = QStringLiteral("Anexos");
    const QString pasta = PastaTrabalho();
    QDir().mkpath(pasta);
    const QString zip = CompactaAnexos(QDir(pasta).filePath(nome), true);
    QList<QPair<QString, QByteArray>> entradas;
    QStringList usados;
    for (const QString &a : anexos) {
        QFile f(a);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Two attachments of the same name both go in.
        const QFileInfo info(a);
        QString entrada = info.fileName();
        // Two files called nota.xml from different folders go in as "nota.xml" and "nota (2).xml",
        // a third as "nota (3).xml". Case is ignored in the comparison because Windows would
        // extract "Nota.xml" and "nota.xml" onto the same file.
        for (int n = 2; usados.contains(entrada, Qt::CaseInsensitive); ++n)
            entrada = info.completeBaseName() + QStringLiteral(" (%1)").arg(n)
                + (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
        usados << entrada;
        entradas.append({entrada, f.readAll()});
    }
    pdv::net::writeZip(zip, entradas);
    anexos = QStringList{zip};
    return zip;
}

// Builds the message from the fields and HtmlBody, without the attachments, which EnviarEmail
// adds. SeparaEnderecos is called without invalido here, so a bad address would just empty its
// list; the fields must have been checked before.
pdv::net::MailMessage TFrmSendEmail::MontaMensagem() const
{
    pdv::net::MailMessage m;
    m.from = sRemetente;
    m.fromName = sNomeFantasia;
    m.to = SeparaEnderecos(edtPara->text());
    m.cc = SeparaEnderecos(edtCC->text());
    m.bcc = SeparaEnderecos(edtCCO->text());
    m.subject = edtAssunto->text();
    QStringList corpo;
    corpo << QStringLiteral("<html>")
          << QStringLiteral("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>")
          << QStringLiteral("<body style=\"font-family:Arial, Helvetica, sans-serif\">");
    // The e-mail shows the e-mail-only block without its marker lines.
    for (QString linha : HtmlBody) {
        // Noted before the markers are removed, because afterwards a marker line looks like a
        // blank "<br>" line of the user's, which must stay. linha is a copy: HtmlBody keeps its
        // markers, and TextoWhats still needs them to find the block.
        const bool soMarca = linha.startsWith(MARCADOR_SO_EMAIL_INICIO) || linha.startsWith(MARCADOR_SO_EMAIL_FIM);
        linha.remove(MARCADOR_SO_EMAIL_INICIO).remove(MARCADOR_SO_EMAIL_FIM);
        if (soMarca && linha.compare(QLatin1String("<br>"), Qt::CaseInsensitive) == 0)
            continue;
        corpo << linha;
    }
    corpo << QStringLiteral("</body></html>");
    m.htmlBody = corpo.join(QStringLiteral("\r\n"));
    // A receipt needs an address to go back to, so the header is left out when there is no sender.
    if (chkConfirmacaoLeitura->isChecked() && !sRemetente.isEmpty())
        m.extraHeaders.append({"Disposition-Notification-To", sRemetente.toUtf8()});
    return m;
}

namespace {
QString TextoAnexosAusentes(const QStringList &ausentes)
{
    QStringList linhas;
    for (const QString &a : ausentes)
        linhas << QStringLiteral("Anexo não encontrado: ") + a;
    return linhas.join(QLatin1Char('\r'));
}
} // namespace

// Returns the listed paths that are not existing files at this moment, since a file can be moved
// or deleted after it was attached. The first missing one is also selected in the list, ready for
// the remove button.
QStringList TFrmSendEmail::AnexosAusentes()
{
    QStringList ausentes;
    for (int i = 0; i < LbAnexos->count(); ++i) {
        const QString anexo = LbAnexos->item(i)->text();
        if (QFileInfo(anexo).isFile())
            continue;
        if (ausentes.isEmpty())
            LbAnexos->setCurrentRow(i);
        ausentes << anexo;
    }
    return ausentes;
}

// Sends the e-mail alone and returns whether it went out; on failure sErroEnvio holds the reason.
// The checks on recipient, addresses and attachments are repeated here because this method can be
// called without btnEnviarClick.
bool TFrmSendEmail::EnviarEmail()
{
    sErroEnvio.clear();
    if (edtPara->text().trimmed().isEmpty()) {
        sErroEnvio = QStringLiteral("Email não informado");
        Avisa(sErroEnvio);
        edtPara->setFocus();
        return false;
    }
    sRodapeEmail = CreditoSistema();
    // Every address is checked before anything is sent.
    for (QLineEdit *campo : {edtPara, edtCC, edtCCO}) {
        QString invalido;
        // An empty copy field also gives an empty list, so only a filled invalido counts as an
        // error.
        if (SeparaEnderecos(campo->text(), &invalido).isEmpty() && !invalido.isEmpty()) {
            sErroEnvio = QStringLiteral("Endereço de e-mail inválido: ") + invalido;
            Avisa(sErroEnvio);
            // edtCCO is hidden, so a bad address there is reported without moving the focus to a
            // field nobody can see.
            if (campo->isVisible())
                campo->setFocus();
            return false;
        }
    }
    // A message is never sent without a file the user attached.
    const QStringList ausentes = AnexosAusentes();
    if (!ausentes.isEmpty()) {
        sErroEnvio = TextoAnexosAusentes(ausentes);
        Avisa(QStringLiteral("Email não enviado!\r") + sErroEnvio);
        return false;
    }
    QString zip;
    bool interrompido = false;
    try {
        pdv::net::MailMessage m = MontaMensagem();
        QStringList anexos;
        for (int i = 0; i < LbAnexos->count(); ++i)
            if (QFileInfo(LbAnexos->item(i)->text()).isFile())
                anexos << LbAnexos->item(i)->text();
        // ZipAnexos rewrites anexos, so it has to run before the loop that attaches the files.
        if (chkCompactar->isChecked() && !anexos.isEmpty())
            zip = ZipAnexos(anexos);
        for (const QString &a : anexos)
            m.attachments << pdv::net::MailPart::fromFile(a);
        // Off the screen's thread, said and counted down; Esc stops it.
        const EsperaDoEmail espera(ConfiguracaoSmtp);
        const EnvioEmail envio = EnviaEmailEsperando(ConfiguracaoSmtp, m);
        sErroEnvio = envio.erro;
        interrompido = envio.interrompido;
    } catch (const pdv::net::NetError &e) {
        sErroEnvio = e.message();
    } catch (const std::exception &e) {
        sErroEnvio = QString::fromUtf8(e.what());
    }
    // Placed after the try block so that the temporary zip goes whether the send worked, failed or
    // was stopped.
    if (!zip.isEmpty())
        QFile::remove(zip);
    if (!sErroEnvio.isEmpty()) {
        // Stopped, it may have gone: said as such, not as a failure.
        Avisa(interrompido ? sErroEnvio : QStringLiteral("Email não enviado!\r") + sErroEnvio);
        return false;
    }
    // Only interactive use gets the confirmation and the closing here; callers with another Tag
    // act on the return value.
    if (Tag == 0) {
        MensagemAtencao(QStringLiteral("Email enviado com sucesso!"));
        accept();
    }
    return true;
}

// Turns HtmlBody into chat text: each "<br>" becomes "#####" and bold tags become "*", the bold
// sign of WhatsApp. The lines are joined without a separator because the breaks are already in
// them: "Total<br>" and "<b>10</b><br>" give "Total#####*10*#####".
QString TFrmSendEmail::TextoWhats() const
{
    QString texto;
    for (QString l : HtmlBody) {
        l.replace(QLatin1String("<br>"), QLatin1String("#####"), Qt::CaseInsensitive);
        for (const char *negrito : {"<B>", "</B>", "<b>", "</b>"})
            l.replace(QLatin1String(negrito), QLatin1String("*"));
        texto += l;
    }
    const int inicio = int(texto.indexOf(MARCADOR_SO_EMAIL_INICIO));
    // Cuts the e-mail-only block with both its markers. With the start at 10 and the end marker at
    // 40, the cut runs from 10 to the last character of the end marker. Without an end marker the
    // rest of the text goes, so none of the block slips through.
    if (inicio >= 0) {
        const int fim = int(texto.indexOf(MARCADOR_SO_EMAIL_FIM, inicio));
        texto.remove(inicio, fim < 0 ? texto.size() - inicio : fim + MARCADOR_SO_EMAIL_FIM.size() - inicio);
    }
    return texto;
}

// Sends the text, and then each attachment as a message of its own, to every number in the list.
// It returns true only if no answer failed to begin with the "[OK]" text, and false at once when
// there is no dmWhatsapp.
bool TFrmSendEmail::EnviarMensagemWhats()
{
    const QStringList numeros = edtWhats->text().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (numeros.isEmpty())
        return true;
    if (!dmWhatsapp)
        return false;
    QString logo;
    if (DM) {
        try {
            logo = DM->RetornaStringTabela(QStringLiteral("CAMINHOLOGOORCAMENTOMODELO3"), QStringLiteral("PARAMETROS"),
                                           QStringLiteral("COD_EMP"), iCodEmpresa)
                       .trimmed();
        } catch (const std::exception &) {
            logo.clear();
        }
    }
    // The parameter holds either this fixed name, for a logo kept in the database, or a path. A
    // logo that is not a file in the end is dropped, so the message goes out without it.
    if (logo == QLatin1String("ORC_MODELO_03"))
        logo = RetornaArquivoBanco(logo);
    else if (!logo.isEmpty())
        logo = pdv::paths::mapPath(logo);
    if (!logo.isEmpty() && !QFileInfo(logo).isFile())
        logo.clear();

    // The subject heads the text in bold, followed by two of the "#####" breaks that TextoWhats
    // uses.
    const QString texto = QLatin1Char('*') + edtAssunto->text().trimmed() + QStringLiteral("*##########") + TextoWhats();
    const QString ok = QStringLiteral("[OK] Mensagem Enviada");
    bool todos = true;
    QString ultimo;
    for (const QString &numero : numeros) {
        ultimo = dmWhatsapp->Enviar(QString(), QString(), numero, texto, logo, QDateTime(), false);
        todos = todos && ultimo.startsWith(ok);
        for (int i = 0; i < LbAnexos->count(); ++i) {
            const QString anexo = LbAnexos->item(i)->text();
            if (QFileInfo(anexo).isFile())
                todos = dmWhatsapp->Enviar(QString(), QString(), numero, QString(), anexo, QDateTime(), false)
                            .startsWith(ok)
                    && todos;
        }
    }
    Avisa(ultimo.isEmpty() ? QStringLiteral("WhatsApp não enviado: serviço de WhatsApp não configurado") : ultimo);
    return todos;
}

// The way in for attachments, from the button or from code: it keeps m_anexos and the label in
// step with the list, which adding to LbAnexos directly would not. From the 20th file on it ticks
// the compression box, so the message carries one zip instead of many files.
void TFrmSendEmail::IncluirArquivo(const QString &sArquivo)
{
    LbAnexos->addItem(sArquivo);
    ++m_anexos;
    if (m_anexos >= 20)
        chkCompactar->setChecked(true);
    AtualizaContador();
}

void TFrmSendEmail::btnEnviarClick()
{
    // Numbers in a hidden panel cannot be seen or used, so they are cleared and do not pass for a
    // contact in the next check. isVisibleTo(this) also answers correctly while the form itself is
    // not on screen, where isVisible() would be false.
    if (!pnlWhats->isVisibleTo(this))
        edtWhats->clear();
    if (edtPara->text().trimmed().isEmpty() && edtWhats->text().trimmed().isEmpty()) {
        Avisa(QStringLiteral("Nenhum contato foi adicionado para o envio"));
        edtPara->setFocus();
        return;
    }
    if (edtAssunto->text().trimmed().isEmpty()) {
        Avisa(QStringLiteral("Informe um assunto na mensagem"));
        edtAssunto->setFocus();
        return;
    }
    // Neither the e-mail nor the WhatsApp copy goes without an attached file.
    const QStringList ausentes = AnexosAusentes();
    if (!ausentes.isEmpty()) {
        Avisa(QStringLiteral("Mensagem não enviada!\r") + TextoAnexosAusentes(ausentes) +
              QStringLiteral("\rRemova o anexo ou anexe o arquivo novamente."));
        LbAnexos->setFocus();
        return;
    }
    // The signature comes after all the checks, so a refused attempt does not change the message.
    AssinaturaEmail();
    // With only WhatsApp numbers given, the empty recipient skips EnviarEmail, which would
    // otherwise complain about the missing address.
    bEnviadoEmail = !edtPara->text().trimmed().isEmpty() && EnviarEmail();
    if (pnlWhats->isVisibleTo(this))
        bEnviadoWhats = EnviarMensagemWhats();
    if (Tag == 0 && (bEnviadoEmail || bEnviadoWhats))
        accept();
}

void TFrmSendEmail::btnCancelarClick()
{
    reject();
}

void TFrmSendEmail::btnAnexarClick()
{
    const QString arquivo = EscolheArquivo ? EscolheArquivo(this)
                                           : QFileDialog::getOpenFileName(this, QStringLiteral("Anexar arquivo"));
    if (!arquivo.isEmpty())
        IncluirArquivo(arquivo);
}

// takeItem hands the item over to the caller, so it has to be deleted here. The counter follows,
// but the compression box stays as it is even when the count falls below 20.
void TFrmSendEmail::btnRemoverClick()
{
    const int linha = LbAnexos->currentRow();
    if (linha < 0)
        return;
    delete LbAnexos->takeItem(linha);
    m_anexos = qMax(0, m_anexos - 1);
    AtualizaContador();
}

void TFrmSendEmail::CopiarCaminhoArquivo1Click()
{
    if (QListWidgetItem *i = LbAnexos->currentItem())
        QApplication::clipboard()->setText(i->text());
}

// Acts on ticking only; unticking leaves the recipients alone. The accountant's address is added
// after a ";" to what is already there, or stands alone in an empty field.
void TFrmSendEmail::CheckEnviarContabilidadeClick()
{
    if (!CheckEnviarContabilidade->isChecked() || !DM)
        return;
    const QString contador = DM->RetornaStringTabela(QStringLiteral("EMAIL_CONTADOR"), QStringLiteral("EMPRESA"),
                                                     QStringLiteral("COD_EMP"), iCodEmpresa)
                                 .trimmed();
    if (contador.isEmpty())
        return;
    edtPara->setText(edtPara->text().isEmpty() ? contador : edtPara->text() + QLatin1Char(';') + contador);
}

// Opens the customer look-up and waits until it closes. The form passes itself as "Chamador",
// which is how the choice gets back to it; a screen that is missing or is no dialog is not run.
void TFrmSendEmail::AbreConsultaCliente(int iTag)
{
    // The look-up calls CapturaCliente of its caller with the chosen code.
    PedidoTela pedido;
    pedido.tag = iTag;
    pedido.campos.insert(QStringLiteral("Chamador"), QVariant::fromValue<QObject *>(this));
    QWidget *tela = CriaTela(QStringLiteral("TFrmConsCli"), this, pedido);
    if (auto *d = qobject_cast<QDialog *>(tela)) {
        // The look-up may delete itself when it closes. QPointer turns null in that case, and
        // deleting null does nothing, so the dialog is not freed twice.
        QPointer<QDialog> vivo(d);
        d->exec();
        delete vivo.data();
    }
}

void TFrmSendEmail::btnConsultaClienteClick()
{
    m_buscaWhats = false;
    AbreConsultaCliente(63);
}

void TFrmSendEmail::btnBuscaClienteClick()
{
    // Tells CapturaCliente to add a phone instead of loading the customer. It can be reset right
    // after the call because AbreConsultaCliente returns only when the look-up has closed.
    m_buscaWhats = true;
    AbreConsultaCliente(77);
    m_buscaWhats = false;
}

// Builds the form from a screen request. Keys absent from campos give empty fields and no
// attachments. Files go through IncluirArquivo, so the counter and the limit of 20 apply to them
// as well.
QWidget *CriaFrmSendEmail(QWidget *pai, int iTag, const QVariantMap &campos)
{
    auto *f = new TFrmSendEmail(pai);
    // The form frees itself when closed, so a caller that keeps the returned pointer must not use
    // it after that.
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->Tag = iTag;
    f->edtPara->setText(campos.value(QStringLiteral("edtPara")).toString());
    f->edtAssunto->setText(campos.value(QStringLiteral("edtAssunto")).toString());
    f->MemoMensagem->setPlainText(campos.value(QStringLiteral("MemoMensagem")).toString());
    for (const QString &a : campos.value(QStringLiteral("Anexos")).toStringList())
        f->IncluirArquivo(a);
    return f;
}
