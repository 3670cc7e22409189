#pragma once
// The database or the data folder held by another program when the program
// starts: the start-up tries again for a bounded time, saying which file or
// folder, who holds it and how long it still waits; "Cancelar" (Esc) gives up.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

class TfrmEsperaBanco : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEsperaBanco(QWidget *parent = nullptr);

    QLabel *lblMensagem = nullptr;
    QPushButton *btnCancelar = nullptr;

    // Tries `abre` each `intervaloMs` until it succeeds (true), `limiteMs`
    // passes or the user gives up (false); the window shows meanwhile, events
    // processed. `quemUsa` tells, at each try, who holds `arquivo`;
    // `cabecalho` is the first line: the database's when empty, else the data
    // folder's, under a title of its own.
    // Once `semVolta.chegou` holds (checked before each try), the wait can
    // no longer be given up: "Cancelar" goes, Esc does nothing, the first
    // line becomes `semVolta.cabecalho` and `limiteMs` counts again from
    // then.
    struct SemVolta {
        std::function<bool()> chegou;
        QString cabecalho;
    };
    static bool Espera(const QString &arquivo, int limiteMs, const std::function<bool()> &abre,
                       const std::function<QString()> &quemUsa, const QString &cabecalho = QString(),
                       int intervaloMs = 1000, const SemVolta &semVolta = {});

    void reject() override;

private:
    void Atualiza(const QString &arquivo, const QString &quem, int restanteMs);
    QString m_cabecalho;
    bool m_cancelavel = true;
};
