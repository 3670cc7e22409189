#pragma once
// Request and answer messages of the NF-e services on the road of a note:
// service status, the answer to a batch sent for authorization, the receipt
// query with its protocols, the document consultation with its protocol,
// cancellation and events, and the authorized-document envelope.
//
// Writers give the message text with no blanks between elements. Readers
// take the answer text the service found in the SOAP envelope; they never
// raise: LerXml gives false when there is nothing to read or the text
// cannot be understood (MsgErro says why), and a number that is not one is
// such a text. Protocol elements are kept as the exact text received.

#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/EventoRetorno.h"
#include "fiscal/document/LimitesRespostas.h"
#include "fiscal/document/NFeModeloColecao.h"
#include "fiscal/document/XmlGerador.h"
#include "platform/base/DateUtils.h"

#include <QString>

#include <memory>

// ---- writers ----

class TConsStatServ {
public:
    TConsStatServ(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg, bool AGerarcUF);

    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taHomologacao;
    int cUF = 0;

    QString GerarXML() const;
    // "yyyyMMddhhnnss-ped-sta.xml" of now.
    QString ObterNomeArquivo() const;

private:
    QString m_versao, m_nameSpace, m_tagGrupoMsg;
    bool m_gerarcUF;
};

class TConsReciDFe {
public:
    TConsReciDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg);

    TGerador Gerador;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taHomologacao;
    QString nRec;

    // The text goes to Gerador.ArquivoFormatoXML; false when a field broke
    // its length (tpAmb 1 character, nRec 15), with the alert in
    // Gerador.ListaDeAlertas.
    bool GerarXML();
    QString ObterNomeArquivo() const;

private:
    QString m_versao, m_nameSpace, m_tagGrupoMsg;
};

class TConsSitNFe {
public:
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taHomologacao;
    QString chNFe;
    QString Versao;

    QString GerarXML() const;
    QString ObterNomeArquivo() const;
};

// ---- readers ----

struct TInfRec {
    QString nRec;
    TDateTime dhRecbto = 0;
    int tMed = 0;
};

// Answer to a batch sent for authorization (retEnviNFe).
class TretEnvDFe {
public:
    QString versao;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    int cStat = 0;
    int cUF = 0;
    QString verAplic;
    QString xMotivo;
    TInfRec infRec;
    QString XmlRetorno;
    QString MsgErro;

    bool LerXml();
};

class TRetConsStatServ {
public:
    explicit TRetConsStatServ(const QString &AtagGrupoMsg = QString()) : m_tagGrupoMsg(AtagGrupoMsg) {}

    QString versao;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    TDateTime dhRecbto = 0;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString verAplic;
    int tMed = 0;
    TDateTime dhRetorno = 0;
    QString xObs;
    QString XmlRetorno;
    QString MsgErro;

    bool LerXml();

private:
    QString m_tagGrupoMsg;
};

class TProtDFeCollectionItem {
public:
    QString Id;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    QString verAplic;
    QString chDFe;
    TDateTime dhRecbto = 0;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    // The whole protocol element as received.
    QString XMLprotDFe;
    int cMsg = 0;
    QString xMsg;
};

class TProtDFeCollection : public TColecao<TProtDFeCollectionItem> {
public:
    TProtDFeCollectionItem &Add() { return New(); }
    // Copies the other collection's items.
    void Assign(const TProtDFeCollection &De);
};

// The text a reader reads, given by the caller.
struct TLeitorTexto {
    QString Arquivo;
};

// Answer to a receipt query (retConsReciNFe).
class TRetConsReciDFe {
public:
    explicit TRetConsReciDFe(const QString &AtagGrupoMsg = QStringLiteral("NFe")) : m_tagGrupoMsg(AtagGrupoMsg) {}

    TLeitorTexto Leitor;
    QString versao;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    QString verAplic;
    QString nRec;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int cMsg = 0;
    QString xMsg;
    // Filled only when the batch was processed (cStat 104), one protocol
    // per note: an answer with two of one key contradicts itself.
    TProtDFeCollection ProtDFe;
    QString MsgErro;
    // The last LerXML read the answer and refused it (a signature of the
    // authority that does not hold, an answer that contradicts itself).
    bool Recusada = false;

    bool LerXML();

private:
    QString m_tagGrupoMsg;
};

// The processed-document envelope (nfeProc): the document element copied
// unchanged, followed by its protocol.
class TProcDFe {
public:
    TProcDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupo, const QString &AtagDFe);

    QString PathDFe;
    QString PathRetConsReciDFe;
    QString PathRetConsSitDFe;
    QString Id;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    QString verAplic;
    QString chDFe;
    TDateTime dhRecbto = 0;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    int cMsg = 0;
    QString xMsg;
    QString XML_DFe;
    QString XML_prot;

    // Empty when the document or its protocol cannot be had. Reading from
    // the files raises "Arquivo não encontrado" or "Nenhum valor informado".
    QString GerarXML();
    void Assign(const TProcDFe &De);

    QString Versao() const { return m_versao; }

private:
    void LerDosArquivos();
    QString ProtocoloDosValores() const;

    QString m_versao, m_nameSpace, m_tagGrupo, m_tagDFe;
};

class TRetCancNFe {
public:
    QString versao;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    TDateTime dhRecbto = 0;
    int cStat = 0;
    int cUF = 0;
    QString chNFE;
    QString verAplic;
    QString nProt;
    QString xMotivo;
};

class TRetEventoNFeCollectionItem {
public:
    TRetEventoNFe RetEventoNFe;
};
using TRetEventoNFeCollection = TColecao<TRetEventoNFeCollectionItem>;

// Answer to a document consultation (retConsSitNFe).
class TRetConsSitNFe {
public:
    explicit TRetConsSitNFe(const QString &AVersao = QStringLiteral("4.00"));

    QString versao;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    TDateTime dhRecbto = 0;
    QString chNfe;
    QString nRec;
    // The answer's protNFe element as received (with the namespace
    // declarations it takes from the answer that nfeProc does not give).
    QString XMLprotNFe;
    QString XmlRetorno;
    QString MsgErro;
    // The last LerXml read the answer and refused it: a signature of the
    // authority or of an event that does not hold, an event no NFC-e can
    // have, or a status that says other than the answer's parts (an
    // authorized note with its cancellation registered, a cancelled one
    // without it, a protocol that does not authorize).
    bool Recusada = false;
    // The bounds it is read within: a consultation's, or the synchronous
    // authorization's when that answer is read as one.
    const LimitesDaResposta *Limites = &limites_resposta::Consulta;

    TProcDFe &protNFe() { return *m_protNFe; }
    TRetCancNFe &retCancNFe() { return m_retCancNFe; }
    // Null until an answer was read. Each event's XmlRetorno is its
    // procEventoNFe as received, made to stand alone.
    TRetEventoNFeCollection *procEventoNFe() const { return m_procEventoNFe.get(); }

    bool LerXml();

private:
    std::unique_ptr<TProcDFe> m_protNFe;
    TRetCancNFe m_retCancNFe;
    std::unique_ptr<TRetEventoNFeCollection> m_procEventoNFe;
};

// The synchronous authorization's answer (retEnviNFe, or retConsReciNFe),
// which holds the parts of a consultation's, read as one: its name changed,
// within the authorization's bounds. A refusal names it as it came.
bool LerRespostaSincrona(const QString &texto, TRetConsSitNFe &ret);
