#pragma once
// The support window: picture buttons that start the remote-support programs.

#include <QDialog>
#include <QPointer>

class QPushButton;

class TfrmSuporte : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSuporte(QWidget *parent = nullptr);

private:
    QPushButton *btnTeamViewer = nullptr;
    QPushButton *btnVAzurUded = nullptr;
    QPushButton *btnAnyDesk = nullptr;
};

// The last support window created.
extern QPointer<TfrmSuporte> frmSuporte;
