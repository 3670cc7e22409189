#pragma once
// Shared reading of the authority's answer messages: elements found by
// local name in any namespace, and values that are what they claim to be
// or a failure (a reader never turns "12a" into 12). Empty or missing
// numbers read as 0, missing texts as "". The failure texts keep clear of
// the words the sale reads as a rejection by the authority (NetError.h).

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/LimitesRespostas.h"
#include "fiscal/document/XmlReaderBase.h"
#include "platform/base/Currency.h"
#include "platform/base/ParadaPedida.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlSign.h"

#include <QDateTime>
#include <QString>

#include <climits>
#include <stdexcept>

namespace nfe_leitura {

class ErroLeitura : public std::runtime_error {
public:
    explicit ErroLeitura(const QString &msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    const QString &message() const { return m_msg; }

private:
    QString m_msg;
};

// An answer read and not to be trusted: a signature of the authority that
// does not hold for its part as it stands, an answer that contradicts
// itself, an event no such document can have. The service refuses it
// (EVUZoDFeRespostaRecusada) instead of calling it unreadable.
class RespostaRecusada : public ErroLeitura {
public:
    using ErroLeitura::ErroLeitura;
};

inline QString MensagemDe(const std::exception &e)
{
    if (const auto *l = dynamic_cast<const ErroLeitura *>(&e))
        return l->message();
    if (const auto *x = dynamic_cast<const xml::XmlError *>(&e))
        return x->message();
    if (const auto *v = dynamic_cast<const EVUZoException *>(&e))
        return v->message();
    return QString::fromUtf8(e.what());
}

// The one child of that local name: a field the layout gives once, given
// twice ("cStat" 100 then 110), leaves the answer ambiguous and fails.
inline xml::Element Filho(const xml::Element &pai, const QString &nome)
{
    return FilhoUnicoQualquerNamespace(pai, nome);
}

// A digest value (digVal) that is whole base64, or empty; anything else fails.
inline QString Digest(const xml::Element &pai, const QString &nome)
{
    const xml::Element e = Filho(pai, nome);
    const QString t = e.isNull() ? QString() : e.trimmedText();
    if (!t.isEmpty() && !Base64Inteiro(t))
        throw ErroLeitura(QStringLiteral("Valor inválido em %1: \"%2\" não é um valor em base64").arg(nome, t.left(60)));
    return t;
}

// First element of that local name below `e` (depth first), or `e` itself.
inline xml::Element Descendente(const xml::Element &e, const QString &nome)
{
    if (e.isNull())
        return {};
    if (e.localName() == nome)
        return e;
    for (const xml::Element &f : e.children())
        if (const xml::Element achado = Descendente(f, nome))
            return achado;
    return {};
}

inline QString Texto(const xml::Element &pai, const QString &nome)
{
    const xml::Element e = Filho(pai, nome);
    return e.isNull() ? QString() : e.trimmedText();
}

// A status code (cStat) as written: exactly three digits (CodigoSituacaoExato);
// absent or empty reads as 0, no status. "0100" is no code of the layout and
// fails: it is never taken for 100.
inline int CodigoSituacao(const xml::Element &pai, const QString &nome = QStringLiteral("cStat"))
{
    const xml::Element e = Filho(pai, nome);
    const QString t = e.isNull() ? QString() : e.text();
    if (t.isEmpty())
        return 0;
    int codigo = 0;
    if (!CodigoSituacaoExato(t, codigo))
        throw ErroLeitura(QStringLiteral("Código de situação inválido em %1: \"%2\" não é um código de 3 dígitos")
                              .arg(nome, t.left(60)));
    return codigo;
}

// The signature the authority may put into a part of its answer (protNFe,
// retEvento, retInutNFe), checked on the part as it is kept: where one is
// present it must hold for the signed element (`assinado`), else the answer
// is refused naming the part.
inline void ConferirAssinaturaDaSefaz(const xml::Element &parte, const QString &assinado)
{
    if (parte.isNull() || parte.findNs(QStringLiteral("Signature"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#")).isNull())
        return;
    QString erro;
    if (!xml::verifyElement(parte, &erro, QStringLiteral("Id"), assinado))
        throw RespostaRecusada(QStringLiteral("a assinatura da SEFAZ em %1 não confere com o %1 como ele chegou: %2")
                                   .arg(parte.localName(), erro));
}

inline QString Atributo(const xml::Element &e, const QString &nome) { return ObterConteudoAtributo(e, nome); }

inline qint64 Inteiro64(const xml::Element &pai, const QString &nome)
{
    const QString t = Texto(pai, nome);
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        throw ErroLeitura(QStringLiteral("Número inválido em %1: \"%2\"").arg(nome, t));
    return v;
}

inline int Inteiro(const xml::Element &pai, const QString &nome)
{
    const qint64 v = Inteiro64(pai, nome);
    if (v < INT_MIN || v > INT_MAX)
        throw ErroLeitura(QStringLiteral("Número inválido em %1: \"%2\"").arg(nome, Texto(pai, nome)));
    return int(v);
}

inline TDateTime DataHora(const xml::Element &pai, const QString &nome, TVUZoTipoCampo tipo = TVUZoTipoCampo::tcDatHor)
{
    try {
        return ObterConteudoTag(Filho(pai, nome), tipo).toDateTime();
    } catch (const std::exception &) {
        throw ErroLeitura(QStringLiteral("Data inválida em %1: \"%2\"").arg(nome, Texto(pai, nome)));
    }
}

inline TDateTime Data(const xml::Element &pai, const QString &nome)
{
    return DataHora(pai, nome, TVUZoTipoCampo::tcDat);
}

inline Currency Moeda(const xml::Element &pai, const QString &nome)
{
    const QString t = Texto(pai, nome);
    if (t.isEmpty())
        return Currency();
    const auto v = Currency::parse(t);
    if (!v)
        throw ErroLeitura(QStringLiteral("Número inválido em %1: \"%2\"").arg(nome, t));
    return *v;
}

inline double Real(const xml::Element &pai, const QString &nome)
{
    const QString t = Texto(pai, nome);
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw ErroLeitura(QStringLiteral("Número inválido em %1: \"%2\"").arg(nome, t));
    return v;
}

// "1" production, "2" homologation; anything else fails.
inline TVUZoTipoAmbiente AmbienteEstrito(const xml::Element &pai, const QString &nome)
{
    const QString t = Texto(pai, nome);
    TVUZoTipoAmbiente v{};
    if (!TryStrToTipoAmbiente(t, v))
        throw ErroLeitura(QStringLiteral("Ambiente inválido em %1: \"%2\"").arg(nome, t));
    return v;
}

// As the layout reads it where no check is asked for: an unknown code keeps
// the first value.
inline TVUZoTipoAmbiente Ambiente(const xml::Element &pai, const QString &nome)
{
    bool ok = false;
    return StrToTpAmb(ok, Texto(pai, nome));
}

inline QString Digitos(const QString &s)
{
    QString d;
    for (QChar c : s)
        if (c.isDigit())
            d += c;
    return d;
}

// "yyyyMMddhhnnss" of now: the prefix of request file names.
inline QString AgoraArquivo() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")); }

// The answer parsed within its row of the bounds: one past them is refused
// (RespostaRecusada) saying which bound.
inline xml::Document Carregar(const QString &texto, const LimitesDaResposta &limites)
{
    if (texto.trimmed().isEmpty())
        throw ErroLeitura(QStringLiteral("Resposta vazia"));
    try {
        return xml::Document::parse(texto, limites.Parse());
    } catch (const xml::XmlLimitError &e) {
        throw RespostaRecusada(limites.Recusa(e.reason()));
    }
}

// Runs a reader's body: false, with the reason in MsgErro, on any failure;
// *Recusada tells a refused answer (RespostaRecusada) from one not read.
template <typename F>
bool LerSeguro(QString &MsgErro, F &&corpo, bool *Recusada = nullptr)
{
    MsgErro.clear();
    if (Recusada)
        *Recusada = false;
    try {
        corpo();
        return true;
    } catch (const pdv::TrabalhoInterrompido &) {
        // Stopped, not read: the call it belongs to was stopped.
        throw;
    } catch (const std::exception &e) {
        MsgErro = MensagemDe(e);
        if (Recusada)
            *Recusada = dynamic_cast<const RespostaRecusada *>(&e) != nullptr;
        return false;
    }
}

// Parses the answer within `limites` and reads its root element with
// `corpo`: false, with the reason in MsgErro, for an empty or malformed
// text, one past its bounds, or any failure.
template <typename F>
bool LerRaiz(const QString &texto, QString &MsgErro, F &&corpo, const LimitesDaResposta &limites)
{
    return LerSeguro(MsgErro, [&] {
        const xml::Document doc = Carregar(texto, limites);
        corpo(doc.root());
    });
}

// The answer parsed so that its parts can be kept as received, within
// `limites` as Carregar.
inline xml::SourceDocument CarregarComTexto(const QString &texto, const LimitesDaResposta &limites)
{
    if (texto.trimmed().isEmpty())
        throw ErroLeitura(QStringLiteral("Resposta vazia"));
    try {
        return xml::SourceDocument::parse(texto, limites.Parse());
    } catch (const xml::XmlLimitError &e) {
        throw RespostaRecusada(limites.Recusa(e.reason()));
    }
}

// More parts (protocols, events) than any answer of that kind carries.
inline void ConferirPartes(qsizetype quantas, const QString &oque, const LimitesDaResposta &limites)
{
    if (quantas > limites.partes)
        throw RespostaRecusada(limites.Recusa(QStringLiteral("traz %1 %2, e nenhuma resposta desse tipo traz mais de %3")
                                                  .arg(quantas)
                                                  .arg(oque)
                                                  .arg(limites.partes)));
}

} // namespace nfe_leitura
