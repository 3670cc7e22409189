#pragma once
// Configuration of the NF-e/NFC-e component: the base container with an
// NF-e group of general settings (model, layout version, CSC of the QR code)
// and an NF-e group of file settings (folders of documents, voidings and
// events). Its INI section is "NFe"; its service-URL table is the built-in
// "VUZoNFeServicos" (or the file of that name with ".ini" in the program
// folder, which replaces it).

#include <QDateTime>
#include <QString>

#include "fiscal/document/NFeServicos.h"
#include "fiscal/services/VUZoDFeConfiguracoes.h"

class TGeralConfNFe : public TGeralConf {
public:
    explicit TGeralConfNFe(TConfiguracoes *AConfiguracoes) : TGeralConf(AConfiguracoes) {}

    TnfeModeloDF ModeloDF() const { return m_modeloDF; }
    void SetModeloDF(TnfeModeloDF v);
    int ModeloDFCodigo() const { return m_modeloDFCodigo; } // 55 or 65
    TnfeVersaoDF VersaoDF() const { return m_versaoDF; }
    void SetVersaoDF(TnfeVersaoDF v) { m_versaoDF = v; }
    bool AtualizarXMLCancelado() const { return m_atualizarXMLCancelado; }
    void SetAtualizarXMLCancelado(bool v) { m_atualizarXMLCancelado = v; }
    // Always six digits: "1" -> "000001", not a number -> "000000".
    QString IdCSC() const { return m_idCSC; }
    void SetIdCSC(const QString &v);
    QString CSC() const { return m_csc; }
    void SetCSC(const QString &v); // trimmed
    TnfeVersaoQrCode VersaoQRCode() const { return m_versaoQRCode; }
    void SetVersaoQRCode(TnfeVersaoQrCode v) { m_versaoQRCode = v; }
    bool CamposFatObrigatorios() const { return m_camposFatObrigatorios; }
    void SetCamposFatObrigatorios(bool v) { m_camposFatObrigatorios = v; }
    TForcarGeracaoTag ForcarGerarTagRejeicao938() const { return m_forcar938; }
    void SetForcarGerarTagRejeicao938(TForcarGeracaoTag v) { m_forcar938 = v; }
    TForcarGeracaoTag ForcarGerarTagRejeicao906() const { return m_forcar906; }
    void SetForcarGerarTagRejeicao906(TForcarGeracaoTag v) { m_forcar906 = v; }

    void Assign(const TGeralConf &De) override;
    void GravarIni(TVUZoCustomIni &AIni) const override;
    void LerIni(const TVUZoCustomIni &AIni) override;

private:
    TnfeModeloDF m_modeloDF = TnfeModeloDF::moNFe;
    int m_modeloDFCodigo = 55;
    TnfeVersaoDF m_versaoDF = TnfeVersaoDF::ve400;
    bool m_atualizarXMLCancelado = false;
    QString m_idCSC;
    QString m_csc;
    TnfeVersaoQrCode m_versaoQRCode = TnfeVersaoQrCode::veqr200;
    bool m_camposFatObrigatorios = true;
    TForcarGeracaoTag m_forcar938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag m_forcar906 = TForcarGeracaoTag::fgtNunca;
};

class TArquivosConfNFe : public TArquivosConf {
public:
    explicit TArquivosConfNFe(TConfiguracoes *AConfiguracoes) : TArquivosConf(AConfiguracoes) {}

    bool EmissaoPathNFe() const { return m_emissaoPathNFe; }
    void SetEmissaoPathNFe(bool v) { m_emissaoPathNFe = v; }
    bool SalvarEvento() const { return m_salvarEvento; }
    void SetSalvarEvento(bool v) { m_salvarEvento = v; }
    bool SalvarApenasNFeProcessadas() const { return m_salvarApenasNFeProcessadas; }
    void SetSalvarApenasNFeProcessadas(bool v) { m_salvarApenasNFeProcessadas = v; }
    bool NormatizarMunicipios() const { return m_normatizarMunicipios; }
    void SetNormatizarMunicipios(bool v) { m_normatizarMunicipios = v; }
    QString PathNFe() const { return m_pathNFe; }
    void SetPathNFe(const QString &v) { m_pathNFe = v; }
    QString PathInu() const { return m_pathInu; }
    void SetPathInu(const QString &v) { m_pathInu = v; }
    QString PathEvento() const { return m_pathEvento; }
    void SetPathEvento(const QString &v) { m_pathEvento = v; }
    QString PathArquivoMunicipios() const { return m_pathArquivoMunicipios; }
    void SetPathArquivoMunicipios(const QString &v) { m_pathArquivoMunicipios = v; }

    // Folder of document XML files. Modelo 55 "NFe", 65 "NFCe", 0 the
    // component's model ("NFe" without one), any other number no model text.
    QString GetPathNFe(const QDateTime &Data = QDateTime(), const QString &CNPJ = QString(),
                       const QString &IE = QString(), int Modelo = 0);
    // Folder of number-range voiding files.
    QString GetPathInu(const QString &CNPJ = QString(), const QString &IE = QString(),
                       const QString &AModelo = QString());
    // Folder of event files; with AdicionarLiteral, one more folder named by
    // the event type ("Cancelamento").
    QString GetPathEvento(TVUZoTipoEvento tipoEvento, const QString &CNPJ = QString(),
                          const QString &IE = QString(), const QDateTime &Data = QDateTime());

    void Assign(const TArquivosConf &De) override;
    void GravarIni(TVUZoCustomIni &AIni) const override;
    void LerIni(const TVUZoCustomIni &AIni) override;

private:
    bool m_emissaoPathNFe = false;
    bool m_salvarEvento = false;
    bool m_salvarApenasNFeProcessadas = false;
    bool m_normatizarMunicipios = false;
    QString m_pathNFe, m_pathInu, m_pathEvento, m_pathArquivoMunicipios;
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
    explicit TConfiguracoesNFe(TVUZoComponente *AOwner = nullptr);

    TGeralConfNFe &Geral() const { return static_cast<TGeralConfNFe &>(TConfiguracoes::Geral()); }
    TArquivosConfNFe &Arquivos() const { return static_cast<TArquivosConfNFe &>(TConfiguracoes::Arquivos()); }

protected:
    std::unique_ptr<TGeralConf> CreateGeralConf() override;
    std::unique_ptr<TArquivosConf> CreateArquivosConf() override;
};
