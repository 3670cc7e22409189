#pragma once
// The restaurant on the central data module of a fresh demo database
// (register and server on one file): report tickets caught as documents,
// raw printers written to files, a scripted prompt service.
#include "tests/core/test_dm_fixture.h"
#include "tests/restaurant/apoio_telas.h"

#include "core/data/Impressora.h"
#include "platform/print/RenderedDocument.h"
#include "restaurant/Restaurante.h"

#include <QTest>

class MesasDemo : public DmDemo, protected ImpressoesDoTeste {
protected:
    MesasDemo() : ImpressoesDoTeste(home) {}
    void SetUp() override
    {
        DmDemo::SetUp();
        InstalaRestaurante();
        iCodUsuario = 1;
        sNomeFantasia = QStringLiteral("Restaurante Demonstração");
        sTelefoneEmpresa = QStringLiteral("(62) 3333-4444");
        CapturaImpressoes();
    }
    void TearDown() override
    {
        EXPECT_EQ(SoltaImpressoes(), 0) << "a window the test waited for never came";
        DesinstalaRestaurante();
        DmDemo::TearDown();
    }
    void Ini(const char *chave, const QString &valor)
    {
        GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QString::fromLatin1(chave), valor);
    }
    std::string Mensagens() const { return TextoDasMensagens(prompt); }
    QString Texto(const QString &sql) { return Valor(sql).toString(); }
};
