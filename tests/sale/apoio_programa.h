#pragma once
// A sale's NFC-e in the program started as main() starts it: the authority
// and the DANFC-e printer the start-up installs (the central data module's
// NF-e component and its printer), against the loopback authority. The
// receipt pages are caught where every printed document leaves the program
// and read back from their PDF.
#include "apoio_sefaz.h"
#include "apoio_venda.h"

#include "core/data/Impressora.h"
#include "core/data/ModeloPaginado.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/print/Printers.h"
#include "sale/screens/UGerenciarNFCe.h"
#include "tests/core/test_inicio_apoio.h"
#include "tests/fiscal/danfe/test_danfe_apoio.h"

#include <QCheckBox>
#include <QTableView>
#include <QTest>

namespace venda_teste {

using namespace sefaz_venda;

class NFCeNoPrograma : public InicioDemo {
protected:
    void SetUp() override
    {
        InicioDemo::SetUp();
        {
            auto c = base->connect();
            PreparaEmpresa(*c);
            c->executeImmediate("UPDATE CAIXA SET R01_MARCA_ECF = 'NFC-E' WHERE COD_CAI = 1");
        }
        PreparaPastas(home.path(), false);
        // The shop's certificate is one of the loopback authority's CA: the
        // authority asks for a client certificate of it.
        const auto &certs = pdv::testnet::TestCertificates::get();
        ASSERT_TRUE(QFile::copy(certs.clientPfx, home.filePath(QStringLiteral("Certificado/sefaz-teste.pfx"))));
        Executa(QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = 'sefaz-teste.pfx', SENHA_CERTIFICADO = '%1'")
                    .arg(certs.pfxPassword));
        // The authority's chain and its addresses, where an installation keeps them.
        ASSERT_TRUE(QFile::copy(certs.caCert, home.filePath(QStringLiteral("Certificado/") + kArquivoCadeiaSefaz)));
        EscreveTabelaServicos(sefaz.tabelaServicos());
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("TesteInternet"),
                 QStringLiteral("http://127.0.0.1:9/"));
        // The start's checks may take what a loaded machine needs for the
        // calls of a sale left pending, a query and a send (the limit
        // itself is tested apart, with its own).
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("PartidaTempoConsultas"),
                 QStringLiteral("60"));
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            impressos.append({d, s});
        });
    }
    void TearDown() override
    {
        InicioDemo::TearDown();
        DefineSaidaDocumento({});
    }

    void EscreveTabelaServicos(const QStringList &linhas)
    {
        escritor_teste::gravarArquivo(home.filePath(QStringLiteral("VUZoNFeServicos.ini")),
                                      linhas.join(QStringLiteral("\r\n")).toUtf8());
    }
    // The authority out of reach: its addresses name a port where nothing listens.
    void AutoridadeForaDoAr()
    {
        // Only the web services go down: the QR code's and the consultation's
        // addresses are printed on the receipt and stay what the state's are.
        QStringList tabela = sefaz.tabelaServicos();
        for (QString &linha : tabela)
            if (!linha.startsWith(QLatin1String("URL-")))
                linha.replace(sefaz.baseUrl(), QStringLiteral("https://127.0.0.1:9"));
        EscreveTabelaServicos(tabela);
    }

    // The recorded sale, closed as the closing screen closes it: 3 items, a
    // discount of 1.00 on 60.00, cash 60.00 with 1.00 change. True in
    // `emitida` when the receipt was issued.
    int Vende(bool &emitida)
    {
        const int venda = GravaVendaTresItens();
        EXPECT_TRUE(GravaFechamentoVenda(FechamentoTresItens(venda, iModeloDocumento)));
        emitida = !FechaCupomFiscal(iModeloDocumento);
        return venda;
    }

    VendaGravada Le(int venda) { return LeVendaGravada(*base, venda); }

    QStringList LogNFCe(int venda) { return LogNFCeDaVenda(*base, venda); }

    // An authorized sale made by the administrator (who may cancel), with
    // the program started; 0 when either failed.
    int VendaAutorizadaComoAdmin(TFrmPadraoVidODo *&janela)
    {
        RespondeOProximoEnvio(sefaz);
        janela = IniciaAdmin();
        if (!janela)
            return 0;
        bool emitida = false;
        const int venda = Vende(emitida);
        return emitida ? venda : 0;
    }

    // The management screen opened from the main window's menu, every
    // situation listed, on the sale; false when it is not listed.
    bool SelecionaNaGerencia(TFrmPadraoVidODo *janela, int venda)
    {
        janela->GerenciarNFCe1->trigger();
        if (!frmGerenciarNFCe)
            return false;
        // The list opens on those not yet authorized.
        QTest::mouseClick(frmGerenciarNFCe->chkNFCeTodasSituacoes, Qt::LeftButton);
        QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F5);
        for (int i = 0; i < frmGerenciarNFCe->Lista()->rowCount(); ++i)
            if (frmGerenciarNFCe->Lista()->value(i, QStringLiteral("COD_VEN")).asInteger() == venda) {
                frmGerenciarNFCe->DBGridCF->setCurrentIndex(frmGerenciarNFCe->Lista()->index(i, 0));
                return true;
            }
        return false;
    }

    // The sale's stored document replaced, as a change in the database would,
    // in the plain column a sale of an earlier version keeps it in.
    void GravaXmlDaVenda(int venda, const QString &xml)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("UPDATE VENDAS SET NFCE_XML = :XML, NFCE_XML_GZ = NULL WHERE COD_VEN = :V"));
        q.paramByName(QStringLiteral("XML")).setString(xml);
        q.paramByName(QStringLiteral("V")).setInteger(venda);
        q.execSQL();
        tr.commit();
    }

    // The text of a printed receipt, read back from its PDF.
    QString TextoImpresso(int i)
    {
        const QString pdf = home.filePath(QStringLiteral("impresso-%1.pdf").arg(i));
        QString erro;
        EXPECT_TRUE(pdv::print::exportPdf(impressos.value(i).documento, pdf, {}, &erro)) << erro.toStdString();
        return danfe_teste::textoPDF(pdf).simplified();
    }

    struct Impresso {
        pdv::print::RenderedDocument documento;
        SaidaImpressao saida;
    };
    QList<Impresso> impressos;
    pdv::testnet::TestSefaz sefaz;
};


} // namespace venda_teste
