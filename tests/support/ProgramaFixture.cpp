#include "tests/support/ProgramaFixture.h"

#include "app/Programa.h"
#include "core/data/FusoDaLoja.h"
#include "core/routines/Logs.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Win1252.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

// The demo INI file as pdv.sh writes it for a new data folder: the database
// filled in, Windows-1252 text, CRLF lines.
void EscreveIniDemo(const QString &nome, const QString &pasta, const QString &banco)
{
    QFile modelo(pdv::test::sourceDir() + QStringLiteral("/db/demo/ini/") + nome);
    ASSERT_TRUE(modelo.open(QIODevice::ReadOnly)) << modelo.fileName().toStdString();
    QString texto = QString::fromUtf8(modelo.readAll());
    texto.replace(QStringLiteral("@CAMINHO_BANCO@"), banco);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QFile destino(pasta + QLatin1Char('/') + nome);
    ASSERT_TRUE(destino.open(QIODevice::WriteOnly | QIODevice::Truncate));
    destino.write(win1252::encode(texto));
}

} // namespace

void ProgramaFixture::SetUp()
{
    ASSERT_TRUE(home.isValid());
    m_homeAntes = qgetenv("PDV_HOME");
    qputenv("PDV_HOME", home.path().toLocal8Bit());
    ReiniciaPastaProgramaIni();
    ReiniciaGlobais();
    sArquivoLogOperacao.clear();
    m_pastaAntes = QDir::currentPath();
    QDir::setCurrent(home.path());
    base = std::make_unique<pdv::test::TempDatabase>(true);
    for (const char *ini : {"VidOdo.ini", "Paf_Ecf.ini", "derereririv.ini"})
        EscreveIniDemo(QString::fromLatin1(ini), home.path(), base->path());
    // Every station of the shop keeps the shop's clock, the test's own
    // statements (another station's) included; a test that wants the
    // machine in another zone sets it after this (FusoDaMaquina).
    auto c = base->connect();
    AplicaFusoDaLoja(FusoDaLoja(*c, 1));
}

void ProgramaFixture::TearDown()
{
    FinalizaPrograma();
    if (m_instalado)
        DesinstalaPrograma();
    for (const QString &t : m_telasTeste)
        RemoveEntradaTela(t);
    ReiniciaGlobais();
    sArquivoLogOperacao.clear();
    ReiniciaPastaProgramaIni();
    QDir::setCurrent(m_pastaAntes);
    AplicaFusoDaLoja(QString());
    if (m_homeAntes.isNull())
        qunsetenv("PDV_HOME");
    else
        qputenv("PDV_HOME", m_homeAntes);
}

TFrmPadraoVidODo *ProgramaFixture::Inicia(std::function<void(TFrmSenha *)> noLogin)
{
    if (!m_instalado) {
        InstalaPrograma();
        m_instalado = true;
        // A screen the test put in place stands in for the program's own.
        for (const auto &[nome, fabrica] : m_fabricasTeste)
            RegistraTela(nome, fabrica);
        ProgramaInstalado();
    }
    // The login is modal inside the start-up: a timer of the login's own
    // event loop hands it to the test once it is on screen.
    QTimer vigia;
    vigia.setInterval(0);
    QPointer<TFrmSenha> ultimo;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (FrmSenha && FrmSenha != ultimo && FrmSenha->isVisible()) {
            ultimo = FrmSenha;
            vigia.stop();
            noLogin(FrmSenha);
        }
    });
    vigia.start();
    return AbrePrograma();
}

TFrmPadraoVidODo *ProgramaFixture::IniciaComo(const QString &usuario, const QString &senha)
{
    return Inicia([usuario, senha](TFrmSenha *f) {
        Digita(f, usuario, senha);
        f->BtnOKClick();
        // A refused login must not hang the test.
        if (f->isVisible())
            f->BtnCancelarClick();
    });
}

void ProgramaFixture::Digita(TFrmSenha *f, const QString &usuario, const QString &senha)
{
    f->Edtusu->setText(usuario);
    f->Edtsenha->setText(senha);
}

void ProgramaFixture::GravaIni(const QString &arquivo, const QString &secao, const QString &chave,
                               const QString &valor)
{
    GravaValorIni(arquivo, secao, chave, valor);
}

void ProgramaFixture::EmailDoSuporte(const QString &servidor, quint16 porta, const QString &destinatario)
{
    const QString ini = QStringLiteral("VidOdo.ini"), secao = QStringLiteral("EmailSuporte");
    GravaIni(ini, secao, QStringLiteral("Servidor"), servidor);
    GravaIni(ini, secao, QStringLiteral("Porta"), QString::number(porta));
    GravaIni(ini, secao, QStringLiteral("Seguranca"), QStringLiteral("NENHUMA"));
    GravaIni(ini, secao, QStringLiteral("Remetente"), QStringLiteral("caixa@loja.test"));
    GravaIni(ini, secao, QStringLiteral("Destinatario"), destinatario);
}

void ProgramaFixture::Executa(const QString &sql)
{
    auto c = base->connect();
    c->executeImmediate(sql);
}

QVariant ProgramaFixture::Valor(const QString &sql)
{
    auto c = base->connect();
    pdv::db::Transaction tr(c.get());
    pdv::db::Query q(c.get(), &tr);
    q.setSQL(sql);
    q.open();
    return q.isEmpty() || q.field(0).isNull() ? QVariant() : q.field(0).toVariant();
}

void ProgramaFixture::RegistraTelaTeste(const QString &nome, FabricaTela fabrica)
{
    RegistraTela(nome, fabrica);
    m_telasTeste << nome;
    m_fabricasTeste.append({nome, std::move(fabrica)});
}

std::string ProgramaFixture::Mensagens() const
{
    QStringList textos;
    for (const PromptRequest &r : prompt.registros())
        textos << r.texto + (r.texto2.isEmpty() ? QString() : QStringLiteral(" / ") + r.texto2);
    return textos.join(QStringLiteral(" | ")).toStdString();
}
