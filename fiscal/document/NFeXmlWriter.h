#pragma once
// Writer of the NF-e (model 55) and NFC-e (model 65) XML, layouts 2.00 to
// 4.00 with the IBS/CBS groups. GerarXml computes the access key, writes it
// back into the document (infNFe.ID, Ide.cDV, Ide.cNF) and builds the whole
// document; data problems become alert lines and never stop the writing.
//
// The writer is used by the note collection, which copies its configuration
// into the options below before every generation: this library cannot see
// the configuration classes of the services layer.

#include "fiscal/document/NFeModelo.h"
#include "fiscal/document/NFeServicos.h"
#include "fiscal/document/XmlWriterBase.h"

#include <QList>
#include <QString>

#include <functional>

// Where the UTC offset of the date-times comes from.
enum class TNFeFusoHorario : uint8_t {
    fhPorUF,     // the offset of the issuer's state (Ide.cUF)
    fhSistema,   // the offset of this computer's zone at that moment
    fhManual,    // the text in FusoHorarioManual ("-03:00")
};

class TNFeXmlWriterOptions : public TVUZoXmlWriterOptions {
public:
    bool AjustarTagNro = false;
    bool GerarTagIPIparaNaoTributado = true;
    bool NormatizarMunicipios = false;
    TVUZoTagAssinatura GerarTagAssinatura = TVUZoTagAssinatura::taSomenteSeAssinada;
    QString PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;

    // Time-zone setting of the date-times with offset (dhEmi, dhSaiEnt,
    // dhCont, dhRecbto).
    TNFeFusoHorario FusoHorario = TNFeFusoHorario::fhPorUF;
    QString FusoHorarioManual;

    // Municipality look-ups used by NormatizarMunicipios (the IBGE table
    // lives with the services). Code from name and state; name from code,
    // which may also correct the state. Unset: the address is kept.
    std::function<int(const QString &xMun, const QString &UF, const QString &pasta)> ObterCodigoMunicipio;
    std::function<QString(int cMun, QString &UF, const QString &pasta)> ObterMunicipioPorCodigo;
    // State registration check (error text, empty when valid). Unset: a
    // registration of 2 to 14 digits with separators only is accepted.
    std::function<QString(const QString &IE, const QString &UF)> ValidadorIE;
};

class TNFeXmlWriter : public TVUZoXmlWriter {
public:
    // The document stays the caller's; it is written to (key, cDV, cNF and
    // the replacements the layout demands) but never freed here.
    explicit TNFeXmlWriter(TNFe *AOwner);
    ~TNFeXmlWriter() override;

    TNFeXmlWriterOptions &Opcoes() const { return static_cast<TNFeXmlWriterOptions &>(TVUZoXmlWriter::Opcoes()); }

    TNFe *NFe = nullptr;
    int IdCSRT = 0;
    QString CSRT;

    // Always false, as callers take the text from Document()/XmlTexto() and
    // the alerts from ListaDeAlertas.
    bool GerarXml() override;

    // The QR-code group (infNFeSupl) of the document as it stands, written as
    // GerarXml writes it: for adding the QR code to a text already signed,
    // whose signature does not cover this group. Call after GerarXml; empty
    // when there is no QR code. Its alerts join ListaDeAlertas.
    QString InfNFeSuplXml();

    // The access key of the last run (44 digits).
    QString ChaveNFe() const { return FpChaveNFe; }

protected:
    std::unique_ptr<TVUZoXmlWriterOptions> CriarOpcoes() const override;

private:
    using Nos = QList<xml::Element>;

    // One element appended to `pai` (nothing when AdicionarTag gives none).
    void Tag(xml::Element &pai, TVUZoTipoCampo tipo, const QString &ID, const QString &TAG, int minimo,
             int maximo, int ocorrencias, const TVUZoValor &valor, const QString &descricao = {},
             bool filtrar = true);
    void AlertaLimite(const QString &ID, const QString &TAG, const QString &descricao, int limite);
    // An alert whose description names the item (number, code and name), so
    // the cashier sees which product's tax setting to correct.
    void AlertaItem(int i, const QString &ID, const QString &TAG, const QString &mensagem);
    double Versao() const;
    // Date-time with the configured UTC offset; empty for an unset date.
    QString DataHoraComFuso(const QDateTime &dataHora) const;
    QString DataHoraComFuso(TDateTime dataHora) const;
    // With the offset the time was read with while it holds the value read.
    QString DataHoraComFuso(TDateTime dataHora, const TFusoLido &lido) const;
    QString FusoDe(const QDateTime &dataHora) const;
    void AplicarRegraEndereco(int cMun, const QString &xMun, const QString &UF, int cPais, int &cMunOut,
                              QString &xMunOut, QString &UFOut);
    bool IEValida(const QString &IE, const QString &UF) const;

    // Frame (NFeXmlWriter.cpp).
    xml::Element GerarInfNFe();
    xml::Element GerarInfNFeSupl();
    xml::Element GerarProtNFe();

    // Identification and parties.
    xml::Element GerarIde();
    Nos GerarNFref();
    xml::Element GerarRefNFe(int i);
    xml::Element GerarRefNF(int i);
    xml::Element GerarRefNFP(int i);
    xml::Element GerarRefCTe(int i);
    xml::Element GerarRefECF(int i);
    xml::Element GerarEmit();
    xml::Element GerarEnderEmit();
    xml::Element GerarAvulsa();
    xml::Element GerarDest();
    xml::Element GerarEnderDest(QString &UF);
    xml::Element GerarRetirada();
    xml::Element GerarEntrega();
    xml::Element GerarAgropecuario();
    Nos GerarDefensivo();
    Nos GerarAutXML();

    // Items and products (NFeXmlWriterItens.cpp).
    Nos GerarDet();
    xml::Element GerarProd(int i);
    xml::Element GerarImposto(int i);
    Nos GerarDI(int i);
    Nos GerarAdi(int i, int iDI);
    Nos GerarNVE(int i);
    Nos GerarDetExport(int i);
    Nos GerarRastro(int i);
    xml::Element GerarVeicProd(int i);
    Nos GerarMed(int i);
    Nos GerarArma(int i);
    xml::Element GerarComb(int i);
    xml::Element GerarCIDE(int i);
    xml::Element GerarEncerrante(int i);
    xml::Element GerarICMSComb(int i);
    xml::Element GerarICMSInter(int i);
    xml::Element GerarICMSCons(int i);
    Nos GerarOrigComb(int i);

    // ICMS (NFeXmlWriterICMS.cpp).
    xml::Element GerarICMS(int i);

    // IPI, II, PIS, COFINS, ISSQN, obsItem (NFeXmlWriterImpostos.cpp).
    xml::Element GerarIPI(int i);
    xml::Element GerarII(int i);
    xml::Element GerarPIS(int i);
    xml::Element GerarPISST(int i);
    xml::Element GerarCOFINS(int i);
    xml::Element GerarCOFINSST(int i);
    xml::Element GerarISSQN(int i);
    xml::Element GerarObsItem(int i);

    // Totals, transport, billing and payments (NFeXmlWriterTotais.cpp).
    xml::Element GerarTotal();
    xml::Element GerarICMSTot();
    xml::Element GerarISSQNtot();
    xml::Element GerarRetTrib();
    xml::Element GerarTransp();
    xml::Element GerarTransporta();
    xml::Element GerarRetTransp();
    xml::Element GerarVeicTransp();
    Nos GerarReboque();
    Nos GerarVol();
    Nos GerarLacres(int iVol);
    xml::Element GerarCobr();
    xml::Element GerarFat();
    Nos GerarDup();
    Nos GerarPag();

    // Additional information and the smaller groups (NFeXmlWriterAdicionais.cpp).
    xml::Element GerarInfIntermed();
    xml::Element GerarInfAdic();
    Nos GerarObsCont();
    Nos GerarObsFisco();
    Nos GerarProcRef();
    xml::Element GerarExporta();
    xml::Element GerarCompra();
    xml::Element GerarCana();
    Nos GerarForDia();
    Nos GerarDeduc();
    xml::Element GerarInfRespTec();
    xml::Element GerarGCompraGov();
    xml::Element GerarGPagAntecipado();
    Nos GerarGCred(int i);
    xml::Element GerarICMSUFDest(int i);
    xml::Element GerarImpostoDevol(int i);

    // IBS, CBS (NFeXmlWriterReforma.cpp).
    xml::Element GerarIBSCBS(const TIBSCBS &IBSCBS);
    xml::Element GerarGIBSCBS(const TgIBSCBS &g);
    xml::Element GerarGIBSUF(const TgIBSUF &g);
    xml::Element GerarGIBSMun(const TgIBSMun &g);
    xml::Element GerarGCBS(const TgCBS &g);
    xml::Element GerarGDif(const TgDif &g);
    xml::Element GerarGDevTrib(const TgDevTrib &g);
    xml::Element GerarGRed(const TgRed &g);
    xml::Element GerarGTribRegular(const TgTribRegular &g);
    xml::Element GerarGTribCompraGov(const TgTribCompraGov &g);
    xml::Element GerarGIBSCBSMono(const TgIBSCBSMono &g);
    xml::Element GerarGTransfCred(const TgTransfCred &g);
    xml::Element GerarGAjusteCompet(const TgAjusteCompet &g);
    xml::Element GerarGEstornoCred(const TgEstornoCred &g);
    xml::Element GerarGCredPresOper(const TgCredPresOper &g);
    xml::Element GerarGIBSCBSCredPres(const TgIBSCBSCredPres &g, const QString &nome);
    xml::Element GerarGCredPresIBSZFM(const TCredPresIBSZFM &g);
    xml::Element GerarDFeReferenciado(const TDFeReferenciado &d);
    xml::Element GerarIBSCBSTot(const TIBSCBSTot &t);
    xml::Element GerarIS(const TgIS &is);
    xml::Element GerarISTot();
    bool CompraGovernamental() const;
    QString Competencia(TDateTime data) const;

    bool FpUsar_tcDe4 = false;
    TVUZoTipoCampo FormatoValor4ou2 = TVUZoTipoCampo::tcDe2;
    TVUZoTipoCampo FormatoValor10ou4 = TVUZoTipoCampo::tcDe4;
    TVUZoTipoCampo FormatoAliq4ou2 = TVUZoTipoCampo::tcDe4;
    QString FpChaveNFe;
    bool FpGerarGrupoIBSCBSTot = false;
};

// "4.00": the layout version with two decimals and a point.
QString FormatarVersaoNFe(double versao);

// Before a document is signed: every CNPJ and CPF it carries (issuer,
// recipient, places, authorized parties, references, carrier, payments,
// intermediary, technical contact...) holds its check digits; repeated
// digits (111.111.111-11) are no number. EVUZoException names the first
// field that fails. Empty numbers are not checked.
void ConferirCNPJCPF(const TNFe &n);
