#pragma once
// The base of the small look-ups (municipality, salesperson, sale type,
// bank, card administrator...): a criterion, a search text, a grid of
// results and a capture into the screen that opened the look-up.
//
// A descendant:
//   - sets its caption, the grid's columns (Modelo->setColumns) and, when it
//     remembers its criterion, ChaveCriterio ("FrmConsMunicipios.ComboCons":
//     derereririv.ini [PosicaoCombobox], read at show, written at close);
//   - overrides BtnOKClick (the search: read its rows with Modelo->Inicia
//     and call MostraResultado) and BtnLocalizarClick (the capture into its
//     caller, chosen by Tag; it closes the look-up when it captured);
//   - overrides FormClose to let go of its rows, calling the base's.
// The caller creates it, sets Tag (and Chamador, the screen captured into),
// shows it modally and deletes it.
//
// Keys: Enter moves to the next control (a focused button is pressed), Esc
// closes, F2 in the grid goes back to the search text; with the criterion
// "Código" the text takes only digits and ".". The text is typed in upper
// case.
#include "core/data/ModeloPaginado.h"
#include "platform/db/Value.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;

class TFrmConsNovo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConsNovo(QWidget *parent = nullptr);
    ~TFrmConsNovo() override;

    // Caller code: who opened the look-up, and so where the capture writes.
    int Tag = 0;
    // The screen the capture writes into.
    QPointer<QObject> Chamador;
    // INI key of the remembered criterion; empty: not remembered.
    QString ChaveCriterio;

    // Criterion indexes of the base's items.
    enum Criterio { PalavraChave = 0, Nome = 1, Codigo = 2 };

    QComboBox *ComboCons = nullptr;
    QLabel *LTipo = nullptr;
    QLineEdit *EdtCons = nullptr;
    QPushButton *BtnOK = nullptr;
    QTableView *DBGrid = nullptr;
    QPushButton *BtnLocalizar = nullptr;
    QPushButton *BtnSair = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    // The grid's rows.
    ModeloPaginado *Modelo = nullptr;

    // Base handlers, run by the descendants' own.
    virtual void FormShow();
    void ComboConsChange();
    void BtnSairClick();
    virtual void BtnOKClick() {}
    virtual void BtnLocalizarClick() {}
    virtual void FormClose();

    // After a search: the grid takes the focus on its first row.
    void MostraResultado();
    // Model row of the grid's current row; -1 when the grid is empty.
    int LinhaAtual() const;
    // A field of the current row (NULL when there is none).
    pdv::db::Value CampoAtual(const QString &campo) const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    bool TeclaForm(class QKeyEvent *evento, QWidget *alvo);
    class TeclasForm *m_teclas = nullptr;
    bool m_mostrado = false;
    bool m_fechado = false;
};

// Criterion index remembered in an INI file's [PosicaoCombobox] section: 0
// when the value is missing, not a number or not an item of a list of
// `itens` items.
int LePosicaoCombobox(const QString &arquivo, const QString &chave, int itens);
void GravaPosicaoCombobox(const QString &arquivo, const QString &chave, int indice);

// "%texto%" for LIKE ... ESCAPE '\': the text matched as typed, its "%", "_"
// and "\" taken literally.
QString PadraoContem(const QString &texto);
