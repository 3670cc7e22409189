#pragma once
// Quick customer registration ("Cadastro de Cliente Simplificado"): creates,
// changes and deactivates customers with what a sale and an NFC-e need,
// their authorized sale types and their phones. A tab of the main window;
// the customer look-up (Tag 54) loads an existing customer into it.
#include "customers_products/screens/UCadNovo.h"

#include <QList>
#include <QPair>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class GrupoOpcoes;
class TfraTelefones;

class TfrmCadClienteSimplificado : public TFrmCadastroNovo {
    Q_OBJECT
public:
    explicit TfrmCadClienteSimplificado(QWidget *parent = nullptr);
    ~TfrmCadClienteSimplificado() override;

    int Tag = 0;
    bool bInclusao = false;

    QLineEdit *cod_cli = nullptr, *EdtDataCadastro = nullptr, *EdtNome = nullptr, *EdtFant = nullptr,
              *EdtContato = nullptr, *EdtCNPJ = nullptr, *edtCPF = nullptr, *EdtInscEstadual = nullptr,
              *edtRg = nullptr, *EdtEndRes = nullptr, *edtCompRes = nullptr, *EdtNumRes = nullptr,
              *EdtBaiRes = nullptr, *EdtCepRes = nullptr, *EdtIBGE = nullptr, *EdtCidRes = nullptr,
              *EdtEmail = nullptr, *edtEmailContador = nullptr, *edtEmailNFE = nullptr, *EdtNasc = nullptr,
              *edtTelPrincipal = nullptr, *edtCnpjSefaz = nullptr, *EditCaptcha = nullptr;
    QComboBox *ComboFJ = nullptr, *ComboEstRes = nullptr, *ComboPaisRes = nullptr, *cbxClassCliente = nullptr,
              *cbxVendedor = nullptr, *ComboCredito = nullptr;
    GrupoOpcoes *RDGAtivo = nullptr, *rdgAtacado = nullptr;
    QCheckBox *chkNaoContribuinte = nullptr;
    QLabel *lblNome = nullptr, *lblFant = nullptr, *lblContato = nullptr;
    QPushButton *btnCapturaCnpj = nullptr, *btnConsMunicipio = nullptr, *btnGoogleMaps = nullptr,
                *ButBuscar = nullptr;
    QFrame *pnlCapturaDadosSefaz = nullptr, *pnlPais = nullptr;
    QListWidget *lstTiposVenda = nullptr;
    TfraTelefones *fraTelefones1 = nullptr;
    // Authorized sale types (code, name), in the order they were added.
    QList<QPair<int, QString>> cdsCliTpv;

    void FormShow() override;
    void ControlaBotoes(const QString &modo);
    void BtnNovoClick();
    void BtnGravarClick();
    void BtnAlterarClick();
    void BtnCancelarClick();
    void BtnExcluirClick();
    void BtnConsultarClick();
    void ComboFJChange();
    bool ValidaCampos();
    // Saves; false when a check or the database refused it.
    bool Grava(bool mudaModo = true);
    void AdicionaTipoVenda(int codigo);

public slots:
    // The customer look-up's capture (Tag 54): loads the customer.
    void CapturaCliente(int iCodCli);

private:
    // Focus moves of the application, followed while the screen lives.
    QMetaObject::Connection m_foco;
    void FocoMudou(QWidget *antes, QWidget *agora);
    bool VerificaDocumento(QLineEdit *campo, bool cpf);
    bool Direito(const QString &tipo);
    void CarregaPadroes();
    void Habilita(bool sim);
};

extern QPointer<TfrmCadClienteSimplificado> frmCadClienteSimplificado;
