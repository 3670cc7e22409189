#pragma once
// Calls `aoMostrar` each time a window of the given object name shows, as it
// shows: a window that shows only for a moment (a wait that ends before any
// timer of the test runs on a busy machine) is seen all the same.
//
//   #include "tests/support/JanelaMostrada.h"   (header only; Qt Widgets)
//
//   JanelaMostrada espera(QStringLiteral("frmEsperaBanco"), [&](QWidget *w) { ... });

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class JanelaMostrada : public QObject {
public:
    JanelaMostrada(QString nome, std::function<void(QWidget *)> aoMostrar)
        : m_nome(std::move(nome)), m_aoMostrar(std::move(aoMostrar))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~JanelaMostrada() override
    {
        if (QApplication::instance())
            QApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && o->objectName() == m_nome) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isWindow())
                m_aoMostrar(w);
        }
        return false;
    }

private:
    QString m_nome;
    std::function<void(QWidget *)> m_aoMostrar;
};
