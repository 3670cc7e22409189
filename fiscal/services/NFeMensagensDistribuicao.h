#pragma once
// Messages of the document distribution to a taxpayer (distDFeInt and its
// answer with compressed documents), of the taxpayer register query
// (ConsCad) and of the NFC-e security-code administration (admCscNFCe).
// Writers give the message text; readers take the answer text and give
// false, with the reason in MsgErro, for what they cannot understand: a
// document that does not unpack fails the whole answer.

#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/NFeModeloColecao.h"
#include "fiscal/document/NFeServicos.h"
#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"
#include "platform/xml/XmlDom.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TVUZoDFe;
namespace xml {
class Element;
}

// ---- distribution ----

class TDistDFeInt {
public:
    TDistDFeInt(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg,
                const QString &AtagconsChDFe, const QString &AtagchDFe, bool AGerarcUFAutor);

    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taHomologacao;
    int cUFAutor = 0;
    QString CNPJCPF;
    QString ultNSU;
    QString NSU;
    QString Chave;

    // Raises EVUZoDFeException for an NSU that is not a number of up to 15 digits.
    QString GerarXML() const;
    QString ObterNomeArquivo() const;

private:
    QString m_versao, m_nameSpace, m_tagGrupoMsg, m_tagconsChDFe, m_tagchDFe;
    bool m_gerarcUFAutor;
};

class TresDFe {
public:
    QString chDFe;
    QString CNPJCPF;
    QString xNome;
    QString IE;
    TDateTime dhEmi = 0;
    TTipoNFe tpNF = TTipoNFe::tnEntrada;
    Currency vNF;
    QString digVal;
    TDateTime dhRecbto = 0;
    QString nProt;
    TSituacaoDFe cSitDFe = TSituacaoDFe::snAutorizado;
};

class TresEvento {
public:
    int cOrgao = 0;
    QString CNPJCPF;
    QString chDFe;
    TDateTime dhEvento = 0;
    TVUZoTipoEvento tpEvento = TVUZoTipoEvento::teNaoMapeado;
    int nSeqEvento = 0;
    QString xEvento;
    TDateTime dhRecbto = 0;
    QString nProt;
};

class TDetEventoCTe {
public:
    QString chCTe;
    TModal modal = TModal::mdRodoviario;
    TDateTime dhEmi = 0;
    QString nProt;
    TDateTime dhRecbto = 0;
};

class TDetEventoEmit {
public:
    QString CNPJ;
    QString IE;
    QString xNome;
};

class TitensAverbadosCollectionItem {
public:
    TDateTime dhEmbarque = 0;
    TDateTime dhAverbacao = 0;
    QString nDue;
    QString nItem;
    QString nItemDue;
    double qItem = 0;
    int motAlteracao = 0;
};

class TprocEvento_DetEvento {
public:
    QString Versao;
    QString DescEvento;
    QString nProt;
    QString xJust;
    QString xCorrecao;
    int tpAutor = 0;
    QString verAplic;
    TDetEventoCTe CTe;
    TDetEventoEmit Emit; // "emit" is a Qt keyword
    TColecao<TitensAverbadosCollectionItem> itensAverbados;
};

class TprocEvento_RetInfEvento {
public:
    QString Id;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chDFe;
    TVUZoTipoEvento tpEvento = TVUZoTipoEvento::teNaoMapeado;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento = 0;
    QString nProt;
};

class TprocEvento {
public:
    QString Id;
    int cOrgao = 0;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    QString CNPJ;
    QString chDFe;
    TDateTime dhEvento = 0;
    TVUZoTipoEvento tpEvento = TVUZoTipoEvento::teNaoMapeado;
    int nSeqEvento = 0;
    QString verEvento;
    TprocEvento_DetEvento DetEvento;
    TprocEvento_RetInfEvento RetInfEvento;
};

class TdocZipCollectionItem {
public:
    QString NSU;
    TSchemaDFe schema = TSchemaDFe::schresNFe;
    // The Base64 text as received.
    QString InfZip;
    TresDFe resDFe;
    TresEvento resEvento;
    TprocEvento procEvento;
    // The unpacked document with an XML declaration.
    QString XML;
    QString NomeArq;
};
using TdocZipCollection = TColecao<TdocZipCollectionItem>;

class TRetDistDFeInt {
public:
    // AOwner gives the download folders; AtpDFe the document kind ("NFe").
    TRetDistDFeInt(TVUZoDFe *AOwner, const QString &AtpDFe);

    // What the answer and the documents it carries may hold is their rows
    // of fiscal/document/LimitesRespostas.h (Distribuicao, Documento, and
    // the documents in all): past any bound the answer is refused saying
    // which, and nothing of it is kept.

    QString versao;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    TDateTime dhResp = 0;
    QString ultNSU;
    QString maxNSU;
    TdocZipCollection docZip;
    // The last unpacked document, as bytes.
    QByteArray XMLDescompactado;
    QString XmlRetorno;
    QString MsgErro;
    // Set with a false read when the answer was refused for holding more than
    // any answer of the authority holds (the bounds below), not for being
    // unreadable.
    bool Recusada = false;

    QString tpDFe() const { return m_tpDFe; }

    bool LerXml();
    // Reads the answer of a file; with Arquivos.Salvar on, saves each
    // document under its NomeArq.
    bool LerXMLFromFile(const QString &CaminhoArquivo, const QString &AtpDFe);
    // Only loads the file's text into XmlRetorno.
    void CarregarArquivo(const QString &CaminhoArquivo);

    // Folder (ending without "/") and file name of an item; empty when its
    // kind has none. The folder is dated by the document's emission or the
    // event's time, or by AData.
    QString GerarPathDistribuicao(const TdocZipCollectionItem &AItem) const;
    QString GerarPathDistribuicao(const TdocZipCollectionItem &AItem, const QDateTime &AData) const;
    QString GerarNomeArquivo(const TdocZipCollectionItem &AItem) const;

private:
    void LerDocumento(TdocZipCollectionItem &item, const QString &documento, xml::ParseTotals &totais);
    void LerLote(const QList<xml::Element> &docZips);

    TVUZoDFe *m_owner;
    QString m_tpDFe;
};

// ---- register query ----

class TConsCad {
public:
    QString UF;
    QString IE;
    QString CNPJ;
    QString CPF;
    QString Versao;

    QString GerarXML() const;
};

class TInfCadCollectionItem {
public:
    QString IE;
    QString CNPJ;
    QString CPF;
    QString UF;
    int cSit = 0;
    int indCredNFe = 0;
    int indCredCTe = 0;
    QString xNome;
    QString xFant;
    QString xRegApur;
    int CNAE = 0;
    TDateTime dIniAtiv = 0;
    TDateTime dUltSit = 0;
    TDateTime dBaixa = 0;
    QString IEUnica;
    QString IEAtual;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString Cep;
};

class TInfCadCollection : public TColecao<TInfCadCollectionItem> {
public:
    TInfCadCollectionItem &Add() { return New(); }
    void Assign(const TInfCadCollection &De);
};

class TRetConsCad {
public:
    QString versao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    QString UF;
    QString IE;
    QString CNPJ;
    QString CPF;
    TDateTime dhCons = 0;
    int cUF = 0;
    TInfCadCollection InfCad;
    QString XmlRetorno;
    QString MsgErro;

    bool LerXml();
};

// ---- CSC administration ----

class TAdmCSCNFCe {
public:
    QString Versao;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taHomologacao;
    TnfeIndOperacao indOP = TnfeIndOperacao::ioConsultaCSC;
    QString raizCNPJ;
    int idCsc = 0;
    QString codigoCsc;

    QString GerarXML() const;
    QString ObterNomeArquivo() const;
};

class TdadosCscCollectionItem {
public:
    int idCsc = 0;
    QString codigoCsc;
};

class TRetAdmCSCNFCe {
public:
    QString versao;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    TnfeIndOperacao indOP = TnfeIndOperacao::ioConsultaCSC;
    int cStat = 0;
    QString xMotivo;
    TColecao<TdadosCscCollectionItem> dadosCsc;
    QString XmlRetorno;
    QString MsgErro;

    bool LerXml();
};
