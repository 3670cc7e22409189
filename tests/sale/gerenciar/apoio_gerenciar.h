#pragma once
// Helpers of the NFC-e management tests: the NFC-e demo shop of the sale
// tests whose NF-e component reaches the loopback authority (the shop's
// certificate of the authority's CA, its chain and its service table where
// an installation keeps them), sales left in each state by the emission,
// documents caught on their way to the printer, and the screen shown.
#include "tests/sale/apoio_sefaz.h"
#include "tests/sale/apoio_venda.h"

#include "core/data/ConfiguraNFCe.h"
#include "core/data/Impressora.h"
#include "core/data/ModeloPaginado.h"
#include "core/data/Modulos.h"
#include "platform/print/Printers.h"
#include "sale/data/ServicosNFCeComponente.h"
#include "sale/screens/UGerenciarNFCe.h"
#include "tests/fiscal/danfe/test_danfe_apoio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

namespace gerenciar_teste {

using namespace venda_teste;
using namespace sefaz_venda;

inline const QString kEvento = QStringLiteral("NFeRecepcaoEvento4");
inline const QString kInutilizacao = QStringLiteral("NFeInutilizacao4");

class GerenciarNFCe : public VendaNFCe {
protected:
    void SetUp() override
    {
        VendaNFCe::SetUp();
        const auto &certs = pdv::testnet::TestCertificates::get();
        ASSERT_TRUE(QFile::copy(certs.clientPfx, home.filePath(QStringLiteral("Certificado/sefaz-teste.pfx"))));
        ASSERT_TRUE(QFile::copy(certs.caCert, home.filePath(QStringLiteral("Certificado/") + kArquivoCadeiaSefaz)));
        Executa(QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = 'sefaz-teste.pfx', SENHA_CERTIFICADO = '%1'")
                    .arg(certs.pfxPassword));
        escritor_teste::gravarArquivo(home.filePath(QStringLiteral("VUZoNFeServicos.ini")),
                                      sefaz.tabelaServicos().join(QStringLiteral("\r\n")).toUtf8());
        // A machine busy with a whole test run answers slower than a station.
        DM->NFCe().Configuracoes().WebServices().SetTimeOut(30000);
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            documentos.append({d, s});
        });
        CriaModulosPadrao();
        ChamadasModulos().chamadas.clear();
        sNomeFantasia = QStringLiteral("Mercadinho");
        sRazaoSocial = QStringLiteral("MERCADINHO DEMONSTRACAO LTDA");
        sCNPJEmpresa = QStringLiteral("12.345.678/0001-95");
    }
    void TearDown() override
    {
        tela.reset();
        DefineSaidaDocumento({});
        LiberaModulosPadrao();
        VendaNFCe::TearDown();
    }

    void Forma(const char *forma)
    {
        Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = '%1'").arg(QLatin1String(forma)));
    }

    // ---- Sales left by the emission (the stand-in authority of the sale tests) ----

    // Emitted in offline contingency: the authority was out of reach.
    int VendaContingencia()
    {
        Forma("A");
        autoridade->modo = AutoridadeTeste::Modo::Inalcancavel;
        const int venda = VendaTresItens();
        EXPECT_TRUE(EmiteNFCe(venda));
        impressora->impressos.clear();
        prompt.limpa();
        return venda;
    }
    // Numbered, signed and sent, and no answer ever came back.
    int VendaSemResposta()
    {
        Forma("N");
        autoridade->modo = AutoridadeTeste::Modo::SemResposta;
        autoridade->consultaAlcancavel = false;
        const int venda = VendaTresItens();
        EXPECT_FALSE(EmiteNFCe(venda));
        autoridade->consultaAlcancavel = true;
        prompt.limpa();
        return venda;
    }
    int VendaAutorizada()
    {
        Forma("N");
        autoridade->modo = AutoridadeTeste::Modo::Autoriza;
        const int venda = VendaTresItens();
        EXPECT_TRUE(EmiteNFCe(venda));
        impressora->impressos.clear();
        prompt.limpa();
        return venda;
    }
    // From now on the receipts go to the loopback authority through the
    // central data module's component, as in the program.
    void UsaAutoridadeLoopback()
    {
        DefineAutorizadorNFCe(
            std::make_shared<AutorizadorComponente>([]() -> TVUZoNFe & { return DM->NFCe(); }));
    }

    // ---- The screen ----

    TfrmGerenciarNFCe &AbreTela(bool todasAsDatas = false)
    {
        tela = std::make_unique<TfrmGerenciarNFCe>(nullptr, todasAsDatas);
        tela->resize(1000, 560);
        tela->show();
        // Focus goes where the operator would type.
        tela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(tela.get()));
        return *tela;
    }
    // Every date, situation and register.
    void MostraTudo()
    {
        for (QCheckBox *c : {tela->chkNFCeTodasAsDatas, tela->chkNFCeTodasSituacoes, tela->chkNFCeTodosCaicas})
            if (!c->isChecked())
                QTest::mouseClick(c, Qt::LeftButton);
        tela->btnPesquisaNFCeClick();
    }
    // The listed sale codes, in order.
    QList<int> Listadas() const
    {
        QList<int> r;
        for (int i = 0; i < tela->Lista()->rowCount(); ++i)
            r << tela->Lista()->value(i, QStringLiteral("COD_VEN")).asInteger();
        return r;
    }
    int Linha(int venda) const
    {
        for (int i = 0; i < tela->Lista()->rowCount(); ++i)
            if (tela->Lista()->value(i, QStringLiteral("COD_VEN")).asInteger() == venda)
                return i;
        return -1;
    }
    // Puts the list on the sale; false when it is not listed.
    bool Seleciona(int venda)
    {
        const int l = Linha(venda);
        if (l < 0)
            return false;
        tela->DBGridCF->setCurrentIndex(tela->Lista()->index(l, 0));
        return true;
    }
    // A key pressed where the operator is, in the list.
    void Tecla(Qt::Key k) { QTest::keyClick(tela->DBGridCF, k); }

    QStringList Atencoes() const { return prompt.textos(PromptKind::Atencao); }
    std::string Mensagens() const { return prompt.textos(PromptKind::Atencao).join("\n|").toStdString(); }

    // The text of a document caught on its way to the printer, from its PDF.
    QString TextoDocumento(int i)
    {
        const QString pdf = home.filePath(QStringLiteral("documento-%1.pdf").arg(i));
        QString erro;
        EXPECT_TRUE(pdv::print::exportPdf(documentos.value(i).documento, pdf, {}, &erro)) << erro.toStdString();
        return danfe_teste::textoPDF(pdf).simplified();
    }

    struct Documento {
        pdv::print::RenderedDocument documento;
        SaidaImpressao saida;
    };
    QList<Documento> documentos;
    pdv::testnet::TestSefaz sefaz;
    std::unique_ptr<TfrmGerenciarNFCe> tela;
};

} // namespace gerenciar_teste
