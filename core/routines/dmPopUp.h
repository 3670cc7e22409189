#pragma once
// Pop-up message module: collects notices as rows of module, title and text
// in arrival order. Created once at start-up (global instance dmPopUp).

#include <QList>
#include <QObject>
#include <QString>

struct LinhaPopUp {
    QString sModulo;
    QString sTitulo;
    QString sMensagem;
};

class TdmPopUp : public QObject {
    Q_OBJECT
public:
    explicit TdmPopUp(QObject *parent = nullptr);
    ~TdmPopUp() override;

    // Stores a notice in the first free row (empty module); appends a row
    // when all are used, so no notice is ever lost.
    void AdicionaMensagem(const QString &sModulo, const QString &sTitulo, const QString &sMensagen);

    const QList<LinhaPopUp> &Linhas() const { return m_linhas; }

private:
    QList<LinhaPopUp> m_linhas;
};

// The instance created at start-up; null before and after. The module's
// constructor and destructor keep it up to date.
extern TdmPopUp *dmPopUp;
