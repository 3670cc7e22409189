#pragma once
// Helpers for the NF-e reader tests: wrap hand-written groups into a
// document text and read it into a fresh TNFe.

#include "fiscal/document/NFeXmlReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <QString>

namespace leitor_teste {

inline const QString kChave = QStringLiteral("35261212345678000195650010000001231123456780");

// One NFe document: `corpo` goes inside infNFe, `depois` after it (infNFeSupl,
// Signature).
inline QString documento(const QString &corpo, const QString &versao = QStringLiteral("4.00"),
                         const QString &depois = QString())
{
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"%1\" Id=\"NFe%2\">")
               .arg(versao, kChave)
        + corpo + QStringLiteral("</infNFe>") + depois + QStringLiteral("</NFe>");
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
