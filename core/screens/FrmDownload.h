#pragma once
// The download window: fetches one file from the maker's download server (or
// a full address), shows the progress, and unzips it when asked. It starts
// by itself 100 ms after it is shown; "Sair" (Esc) stops it.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pdv::net {
struct DownloadProgress;
}

class TfrmDownload : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDownload(QWidget *parent = nullptr);
    ~TfrmDownload() override;

    QLabel *Label11 = nullptr;
    QLineEdit *edURL = nullptr;
    QLabel *lFile = nullptr;
    QLineEdit *edFile = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lConnectionInfo = nullptr;
    QPushButton *bDownload = nullptr;
    QCheckBox *chkDescompactar = nullptr;
    QPushButton *bStop = nullptr;
    QTimer *Timer1 = nullptr;

    // Keep the folder names stored in the archive when unzipping.
    bool bManterPastas = false;

    void bDownloadClick();
    void bStopClick();
    bool Baixando() const { return m_baixando; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool Progresso(const pdv::net::DownloadProgress &p);
    void Descompacta(const QString &arquivo, const QString &pasta);

    bool m_baixando = false;
    bool m_cancelar = false;
};

extern QPointer<TfrmDownload> frmDownload;
// False when a download window is created, true once a download finished.
extern bool bDownloadFinalizado;
