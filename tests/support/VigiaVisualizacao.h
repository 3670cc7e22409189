#pragma once
// Watches the windows while a print runs: each preview of laid-out pages is
// printed from its own "Imprimir" button and then closed; any other dialog
// (a print dialog) is noted and closed, so a print that asks never hangs a
// test. A window the test handles itself goes to `outra` first (true: it
// was handled).
//
//   #include "tests/support/VigiaVisualizacao.h"   (header only; Qt Widgets)
//
//   VigiaVisualizacao vigia;
//   EnviaDocumento(documento, saidaComVisualizacao);
//   EXPECT_EQ(vigia.visualizacoes, 1);
//   EXPECT_TRUE(vigia.dialogos.isEmpty());

#include "platform/print/ReportPreview.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>

class VigiaVisualizacao {
public:
    explicit VigiaVisualizacao(std::function<bool(QWidget *)> outra = {}) : m_outra(std::move(outra))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Olha(); });
        m_timer.start();
    }
    void para() { m_timer.stop(); }

    int visualizacoes = 0;
    QStringList erros;    // the print button's error per preview ("" when it printed)
    QStringList dialogos; // class names of the other dialogs that showed

private:
    void Olha()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || (m_outra && m_outra(w)))
                continue;
            if (auto *v = qobject_cast<pdv::print::ReportPreview *>(w)) {
                if (v->property("vigiada").toBool())
                    continue;
                v->setProperty("vigiada", true);
                ++visualizacoes;
                // From the event loop: this timer goes on watching (a print
                // dialog) while the button's print runs.
                QTimer::singleShot(0, v, [this, v] {
                    v->findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
                    erros << v->lastError();
                    v->reject();
                });
            } else if (auto *d = qobject_cast<QDialog *>(w)) {
                dialogos << QString::fromLatin1(d->metaObject()->className());
                d->reject();
            }
        }
    }

    std::function<bool(QWidget *)> m_outra;
    QTimer m_timer;
};
