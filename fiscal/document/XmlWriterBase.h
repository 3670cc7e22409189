#pragma once
// Base of every XML writer of the fiscal documents: one typed operation,
// AdicionarTag, formats a value by its field kind, checks size and presence,
// records alert lines and creates the element. Writers never fail on data:
// problems become lines in ListaDeAlertas and the XML is still produced.

#include "fiscal/document/DFeEnums.h"
#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"
#include "platform/xml/XmlDom.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <concepts>
#include <cstdint>
#include <memory>

class TSignature;

// The value given to AdicionarTag: text, integer, decimal (double or
// Currency), date-time or Boolean. A double given for a date kind is a
// TDateTime (days since 1899-12-30); an invalid QDateTime/QDate is the
// zero date 30/12/1899.
class TVUZoValor {
public:
    enum class Tipo { Nulo, Texto, Inteiro, Decimal, Moeda, DataHora, Logico };

    TVUZoValor() = default;
    TVUZoValor(const QString &v) : m_tipo(Tipo::Texto), m_texto(v) {}
    TVUZoValor(const char *v) : m_tipo(Tipo::Texto), m_texto(QString::fromUtf8(v)) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    TVUZoValor(T v) : m_tipo(Tipo::Inteiro), m_inteiro(static_cast<int64_t>(v)) {}
    TVUZoValor(double v) : m_tipo(Tipo::Decimal), m_decimal(v) {}
    TVUZoValor(Currency v) : m_tipo(Tipo::Moeda), m_moeda(v) {}
    TVUZoValor(const QDateTime &v) : m_tipo(Tipo::DataHora), m_dataHora(v) {}
    TVUZoValor(const QDate &v) : m_tipo(Tipo::DataHora), m_dataHora(v.isValid() ? QDateTime(v, QTime(0, 0)) : QDateTime()) {}
    TVUZoValor(const QTime &v) : m_tipo(Tipo::DataHora), m_dataHora(QDateTime(QDate(1899, 12, 30), v.isValid() ? v : QTime(0, 0))) {}
    TVUZoValor(bool v) : m_tipo(Tipo::Logico), m_logico(v) {}

    Tipo tipo() const { return m_tipo; }
    // The value as text, as an alert shows it ("10.5", "True"; decimals with ".").
    QString texto() const;
    // The value as a date-time; the zero date (30/12/1899 00:00) when unset.
    QDateTime dataHora() const;
    // The value as an exact decimal number; false when it is not one.
    bool decimal(Currency &moeda, double &dbl, bool &ehMoeda) const;

private:
    Tipo m_tipo = Tipo::Nulo;
    QString m_texto;
    int64_t m_inteiro = 0;
    double m_decimal = 0;
    Currency m_moeda;
    QDateTime m_dataHora;
    bool m_logico = false;
};

class TVUZoXmlWriterOptions {
public:
    virtual ~TVUZoXmlWriterOptions() = default;

    QChar DecimalChar = QLatin1Char('.');
    bool SomenteValidar = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    bool IdentarXML = false;
    bool SuprimirDecimais = false;
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    QString QuebraLinha = QStringLiteral(";");
};

// Element text as the tax authority accepts it: characters XML cannot hold
// become blanks (always), accents are flattened to ASCII, runs of blanks
// collapse and line breaks become `QuebraLinha`, by the options.
QString FiltrarTextoXML(const QString &texto, const TVUZoXmlWriterOptions &opcoes);

// A justification (voiding, cancellation) as the layout takes it: line
// breaks, tabs and runs of blanks become one blank, the ends are trimmed and
// typographic quotes, dashes and ellipses become their plain forms. Raises
// EVUZoException, naming `oQue` ("da inutilização"), when a character stays
// outside the layout's set or the text is not 15 to 255 characters long.
QString NormalizarJustificativa(const QString &texto, const QString &oQue);

// Check digits of the taxpayer numbers (CNPJ may hold letters, as the
// alphanumeric CNPJ does). A number of repeated digits is invalid.
bool ValidarCPFNumero(const QString &cpf);
bool ValidarCNPJNumero(const QString &cnpj);

inline constexpr const char *kNamespaceXmlDsig = "http://www.w3.org/2000/09/xmldsig#";

class TVUZoXmlWriter {
public:
    virtual ~TVUZoXmlWriter();
    TVUZoXmlWriter(const TVUZoXmlWriter &) = delete;
    TVUZoXmlWriter &operator=(const TVUZoXmlWriter &) = delete;

    QStringList ListaDeAlertas;
    // Namespace prefix put before every element name CriarElemento makes.
    QString PrefixoPadrao;

    // Saved as UTF-8 without declaration and without self-closing tags.
    xml::Document &Document() { return m_document; }
    const xml::Document &Document() const { return m_document; }
    // The document's text with the writer's save options (indented when
    // IdentarXML is set).
    QString XmlTexto() const;
    xml::SaveOptions OpcoesDeGravacao() const;

    // Created on first use by the concrete writer's CriarOpcoes.
    TVUZoXmlWriterOptions &Opcoes() const;

    virtual xml::Element CriarElemento(const QString &nome, const QString &ns = {},
                                       const QString &prefixo = {});
    // Occurrence 1: required, 0: optional, below 0: nothing at all. Returns
    // the new element (unattached) or a null element.
    virtual xml::Element AdicionarTag(TVUZoTipoCampo tipo, const QString &ID, const QString &TAG,
                                      int16_t minimo, int16_t maximo, int16_t ocorrencias,
                                      const TVUZoValor &valor, const QString &descricao = {},
                                      bool filtrar = true, const QString &atributo = {});
    // The same checks as a text element (the size counts the CDATA markers,
    // "<![CDATA[" + texto + "]]>"), stored as a CDATA section. Only here does
    // a writer produce CDATA; text passed to AdicionarTag is always escaped.
    xml::Element AdicionarTagCDATA(const QString &ID, const QString &TAG, int16_t minimo,
                                   int16_t maximo, int16_t ocorrencias, const QString &texto,
                                   const QString &descricao = {});
    xml::Element AdicionarTagCNPJCPF(const QString &IDCNPJ, const QString &IDCPF,
                                     const QString &CNPJCPF, bool obrigatorio = true,
                                     bool preencheZeros = true);
    xml::Element AdicionarTagCNPJ(const QString &ID, const QString &CNPJ, int codPais = 1058,
                                  bool obrigatorio = true);
    void AdicionarAlerta(const QString &ID, const QString &TAG, const QString &descricao,
                         const QString &alerta);
    // The Signature element, unattached.
    xml::Element GerarSignature(const TSignature &signature);

    QString FiltrarTextoXML(const QString &texto) const { return ::FiltrarTextoXML(texto, Opcoes()); }

    virtual bool GerarXml() = 0;

protected:
    TVUZoXmlWriter();
    virtual std::unique_ptr<TVUZoXmlWriterOptions> CriarOpcoes() const = 0;

private:
    // Formats the value; sets `vazio` and may grow the limits (decimals).
    QString FormatarConteudo(TVUZoTipoCampo tipo, const QString &ID, const QString &TAG,
                             int &minimo, int &maximo, int16_t ocorrencias,
                             const TVUZoValor &valor, const QString &descricao, bool &vazio);
    QString MensagemTamanho(int tamanho, int minimo, int maximo, int16_t ocorrencias, bool vazio,
                            const TVUZoValor &valor) const;

    xml::Document m_document;
    // CriarOpcoes is virtual: the options can only be made after construction.
    mutable std::unique_ptr<TVUZoXmlWriterOptions> m_opcoes;
};
