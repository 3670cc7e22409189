// What a cashier types at the wrong moment on the register's day, through
// the program's own start-up with its real boxes: the Enter that prints a
// voucher from its preview held down, or an Esc right after it; an Enter
// typed just before the message that ends a wait showed. None of it answers
// the question or message that comes up next ("Confirma que foi feito a
// impressão?", "Processo Concluído", "Email Enviado"): one copy each, and
// the question waits for the cashier, whose own answer goes on.
#include "cash_receivables/register/UAberturaCaixa.h"
#include "cash_receivables/register/UEntradaValores.h"
#include "cash_receivables/register/UFechamento.h"
#include "core/routines/Mensagens.h"
#include "core/screens/FrmAtencao.h"
#include "platform/print/ReportPreview.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/Teclado.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/TeclaDoSistema.h"
#include "tests/support/net/TestServers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

namespace {

using pdv::test::TeclaDoSistema;

// One window the cashier meets and what she does there: once she could
// read it, as a person does, or (cedo) as soon as it is on top.
struct Passo {
    QString nome;
    std::function<bool(QWidget *)> eh;
    std::function<void(QWidget *)> faz;
    bool cedo = false;
};

QString TextoDaAtencao(QWidget *w)
{
    auto *m = w->findChild<QPlainTextEdit *>(QStringLiteral("mmMensagem"));
    return m ? m->toPlainText() : QString();
}

void Clica(QWidget *w, const char *botao)
{
    if (auto *b = w->findChild<QPushButton *>(QString::fromLatin1(botao)))
        b->click();
}

// The note about keys not used, if it shows.
QWidget *NotaDeTeclas()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("avisoTeclasRetidas") && w->isVisible())
            return w;
    return nullptr;
}

// When each window was first drawn (painted or given the keyboard), as the
// program sees it.
struct QuandoDesenhada : QObject {
    QHash<const QObject *, qint64> em;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if ((e->type() == QEvent::Paint || e->type() == QEvent::WindowActivate) && o->isWidgetType() &&
            static_cast<QWidget *>(o)->isWindow() && !em.contains(o))
            em.insert(o, pdv::ui::AgoraMs());
        if (e->type() == QEvent::Hide)
            em.remove(o);
        return false;
    }
};

class TeclasDepoisDaImpressao : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        qApp->installEventFilter(&desenhadas);
        olha.setInterval(5);
        QObject::connect(&olha, &QTimer::timeout, [this] { Olha(); });
    }
    void TearDown() override
    {
        olha.stop();
        qApp->removeEventFilter(&desenhadas);
        if (qtInstalado)
            PromptService::install(&prompt);
        ProgramaFixture::TearDown();
    }

    // The program's own boxes from here on.
    void BoxesDoPrograma()
    {
        PromptService::install(nullptr);
        qtInstalado = true;
    }

    // Each step waits for its window on top and acts on it once, from the
    // event loop (what it starts runs there, its windows met by the next
    // steps).
    void Roteiro(std::vector<Passo> p)
    {
        passos = std::move(p);
        feitos.clear();
        inesperadas.clear();
        pendente = false;
        parado.start();
        olha.start();
    }
    bool RoteiroFeito() const { return size_t(feitos.size()) == passos.size(); }

    int Impressos() const
    {
        return int(QDir(home.filePath(QStringLiteral("Impressos"))).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
    }

    static Passo Pergunta(const QString &texto, std::function<void(QWidget *)> faz, bool cedo = false)
    {
        return {texto,
                [texto](QWidget *w) {
                    auto *b = qobject_cast<QMessageBox *>(w);
                    return b && b->text() == texto;
                },
                std::move(faz), cedo};
    }
    static Passo Atencao(const QString &texto, std::function<void(QWidget *)> faz, bool cedo = false)
    {
        return {texto, [texto](QWidget *w) { return qobject_cast<TfrmAtencao *>(w) && TextoDaAtencao(w) == texto; },
                std::move(faz), cedo};
    }
    static Passo Previa(std::function<void(QWidget *)> faz)
    {
        return {QStringLiteral("visualização"), [](QWidget *w) { return qobject_cast<pdv::print::ReportPreview *>(w); },
                std::move(faz)};
    }
    template <typename T>
    static Passo Tela(const char *nome, std::function<bool(T *)> pronta, std::function<void(T *)> faz)
    {
        return {QString::fromLatin1(nome),
                [pronta](QWidget *w) {
                    auto *t = qobject_cast<T *>(w);
                    return t && pronta(t);
                },
                [faz](QWidget *w) { faz(static_cast<T *>(w)); }};
    }

    // At the preview: Enter, held down (its repeats go to what comes next)
    // or let go with an Esc 0.3 s after it.
    void EnterNaPrevia(QWidget *w, bool segurado)
    {
        // A note of an earlier step is not this print's.
        if (QWidget *n = NotaDeTeclas())
            n->close();
        impressosAntes = Impressos();
        enterEm = pdv::ui::AgoraMs();
        TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Return, enterEm);
        if (!segurado)
            TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs());
    }
    // At what the print brought up: the rest of those keys, then whether it
    // is still there for the cashier.
    void RestoDasTeclas(QWidget *w, bool segurado)
    {
        if (segurado) {
            for (int i = 0; i < 8; ++i) {
                TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs(), true);
                TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Return, pdv::ui::AgoraMs(), true);
            }
            TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs());
        } else {
            (void)QTest::qWaitFor([this] { return pdv::ui::AgoraMs() >= enterEm + 300; }, 1000);
            TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Escape, enterEm + 300);
            TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Escape, enterEm + 300);
        }
        QCoreApplication::processEvents();
        abertaDepoisDasTeclas = w->isVisible();
        impressosNaPergunta = Impressos() - impressosAntes;
        // A held key's repeats and release say nothing: only a key pressed
        // and not used does.
        notaSemTecla = notaSemTecla || (segurado && NotaDeTeclas());
    }

    // A scanner's code 0,1 s after the question was drawn: its Enter answers
    // nothing, and the question names the code.
    void LeitorNaPergunta(QWidget *w)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return desenhadas.em.contains(w); }, 5000));
        const qint64 inicio = desenhadas.em.value(w) + 100;
        const QString codigo = QStringLiteral("7891234000071");
        const qint64 fim = inicio + 2 * codigo.size();
        (void)QTest::qWaitFor([&] { return pdv::ui::AgoraMs() > fim; }, 2000);
        for (int i = 0; i < codigo.size(); ++i)
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                TeclaDoSistema(w, t, Qt::Key(Qt::Key_0 + codigo.at(i).digitValue()), inicio + 2 * i);
        TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Return, fim);
        TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Return, fim);
        QCoreApplication::processEvents();
        abertaDepoisDasTeclas = w->isVisible();
        impressosNaPergunta = Impressos() - impressosAntes;
        if (auto *b = qobject_cast<QMessageBox *>(w))
            codigoNaPergunta = b->informativeText();
    }

    // Esc as it is drawn and Enter 0,2 s after: nobody reads a question that
    // fast, and neither answers it.
    void EscEEnterLogoDepois(QWidget *w)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return desenhadas.em.contains(w); }, 5000));
        const qint64 desenhada = desenhadas.em.value(w);
        (void)QTest::qWaitFor([&] { return pdv::ui::AgoraMs() > desenhada + 200; }, 2000);
        for (const auto &[tecla, quando] : {std::pair{Qt::Key_Escape, desenhada}, std::pair{Qt::Key_Return, desenhada + 200}})
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                TeclaDoSistema(w, t, tecla, quando);
        QCoreApplication::processEvents();
        abertaDepoisDasTeclas = w->isVisible();
    }

    QTimer olha;
    QuandoDesenhada desenhadas;
    bool notaSemTecla = false;
    QString codigoNaPergunta;
    QElapsedTimer parado;
    std::vector<Passo> passos;
    QStringList feitos;
    QStringList inesperadas;
    bool pendente = false;
    bool qtInstalado = false;

    qint64 enterEm = 0;
    int impressosAntes = 0;
    int impressosNaPergunta = -1;
    bool abertaDepoisDasTeclas = false;

private:
    void Olha()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (pendente || !w || !w->isVisible() || RoteiroFeito())
            return;
        const Passo &p = passos[size_t(feitos.size())];
        if (!p.eh(w) || (!p.cedo && pdv::ui::TeclasRetidas())) {
            // A window the day does not expect (or a fault that left one):
            // closed after a while, and said.
            if (parado.elapsed() > 20000) {
                inesperadas << w->windowTitle() + QStringLiteral(": ") + TextoDaAtencao(w);
                if (auto *b = qobject_cast<QMessageBox *>(w))
                    inesperadas.last() += b->text();
                static_cast<QDialog *>(w)->reject();
                parado.start();
            }
            return;
        }
        parado.start();
        feitos << p.nome;
        pendente = true;
        QTimer::singleShot(0, w, [this, f = p.faz, j = QPointer<QWidget>(w)] {
            pendente = false;
            if (j)
                f(j);
        });
    }
};

} // namespace

TEST_F(TeclasDepoisDaImpressao, NadaDoQueSeDigitouAntesRespondeAPerguntaQueVemDepois)
{
    pdv::testnet::TestSmtpServer smtp;
    EmailDoSuporte(QStringLiteral("127.0.0.1"), smtp.port());
    // The demo shop's receipt printer, which writes PDFs into Impressos/.
    Executa(QStringLiteral("UPDATE CAIXA SET NFCE_IMPRESSORA = 'IMPRESSORA PDF' WHERE COD_CAI = 1"));
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    BoxesDoPrograma();
    const QString confirma = QStringLiteral("Confirma que foi feito a impressão?");
    const auto sim = [](QWidget *w) { Clica(w, "btnSim"); };
    const auto ok = [](QWidget *w) { Clica(w, "btnOK"); };

    // The Enter typed just before the message that ends the support
    // e-mail's wait showed, handed over once it is up.
    qint64 mostradaEm = -1;
    struct QuandoMostrada : QObject {
        qint64 *em = nullptr;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show && qobject_cast<TfrmAtencao *>(o))
                *em = pdv::ui::AgoraMs();
            return false;
        }
    } quandoMostrada;
    quandoMostrada.em = &mostradaEm;
    qApp->installEventFilter(&quandoMostrada);
    const auto enterAntesDeMostrada = [&](QWidget *w) {
        impressosAntes = Impressos();
        TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Return, mostradaEm - 1);
        TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Return, mostradaEm);
        QCoreApplication::processEvents();
        abertaDepoisDasTeclas = w->isVisible();
        impressosNaPergunta = Impressos() - impressosAntes;
    };

    const struct Caso {
        const char *nome;
        std::function<void()> comando;
        std::vector<Passo> passos;
        int impressos;
    } casos[] = {
        {"abertura: Enter segurado na visualização do comprovante",
         [janela] { janela->L001Click(); },
         {Tela<TFrmAberturaCaixa>(
              "abertura", [](TFrmAberturaCaixa *f) { return !f->EdtData->text().remove('/').trimmed().isEmpty(); },
              [](TFrmAberturaCaixa *f) {
                  f->EdtSuprimento->setText(QStringLiteral("100"));
                  f->BtnOk->click();
              }),
          Pergunta(QStringLiteral("Deseja abrir o Caixa?"), sim),
          Pergunta(QStringLiteral("Deseja Imprimir a Abertura de Caixa"), sim),
          Previa([this](QWidget *w) { EnterNaPrevia(w, true); }),
          Pergunta(confirma, [this](QWidget *w) { RestoDasTeclas(w, true); }, true),
          Pergunta(confirma, [this](QWidget *w) { LeitorNaPergunta(w); }, true), Pergunta(confirma, sim)},
         1},
        {"sangria: Enter e Esc 0,3 s depois na visualização do comprovante",
         [janela] { janela->L013Click(); },
         {Tela<TFrmEntradaValores>(
              "sangria", [](TFrmEntradaValores *) { return true; },
              [](TFrmEntradaValores *f) {
                  f->EdtValor->setText(QStringLiteral("30"));
                  f->EdtMotivo->setText(QStringLiteral("deposito no banco"));
                  f->BtnOk->click();
              }),
          Pergunta(QStringLiteral("Confirma SANGRIA ?"), sim), Previa([this](QWidget *w) { EnterNaPrevia(w, false); }),
          Atencao(QStringLiteral("Processo Concluído"), [this](QWidget *w) { RestoDasTeclas(w, false); }, true),
          Atencao(QStringLiteral("Processo Concluído"), ok)},
         1},
        {"fechamento: Enter segurado na visualização do fechamento",
         [janela] { janela->L007Click(); },
         {Tela<TFrmFechamento>("fechamento", [](TFrmFechamento *f) { return !f->edtFormas.isEmpty(); },
                               [](TFrmFechamento *f) {
                                   f->DefineValorForma(1, Currency::fromInt(70));
                                   f->BtnOk->click();
                               }),
          Pergunta(QStringLiteral("Deseja fechar o Caixa?"), [this](QWidget *w) { EscEEnterLogoDepois(w); }, true),
          Pergunta(QStringLiteral("Deseja fechar o Caixa?"), sim), Previa([this](QWidget *w) { EnterNaPrevia(w, true); }),
          Pergunta(confirma, [this](QWidget *w) { RestoDasTeclas(w, true); }, true), Pergunta(confirma, sim)},
         1},
        {"reabertura com a impressora desligada: o Enter que fecha o erro, segurado, não imprime de novo",
         [this, janela] {
             Executa(QStringLiteral("UPDATE CAIXA SET NFCE_IMPRESSORA = 'IMPRESSORA DESLIGADA' WHERE COD_CAI = 1"));
             janela->L001Click();
         },
         {Tela<TFrmAberturaCaixa>(
              "reabertura", [](TFrmAberturaCaixa *f) { return !f->EdtData->text().remove('/').trimmed().isEmpty(); },
              [](TFrmAberturaCaixa *f) {
                  f->EdtSuprimento->setText(QStringLiteral("10"));
                  f->BtnOk->click();
              }),
          Pergunta(QStringLiteral("Deseja abrir o Caixa?"), sim),
          Pergunta(QStringLiteral("Deseja Imprimir a Abertura de Caixa"), sim),
          Previa([this](QWidget *w) { EnterNaPrevia(w, true); }),
          {QStringLiteral("erro da impressão"),
           [](QWidget *w) {
               return qobject_cast<TfrmAtencao *>(w) && TextoDaAtencao(w).startsWith(QStringLiteral("Erro ao imprimir"));
           },
           [this](QWidget *w) {
               // The print's Enter let go on the message, read, then an
               // Enter that closes it, held a moment.
               RestoDasTeclas(w, true);
               TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Return, pdv::ui::AgoraMs());
           }},
          Previa([this](QWidget *w) {
              for (int i = 0; i < 8; ++i) {
                  TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs(), true);
                  TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Return, pdv::ui::AgoraMs(), true);
              }
              TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs());
              QCoreApplication::processEvents();
              // Still waiting for the cashier, nothing printed again.
              abertaDepoisDasTeclas = abertaDepoisDasTeclas && w->isVisible() && QApplication::activeModalWidget() == w;
              TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Escape, pdv::ui::AgoraMs());
              TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Escape, pdv::ui::AgoraMs());
          }),
          Pergunta(confirma, sim)},
         0},
        {"e-mail ao suporte: Enter digitado logo antes do \"Email Enviado\"",
         [] { MensagemAtencao(QStringLiteral("Falha de teste")); },
         {Atencao(QStringLiteral("Falha de teste"), [](QWidget *w) { Clica(w, "btnEnviarEmail"); }),
          Atencao(QStringLiteral("Email Enviado"), enterAntesDeMostrada, true),
          Atencao(QStringLiteral("Email Enviado"), ok),
          // The keyboard back on OK: her Enter closes the message, and sends
          // nothing again.
          Atencao(QStringLiteral("Falha de teste"),
                  [](QWidget *w) {
                      TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Return, pdv::ui::AgoraMs());
                      TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs());
                  })},
         0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(QTest::qWaitFor([] { return !pdv::ui::TeclasRetidas(); }, 5000));
        pdv::test::EnsinaCarimbos(janela);
        abertaDepoisDasTeclas = false;
        impressosNaPergunta = -1;
        Roteiro(c.passos);
        c.comando();
        olha.stop();
        // Each window met, the last answered by the cashier herself.
        EXPECT_EQ(feitos.size(), qsizetype(c.passos.size())) << feitos.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(inesperadas.isEmpty()) << inesperadas.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(abertaDepoisDasTeclas);
        EXPECT_EQ(impressosNaPergunta, c.impressos);
        // Left on screen by a fault: closed so that the day goes on.
        while (QWidget *w = QApplication::activeModalWidget()) {
            if (w == janela)
                break;
            static_cast<QDialog *>(w)->reject();
            QCoreApplication::processEvents();
        }
    }
    qApp->removeEventFilter(&quandoMostrada);
    // A held Enter's repeats said nothing; the scanner's code was named in
    // the question it reached.
    EXPECT_FALSE(notaSemTecla);
    EXPECT_TRUE(codigoNaPergunta.contains(QStringLiteral("7891234000071"))) << codigoNaPergunta.toStdString();
    // The day as the cashier answered it: the register opened, 30,00
    // withdrawn, closed; the support e-mail went once.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM ABRE_FECHA_CAIXA WHERE DATA_FECHA IS NOT NULL")).toInt(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(SUM(VALOR) AS INTEGER) FROM SANGRIAS_ECF WHERE MOTIVO = "
                                   "'DEPOSITO NO BANCO'"))
                  .toInt(),
              30);
    EXPECT_EQ(smtp.messages().size(), 1);
}
