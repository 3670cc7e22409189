#pragma once
// NFC-e set-up of the central data module: the settings of the DANFC-e
// printer that TDM::ConfiguraNFCe fills from the register, the NFC-e folder
// of the brand, and the numbering that two stations can never draw twice.
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QWidget;
class TVUZoNFeDANFCEFR;

// The main window's NFC-e indicators the set-up shows and hides: the NFC-e
// and test-environment pictures, the NFC-e panel, the certificate warning
// and the sending-mode menu items. The screens install where they are
// (InstalaJanelasNucleo); none while no main window exists.
struct IndicadoresNFCe {
    QWidget *imgNFe = nullptr;
    QWidget *imgNFeHomologacao = nullptr;
    QWidget *pnlM026 = nullptr;
    QLabel *lblCertificado = nullptr;
    QAction *chkNFCE_SIT_NORMAL = nullptr;
    QAction *chkNFCE_SIT_CONTINGENCIA = nullptr;
    QAction *chkNFCE_SIT_AUTOMATICO = nullptr;
};
// The indicators of the main window open now; nullptr when there is none.
using IndicadoresNFCeFn = std::function<const IndicadoresNFCe *()>;
void DefineIndicadoresNFCe(IndicadoresNFCeFn fn);

// The built-in receipt layouts, chosen by CAIXA.NFCE_MODELO.
enum class LayoutDANFCe { SuperCompacto, A4, Bobina58 };

// What the DANFC-e printer is told before it prints (the settings of the
// component's receipt printer).
struct TDANFCeConfig {
    QString PathPDF;           // folder of the receipt PDFs
    QString Impressora;        // printer name; empty: the default printer
    bool MostraPreview = false;
    bool MostraSetup = false;
    int NumCopias = 1;
    QString Logo;              // logo file; empty: none
    QString Sistema;           // footer text
    bool ImprimeItens = true;
    bool ImprimeNomeFantasia = true;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    bool ImprimeEmUmaLinha = false;
    bool ImprimeEmDuasLinhas = false;
    LayoutDANFCe Layout = LayoutDANFCe::SuperCompacto;
};

// Gives the settings to a DANFC-e printer: the layout's template name in
// the NFC-e folder (and EVENTOS.fr3 for events and voidings), PDF folder,
// printer, preview, print dialog, copies, logo, footer and the layout
// switches.
void AplicaConfigDANFCe(TVUZoNFeDANFCEFR &danfe, const TDANFCeConfig &config);

// The tax authorities' certificate chain (PEM) in the program folder's
// Certificado folder: their servers are trusted by it besides the system's
// authorities, which do not hold it.
inline const QString kArquivoCadeiaSefaz = QStringLiteral("cadeia-sefaz.pem");

// The brand's NFC-e folder ("c:\ZelkorPaf", or "c:\TavondPaf" for another
// brand) as a local path.
QString PastaNFCe();

// How long a sale's NFC-e may hold the cashier (ms): the send, and the whole
// wait of a send left unanswered and the status query that follows it.
// VidOdo.ini [Servicos] NFCeTempoEnvio and NFCeTempoEspera, in seconds;
// 30 and 35 when not set (the whole wait is never shorter than the send).
struct TemposNFCe {
    int envioMs = 30000;
    int esperaMs = 35000;
};
TemposNFCe LeTemposNFCe();

// Certificate warning for an expiry `dias` days away (rounded): the label
// text, or empty when nothing is to be said. A certificate that expires
// today is warned like one that expires tomorrow.
QString AvisoVencimentoCertificado(int dias, const QDate &vencimento);

// Next NFC-e number and series of the sale for the company and environment
// ("P"/"H"), through SP_NFCE_VENDA, in the given transaction (restarted
// first): PARAMETROS keeps the last values given, and the sale takes the
// register's fiscal entry/exit type (AplicaTipoFiscalVenda). Two stations drawing at once
// wait for each other's counter row and the loser draws again, so both get
// distinct numbers; a sale that has a number gets it again. With bConfirma
// the transaction is committed; without, the counter row stays held until
// the caller commits (a number rolled back is given again). Errors reach
// the caller with the transaction rolled back.
// The sale takes the register's fiscal entry/exit type (CAIXA.COD_ES_F)
// when it has one that differs from the register's and the sale's; in the
// given transaction, which the caller commits.
void AplicaTipoFiscalVenda(pdv::db::Database &banco, pdv::db::Transaction &tr, int iCodVen, int iCodEmp,
                           int iCodCai);

void TomaNumeroNFCe(pdv::db::Database &banco, pdv::db::Transaction &tr, int iCodVen, int iCodEmp, int iCodCai,
                    const QString &sAmbiente, bool bConfirma, int &NumeroNFCe, int &Serie);
