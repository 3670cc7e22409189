#pragma once
// "Informações do Cliente": the customer, sale type and instalments of a
// credit sale. One instance lives for the whole run (the credit-sale
// customer module of the start-up) and keeps the last customer between
// uses. Two modes, by Tag:
//   0  the customer of a sale on the credit price table: confirming hands
//      customer and sale type to the sale screen;
//   1  the instalments of the closing's promissory-note ("PR") or boleto
//      ("BO") amount: "Lancar Receber" writes them (entry and instalments of
//      the sale type's plan), "&sair" prints the boletos, promissory note or
//      booklet and confirms the payment; "&Cancelar" (Esc) removes them.
// The window's own close button is refused: the operator leaves through
// "&sair" or "&Cancelar".
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "core/data/Modulos.h"
#include "platform/base/Currency.h"
#include "platform/db/ResultModel.h"
#include "sale/screens/PagamentosFechamento.h"
#endif

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
namespace pdv::ui {
class CurrencyEdit;
}

class TFrmDadosClienteTela : public QDialog, public TFrmDadosCliente {
    Q_OBJECT
    Q_PROPERTY(QString snome_cli MEMBER snome_cli)
    Q_PROPERTY(QString sendres_cli MEMBER sendres_cli)
    Q_PROPERTY(QString scnpj_cli MEMBER scnpj_cli)
public:
    explicit TFrmDadosClienteTela(QWidget *parent = nullptr);
    ~TFrmDadosClienteTela() override;

    // The closing's instalments (mode 1); true when they were recorded.
    bool Lanca(const PedidoDadosCliente &p);
    // The customer of a credit-table sale (mode 0); true when confirmed.
    bool EscolheCliente(int iCodCli);
    // The core module's entry: mode 0 for that customer (1 when confirmed).
    int Mostra(int iCodCli) override;

    // ---- Public fields ----
    int Tag = 0;
    QString snome_cli, sendres_cli, scnpj_cli;
    QString sTipoPagamento;    // "PR" or "BO"
    int iCodContaBoleta = 0;   // bank account of the boletos
    bool bPagamentoLancado = false;

    // ---- Handlers ----
    void FormShow();
    void EdtCodTPVExit();
    void EdtCodCliExit();
    void BuscaDadosCliente();
    void BtnOKClick();
    void BtnSairClick();
    void BtnCancelarClick();
    void BtnalterarClick();
    void BtnExcluirClick();
    void BtnConsTPVClick();
    void BtnConsCliClick();
    void BuscaParcelas();
    bool GeraParcelas();
    void DeleteParcelas();

    // ---- Controls ----
    QLineEdit *EdtCodTPV = nullptr, *EdtNomeTPV = nullptr, *EdtCodCli = nullptr, *EdtNomeCli = nullptr,
              *EdtAutorizado = nullptr, *EdtDias = nullptr;
    QLabel *LCredito = nullptr, *LConvenio = nullptr;
    pdv::ui::CurrencyEdit *EdtLimite = nullptr, *EdtDev = nullptr, *EdtSaldo = nullptr;
    QPlainTextEdit *MemoObs = nullptr;
    QFrame *Panel3 = nullptr;
    QTableView *DBGrid1 = nullptr;
    pdv::db::ResultModel *QBuscaParc = nullptr;
    QPushButton *BtnConsTPV = nullptr, *BtnConsCli = nullptr, *BtnOK = nullptr, *BtnCancelar = nullptr,
                *Btnalterar = nullptr, *BtnExcluir = nullptr, *BtnSair = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FinalizaLancamento();
    void ImprimeDocumentos();
    void Fecha(bool aceito);
    void LimpaCliente(bool bCodigo);
    int CodigoFormaPagamento() const;
    bool Teclas(class QKeyEvent *ke, QWidget *alvo);

    PedidoDadosCliente m_pedido;
    Currency m_cValorFinanciar, m_cLimite;
    bool m_bBloqueado = false, m_bControlarLimite = false, m_bDividaDesconhecida = false;
    int m_iAtrasoMaximoCliente = 0;
    int m_iClienteVerificado = 0;
    QString m_sTipoCredito;
    bool m_fechando = false;
};
