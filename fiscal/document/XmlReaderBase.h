#pragma once
// Base of the XML readers: the typed reading of element text
// (ObterConteudoTag) and the shared look-ups of attributes, CNPJ/CPF pairs
// and the Signature element.

#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/LimitesRespostas.h"
#include "fiscal/document/VUZoException.h"
#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"
#include "platform/base/ParadaPedida.h"
#include "platform/xml/XmlDom.h"

#include <QDateTime>
#include <QString>

#include <exception>

class TSignature;

// A typed content read from an element. Each accessor gives the value in the
// form the field needs; an absent or empty element reads as "", 0, the zero
// date or false.
//
// Text that is not a value of its kind is never turned into another value:
// ObterConteudoTag raises EConvertError naming the field and the text
// ("Valor inválido no campo ide/nNF: ..."). Integers are unsigned digits;
// decimals have one point (or comma) at most.
class TVUZoConteudo {
public:
    QString toString() const { return m_texto; }
    int toInt() const { return int(m_inteiro); }
    int64_t toInt64() const { return m_inteiro; }
    double toDouble() const { return m_decimal; }
    // Decimal text read exactly and rounded half to even to four decimals;
    // a number too large for it raises EConvertError.
    Currency toCurrency() const;
    // Days since 1899-12-30 on the clock of the text; 0 when no date or time
    // was read.
    TDateTime toDateTime() const { return m_dataHora; }
    // Invalid when no date was read (a time alone gives 30/12/1899 + time);
    // the clock time as written, without its offset.
    QDateTime toQDateTime() const;
    // The UTC offset written with a date-time ("-02:00"; "Z" gives
    // "+00:00"); empty when none was written.
    QString fuso() const { return m_fuso; }
    // The instant as written: with its offset when it had one.
    QDateTime toQDateTimeComFuso() const;
    QDate toQDate() const { return toQDateTime().date(); }
    QTime toQTime() const;
    bool toBool() const { return m_logico; }

private:
    friend struct TVUZoConteudoLeitura;
    QString m_texto;
    int64_t m_inteiro = 0;
    double m_decimal = 0;
    Currency m_moeda;
    TDateTime m_dataHora = 0;
    QString m_fuso;
    bool m_logico = false;
    // Why the text has no Currency value (too large); empty when it has.
    QString m_erroMoeda;
};

// "ide/nNF": the element's name after its parent's, as error messages
// name a field.
QString NomeDoCampo(const xml::Element &elemento);

// The one child of that local name in that namespace (any prefix); null
// when none. A field or group the layout allows once, given twice, makes
// the text ambiguous (which one was meant, which one was signed): that
// raises EVUZoException naming both ("o elemento ICMSTot contém 2
// elementos vNF").
xml::Element FilhoUnico(const xml::Element &pai, const QString &nome, const QString &ns);
// The same by local name in any namespace.
xml::Element FilhoUnicoQualquerNamespace(const xml::Element &pai, const QString &nome);
// Every element of a message in the namespace its layout gives it: the
// root and all below it in `ns`, but for a signature (Signature of the
// XMLDSig namespace, every element of it in that namespace). A reader that
// looks elements up by their local name would otherwise take one the
// layout does not have (an infProt of another default namespace, a cStat
// with xmlns=""). Raises EVUZoException naming the element by its path
// ("protNFe/infProt/cStat") and where it is.
void ConferirNamespaces(const xml::Element &raiz, const QString &ns);
// True when the text, blanks between lines aside, is whole base64: the
// alphabet, a length that is a multiple of four and at most two "=" that
// only close it. Empty text is not.
bool Base64Inteiro(const QString &texto);

// A status code (cStat) as written: exactly three digits, as the layout
// gives every code. "0100", " 100" or "1e2" are no code and give false;
// they are never taken for 100.
bool CodigoSituacaoExato(const QString &texto, int &codigo);

// The element's trimmed text converted by the field kind. Dates and times
// whose parts are not numbers or out of range raise EConvertError.
TVUZoConteudo ObterConteudoTag(const xml::Element &elemento, TVUZoTipoCampo tipo);
// Trimmed attribute text; empty when the element or attribute is absent.
QString ObterConteudoAtributo(const xml::Element &elemento, const QString &atributo);
// Text of the child CNPJ, or of the child CPF when that is blank (children
// in the group's own namespace, any prefix); either given twice raises.
QString ObterCNPJCPFTag(const xml::Element &pai);
// The answer element of an authority's reply: the root itself when its local
// name is one of `nomes`, or, for a SOAP envelope, the first such element in
// its Body (at most two wrappers deep). Null when there is none.
xml::Element LocalizarResposta(const xml::Element &raiz, const QStringList &nomes);
// The answer parsed into `doc` within its row of the bounds: one past them
// sets `recusada` and raises EVUZoException saying which bound.
void CarregarResposta(xml::Document &doc, const QString &texto, const LimitesDaResposta &limites, bool &recusada);
// Runs a reader's body: its result, or false with the failure's text in
// `motivo` (`ilegivel` for a failure that has none). A reading stopped
// (pdv::TrabalhoInterrompido) is no failure of the text: it goes on up.
template <typename F>
bool LerComMotivo(QString &motivo, const QString &ilegivel, F &&corpo)
{
    motivo.clear();
    try {
        return corpo();
    } catch (const pdv::TrabalhoInterrompido &) {
        throw;
    } catch (const EVUZoException &e) {
        motivo = e.message();
    } catch (const xml::XmlError &e) {
        motivo = e.message();
    } catch (const std::exception &e) {
        motivo = QString::fromUtf8(e.what());
    } catch (...) {
        motivo = ilegivel;
    }
    return false;
}

// Fills the four values from a Signature element; an absent element leaves
// the object as it was, a missing child leaves its value empty.
void LerSignature(const xml::Element &signature, TSignature &destino);

// Where an element stands in a text: its local name and the exact range
// [inicio, fim) of its markup, start tag to end tag.
struct TTrechoXml {
    QString nome;
    qsizetype inicio = -1;
    qsizetype fim = -1;
    bool valido() const { return inicio >= 0 && fim > inicio; }
};
// The root element of a well-formed text and its element children, as they
// stand in it: what was signed or received is cut from the text as it came,
// never written again from a tree.
struct TElementosXml {
    TTrechoXml raiz;
    QList<TTrechoXml> filhos;
};
TElementosXml ElementosDaRaiz(const QString &texto);

// Watches the bytes of an XML text as they are read (UTF-8 or another
// ASCII-based encoding), to refuse a field far larger than any fiscal
// document holds before the rest is read: a run of more than 4 MB without
// markup is the text or the tag of one element. The message is the one the
// parser's own check gives ("XML mal formado: o texto do elemento infCpl
// (linha 1, coluna 812) tem mais de 4 MB; ...", "o texto depois de
// </chNFe>, dentro do elemento retConsSitNFe ...").
class TVigiaDeCampos {
public:
    // The reason to stop; empty while the text may go on.
    QString Ler(const QByteArray &bloco);

private:
    enum class Trecho : uint8_t { Texto, Marca, Comentario, Instrucao, Declaracao };
    QString Recusa() const;
    void FimDaMarca();

    Trecho m_trecho = Trecho::Texto; // where the bytes are now
    qsizetype m_corrida = 0;         // characters since the last '<'
    char m_aspas = 0;
    bool m_lendoNome = false;
    QByteArray m_nome;               // of the tag being read
    char m_ultimo = 0;               // the tag's byte before '>' ('/' in <x/>)
    // Where a text stands: the element it is in, the one that ended just
    // before it (<x/> when `vazio`), how deep it is.
    struct Lugar {
        QByteArray pai, anterior;
        bool vazio = false;
        qsizetype profundidade = 0;
    };
    Lugar m_lugar;
    QList<QByteArray> m_abertos;     // names of the open elements (the outer ones)
    Trecho m_trechoDaCorrida = Trecho::Texto;
    Lugar m_lugarDaCorrida;
    qsizetype m_linha = 1;
    qsizetype m_coluna = 0;
    qsizetype m_linhaDaCorrida = 1;
    qsizetype m_colunaDaCorrida = 1;
};

class TVUZoXmlReader {
public:
    virtual ~TVUZoXmlReader() = default;
    TVUZoXmlReader() = default;
    TVUZoXmlReader(const TVUZoXmlReader &) = delete;
    TVUZoXmlReader &operator=(const TVUZoXmlReader &) = delete;

    QString Arquivo;

    xml::Document &Document() { return m_document; }
    const xml::Document &Document() const { return m_document; }

    virtual bool LerXml() = 0;

    static TVUZoConteudo ObterConteudo(const xml::Element &elemento, TVUZoTipoCampo tipo)
    {
        return ObterConteudoTag(elemento, tipo);
    }
    static QString ObterCNPJCPF(const xml::Element &pai) { return ObterCNPJCPFTag(pai); }

private:
    xml::Document m_document;
};
