// The emission's outside services on an NF-e component, against the
// loopback authority: each way a send or a query can end, told back as the
// emission needs it, and the DANFC-e printer given the register's settings.
#include "sale/data/ServicosNFCeComponente.h"

#include "apoio_sefaz.h"

#include "core/data/ConfiguraNFCe.h"
#include "platform/base/ParadaPedida.h"
#include "tests/fiscal/danfe/test_danfe_apoio.h"

#include <QTcpServer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace sefaz_venda;

namespace {

using Tipo = RespostaSefaz::Tipo;

class ServicosNFCe : public AutorizacaoTeste {
protected:
    void SetUp() override
    {
        AutorizacaoTeste::SetUp();
        nfe->Configuracoes().Geral().SetValidarDigest(false);
        nfe->Configuracoes().WebServices().SetTentativas(1);
    }

    // The table of services pointing at a port where nothing listens.
    void AutoridadeForaDoAr()
    {
        QStringList tabela = sefaz.tabelaServicos();
        tabela.replaceInStrings(sefaz.baseUrl(), QStringLiteral("https://127.0.0.1:9"));
        nfe->Configuracoes().WebServices().Params() = tabela;
        nfe->LerParamsIni(false);
    }

    AutorizadorComponente autorizador{[this]() -> TVUZoNFe & { return *nfe; }};
};

// How each end of a send is told back; the note is the component's, signed.
struct CasoEnvio {
    const char *nome;
    std::function<void(pdv::testnet::TestSefaz &, const NotaFiscal &)> autoridade;
    Tipo tipo;
    int cStat;
};

} // namespace

TEST_F(ServicosNFCe, CadaFimDeUmEnvioEDitoComoAEmissaoPrecisa)
{
    const QList<CasoEnvio> casos = {
        {"autorizada", [](auto &s, const NotaFiscal &) { RespondeOProximoEnvio(s); }, Tipo::Respondida, 100},
        {"rejeitada",
         [](auto &s, const NotaFiscal &) {
             RespondeOProximoEnvio(s, 539, QStringLiteral("Rejeição: Duplicidade de NF-e, com diferença na Chave"));
         },
         Tipo::Respondida, 539},
        {"lote recusado",
         [](auto &s, const NotaFiscal &) {
             s.responder(kAutorizacao, RetEnviNFe(225, QStringLiteral("Rejeição: Falha no Schema XML do lote de NFe")));
         },
         Tipo::Respondida, 225},
        {"autorizado outro conteúdo da chave",
         [](auto &s, const NotaFiscal &) {
             s.responderCom(kAutorizacao, [](const auto &r) {
                 return RetEnviNFe(104, QStringLiteral("Lote processado"),
                                   ProtNFe(ChaveDoEnvio(r), QStringLiteral("b3V0cm8gY29udGV1ZG8=")));
             });
         },
         Tipo::SemResposta, 0},
        {"conexão cortada", [](auto &s, const NotaFiscal &) { s.responderFechando(kAutorizacao); }, Tipo::SemResposta,
         0},
        {"erro HTTP da autoridade",
         [](auto &s, const NotaFiscal &) { s.responderFalhaSoap(kAutorizacao, QStringLiteral("Servidor ocupado"), 503); },
         Tipo::SemResposta, 0},
        {"lote ainda em processamento",
         [](auto &s, const NotaFiscal &) {
             const QString recibo = QStringLiteral("351000012345679");
             s.responder(kAutorizacao, RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), QString(), recibo));
             for (int i = 0; i < 2; ++i)
                 s.responder(kRetorno, RetConsReciNFe(105, QStringLiteral("Lote em processamento"), recibo));
         },
         Tipo::SemResposta, 0},
    };
    for (const CasoEnvio &c : casos) {
        SCOPED_TRACE(c.nome);
        nfe->NotasFiscais().Clear();
        const NotaFiscal &nota = Venda();
        const QString chave = nota.NumID();
        const QString xml = nota.XMLOriginal();
        c.autoridade(sefaz, nota);
        // Each of these left the station: the station was told once, before.
        int saidas = 0;
        const int antes = sefaz.quantidade(kAutorizacao);
        const RespostaSefaz r = autorizador.Autoriza(xml, chave, [&] {
            EXPECT_EQ(sefaz.quantidade(kAutorizacao), antes);
            ++saidas;
        });
        EXPECT_EQ(saidas, 1);
        EXPECT_EQ(int(r.tipo), int(c.tipo)) << r.erro.toStdString();
        EXPECT_EQ(r.cStat, c.cStat);
        EXPECT_EQ(r.respondida(), r.erro.isEmpty()) << r.erro.toStdString();
        EXPECT_EQ(sefaz.pendentes(kAutorizacao) + sefaz.pendentes(kRetorno), 0);
        if (r.autorizada()) {
            // The protocol as the authority wrote it, and the note wrapped with it.
            EXPECT_EQ(r.xmlProtocolo, ProtNFe(chave, Digest(nota)));
            EXPECT_EQ(r.nProt, kProtocolo);
            // The authority's wall-clock time, as the sale stores it.
            EXPECT_EQ(r.dhRecbto, QDateTime(QDate(2026, 3, 15), QTime(10, 30, 5)));
            EXPECT_TRUE(nfe->NotasFiscais().Items(0).XMLOriginal().contains(r.xmlProtocolo));
        } else if (r.respondida()) {
            EXPECT_FALSE(r.xMotivo.isEmpty());
        }
    }
    // Every request was one the authority understood.
    for (const auto &req : sefaz.requisicoes())
        EXPECT_TRUE(req.erro.isEmpty()) << req.erro.toStdString();
}

// A send that never left the station is never taken as one that may have:
// a server that takes the connection and never completes the secure one (a
// firewall that swallows it), and a station that could not write that the
// note is leaving (nothing leaves then).
TEST_F(ServicosNFCe, EnvioQueNaoSaiuNaoEAlcancadoMesmoComTempoEsgotado)
{
    const NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    QTcpServer calado;
    ASSERT_TRUE(calado.listen(QHostAddress::LocalHost));
    QStringList tabela = sefaz.tabelaServicos();
    tabela.replaceInStrings(sefaz.baseUrl(), QStringLiteral("https://127.0.0.1:%1").arg(calado.serverPort()));
    nfe->Configuracoes().WebServices().Params() = tabela;
    nfe->LerParamsIni(false);
    // Short only for the server that never answers: the send that follows
    // goes to the loopback authority, whose handshake on a busy machine
    // takes longer.
    const int prazo = nfe->Configuracoes().WebServices().TimeOut();
    nfe->Configuracoes().WebServices().SetTimeOut(1500);
    bool avisada = false;
    const RespostaSefaz r = autorizador.Autoriza(nota.XMLOriginal(), chave, [&] { avisada = true; });
    EXPECT_FALSE(avisada);
    EXPECT_EQ(int(r.tipo), int(Tipo::NaoAlcancada)) << r.erro.toStdString();
    EXPECT_FALSE(r.erro.isEmpty());

    nfe->Configuracoes().WebServices().Params() = sefaz.tabelaServicos();
    nfe->LerParamsIni(false);
    nfe->Configuracoes().WebServices().SetTimeOut(prazo);
    RespondeOProximoEnvio(sefaz);
    const RespostaSefaz recusado =
        autorizador.Autoriza(nota.XMLOriginal(), chave, [] { throw std::runtime_error("banco de dados fora do ar"); });
    EXPECT_EQ(int(recusado.tipo), int(Tipo::NaoAlcancada));
    EXPECT_TRUE(recusado.erro.contains(QStringLiteral("banco de dados fora do ar"))) << recusado.erro.toStdString();
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 0);
}

TEST_F(ServicosNFCe, UmaNotaQueOComponenteNaoTemECarregadaDoXmlAssinado)
{
    const NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString xml = nota.XMLOriginal();
    const QString digest = Digest(nota);
    nfe->NotasFiscais().Clear();
    RespondeOProximoEnvio(sefaz);
    const RespostaSefaz r = autorizador.Autoriza(xml, chave, {});
    ASSERT_TRUE(r.autorizada()) << r.erro.toStdString();
    EXPECT_EQ(r.xmlProtocolo, ProtNFe(chave, digest));
    // The very text signed went out.
    EXPECT_EQ(DigestDoEnvio(sefaz.ultima(kAutorizacao)), digest);
}

TEST_F(ServicosNFCe, ConsultaPelaChave)
{
    const NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString prot = ProtNFe(chave, Digest(nota));
    sefaz.responder(kConsulta, RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), chave, prot));
    sefaz.responder(kConsulta, RetConsSitNFe(217, QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ"),
                                             chave));
    sefaz.responderFechando(kConsulta);

    const RespostaSefaz autorizada = autorizador.Consulta(chave);
    ASSERT_TRUE(autorizada.autorizada()) << autorizada.erro.toStdString();
    EXPECT_EQ(autorizada.xmlProtocolo, prot);
    EXPECT_EQ(autorizada.nProt, "135260000012345");
    EXPECT_TRUE(autorizada.dhRecbto.isValid());

    const RespostaSefaz naoConsta = autorizador.Consulta(chave);
    EXPECT_TRUE(naoConsta.naoConsta());
    EXPECT_TRUE(naoConsta.nProt.isEmpty());

    const RespostaSefaz cortada = autorizador.Consulta(chave);
    EXPECT_EQ(int(cortada.tipo), int(Tipo::SemResposta));
    EXPECT_FALSE(cortada.erro.isEmpty());
    EXPECT_EQ(sefaz.quantidade(kConsulta), 3);
}

TEST_F(ServicosNFCe, AutoridadeForaDoArNaoEAlcancadaENadaFicaEnviado)
{
    const NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    // A send that went through first: its codes are not the next call's.
    sefaz.responder(kConsulta, RetConsSitNFe(217, QStringLiteral("Rejeição: NF-e não consta"), chave));
    ASSERT_TRUE(autorizador.Consulta(chave).naoConsta());
    AutoridadeForaDoAr();

    const RespostaSefaz envio = autorizador.Autoriza(nota.XMLOriginal(), chave, {});
    EXPECT_EQ(int(envio.tipo), int(Tipo::NaoAlcancada));
    EXPECT_EQ(envio.cStat, 0);
    EXPECT_TRUE(envio.erro.contains(QStringLiteral("127.0.0.1"))) << envio.erro.toStdString();
    const RespostaSefaz consulta = autorizador.Consulta(chave);
    EXPECT_EQ(int(consulta.tipo), int(Tipo::NaoAlcancada));

    // A key that is not one, or no component at all, never reaches anyone either.
    EXPECT_EQ(int(autorizador.Consulta(QStringLiteral("123")).tipo), int(Tipo::NaoAlcancada));
    AutorizadorComponente semComponente([]() -> TVUZoNFe & { throw std::runtime_error("sem módulo de dados"); });
    const RespostaSefaz r = semComponente.Autoriza(nota.XMLOriginal(), chave, {});
    EXPECT_EQ(int(r.tipo), int(Tipo::NaoAlcancada));
    EXPECT_EQ(r.erro, "sem módulo de dados");
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 0);
}

// An answer that came and whose reading the cashier's Esc or the call's
// limit ended is the authority's silence, not an answer that could not be
// used: the note may be at the authority (a query settles it), and the
// words say the reading was stopped. The answer comes through the owner's
// transport, the stop heard, or the limit passed, as it is handed over.
TEST_F(ServicosNFCe, LeituraInterrompidaEComoAAutoridadeCalada)
{
    const NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString prot = ProtNFe(chave, Digest(nota));
    std::atomic<bool> parar{false};
    const pdv::PedidoDeParadaDaThread pedido(&parar);
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "limite");
        nfe->Configuracoes().WebServices().SetTimeOut(1000);
        QString servico;
        QString mensagem;
        nfe->OnTransmit = [&](const QByteArray &, const QString &, const QString &, const QString &,
                              QByteArray &resposta, int &http, int &interno) {
            resposta = pdv::testnet::TestSefaz::envelopeResposta(servico, mensagem);
            http = 200;
            interno = 0;
            if (esc)
                parar = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        };
        const QString dito = esc ? QStringLiteral("A leitura da resposta da SEFAZ foi interrompida a pedido do operador")
                                 : QStringLiteral("A leitura da resposta da SEFAZ foi interrompida: passou o tempo limite "
                                                  "da espera");

        servico = kAutorizacao;
        mensagem = RetEnviNFe(104, QStringLiteral("Lote processado"), prot);
        parar = false;
        bool saiu = false;
        const RespostaSefaz envio = autorizador.Autoriza(nota.XMLOriginal(), chave, [&] { saiu = true; });
        EXPECT_TRUE(saiu);
        EXPECT_EQ(int(envio.tipo), int(Tipo::SemResposta)) << envio.erro.toStdString();
        EXPECT_FALSE(envio.respostaRecusada);
        EXPECT_EQ(envio.erro, dito);

        servico = kConsulta;
        mensagem = RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), chave, prot);
        parar = false;
        const RespostaSefaz consulta = autorizador.Consulta(chave);
        EXPECT_EQ(int(consulta.tipo), int(Tipo::SemResposta)) << consulta.erro.toStdString();
        EXPECT_FALSE(consulta.respostaRecusada);
        EXPECT_EQ(consulta.erro, dito);
    }
    // The same for an answer whose transfer the Esc or the limit cut once
    // its status had come: silence, not an answer that could not be used.
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc durante a transferência" : "limite durante a transferência");
        nfe->OnTransmit = [&](const QByteArray &, const QString &, const QString &, const QString &, QByteArray &,
                              int &http, int &interno) {
            http = 200;
            interno = esc ? 42 : pdv::net::NetError::TimeoutCode;
            parar = esc;
        };
        parar = false;
        const RespostaSefaz envio = autorizador.Autoriza(nota.XMLOriginal(), chave, {});
        EXPECT_EQ(int(envio.tipo), int(Tipo::SemResposta)) << envio.erro.toStdString();
        EXPECT_FALSE(envio.respostaRecusada) << envio.erro.toStdString();
    }
    nfe->OnTransmit = nullptr;
}

TEST_F(ServicosNFCe, ImpressoraRecebeOsAjustesDoCaixaEGeraOPdf)
{
    danfe_teste::SaidaGravada saida;
    TVUZoNFeDANFCEFR danfe;
    danfe.SetVUZoNFe(nfe.get());
    danfe.SetSaida(&saida);
    ImpressoraComponente impressora([&]() -> TVUZoNFeDANFCEFR & { return danfe; });
    NotaFiscal &nota = Venda();
    danfe_teste::autorizar(nota.NFe());

    TDANFCeConfig config;
    config.Layout = LayoutDANFCe::Bobina58;
    config.Impressora = QStringLiteral("EPSON TM-T20");
    config.NumCopias = 2;
    config.PathPDF = pasta.filePath(QStringLiteral("pdf.2026"));
    config.Sistema = QStringLiteral("www.pdv.exemplo - Emissor de NF-e / NFC-e Online");
    impressora.Imprime(nota.NFe(), config);
    ASSERT_EQ(saida.envios.size(), 1);
    EXPECT_FALSE(saida.envios[0].visualizacao);
    EXPECT_EQ(saida.envios[0].opcoes.printerName, "EPSON TM-T20");
    EXPECT_EQ(saida.envios[0].opcoes.copies, 2);
    EXPECT_EQ(danfe.Motor().Layout(), TLayoutDANFe::Bobina58);
    EXPECT_TRUE(danfe.FastFile().endsWith("/DANFeNFCe58mm.fr3"));
    EXPECT_TRUE(danfe.FastFileEvento().endsWith("/EVENTOS.fr3"));

    config.Layout = LayoutDANFCe::A4;
    config.MostraPreview = true;
    impressora.Imprime(nota.NFe(), config);
    ASSERT_EQ(saida.envios.size(), 2);
    EXPECT_TRUE(saida.envios[1].visualizacao);
    EXPECT_EQ(danfe.Motor().Layout(), TLayoutDANFe::A4);

    const QString pdf = impressora.ImprimePDF(nota.NFe(), config);
    EXPECT_EQ(pdf, config.PathPDF + QLatin1Char('/') + nota.NumID() + QStringLiteral("-nfe.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    if (!danfe_teste::ferramentasPDF())
        GTEST_SKIP() << "poppler-utils não instalado";
    const QString texto = danfe_teste::textoPDF(pdf).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("135260000012345"))) << texto.toStdString();
    // The first item's name gives way to the homologation notice; the others stand.
    EXPECT_TRUE(texto.contains(QStringLiteral("REFRIGERANTE 2L"))) << texto.toStdString();
}
