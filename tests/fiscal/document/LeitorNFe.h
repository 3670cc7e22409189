#pragma once
// Helpers for the NF-e reader tests: wrap hand-written groups into a
// document text and read it into a fresh TNFe.

#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/NFeXmlReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <QRegularExpression>
#include <QString>

namespace leitor_teste {

// A key of the right form, for the fields that refer to another document.
inline const QString kChave = QStringLiteral("35261212345678000195650010000001231123456784");

// The access key of a document holding `corpo`, made of its own data as the
// reader checks it: state, year and month of emission, issuer, model,
// series, number, emission type and code (an absent part is zeros, an
// absent tpEmis 1).
inline QString chaveDoCorpo(const QString &corpo, const QString &versao = QStringLiteral("4.00"))
{
    const auto campo = [](const QString &texto, const char *nome) {
        const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>\\s*([^<]*?)\\s*</").arg(QLatin1String(nome)));
        return re.match(texto).captured(1);
    };
    const auto grupo = [](const QString &texto, const char *nome) {
        const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1[ >](.*?)</(?:\\w+:)?%1>").arg(QLatin1String(nome)),
                                    QRegularExpression::DotMatchesEverythingOption);
        return re.match(texto).captured(1);
    };
    QString ide = grupo(corpo, "ide");
    ide.remove(QRegularExpression(QStringLiteral("<(?:\\w+:)?NFref>.*?</(?:\\w+:)?NFref>"),
                                  QRegularExpression::DotMatchesEverythingOption));
    const auto numero = [&](const char *nome, int largura) {
        return QString::number(campo(ide, nome).toLongLong()).rightJustified(largura, QLatin1Char('0'));
    };
    const bool v3 = versao.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble() >= 3.0;
    const QString data = campo(ide, v3 ? "dhEmi" : "dEmi");
    const QString aamm = data.size() >= 7 ? data.mid(2, 2) + data.mid(5, 2) : QStringLiteral("0000");
    QString emitente = campo(grupo(corpo, "avulsa"), "CNPJ");
    if (emitente.isEmpty()) {
        const QString grupoEmit = grupo(corpo, "emit");
        emitente = campo(grupoEmit, "CNPJ");
        if (emitente.isEmpty())
            emitente = campo(grupoEmit, "CPF");
    }
    const QString tpEmis = campo(ide, "tpEmis");
    const QString chave43 = numero("cUF", 2) + aamm + emitente.rightJustified(14, QLatin1Char('0')) + numero("mod", 2)
        + numero("serie", 3) + numero("nNF", 9) + (tpEmis.isEmpty() ? QStringLiteral("1") : tpEmis)
        + numero("cNF", 8);
    int dv = 0;
    CalcularDigitoChave(chave43, dv);
    return chave43 + QString::number(dv);
}

// One NFe document exactly as given: `corpo` goes inside infNFe, `depois`
// after it (infNFeSupl, Signature); the Id is the key of its own data.
inline QString documentoCru(const QString &corpo, const QString &versao = QStringLiteral("4.00"),
                            const QString &depois = QString())
{
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"%1\" Id=\"NFe%2\">")
               .arg(versao, chaveDoCorpo(corpo, versao))
        + corpo + QStringLiteral("</infNFe>") + depois + QStringLiteral("</NFe>");
}

// The groups every NF-e must have, added where `corpo` leaves them out, so a
// test shows only the part it is about: ide with a state (cUF 35) and a
// model (65) unless it gives its own, an empty emit, one empty det, an empty
// total and, from layout 4.00, an empty pag.
inline QString completarObrigatorios(QString corpo, const QString &versao)
{
    if (!corpo.contains(QLatin1String("<ide")))
        corpo.prepend(QStringLiteral("<ide/>"));
    corpo.replace(QLatin1String("<ide/>"), QLatin1String("<ide></ide>"));
    const qsizetype inicio = corpo.indexOf(QLatin1String("<ide>"));
    if (inicio >= 0) {
        const qsizetype fim = corpo.indexOf(QLatin1String("</ide>"), inicio);
        const QString ide = corpo.mid(inicio, fim - inicio);
        QString faltam;
        // The state and model of ide itself, not of a referenced document.
        const QString semReferencias = QString(ide).remove(QRegularExpression(QStringLiteral("<NFref>.*</NFref>")));
        if (!semReferencias.contains(QLatin1String("<cUF>")))
            faltam += QStringLiteral("<cUF>35</cUF>");
        if (!semReferencias.contains(QLatin1String("<mod>")))
            faltam += QStringLiteral("<mod>65</mod>");
        corpo.insert(inicio + 5, faltam);
    }
    if (!corpo.contains(QLatin1String("<emit")))
        corpo += QStringLiteral("<emit/>");
    if (!corpo.contains(QLatin1String("<det ")) && !corpo.contains(QLatin1String("<det>")))
        corpo += QStringLiteral("<det nItem=\"1\"/>");
    if (!corpo.contains(QLatin1String("<total")))
        corpo += QStringLiteral("<total/>");
    if (versao.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble() >= 4.0 && !corpo.contains(QLatin1String("<pag")))
        corpo += QStringLiteral("<pag/>");
    return corpo;
}

// One NFe document holding `corpo`, completed with the required groups it
// leaves out.
inline QString documento(const QString &corpo, const QString &versao = QStringLiteral("4.00"),
                         const QString &depois = QString())
{
    return documentoCru(completarObrigatorios(corpo, versao), versao, depois);
}

// One det with a minimal product and the given tax group content.
inline QString item(const QString &imposto, const QString &prod = QString())
{
    return QStringLiteral("<det nItem=\"1\"><prod><cProd>1</cProd><xProd>ITEM</xProd>") + prod
        + QStringLiteral("</prod><imposto>") + imposto + QStringLiteral("</imposto></det>");
}

inline void lerEm(TNFe &nfe, const QString &xml)
{
    TNFeXmlReader leitor(&nfe);
    leitor.Arquivo = xml;
    EXPECT_TRUE(leitor.LerXml());
}

inline std::unique_ptr<TNFe> ler(const QString &xml)
{
    auto nfe = std::make_unique<TNFe>();
    lerEm(*nfe, xml);
    return nfe;
}

// The message of the exception `acao` raises; empty when none.
inline QString erroDe(const std::function<void()> &acao)
{
    try {
        acao();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Reads into `nfe` and gives the message of the failure (empty when none).
inline QString erroAoLer(TNFe &nfe, const QString &xml)
{
    return erroDe([&] {
        TNFeXmlReader leitor(&nfe);
        leitor.Arquivo = xml;
        leitor.LerXml();
    });
}

} // namespace leitor_teste
