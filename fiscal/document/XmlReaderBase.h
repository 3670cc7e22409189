#pragma once
// Base of the XML readers: the typed reading of element text
// (ObterConteudoTag) and the shared look-ups of attributes, CNPJ/CPF pairs
// and the Signature element.

#include "fiscal/document/DFeEnums.h"
#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"
#include "platform/xml/XmlDom.h"

#include <QDateTime>
#include <QString>

class TSignature;

// A typed content read from an element. Each accessor gives the value in the
// form the field needs; an absent or empty element reads as "", 0, the zero
// date or false.
class TVUZoConteudo {
public:
    QString toString() const { return m_texto; }
    int toInt() const { return int(m_inteiro); }
    int64_t toInt64() const { return m_inteiro; }
    double toDouble() const { return m_decimal; }
    // Decimal text read exactly and rounded half to even to four decimals.
    Currency toCurrency() const { return m_moeda; }
    // Days since 1899-12-30; 0 when no date or time was read.
    TDateTime toDateTime() const { return m_dataHora; }
    // Invalid when no date was read (a time alone gives 30/12/1899 + time).
    QDateTime toQDateTime() const;
    QDate toQDate() const { return toQDateTime().date(); }
    QTime toQTime() const;
    bool toBool() const { return m_logico; }

private:
    friend TVUZoConteudo ObterConteudoTag(const xml::Element &, TVUZoTipoCampo);
    QString m_texto;
    int64_t m_inteiro = 0;
    double m_decimal = 0;
    Currency m_moeda;
    TDateTime m_dataHora = 0;
    bool m_logico = false;
};

// The element's trimmed text converted by the field kind. Dates and times
// whose parts are not numbers or out of range raise EConvertError.
TVUZoConteudo ObterConteudoTag(const xml::Element &elemento, TVUZoTipoCampo tipo);
// Trimmed attribute text; empty when the element or attribute is absent.
QString ObterConteudoAtributo(const xml::Element &elemento, const QString &atributo);
// Text of the child CNPJ, or of the child CPF when that is blank (exact
// names).
QString ObterCNPJCPFTag(const xml::Element &pai);
// Fills the four values from a Signature element; an absent element leaves
// the object as it was, a missing child leaves its value empty.
void LerSignature(const xml::Element &signature, TSignature &destino);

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
