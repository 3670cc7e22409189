#pragma once
// "Controle de Cozinha": the kitchen's board. The queue lists the lines of
// open tabs under kitchen control in the order they were taken (refreshed
// every 15 seconds, 15 seconds after the last move in it); "Produzir" takes
// the line under the cursor into production; the three lines longest in
// production show in slots (refreshed every 3 seconds), each with its own
// "Finalizar". Not modal: the kitchen keeps it open.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "restaurant/data/ProducaoCozinha.h"
#endif

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace pdv::db {
class Database;
}

class TfraProdProducao : public QFrame {
    Q_OBJECT
public:
    // `banco`: the shop's server database (null: the central data module's).
    explicit TfraProdProducao(QWidget *parent = nullptr, pdv::db::Database *banco = nullptr);

    QLabel *lblNomePro = nullptr, *lblQtd = nullptr, *lblOrdemPro = nullptr, *lblCodigo = nullptr;
    QPlainTextEdit *mmObservacao = nullptr, *mmObs = nullptr;
    QPushButton *btnProduzir = nullptr; // "Finalizar"

    void Limpa();
    void Mostra(const ItemProducao &i);
    // Finishes the line shown; true when a line was finished.
    bool btnProduzirClick();

private:
    pdv::db::Database *m_banco;
};

class TfrmControleDeCozinha : public QWidget {
    Q_OBJECT
public:
    // `banco`: the shop's server database (null: the central data module's).
    explicit TfrmControleDeCozinha(QWidget *parent = nullptr, pdv::db::Database *banco = nullptr);
    ~TfrmControleDeCozinha() override;

    QLabel *lblTitulo = nullptr;
    QTableWidget *gridFila = nullptr;
    QPushButton *btnProduzir = nullptr, *btnSair = nullptr;
    TfraProdProducao *fraSlot[3] = {};
    QTimer *Timer1 = nullptr, *TimerProducao = nullptr;

    QList<ItemProducao> qProd;          // the queue
    QList<ItemProducao> qProdProducao;  // the slots

    void Timer1Timer();
    void TimerProducaoTimer();
    void AtualizaTimer();
    void btnProduzirClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void MostraFila();
    pdv::db::Database *m_banco;
    bool m_mostrado = false;
};

extern QPointer<TfrmControleDeCozinha> frmControleDeCozinha;
