#pragma once
// "Consulta de Mesas Abertas": the tabs with their customer, open or of a
// date range (closed, in a sale, all), with the total of the list and how
// long each was open. A supervisor closes an open tab from here; "Carregar
// Mesa" hands the chosen number to the calling screen's EdtMesa.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#endif

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QTime>

class EditValor;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TFrmConsMesasAbertas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConsMesasAbertas(QWidget *parent = nullptr);

    enum class Lista { Abertas, Fechadas, Canceladas, Todas };
    struct Linha {
        int codigo = 0, conta = 0, status = 0;
        QDate dataAbertura, dataFechamento;
        QTime horaAbertura, horaFechamento;
        Currency total;
        QString nomeCliente, telefone, endereco, complemento, bairro;
        QString calcStatus() const;  // ABERTA, FECHADA, CANCELADA
        QTime calcTempo(const QDateTime &agora) const;
    };

    QPointer<QObject> Chamador;
    QList<Linha> QConsConta;
    QPushButton *BtnAbertas = nullptr, *BtnFechadas = nullptr, *BtnCanceladas = nullptr, *BtnTodas = nullptr,
                *btnCarregarMesa = nullptr, *btnCancelarMesa = nullptr;
    QDateEdit *edtDataIni = nullptr, *edtDataFin = nullptr;
    QTableWidget *DBGrid1 = nullptr;
    EditValor *EdtTotal = nullptr;
    QPlainTextEdit *mmEndereco = nullptr;

    // A list button: asks for the release, then lists.
    void BtnAbertasClick(Lista lista);
    void btnCarregarMesaClick();
    void btnCancelarMesaClick();
    void QConsContaAfterScroll();

private:
    void Lista_(Lista lista);
};
