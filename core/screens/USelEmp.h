#pragma once
// Company choice after the login: the companies the user may enter (not
// stock-only, not deactivated). One company is taken without asking, and
// without showing the choice; none ends the program.

#include "platform/db/Query.h"

#include <QDialog>
#include <QPointer>

#include <QDeadlineTimer>

#include <functional>

class QPushButton;
class QStatusBar;
class QTableWidget;

class TFrmSelEmp : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelEmp(QWidget *parent = nullptr);

    void FormShow();
    void BuscaEmpresas();
    void BtnOkClick();
    void BtnSairClick();

    // True after "&Entrar" took a company; false after "&Sair".
    bool EmpresaEscolhida() const { return m_escolhida; }

    QTableWidget *DBGrid1 = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnSair = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    pdv::db::Query QEmp;

    // Reads the list first: the window shows only when there is a choice
    // to make.
    int exec() override;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Seleciona();
    bool m_podeFechar = false;
    bool m_escolhida = false;
    bool m_mostrado = false;
};

// Fills the company globals from the current row of an EMPRESA query.
void CarregaEmpresaGlobais(const pdv::db::Query &q);

// Configures the NF-e component for the chosen company (the NFC-e
// configuration sets it; unset until that exists).
extern std::function<void()> ConfiguraNFCeEmpresa;

// The checks ConfiguraNFCeEmpresa runs at the company choice (NFC-e and Pix
// left pending by an earlier run) share one time limit for what they wait
// on the authority and the providers: VidOdo.ini [Servicos]
// PartidaTempoConsultas seconds, 10 when not set. What could not be checked
// within it is left for the next time. Outside the choice: no limit.
QDeadlineTimer PrazoVerificacoesPartida();
// Runs ConfiguraNFCeEmpresa within that limit: at the company choice, and
// again when a lost connection is back (what the start completes then).
void VerificacoesDaPartida();

// While alive, that limit stands still: the cashier reading a message of
// the checks takes nothing from the checks that follow.
class PausaPrazoPartida {
public:
    PausaPrazoPartida();
    ~PausaPrazoPartida();
    PausaPrazoPartida(const PausaPrazoPartida &) = delete;
    PausaPrazoPartida &operator=(const PausaPrazoPartida &) = delete;

private:
    qint64 m_restaMs = -1;
};
