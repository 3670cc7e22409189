#pragma once
// The notes of the NF-e component: each note owns one document with its
// writer and reader and keeps the texts made from it (generated, signed),
// the alerts and the validation errors. The collection is the road from a
// filled document to a signed, validated and saved XML, and back from a
// stored NFe/nfeProc text to a document.
//
// Three guards beyond the plain road:
// - a signature never outlives the content it signed: signing starts from
//   an unsigned text, and a generation whose infNFe differs from the signed
//   one drops the old signature and QR code;
// - a protocol stays with the document it authorizes: the reader refuses an
//   envelope whose document is not the one its protNFe authorized (key,
//   environment, digest, a signature that holds), and a document whose key
//   changed is no longer wrapped with its old protocol;
// - a loaded document is trusted as it stands: a bare NF-e whose signature
//   fails is refused, and so is an NFC-e whose QR code (outside the
//   signature) is not its own;
// - loading reports success only when it added a note;
// - a loaded document keeps the text it was read from: written again while
//   the document is unchanged, it is that text (an envelope's NFe before its
//   protNFe), and with only its protocol changed, its NFe as read.

#include <QString>

#include <memory>
#include <vector>

#include "fiscal/document/NFeModelo.h"

namespace xml {
class Document;
}

class TConfiguracoesNFe;

// What a load does with an NFC-e whose QR code is not its own: refuse it
// (raise), or, for a print that makes the code again from the document,
// drop it and say why (NotaFiscal::QRCodeDescartado).
enum class TQRCodeNaCarga { Recusar, RefazerNaImpressao };
class TNFeXmlReader;
class TNFeXmlWriter;
class TNotasFiscais;
class TVUZoComponente;
class TVUZoNFe;

class NotaFiscal {
public:
    explicit NotaFiscal(TNotasFiscais &AColecao);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal &) = delete;
    NotaFiscal &operator=(const NotaFiscal &) = delete;

    TNFe &NFe() const { return *m_nfe; }

    // Generates the XML with the configured writer options; returns it.
    QString GerarXML();
    // Generates, checks the certificate against the issuer, signs infNFe,
    // reads the signature back and, for an NFC-e, adds the QR code and the
    // consultation address (generated once more, not signed again); saves
    // when the configuration asks for it.
    void Assinar();
    // Raises EVUZoNFeException on a schema failure.
    void Validar();
    // Saves XMLOriginal (generated first when empty); true when saved.
    bool GravarXML(const QString &NomeArquivo = QString(), const QString &PathArquivo = QString());
    // Loads the text (NFe or nfeProc) into NFe; true. The QR code is checked
    // with the component (TVUZoNFe::ConferirQRCode).
    bool LerXML(const QString &AXML, TQRCodeNaCarga AQRCode = TQRCodeNaCarga::Recusar);
    // Why the QR code read was dropped; empty when it was the document's.
    QString QRCodeDescartado() const { return m_qrCodeDescartado; }
    // "<key>-nfe.xml" in the configured folder, unless a name or path is given.
    QString CalcularNomeArquivoCompleto(QString NomeArquivo = QString(), QString PathArquivo = QString());
    void Imprimir();
    void ImprimirPDF();

    int cStat() const;
    QString Msg() const;
    bool Confirmada() const;
    bool Processada() const;
    // The 44 digits of the key; empty before the first generation.
    QString NumID() const;
    int Index() const;

    QString NomeArq() const { return m_nomeArq; }
    void SetNomeArq(const QString &v) { m_nomeArq = v; }
    QString XML() const { return m_xmlOriginal; }
    QString XMLOriginal() const { return m_xmlOriginal; }
    // UTF-8 declaration in front; XMLAssinado follows (the text when signed).
    // On a loaded note the text becomes the one a later generation gives
    // back while the document stays as it is.
    void SetXMLOriginal(const QString &AValue);
    // Signs first when empty.
    QString XMLAssinado();
    void SetXMLAssinado(const QString &AValue) { m_xmlAssinado = AValue; }
    QString Alertas() const { return m_alertas; }
    QString ErroValidacao() const { return m_erroValidacao; }
    QString ErroValidacaoCompleto() const { return m_erroValidacaoCompleto; }
    QString ErroRegrasdeNegocios() const { return m_erroRegrasdeNegocios; }

private:
    TVUZoNFe &Componente() const;
    TConfiguracoesNFe &Config() const;
    void CopiarOpcoes();
    // One run of the writer; XMLOriginal, Alertas and NomeArq follow it.
    void Gerar();
    void DefinirTexto(const QString &AValue);
    // The text a loaded note is written as, given the writer's text now;
    // empty when the document is no longer the one read.
    QString TextoPreservado(const QString &gerado) const;
    void GuardarTextoLido();

    TNotasFiscais &m_colecao;
    std::unique_ptr<TNFe> m_nfe;
    std::unique_ptr<TNFeXmlWriter> m_escritor;
    std::unique_ptr<TNFeXmlReader> m_leitor;
    QString m_xmlAssinado;
    QString m_xmlOriginal;
    QString m_alertas;
    QString m_erroValidacao;
    QString m_erroValidacaoCompleto;
    QString m_erroRegrasdeNegocios;
    QString m_nomeArq;
    // The infNFe text the signature in NFe.signature covers.
    QString m_infNFeAssinado;
    // The tree of the last signing, QR-code group included, and the text it
    // stands for: the validation checks it in memory while the note's text
    // is still that one.
    std::shared_ptr<xml::Document> m_docAssinado;
    QString m_textoDocAssinado;
    // A loaded note: the text it holds and what the writer made of the
    // document then (a generation that gives the same has nothing new).
    bool m_carregada = false;
    QString m_textoLido;
    QString m_geradoNaLeitura;
    QString m_qrCodeDescartado;
};

using TNotaFiscal = NotaFiscal;

class TNotasFiscais {
public:
    // AOwner must be the NF-e component: EVUZoNFeException
    // "AOwner deve ser do tipo TVUZoNFe" otherwise.
    explicit TNotasFiscais(TVUZoComponente *AOwner);
    ~TNotasFiscais();
    TNotasFiscais(const TNotasFiscais &) = delete;
    TNotasFiscais &operator=(const TNotasFiscais &) = delete;

    TVUZoNFe &VUZoNFe() const { return *m_vuzoNFe; }
    TConfiguracoesNFe &Configuracoes() const { return *m_configuracoes; }

    // A new note at the end, with the start values and the configured
    // model, layout, environment, emission and print types.
    NotaFiscal &Add();
    NotaFiscal &Items(int Index) const { return *m_notas.at(static_cast<size_t>(Index)); }
    NotaFiscal &operator[](int Index) const { return Items(Index); }
    int Count() const { return static_cast<int>(m_notas.size()); }
    void Clear() { m_notas.clear(); }
    int IndexOf(const NotaFiscal *ANota) const;

    void GerarNFe();
    void Assinar();
    // The first failure raises and ends the loop.
    void Validar();
    void Imprimir();

    // Every NFe/nfeProc/procNFe document of the file, one after the other
    // (byte-order mark and a missing declaration accepted). True when at
    // least one note was added; each new note keeps the file name. The text
    // is parsed: a damaged file, another kind of document or one that does
    // not read raises and adds no note at all. A file declared UTF-8 must
    // hold UTF-8.
    bool LoadFromFile(const QString &CaminhoArquivo, bool AGerarNFe = false,
                      TQRCodeNaCarga AQRCode = TQRCodeNaCarga::Recusar);
    bool LoadFromString(const QString &AXMLString, bool AGerarNFe = false,
                        TQRCodeNaCarga AQRCode = TQRCodeNaCarga::Recusar);

private:
    TVUZoNFe *m_vuzoNFe = nullptr;
    TConfiguracoesNFe *m_configuracoes = nullptr;
    std::vector<std::unique_ptr<NotaFiscal>> m_notas;
};
