// A sale's NFC-e in the program started as main() starts it, against the
// loopback authority (apoio_programa.h).
#include "apoio_programa.h"

#include "core/data/ModeloPaginado.h"
#include "core/screens/FrmStatus.h"
#include "sale/data/GerenciaNFCe.h"
#include "sale/screens/UGerenciarNFCe.h"
#include "tests/support/FusoDaMaquina.h"
#include "tests/support/Sinal.h"

#include <QLabel>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <mutex>

using namespace venda_teste;
using namespace sefaz_venda;

TEST_F(NFCeNoPrograma, VendaAutorizadaGuardaONfeProcEImprimeODANFCe)
{
    RespondeOProximoEnvio(sefaz);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    ASSERT_EQ(iModeloDocumento, MODELO_NFCE);
    bool emitida = false;
    const int venda = Vende(emitida);
    EXPECT_TRUE(emitida) << Mensagens();

    const VendaGravada v = Le(venda);
    ASSERT_EQ(v.chave.size(), 44) << Mensagens();
    EXPECT_EQ(v.numero, 1);
    EXPECT_EQ(v.protocolo, kProtocolo);
    EXPECT_EQ(v.etapa, "F");
    EXPECT_EQ(v.statusFiscal, 0);
    // The note that went out, with the authority's protocol exactly as it came.
    ASSERT_EQ(sefaz.quantidade(kAutorizacao), 1);
    const TestSefaz::Requisicao envio = sefaz.ultima(kAutorizacao);
    EXPECT_TRUE(envio.erro.isEmpty()) << envio.erro.toStdString();
    EXPECT_EQ(ChaveDoEnvio(envio), v.chave);
    // The shop's certificate opened the connection.
    EXPECT_EQ(envio.certificadoCliente, pdv::testnet::TestCertificates::get().clientSubject);
    EXPECT_TRUE(v.xml.contains(QStringLiteral("<nfeProc")));
    EXPECT_TRUE(v.xml.contains(ProtNFe(v.chave, DigestDoEnvio(envio), 100, QStringLiteral("Autorizado o uso da NF-e"),
                                       kProtocolo)));
    EXPECT_TRUE(DocumentoValido(QStringLiteral("programa-autorizada"), v.xml, false));

    // Printed once, with the register's copies.
    ASSERT_EQ(impressos.size(), 1) << Mensagens();
    EXPECT_EQ(impressos[0].saida.copias, 1);
    EXPECT_FALSE(impressos[0].saida.visualizar);
    if (!danfe_teste::ferramentasPDF())
        GTEST_SKIP() << "poppler-utils não instalado";
    const QString texto = TextoImpresso(0);
    for (const QString &trecho : {kProtocolo, QStringLiteral("FEIJAO CARIOCA 1KG"), QStringLiteral("ACUCAR CRISTAL 1KG"),
                                  QStringLiteral("Consulte pela Chave de Acesso em")})
        EXPECT_TRUE(texto.contains(trecho)) << trecho.toStdString() << " em " << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("CONTINGÊNCIA"))) << texto.toStdString();

    // Its PDF (the one the receipt SMS carries) lands in the NFC-e folder.
    const QString pdf = ImpressoraDANFCe().ImprimePDF(DM->NFCe().NotasFiscais().Items(0).NFe(), DM->DANFE_NFCE);
    EXPECT_EQ(QFileInfo(pdf).absoluteFilePath(),
              QFileInfo(home.filePath(QStringLiteral("ZelkorPaf/NFCe/") + v.chave + QStringLiteral("-nfe.pdf")))
                  .absoluteFilePath());
    EXPECT_TRUE(danfe_teste::textoPDF(pdf).contains(kProtocolo));
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
}

TEST_F(NFCeNoPrograma, AutoridadeForaDoArEmiteEmContingenciaEImprime)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'A'"));
    AutoridadeForaDoAr();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    bool emitida = false;
    const int venda = Vende(emitida);
    EXPECT_TRUE(emitida) << Mensagens();

    const VendaGravada v = Le(venda);
    ASSERT_EQ(v.chave.size(), 44) << Mensagens();
    EXPECT_EQ(v.chave.mid(34, 1), "9"); // the emission type in the key
    EXPECT_TRUE(v.protocolo.isEmpty());
    EXPECT_EQ(v.statusFiscal, 1);
    EXPECT_TRUE(v.contingencia);
    EXPECT_EQ(v.etapa, "F");
    EXPECT_TRUE(v.xml.contains(QStringLiteral("<tpEmis>9</tpEmis>")));
    EXPECT_TRUE(v.xml.contains(QStringLiteral("<dhCont>")));
    EXPECT_TRUE(DocumentoValido(QStringLiteral("programa-contingencia"), v.xml, false));
    const QStringList log = LogNFCe(venda);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("NFCE Erro no Envio:\r"))) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("127.0.0.1"))) << log[0].toStdString();
    // One message, in plain words: the sale, the receipt to hand over; the
    // transport's text stays in the log.
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("CUPOM FISCAL EMITIDO EM CONTIGÊNCIA\rVenda %1: entregue ao "
                                                    "cliente o cupom que acabou de sair, o da NFC-e 1.")
                                         .arg(venda)))
        << Mensagens();
    for (const char *tecnico : {"127.0.0.1", "Erro", "HTTP", "URL", "connect"})
        EXPECT_FALSE(avisos[0].contains(QLatin1String(tecnico), Qt::CaseInsensitive)) << tecnico;
    EXPECT_EQ(sefaz.quantidade(), 0);

    ASSERT_EQ(impressos.size(), 1) << Mensagens();
    if (!danfe_teste::ferramentasPDF())
        GTEST_SKIP() << "poppler-utils não instalado";
    const QString texto = TextoImpresso(0);
    EXPECT_TRUE(texto.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("FEIJAO CARIOCA 1KG"))) << texto.toStdString();
}

TEST_F(NFCeNoPrograma, RejeicaoFicaNoLogComONumeroQueASegundaTentativaUsa)
{
    // Automatic mode: a rejection is no reason for contingency.
    Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'A'"));
    RespondeOProximoEnvio(sefaz, 702, QStringLiteral("Rejeição: NFC-e não é aceita pela UF do Emitente"));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    bool emitida = true;
    const int venda = Vende(emitida);
    EXPECT_FALSE(emitida);

    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.numero, 1);
    ASSERT_EQ(v.chave.size(), 44);
    EXPECT_TRUE(v.protocolo.isEmpty());
    EXPECT_FALSE(v.contingencia);
    EXPECT_EQ(v.statusFiscal, 0);
    const QString rejeicao = QStringLiteral("NFCE Rejeitada:\r702: Rejeição: NFC-e não é aceita pela UF do Emitente");
    EXPECT_EQ(LogNFCe(venda), QStringList{rejeicao});
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(rejeicao)) << Mensagens();
    EXPECT_TRUE(impressos.isEmpty());

    // The next attempt sends the same number and key, and is authorized.
    RespondeOProximoEnvio(sefaz);
    EXPECT_TRUE(EmiteNFCe(venda)) << Mensagens();
    const VendaGravada depois = Le(venda);
    EXPECT_EQ(depois.numero, 1);
    EXPECT_EQ(depois.chave, v.chave);
    EXPECT_EQ(depois.protocolo, kProtocolo);
    ASSERT_EQ(sefaz.quantidade(kAutorizacao), 2);
    for (const TestSefaz::Requisicao &r : sefaz.requisicoes(kAutorizacao))
        EXPECT_EQ(ChaveDoEnvio(r), v.chave);
    EXPECT_TRUE(DocumentoValido(QStringLiteral("programa-rejeitada-depois"), depois.xml, false));
    EXPECT_EQ(impressos.size(), 1);
}

// The consumer's CPF on the receipt with wrong check digits (typed before
// the screen checked them, or imported): the receipt is not signed nor sent,
// the cashier is told which field, and the sale waits, its CPF mended, for
// the next attempt.
TEST_F(NFCeNoPrograma, CPFDoConsumidorComDigitoErradoNaoEhAssinado)
{
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const int venda = GravaVendaTresItens();
    ASSERT_TRUE(GravaFechamentoVenda(FechamentoTresItens(venda, iModeloDocumento)));
    const auto cpf = [&](const char *numero) {
        Executa(QStringLiteral("UPDATE VENDAS SET R04_NOME_CLIENTE = 'ANA', R04_CNPJ_CLIENTE = '%1' WHERE COD_VEN = %2")
                    .arg(QLatin1String(numero))
                    .arg(venda));
    };
    cpf("529.982.247-24");
    prompt.limpa();
    EXPECT_TRUE(FechaCupomFiscal(iModeloDocumento));
    EXPECT_NE(Mensagens().find("Erro ao Validar NFCE:\rA NF-e não foi assinada: o campo dest/CPF (52998224724) não é "
                               "um CPF válido"),
              std::string::npos)
        << Mensagens();
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 0);
    EXPECT_TRUE(impressos.isEmpty());
    const VendaGravada v = Le(venda);
    EXPECT_TRUE(v.protocolo.isEmpty());
    EXPECT_FALSE(v.xml.contains(QLatin1String("<Signature")));

    cpf("529.982.247-25");
    RespondeOProximoEnvio(sefaz);
    EXPECT_TRUE(EmiteNFCe(venda)) << Mensagens();
    EXPECT_EQ(Le(venda).protocolo, kProtocolo);
    EXPECT_EQ(impressos.size(), 1);
}

TEST_F(NFCeNoPrograma, EnviadaSemRespostaSeResolvePelaConsultaNoProximoInicio)
{
    // The connection drops after the send, and again on the query that follows.
    sefaz.responderFechando(kAutorizacao);
    sefaz.responderFechando(kConsulta);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    bool emitida = true;
    const int venda = Vende(emitida);
    EXPECT_FALSE(emitida);
    const VendaGravada antes = Le(venda);
    ASSERT_EQ(antes.chave.size(), 44);
    EXPECT_EQ(antes.etapa, "E"); // may be at the authority
    EXPECT_TRUE(antes.protocolo.isEmpty());
    EXPECT_FALSE(antes.contingencia);
    EXPECT_EQ(LogNFCe(venda).size(), 1);
    EXPECT_TRUE(impressos.isEmpty());
    ASSERT_EQ(sefaz.quantidade(kAutorizacao), 1);
    const QString digest = DigestDoEnvio(sefaz.ultima(kAutorizacao));

    // The authority had authorized it; the next start asks before anything is sent.
    FinalizaPrograma();
    const QString prot = ProtNFe(antes.chave, digest, 100, QStringLiteral("Autorizado o uso da NF-e"), kProtocolo);
    sefaz.responder(kConsulta, RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), antes.chave, prot));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();

    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.chave, antes.chave);
    EXPECT_EQ(v.protocolo, kProtocolo);
    EXPECT_EQ(v.etapa, "F");
    EXPECT_TRUE(v.xml.contains(prot));
    EXPECT_TRUE(DocumentoValido(QStringLiteral("programa-consultada"), v.xml, false));
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 1);
    EXPECT_EQ(sefaz.quantidade(kConsulta), 2);
    ASSERT_EQ(impressos.size(), 1);
    if (!danfe_teste::ferramentasPDF())
        GTEST_SKIP() << "poppler-utils não instalado";
    EXPECT_TRUE(TextoImpresso(0).contains(kProtocolo));
}

// ---- The component's settings ----------------------------------------------------------

// The NF-e component the start-up makes carries the system's settings, not
// the library's defaults.
TEST_F(NFCeNoPrograma, ComponenteTemOsValoresDoSistema)
{
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    TVUZoNFe &nfe = DM->NFCe();
    const TConfiguracoesNFe &c = nfe.Configuracoes();
    EXPECT_EQ(c.WebServices().TimeOut(), 30000);
    EXPECT_EQ(nfe.SSL().TimeOut, 30000);
    EXPECT_EQ(c.WebServices().AguardarConsultaRet(), 30u);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 2000u);
    EXPECT_EQ(c.WebServices().Tentativas(), 5);
    EXPECT_EQ(c.WebServices().QuebradeLinha(), QStringLiteral("|"));
    EXPECT_FALSE(c.Geral().ValidarDigest());
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libCustom);
    EXPECT_EQ(c.Geral().SSLCryptLib(), TSSLCryptLib::cryNone);
    EXPECT_EQ(c.Geral().SSLHttpLib(), TSSLHttpLib::httpIndy);
    EXPECT_EQ(c.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
    EXPECT_EQ(c.Geral().VersaoQRCode(), TnfeVersaoQrCode::veqr200);
    EXPECT_EQ(c.RespTec().IdCSRT(), 0);
    EXPECT_EQ(c.Arquivos().OrdenacaoPath().Count(), 0);
    EXPECT_TRUE(c.Certificados().VerificarValidade());
}

// An authority that takes 10 s to answer still authorizes the sale: no
// contingency, one send.
TEST_F(NFCeNoPrograma, RespostaLentaDaSefazAutorizaSemContingencia)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'A'"));
    sefaz.responderCom(kAutorizacao, [](const TestSefaz::Requisicao &r) {
        QThread::msleep(10000);
        return RetEnviNFe(104, QStringLiteral("Lote processado"),
                          ProtNFe(ChaveDoEnvio(r), DigestDoEnvio(r), 100, QStringLiteral("Autorizado o uso da NF-e"),
                                  kProtocolo));
    });
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    bool emitida = false;
    const int venda = Vende(emitida);
    EXPECT_TRUE(emitida) << Mensagens();
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.protocolo, kProtocolo);
    EXPECT_FALSE(v.contingencia);
    EXPECT_EQ(v.statusFiscal, 0);
    EXPECT_EQ(v.chave.mid(34, 1), "1");
    EXPECT_TRUE(LogNFCe(venda).isEmpty()) << LogNFCe(venda).join("\n").toStdString();
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 1);
}

// A batch the authority keeps in processing is asked for every 2 s (not
// every second, as the library's defaults would) until its protocol comes.
TEST_F(NFCeNoPrograma, LoteEmProcessamentoEConsultadoACadaDoisSegundos)
{
    const QString recibo = QStringLiteral("521000012345678");
    auto relogio = std::make_shared<QElapsedTimer>();
    auto nota = std::make_shared<std::pair<QString, QString>>();
    auto consultas = std::make_shared<QList<qint64>>();
    auto mutex = std::make_shared<std::mutex>();
    sefaz.responderCom(kAutorizacao, [=](const TestSefaz::Requisicao &r) {
        std::lock_guard lock(*mutex);
        *nota = {ChaveDoEnvio(r), DigestDoEnvio(r)};
        relogio->start();
        return RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), QString(), recibo);
    });
    constexpr int kEmProcessamento = 3;
    for (int i = 0; i <= kEmProcessamento; ++i)
        sefaz.responderCom(kRetorno, [=](const TestSefaz::Requisicao &) {
            std::lock_guard lock(*mutex);
            *consultas << relogio->elapsed();
            if (consultas->size() <= kEmProcessamento)
                return RetConsReciNFe(105, QStringLiteral("Lote em processamento"), recibo);
            return RetConsReciNFe(104, QStringLiteral("Lote processado"), recibo,
                                  ProtNFe(nota->first, nota->second, 100, QStringLiteral("Autorizado o uso da NF-e"),
                                          kProtocolo));
        });
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    bool emitida = false;
    const int venda = Vende(emitida);
    EXPECT_TRUE(emitida) << Mensagens();
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.protocolo, kProtocolo);
    EXPECT_EQ(v.etapa, "F");
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 1);
    std::lock_guard lock(*mutex);
    ASSERT_EQ(consultas->size(), kEmProcessamento + 1);
    for (int i = 1; i < consultas->size(); ++i)
        EXPECT_GE(consultas->at(i) - consultas->at(i - 1), 1900) << "consulta " << i;
}

// The authority's protocol under a prefix of the layout's namespace (nfe:
// declared on the SOAP envelope, the message's own ns3:), in the answer to
// the sending or in the receipt's: the sale is authorized with it there,
// its nfeProc stored and printed, and no consultation is asked.
TEST_F(NFCeNoPrograma, ProtocoloComPrefixoAutorizaAVendaSemConsulta)
{
    using Forma = TestSefaz::Forma;
    const QString recibo = QStringLiteral("521000012345678");
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    int vendas = 0;
    for (const Forma forma : {Forma::PrefixoNoEnvelope, Forma::PrefixoNaMensagem}) {
        for (const bool porRecibo : {false, true}) {
            SCOPED_TRACE(std::string(TestSefaz::nomeDaForma(forma)) + (porRecibo ? ", recibo" : ", síncrona"));
            auto nota = std::make_shared<std::pair<QString, QString>>();
            auto mutex = std::make_shared<std::mutex>();
            const auto protocolo = [=] {
                std::lock_guard lock(*mutex);
                return ProtNFe(nota->first, nota->second, 100, QStringLiteral("Autorizado o uso da NF-e"), kProtocolo);
            };
            sefaz.responderCom(
                kAutorizacao,
                [=](const TestSefaz::Requisicao &r) {
                    {
                        std::lock_guard lock(*mutex);
                        *nota = {ChaveDoEnvio(r), DigestDoEnvio(r)};
                    }
                    return porRecibo ? RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), QString(), recibo)
                                     : RetEnviNFe(104, QStringLiteral("Lote processado"), protocolo());
                },
                forma);
            if (porRecibo)
                sefaz.responderCom(
                    kRetorno,
                    [=](const TestSefaz::Requisicao &) {
                        return RetConsReciNFe(104, QStringLiteral("Lote processado"), recibo, protocolo());
                    },
                    forma);
            bool emitida = false;
            const int venda = Vende(emitida);
            ++vendas;
            EXPECT_TRUE(emitida) << Mensagens();
            const VendaGravada v = Le(venda);
            EXPECT_EQ(v.protocolo, kProtocolo);
            EXPECT_EQ(v.etapa, "F");
            EXPECT_EQ(v.statusFiscal, 0);
            EXPECT_TRUE(v.xml.contains(QStringLiteral("<nfeProc"))) << v.xml.toStdString();
            EXPECT_TRUE(v.xml.contains(QStringLiteral("nProt>%1</").arg(kProtocolo))) << v.xml.toStdString();
            EXPECT_TRUE(DocumentoValido(QStringLiteral("programa-protocolo-prefixado-%1").arg(vendas), v.xml, false));
            EXPECT_TRUE(LogNFCe(venda).isEmpty()) << LogNFCe(venda).join("\n").toStdString();
            EXPECT_EQ(sefaz.pendentes(kAutorizacao) + sefaz.pendentes(kRetorno), 0);
        }
    }
    EXPECT_EQ(sefaz.quantidade(kConsulta), 0);
    EXPECT_EQ(impressos.size(), vendas) << Mensagens();
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
}

// ---- A receipt authorized and not printed ------------------------------------------------

TEST_F(NFCeNoPrograma, ImpressaoQueFalhaEAvisadaUmaVezEListadaNoInicio)
{
    DefineSaidaDocumento([](const pdv::print::RenderedDocument &, const SaidaImpressao &) {
        throw ErroImpressao(QStringLiteral("Nenhuma impressora padrão configurada."));
    });
    RespondeOProximoEnvio(sefaz);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    bool emitida = false;
    const int venda = Vende(emitida);
    EXPECT_TRUE(emitida) << Mensagens();
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.protocolo, kProtocolo);
    EXPECT_EQ(v.etapa, "R");
    const QStringList atencoes = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(atencoes.size(), 1) << Mensagens();
    EXPECT_TRUE(atencoes[0].startsWith(QString::fromUtf8("NFC-e autorizada; a impressão falhou: ")))
        << atencoes[0].toStdString();
    EXPECT_TRUE(atencoes[0].contains(QString::fromUtf8("Nenhuma impressora padrão configurada."))) << Mensagens();
    EXPECT_FALSE(atencoes[0].contains(QStringLiteral("Erro ao Enviar"))) << Mensagens();

    // Each later start without a printer: one message, no print tried.
    int tentativas = 0;
    for (int inicio = 0; inicio < 2; ++inicio) {
        FinalizaPrograma();
        prompt.limpa();
        DefineSaidaDocumento([&tentativas](const pdv::print::RenderedDocument &, const SaidaImpressao &) {
            ++tentativas;
            throw ErroImpressao(QStringLiteral("Nenhuma impressora padrão configurada."));
        });
        ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
        EXPECT_EQ(tentativas, 0);
        const QStringList lista = prompt.textos(PromptKind::Atencao);
        ASSERT_EQ(lista.size(), 1) << Mensagens();
        EXPECT_EQ(lista[0], QString::fromUtf8("NFC-e sem impressão, a reimprimir pela gerência de NFC-e (Ctrl+G):\r"
                                              "Venda %1, NFC-e 1 (autorizada)")
                                .arg(venda));
    }
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 1);

    // The printer back, the management screen's reprint settles it.
    DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
        impressos.append({d, s});
    });
    ImprimeNFCe(*LeVendaNFCe(venda));
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_EQ(Le(venda).etapa, "F");
}

// ---- A silent authority ----------------------------------------------------------------

// Every text the status window is given, recorded on the screen's thread,
// and the window shown as the program shows it.
class TextosDoStatus {
public:
    TextosDoStatus()
    {
        TDM::DefineJanelaStatusNFCe([this](const QString &texto) {
            textos << texto;
            tempos << (DM ? DM->NFCe().SSL().TimeOut : -1);
            if (texto.isEmpty())
                TfrmStatus::Esconde();
            else
                TfrmStatus::Mostra(texto);
        });
    }
    QStringList comecando(const QString &inicio) const
    {
        QStringList r;
        for (const QString &t : textos)
            if (t.startsWith(inicio) && (r.isEmpty() || r.last() != t))
                r << t;
        return r;
    }
    // The transport's time-outs (ms) while a text of that start was shown.
    QList<int> temposDurante(const QString &inicio) const
    {
        QList<int> r;
        for (int i = 0; i < textos.size(); ++i)
            if (textos[i].startsWith(inicio) && !r.contains(tempos[i]))
                r << tempos[i];
        return r;
    }
    QStringList textos;
    QList<int> tempos;
};

// The send and the status query after it share one wait the station sets
// (VidOdo.ini [Servicos]): with 5 s for the send and 6 s in all, the query
// gets the second that is left.
// An authority that takes the note and never answers, nor the query that
// follows: the cashier waits one bounded time, the screen alive (its timers
// run) and the status window counting down what it waits for; then the
// customer gets a contingency receipt under a new number, the note sent
// first kept aside. At the next start the authority answers: the note, which
// it had authorized, is cancelled by substitution and the sale keeps the
// document its customer took (test_emissao_calada.cpp goes through both
// outcomes).
TEST_F(NFCeNoPrograma, AutoridadeCaladaSeguraOCaixaUmaEsperaSoEDizOQueAguarda)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'A'"));
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEnvio"), QStringLiteral("5"));
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEspera"), QStringLiteral("6"));
    // Takes the connection, authorizes the note and never answers.
    pdv::testnet::AutoridadeSimulada autoridade(sefaz);
    autoridade.calarProximaNota(true);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    TextosDoStatus status;
    int batidas = 0;
    QTimer relogio;
    relogio.setInterval(100);
    QObject::connect(&relogio, &QTimer::timeout, [&batidas] {
        if (frmStatus && frmStatus->isVisible())
            ++batidas;
    });
    relogio.start();
    bool emitida = false;
    const int venda = Vende(emitida);
    relogio.stop();
    EXPECT_TRUE(emitida) << Mensagens();
    if (sefaz.quantidade(kAutorizacao) == 0)
        GTEST_SKIP() << "máquina ocupada: a NFC-e não chegou à autoridade calada nos 5 s do envio: "
                     << LogNFCe(venda).join(QLatin1Char('|')).toStdString();

    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.etapa, "F");
    EXPECT_TRUE(v.contingencia) << Mensagens();
    EXPECT_EQ(v.numero, 2);
    EXPECT_TRUE(v.protocolo.isEmpty());
    EXPECT_EQ(v.statusFiscal, 1);
    EXPECT_EQ(impressos.size(), 1);
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 1);
    // A second is short on a loaded machine: the query may give up before it is read.
    EXPECT_LE(sefaz.quantidade(kConsulta), 1);
    const QStringList log = LogNFCe(venda);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("NFCE Erro no Envio:\r"))) << log[0].toStdString();
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("CUPOM FISCAL EMITIDO EM CONTIGÊNCIA\rVenda %1: entregue ao "
                                                    "cliente o cupom que acabou de sair, o da NFC-e 2.")
                                         .arg(venda)))
        << Mensagens();

    // The window said what it waited for, counting down, and the screen's
    // own timer ran all along.
    const QStringList envio = status.comecando(QStringLiteral("Enviando dados da NFCe...\nAguardando a resposta da SEFAZ: "));
    ASSERT_GE(envio.size(), 2) << status.textos.join(" | ").toStdString();
    EXPECT_EQ(envio[0], QStringLiteral("Enviando dados da NFCe...\nAguardando a resposta da SEFAZ: 5 s"));
    EXPECT_EQ(envio[1], QStringLiteral("Enviando dados da NFCe...\nAguardando a resposta da SEFAZ: 4 s"));
    const QStringList consulta = status.comecando(QStringLiteral("Consultando NFCe...\n"));
    ASSERT_FALSE(consulta.isEmpty()) << status.textos.join(" | ").toStdString();
    EXPECT_EQ(consulta[0], QString::fromUtf8("Consultando NFCe...\nA SEFAZ não respondeu ao envio: consultando a "
                                             "NFC-e, até 1 s"));
    // The transport itself was given those times, not the station's send time.
    EXPECT_EQ(status.temposDurante(QStringLiteral("Enviando dados da NFCe...\nAguardando")), QList<int>{5000});
    EXPECT_EQ(status.temposDurante(QStringLiteral("Consultando NFCe...\nA SEFAZ não respondeu ao envio")),
              QList<int>{1000});
    EXPECT_GE(batidas, 10);
    EXPECT_FALSE(frmStatus && frmStatus->isVisible());

    // The next start: the authority answers, and the sale keeps the
    // customer's document only (its calls given the station's usual send
    // time, room for a loaded machine).
    autoridade.falar();
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEnvio"),
             QStringLiteral("30"));
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEspera"),
             QStringLiteral("35"));
    FinalizaPrograma();
    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const VendaGravada depois = Le(venda);
    EXPECT_FALSE(depois.protocolo.isEmpty());
    EXPECT_EQ(depois.chave, v.chave);
    EXPECT_EQ(depois.etapa, "F");
    EXPECT_EQ(autoridade.eventosRegistrados(), 1);
    for (const pdv::testnet::AutoridadeSimulada::Documento &d : autoridade.documentos())
        EXPECT_EQ(d.cancelado(), d.chave != v.chave) << d.numero;
    EXPECT_EQ(impressos.size(), 1);
}

// ---- The start-up's checks, within one limit -----------------------------------------

// Five receipts an earlier run left "sent, no answer yet", and an authority
// that takes each connection and never answers: the start-up spends on them
// the one limit of its checks (3 s here), says at each which sale it
// checks, and leaves the rest for the next start, saying so. Nothing is sent
// again and nothing goes to contingency.
TEST_F(NFCeNoPrograma, PartidaComCincoNFCeSemRespostaEsperaUmLimiteSoEDizOQueFicou)
{
    // Send mode "N": nothing goes to contingency, the five stay waiting.
    Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'N'"));
    constexpr int kVendas = 5;
    for (int i = 0; i < kVendas; ++i) {
        sefaz.responderFechando(kAutorizacao);
        sefaz.responderFechando(kConsulta);
    }
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    QList<int> vendas;
    for (int i = 0; i < kVendas; ++i) {
        bool emitida = true;
        vendas << Vende(emitida);
        ASSERT_EQ(Le(vendas.last()).etapa, "E") << Mensagens();
    }
    FinalizaPrograma();
    prompt.limpa();
    sefaz.limpar();
    for (int i = 0; i < kVendas; ++i)
        sefaz.responderAtraso(kConsulta, 120000);
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("PartidaTempoConsultas"),
             QStringLiteral("3"));
    TextosDoStatus status;
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();

    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 0);
    // Three seconds hold at most three queries of a second or more.
    EXPECT_LE(sefaz.quantidade(kConsulta), 3);
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    const QString &aviso = avisos[0];
    EXPECT_TRUE(aviso.startsWith(QStringLiteral("NFC-e pendentes deste caixa:\r"))) << aviso.toStdString();
    // The first is checked, within the limit; the last waited for none.
    EXPECT_TRUE(aviso.contains(QStringLiteral("Venda %1: a NFC-e pode ter chegado à SEFAZ").arg(vendas.first())))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral(", %1: não houve tempo de conferir a NFC-e agora").arg(vendas.last())))
        << aviso.toStdString();
    for (int v : vendas) {
        const VendaGravada g = Le(v);
        EXPECT_EQ(g.etapa, "E") << v;
        EXPECT_FALSE(g.contingencia) << v;
        EXPECT_TRUE(aviso.contains(QString::number(v))) << v;
    }
    EXPECT_TRUE(impressos.isEmpty());
    const QStringList vistos = status.comecando(QStringLiteral("Consultando NFCe...\nNFC-e pendente da venda %1 (1 de %2)\n")
                                                    .arg(vendas.first())
                                                    .arg(kVendas));
    ASSERT_FALSE(vistos.isEmpty()) << status.textos.join(" | ").toStdString();
    EXPECT_TRUE(vistos[0].contains(QStringLiteral("\nConsultando a NFC-e enviada sem resposta, até ")))
        << vistos[0].toStdString();
    // The query's transport had no more than the limit, not the 30 s of a send.
    const QList<int> tempos =
        status.temposDurante(vistos[0].left(vistos[0].indexOf(QStringLiteral("sem resposta, até "))));
    ASSERT_FALSE(tempos.isEmpty());
    for (int ms : tempos)
        EXPECT_TRUE(ms > 0 && ms <= 3000) << ms;
}

// ---- A contingency receipt sent later from the management screen ---------------------

// Printed at the checkout in contingency, sent from the NFC-e management
// screen (F6) once the authority is back: the receipt printed then is the
// authorized document as it is, with its labelled protocol, without the
// contingency notice, with the shop's name as it was printed first.
TEST_F(NFCeNoPrograma, ContingenciaEnviadaDaGerenciaImprimeODocumentoAutorizado)
{
    // Contingency from the start, as a shop sets it while its link is down.
    Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'C'"));
    TFrmPadraoVidODo *j = IniciaAdmin();
    ASSERT_NE(j, nullptr) << Mensagens();
    bool emitida = false;
    const int venda = Vende(emitida);
    ASSERT_TRUE(emitida) << Mensagens();
    const VendaGravada antes = Le(venda);
    ASSERT_TRUE(antes.contingencia);
    ASSERT_EQ(impressos.size(), 1);
    if (!danfe_teste::ferramentasPDF())
        GTEST_SKIP() << "poppler-utils não instalado";
    const QString primeiro = TextoImpresso(0);
    ASSERT_TRUE(primeiro.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA"))) << primeiro.toStdString();

    // The authority does not know the document yet.
    sefaz.responder(kConsulta, RetConsSitNFe(217, QString::fromUtf8("Rejeição: NF-e não consta na base de dados da SEFAZ"),
                                             antes.chave));
    RespondeOProximoEnvio(sefaz);
    prompt.limpa();
    j->GerenciarNFCe1->trigger();
    ASSERT_TRUE(frmGerenciarNFCe) << Mensagens();
    int linha = -1;
    for (int i = 0; i < frmGerenciarNFCe->Lista()->rowCount(); ++i)
        if (frmGerenciarNFCe->Lista()->value(i, QStringLiteral("COD_VEN")).asInteger() == venda)
            linha = i;
    ASSERT_GE(linha, 0);
    frmGerenciarNFCe->DBGridCF->setCurrentIndex(frmGerenciarNFCe->Lista()->index(linha, 0));
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F6);

    const VendaGravada depois = Le(venda);
    ASSERT_EQ(depois.protocolo, kProtocolo) << Mensagens();
    ASSERT_EQ(impressos.size(), 2) << Mensagens();
    const QString segundo = TextoImpresso(1);
    EXPECT_FALSE(segundo.contains(QStringLiteral("CONTINGÊNCIA"))) << segundo.toStdString();
    EXPECT_FALSE(segundo.contains(QStringLiteral("Pendente de autoriza"), Qt::CaseInsensitive)) << segundo.toStdString();
    EXPECT_TRUE(segundo.contains(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO ") + kProtocolo))
        << segundo.toStdString();
    EXPECT_FALSE(segundo.contains(QStringLiteral("Via Estabelecimento"))) << segundo.toStdString();
    // The shop's name as the first print had it.
    const QString loja = primeiro.left(primeiro.indexOf(QStringLiteral(" CNPJ")));
    EXPECT_TRUE(segundo.startsWith(loja)) << loja.toStdString() << "\n" << segundo.toStdString();
    // Only the print: the stored document is the one the authority signed off.
    EXPECT_EQ(Le(venda).xml.indexOf(QStringLiteral("Demonstração")), -1);
    EXPECT_TRUE(segundo.contains(antes.chave.mid(0, 4))) << segundo.toStdString();

    // A shop renamed since: a reprint shows the name the document carries,
    // never one it does not.
    Executa(QStringLiteral("UPDATE EMPRESA SET FANTASIA_EMP = 'Outra Loja' WHERE COD_EMP = 1"));
    if (!frmGerenciarNFCe->chkNFCeTodasSituacoes->isChecked())
        QTest::mouseClick(frmGerenciarNFCe->chkNFCeTodasSituacoes, Qt::LeftButton);
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F5);
    for (int i = 0; i < frmGerenciarNFCe->Lista()->rowCount(); ++i)
        if (frmGerenciarNFCe->Lista()->value(i, QStringLiteral("COD_VEN")).asInteger() == venda)
            frmGerenciarNFCe->DBGridCF->setCurrentIndex(frmGerenciarNFCe->Lista()->index(i, 0));
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F8);
    ASSERT_EQ(impressos.size(), 3) << Mensagens();
    EXPECT_TRUE(TextoImpresso(2).startsWith(QStringLiteral("Mercadinho Demonstracao CNPJ"))) << TextoImpresso(2).toStdString();
}

// A stored authorized receipt altered in the database after its
// authorization (its total raised) is refused by the reader when the
// management screen would print it: the operator is told why and no DANFC-e
// comes out as authorized. The same with the protocol taken out (a signed
// document whose protocol only the row keeps), with a series its key does
// not have, or a total the layout does not allow. Put back, it prints again.
TEST_F(NFCeNoPrograma, GerenciaNaoImprimeComoAutorizadaANFCeAlteradaNoBanco)
{
    TFrmPadraoVidODo *j = nullptr;
    const int venda = VendaAutorizadaComoAdmin(j);
    ASSERT_NE(venda, 0) << Mensagens();
    const VendaGravada v = Le(venda);
    ASSERT_EQ(v.protocolo, kProtocolo);
    const QString total = QStringLiteral("<vNF>59.00</vNF>");
    ASSERT_TRUE(v.xml.contains(total)) << v.xml.toStdString();
    const QString nfe = v.xml.mid(v.xml.indexOf(QLatin1String("<NFe")),
                                  v.xml.indexOf(QLatin1String("</NFe>")) + 6 - v.xml.indexOf(QLatin1String("<NFe")));
    const QString alterado = QStringLiteral("<vNF>159.00</vNF>");
    const QString serie = QStringLiteral("<serie>%1</serie>").arg(v.chave.mid(22, 3).toInt());
    ASSERT_TRUE(v.xml.contains(serie)) << v.xml.toStdString();

    impressos.clear();
    ASSERT_TRUE(SelecionaNaGerencia(j, venda)) << Mensagens();
    const struct {
        const char *caso;
        QString xml;
        QString mensagem;
    } recusados[] = {
        {"autorizada com o total alterado", QString(v.xml).replace(total, alterado),
         QStringLiteral("A NF-e autorizada (nfeProc) de chave %1 não confere com a sua autorização: a assinatura não "
                        "confere com a NF-e como ela está")
             .arg(v.chave)},
        {"sem o protocolo e com o total alterado", QString(nfe).replace(total, alterado),
         QStringLiteral("A assinatura da NF-e de chave %1 não confere com a NF-e como ela está: ").arg(v.chave)},
        {"de chave que não confere com a série", QString(v.xml).replace(serie, QStringLiteral("<serie>7</serie>")),
         QStringLiteral("A chave de acesso do Id (%1) não confere com a NF-e: na chave, ide/serie é %2 e, no "
                        "documento, 007.")
             .arg(v.chave, v.chave.mid(22, 3))},
        {"total com 3 decimais", QString(v.xml).replace(total, QStringLiteral("<vNF>59.000</vNF>")),
         QStringLiteral("Valor inválido no campo ICMSTot/vNF: \"59.000\" não é permitido pelo leiaute")},
    };
    for (const auto &r : recusados) {
        SCOPED_TRACE(r.caso);
        GravaXmlDaVenda(venda, r.xml);
        prompt.limpa();
        QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F8);
        EXPECT_TRUE(impressos.isEmpty());
        const QStringList atencoes = prompt.textos(PromptKind::Atencao);
        ASSERT_EQ(atencoes.size(), 1) << Mensagens();
        EXPECT_TRUE(atencoes[0].startsWith(QStringLiteral("Erro ao imprimir a NFC-e:\r") + r.mensagem))
            << atencoes[0].toStdString();
    }

    // As the authority authorized it (or signed, with the row's protocol),
    // it prints as authorized.
    for (const QString &xml : {v.xml, nfe}) {
        GravaXmlDaVenda(venda, xml);
        prompt.limpa();
        impressos.clear();
        QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F8);
        ASSERT_EQ(impressos.size(), 1) << Mensagens();
        EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
        if (!danfe_teste::ferramentasPDF())
            GTEST_SKIP() << "poppler-utils não instalado";
        EXPECT_TRUE(TextoImpresso(0).contains(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO ") + kProtocolo));
    }
}

// ---- The register's series against the other registers -------------------------------

class SerieDoCaixa : public NFCeNoPrograma {
protected:
    void SetUp() override
    {
        NFCeNoPrograma::SetUp();
        servidor = std::make_unique<pdv::test::TempDatabase>(true);
        auto c = servidor->connect();
        PreparaEmpresa(*c);
        const QString secao = QStringLiteral("ConfiguracaoLocal");
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("CaminhoBancoPAF"), base->path());
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("CaminhoBancoServer"), servidor->path());
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("OFFLINE"), QStringLiteral("0"));
    }
    void NoServidor(const QString &sql)
    {
        auto c = servidor->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.execSQL();
        tr.commit();
    }
    QVariant DoServidor(const QString &sql)
    {
        auto c = servidor->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QVariant() : q.field(0).toVariant();
    }
    QStringList AvisosDeSerie() const { return prompt.textos(PromptKind::Atencao).filter(QString::fromUtf8("A série ")); }

    std::unique_ptr<pdv::test::TempDatabase> servidor;
};

TEST_F(SerieDoCaixa, AvisaQuandoOutroCaixaTiraAMesmaSerie)
{
    // Register 2 has its own database and reported series 1 in homologation.
    NoServidor(QStringLiteral("INSERT INTO CAIXA (COD_CAI, COD_EMP, DESC_CAI, NFCE_SERIE, NFCE_AMBIENTE) "
                              "VALUES (2, 1, 'CAIXA 02', 1, 'H')"));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const QStringList avisos = AvisosDeSerie();
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_EQ(avisos[0], QString::fromUtf8(
                             "A série 1 da NFC-e deste caixa (caixa 1) também é usada por caixa 2 (CAIXA 02) da empresa "
                             "no banco do servidor, e cada um tira os números do seu próprio contador: as NFC-e sairiam "
                             "com números repetidos. Dê a este caixa uma série só dele em PARAMETROS.NFCE_SERIE e "
                             "NFCE_NUMERACAO.NFCE_SERIE do banco deste caixa."));
    // This register's row tells the others what it draws.
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT NFCE_SERIE FROM CAIXA WHERE COD_CAI = 1")).toInt(), 1);
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT NFCE_AMBIENTE FROM CAIXA WHERE COD_CAI = 1")).toString(), "H");

    // A series of its own: nothing to say.
    FinalizaPrograma();
    prompt.limpa();
    Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_SERIE = 2"));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_TRUE(AvisosDeSerie().isEmpty()) << Mensagens();
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT NFCE_SERIE FROM CAIXA WHERE COD_CAI = 1")).toInt(), 2);

    // Registers that number in the server database with series 2 share its counter with
    // one another, not with this one.
    FinalizaPrograma();
    prompt.limpa();
    NoServidor(QStringLiteral("UPDATE CAIXA SET NFCE_SERIE = NULL WHERE COD_CAI = 2"));
    NoServidor(QStringLiteral("INSERT INTO NFCE_NUMERACAO (COD_EMP, NFCE_AMBIENTE, NFCE_SERIE, NFCE_NUMERO) "
                              "VALUES (1, 'H', 2, 15)"));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const QStringList servidorAvisos = AvisosDeSerie();
    ASSERT_EQ(servidorAvisos.size(), 1) << Mensagens();
    EXPECT_TRUE(servidorAvisos[0].contains(QStringLiteral("os caixas que numeram no banco do servidor")))
        << servidorAvisos[0].toStdString();
}

TEST_F(SerieDoCaixa, CaixasNoMesmoBancoDividemOContadorSemAviso)
{
    const QString secao = QStringLiteral("ConfiguracaoLocal");
    GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("CaminhoBancoServer"), base->path());
    GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("OFFLINE"), QStringLiteral("1"));
    // Another register numbering in this same database.
    Executa(QStringLiteral("INSERT INTO CAIXA (COD_CAI, COD_EMP, DESC_CAI, NFCE_SERIE, NFCE_AMBIENTE) "
                           "VALUES (2, 1, 'CAIXA 02', NULL, 'H')"));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_TRUE(AvisosDeSerie().isEmpty()) << Mensagens();
    EXPECT_TRUE(Valor(QStringLiteral("SELECT NFCE_SERIE FROM CAIXA WHERE COD_CAI = 1")).isNull());
}

// ---- The machine's clock zone ---------------------------------------------------------

struct CasoFuso {
    const char *nome;
    const char *tz;        // the machine's zone
    const char *timezone;  // PARAMETROS.TIMEZONE; null: the state's
    bool contingencia;
    const char *fuso;      // the offset the document must carry
};

void PrintTo(const CasoFuso &c, std::ostream *os) { *os << c.nome; }

class NFCeNoFusoDaMaquina : public NFCeNoPrograma, public ::testing::WithParamInterface<CasoFuso> {};

// Whatever zone the machine's clock is set to, the NFC-e says when the sale
// was issued: the real instant, written in the shop's offset (its
// PARAMETROS.TIMEZONE, or its state's). A machine set to UTC wrote the
// UTC clock with "-03:00": three hours in the future.
TEST_P(NFCeNoFusoDaMaquina, DataDeEmissaoEhOInstanteRealNoFusoDaLoja)
{
    const CasoFuso &c = GetParam();
    FusoDaMaquina maquina(c.tz);
    Executa(c.timezone ? QStringLiteral("UPDATE PARAMETROS SET TIMEZONE = '%1'").arg(QLatin1String(c.timezone))
                       : QStringLiteral("UPDATE PARAMETROS SET TIMEZONE = NULL"));
    if (c.contingencia) {
        Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'A'"));
        AutoridadeForaDoAr();
    } else {
        RespondeOProximoEnvio(sefaz);
    }
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const QDateTime antes = QDateTime::currentDateTimeUtc();
    bool emitida = false;
    const int venda = Vende(emitida);
    const QDateTime depois = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(emitida) << Mensagens();

    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.contingencia, c.contingencia);
    QStringList campos{QStringLiteral("dhEmi")};
    if (c.contingencia)
        campos << QStringLiteral("dhCont");
    for (const QString &campo : campos)
        EXPECT_TRUE(InstanteRealNoFuso(TextoDoElemento(v.xml, campo), QLatin1String(c.fuso), antes, depois))
            << campo.toStdString();
    EXPECT_TRUE(DocumentoValido(QStringLiteral("programa-fuso-") + QLatin1String(c.nome), v.xml, false));

    // The receipt shows the same clock the document carries.
    ASSERT_EQ(impressos.size(), 1) << Mensagens();
    if (!danfe_teste::ferramentasPDF())
        GTEST_SKIP() << "poppler-utils não instalado";
    const QDateTime relogio = QDateTime::fromString(TextoDoElemento(v.xml, QStringLiteral("dhEmi")).left(19), Qt::ISODate);
    const QString texto = TextoImpresso(0);
    EXPECT_TRUE(texto.contains(relogio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))) << texto.toStdString();
}

// The cancellation of that sale asked for from the management screen, on a
// machine set to UTC: the event says when it was asked for, in the shop's
// offset.
TEST_F(NFCeNoPrograma, CancelamentoNumaMaquinaEmUTCDizOInstanteReal)
{
    FusoDaMaquina maquina("UTC");
    Executa(QStringLiteral("INSERT INTO AUTORIZACOES (COD_AUTORIZACAO, APELIDO_AUTORIZACAO, DESCRICAO, AUTORIZADO) "
                           "VALUES (14, 'J13633', 'Cancelar NFC-e', 'S')"));
    Executa(QStringLiteral("INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1, 14)"));
    TFrmPadraoVidODo *janela = nullptr;
    const int venda = VendaAutorizadaComoAdmin(janela);
    ASSERT_NE(venda, 0) << Mensagens();
    const VendaGravada v = Le(venda);
    sefaz.responder(QStringLiteral("NFeRecepcaoEvento4"), RetEnvEvento(128, {{v.chave, 135}}));

    ASSERT_TRUE(SelecionaNaGerencia(janela, venda)) << Mensagens();
    const QDateTime antes = QDateTime::currentDateTimeUtc();
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F11);
    QTest::keyClicks(frmGerenciarNFCe->EdtNFCEJustificativa, QStringLiteral("Cliente desistiu da compra"));
    QTest::keyClick(frmGerenciarNFCe->EdtNFCEJustificativa, Qt::Key_Return);
    const QDateTime depois = QDateTime::currentDateTimeUtc();

    ASSERT_EQ(sefaz.quantidade(QStringLiteral("NFeRecepcaoEvento4")), 1) << Mensagens();
    const QString dhEvento =
        TextoDoElemento(sefaz.ultima(QStringLiteral("NFeRecepcaoEvento4")).mensagem, QStringLiteral("dhEvento"));
    EXPECT_TRUE(InstanteRealNoFuso(dhEvento, QStringLiteral("-03:00"), antes, depois));
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANCELADA_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toInt(), 1)
        << Mensagens();
}

// A PARAMETROS.TIMEZONE that is no offset of whole hours from -11:00 to
// +12:00 was written as it stood into the NFC-e and its events ("+25:00",
// "-03:30"). It is refused at start, said once naming the setting, and the
// documents take the state's offset.
class FusoDaLojaRecusado : public NFCeNoPrograma, public ::testing::WithParamInterface<const char *> {};

TEST_P(FusoDaLojaRecusado, DitoNaPartidaEOsDocumentosUsamOFusoDoEstado)
{
    const QString fuso = QLatin1String(GetParam());
    Executa(QStringLiteral("UPDATE PARAMETROS SET TIMEZONE = '%1'").arg(fuso));
    Executa(QStringLiteral("INSERT INTO AUTORIZACOES (COD_AUTORIZACAO, APELIDO_AUTORIZACAO, DESCRICAO, AUTORIZADO) "
                           "VALUES (14, 'J13633', 'Cancelar NFC-e', 'S')"));
    Executa(QStringLiteral("INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1, 14)"));
    const QString aviso =
        QStringLiteral("O fuso horário \"%1\" de PARAMETROS.TIMEZONE não é aceito: informe um número inteiro de "
                       "horas de -11:00 a +12:00 (por exemplo -03:00), ou deixe o campo vazio para usar o fuso do "
                       "estado. Até a correção, as NFC-e e os eventos usam o fuso do estado (GO, -03:00).")
            .arg(fuso);
    RespondeOProximoEnvio(sefaz);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).count(aviso), 1) << Mensagens();

    const QDateTime antes = QDateTime::currentDateTimeUtc();
    bool emitida = false;
    const int venda = Vende(emitida);
    ASSERT_TRUE(emitida) << Mensagens();
    const VendaGravada v = Le(venda);
    EXPECT_TRUE(InstanteRealNoFuso(TextoDoElemento(v.xml, QStringLiteral("dhEmi")), QStringLiteral("-03:00"), antes,
                                   QDateTime::currentDateTimeUtc()));

    sefaz.responder(QStringLiteral("NFeRecepcaoEvento4"), RetEnvEvento(128, {{v.chave, 135}}));
    ASSERT_TRUE(SelecionaNaGerencia(janela, venda)) << Mensagens();
    const QDateTime pedido = QDateTime::currentDateTimeUtc();
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F11);
    QTest::keyClicks(frmGerenciarNFCe->EdtNFCEJustificativa, QStringLiteral("Cliente desistiu da compra"));
    QTest::keyClick(frmGerenciarNFCe->EdtNFCEJustificativa, Qt::Key_Return);
    ASSERT_EQ(sefaz.quantidade(QStringLiteral("NFeRecepcaoEvento4")), 1) << Mensagens();
    const QString dhEvento =
        TextoDoElemento(sefaz.ultima(QStringLiteral("NFeRecepcaoEvento4")).mensagem, QStringLiteral("dhEvento"));
    EXPECT_TRUE(InstanteRealNoFuso(dhEvento, QStringLiteral("-03:00"), pedido, QDateTime::currentDateTimeUtc()))
        << dhEvento.toStdString();
    // Said at start only, not again at each document.
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).count(aviso), 1) << Mensagens();
}

INSTANTIATE_TEST_SUITE_P(Fusos, FusoDaLojaRecusado, ::testing::Values("+25:00", "-03:30", "-12:00", "xx"),
                         [](const ::testing::TestParamInfo<const char *> &i) { return std::to_string(i.index); });

// An authorized receipt whose stored document became ambiguous (its
// protocol says 100 and then 110) is not printed as authorized: the
// management screen says which field is wrong, and prints nothing.
TEST_F(NFCeNoPrograma, DocumentoAutorizadoAmbiguoNaoEhImpressoENomeiaOCampo)
{
    TFrmPadraoVidODo *janela = nullptr;
    const int venda = VendaAutorizadaComoAdmin(janela);
    ASSERT_NE(venda, 0) << Mensagens();
    ASSERT_EQ(impressos.size(), 1);
    const VendaGravada v = Le(venda);
    const QString ambiguo = QString(v.xml).replace(QStringLiteral("<cStat>100</cStat>"),
                                                   QStringLiteral("<cStat>100</cStat><cStat>110</cStat>"));
    ASSERT_NE(ambiguo, v.xml);
    GravaXmlDaVenda(venda, ambiguo);

    ASSERT_TRUE(SelecionaNaGerencia(janela, venda)) << Mensagens();
    prompt.limpa();
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F8);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("Erro ao imprimir a NFC-e:\rArquivo xml incorreto: o elemento infProt contém 2 "
                                         "elementos cStat; só um é aceito.")})
        << Mensagens();
    EXPECT_EQ(impressos.size(), 1);
    EXPECT_EQ(Le(venda).xml, ambiguo); // nothing written over it
}

const CasoFuso kCasosFuso[] = {
    {"maquina_em_UTC", "UTC", "-03:00", false, "-03:00"},
    {"maquina_no_fuso_do_estado", "America/Sao_Paulo", "-03:00", false, "-03:00"},
    {"maquina_em_UTC_contingencia_fuso_do_estado", "UTC", nullptr, true, "-03:00"},
    {"maquina_em_Toquio_contingencia_fuso_da_loja", "Asia/Tokyo", "-04:00", true, "-04:00"},
};

INSTANTIATE_TEST_SUITE_P(Fusos, NFCeNoFusoDaMaquina, ::testing::ValuesIn(kCasosFuso),
                         [](const ::testing::TestParamInfo<CasoFuso> &i) { return std::string(i.param.nome); });

// ---- A program killed around the send, and the next start ---------------------------

class QuedaNoEnvio : public NFCeNoPrograma, public ::testing::WithParamInterface<const char *> {};

// Killed with the note stored and its send started, nothing of it left yet
// ("pre-gravada"); killed once the station wrote that the note was about to
// leave ("saindo"); or killed by the authority's side the moment the note
// arrived, so the authorization it gave never reaches the program
// ("enviada"). A note that may have left is asked for first at the next
// start; one that cannot have left is sent; either way the sale ends with
// one NFC-e under its number and key.
TEST_P(QuedaNoEnvio, ProximoInicioConcluiAVendaComUmaSoNFCe)
{
    const QString etapa = QString::fromLatin1(GetParam());
    const bool chegou = etapa == QLatin1String("enviada");
    const bool podeTerSaido = etapa != QLatin1String("pre-gravada");
    QProcess programa;
    // Signalled from the authority's thread: held, never by its number alone.
    pdv::test::ProcessoAlvo alvo;
    std::mutex mutex;
    QString chaveEnviada, digestEnviado;
    if (chegou)
        sefaz.responderCom(kAutorizacao, [&](const TestSefaz::Requisicao &r) {
            {
                std::lock_guard lock(mutex);
                chaveEnviada = ChaveDoEnvio(r);
                digestEnviado = DigestDoEnvio(r);
            }
            alvo.Sinaliza(SIGKILL);
            return RetEnviNFe(104, QStringLiteral("Lote processado"),
                              ProtNFe(ChaveDoEnvio(r), DigestDoEnvio(r), 100, QStringLiteral("Autorizado o uso da NF-e"),
                                      kProtocolo));
        });
    IniciaVendaInterrompida(programa, etapa, base->path(), home.path(), true);
    ASSERT_TRUE(programa.waitForStarted());
    alvo.Segura(programa.processId());
    ASSERT_TRUE(programa.waitForFinished(120000));
    ASSERT_EQ(programa.exitStatus(), QProcess::CrashExit) << programa.readAll().toStdString();

    const int venda = Valor(QStringLiteral("SELECT MAX(COD_VEN) FROM VENDAS")).toInt();
    const VendaGravada antes = Le(venda);
    ASSERT_EQ(antes.chave.size(), 44);
    EXPECT_EQ(antes.etapa, podeTerSaido ? "E" : "C");
    EXPECT_TRUE(antes.protocolo.isEmpty());
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), chegou ? 1 : 0);
    if (chegou) {
        std::lock_guard lock(mutex);
        ASSERT_EQ(chaveEnviada, antes.chave);
        sefaz.responder(kConsulta, RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), antes.chave,
                                                 ProtNFe(antes.chave, digestEnviado, 100,
                                                         QStringLiteral("Autorizado o uso da NF-e"), kProtocolo)));
    } else {
        if (podeTerSaido)
            sefaz.responder(kConsulta, RetConsSitNFe(217, QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ"),
                                                     antes.chave));
        RespondeOProximoEnvio(sefaz);
    }

    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.chave, antes.chave);
    EXPECT_EQ(v.numero, 1);
    EXPECT_EQ(v.protocolo, kProtocolo);
    EXPECT_EQ(v.etapa, "F");
    EXPECT_TRUE(DocumentoValido(QStringLiteral("programa-queda-") + GetParam(), v.xml, false));
    // Asked once when it may have left, sent once in all, every request the
    // same key; printed once.
    EXPECT_EQ(sefaz.quantidade(kConsulta), podeTerSaido ? 1 : 0);
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 1);
    for (const TestSefaz::Requisicao &r : sefaz.requisicoes(kAutorizacao))
        EXPECT_EQ(ChaveDoEnvio(r), v.chave);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toInt(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT NFCE_NUMERO FROM NFCE_NUMERACAO")).toInt(), 1);
    EXPECT_EQ(impressos.size(), 1) << Mensagens();
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
}

INSTANTIATE_TEST_SUITE_P(Etapas, QuedaNoEnvio, ::testing::Values("pre-gravada", "saindo", "enviada"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return QString::fromLatin1(i.param).remove(QLatin1Char('-')).toStdString();
                         });

// ---- Killed while the authority is out of reach -------------------------------------------

struct CasoQuedaForaDoAr {
    const char *etapa;   // where the program is killed
    const char *gravada; // the stage it leaves
    bool alcancavel;     // the authority at the next start
};

void PrintTo(const CasoQuedaForaDoAr &c, std::ostream *os)
{
    *os << c.etapa << (c.alcancavel ? " / alcancavel" : " / fora do ar");
}

class QuedaForaDoAr : public NFCeNoPrograma, public ::testing::WithParamInterface<CasoQuedaForaDoAr> {};

// Automatic mode, the authority refusing every connection, the program
// killed at four moments of the emission: the closing recorded, the note
// stored with its send started, the send found not to have left, the
// contingency note stored. None of them can be at the authority: the next
// start issues the receipt (in contingency while the authority is out of
// reach, authorized once it answers; the contingency note already made is
// kept) and prints it once, with one number.
TEST_P(QuedaForaDoAr, ProximoInicioEmiteOCupomQueNaoPodeTerChegado)
{
    const CasoQuedaForaDoAr &c = GetParam();
    Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'A'"));
    AutoridadeForaDoAr();
    QProcess programa;
    IniciaVendaInterrompida(programa, QString::fromLatin1(c.etapa), base->path(), home.path(), true);
    ASSERT_TRUE(programa.waitForFinished(120000));
    ASSERT_EQ(programa.exitStatus(), QProcess::CrashExit) << programa.readAll().toStdString();
    const int venda = Valor(QStringLiteral("SELECT MAX(COD_VEN) FROM VENDAS")).toInt();
    const VendaGravada antes = Le(venda);
    EXPECT_EQ(antes.etapa, QString::fromLatin1(c.gravada));
    EXPECT_TRUE(impressos.isEmpty());

    if (c.alcancavel) {
        EscreveTabelaServicos(sefaz.tabelaServicos());
        RespondeOProximoEnvio(sefaz);
    }
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const VendaGravada v = Le(venda);
    const bool jaEmContingencia = QString::fromLatin1(c.etapa) == QLatin1String("contingencia-gravada");
    const bool autorizada = c.alcancavel && !jaEmContingencia;
    EXPECT_EQ(v.etapa, "F") << Mensagens();
    EXPECT_EQ(v.numero, 1);
    EXPECT_EQ(v.contingencia, !autorizada) << Mensagens();
    EXPECT_EQ(v.protocolo.isEmpty(), !autorizada);
    EXPECT_EQ(v.statusFiscal, autorizada ? 0 : 1);
    if (!antes.chave.isEmpty() && autorizada)
        EXPECT_EQ(v.chave, antes.chave); // the key it had, never a second document
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), autorizada ? 1 : 0);
    EXPECT_EQ(sefaz.quantidade(kConsulta), 0);
    EXPECT_EQ(impressos.size(), 1) << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT NFCE_NUMERO FROM NFCE_NUMERACAO")).toInt(), 1);
    EXPECT_TRUE(DocumentoValido(QStringLiteral("programa-fora-do-ar-") + QLatin1String(c.etapa), v.xml, false));
    if (!autorizada && !jaEmContingencia) {
        // Plain words: the sale, the receipt kept for its customer; the
        // transport's text only in the log.
        const QString avisos = prompt.textos(PromptKind::Atencao).join("\n");
        EXPECT_TRUE(avisos.contains(QStringLiteral("Venda %1: CUPOM FISCAL EMITIDO EM CONTIGÊNCIA: o cupom da NFC-e 1 "
                                                   "saiu agora; guarde-o para o cliente desta venda.")
                                        .arg(venda)))
            << Mensagens();
        for (const char *tecnico : {"127.0.0.1", "NFCE Erro no Envio", "HTTP", "URL"})
            EXPECT_FALSE(avisos.contains(QLatin1String(tecnico))) << tecnico << ": " << avisos.toStdString();
        EXPECT_TRUE(LogNFCe(venda).join("\n").contains(QStringLiteral("127.0.0.1")));
    }
}

const CasoQuedaForaDoAr kCasosQuedaForaDoAr[] = {
    {"pagamentos", "P", false},           {"pre-gravada", "C", false},         {"nao-enviada", "P", false},
    {"contingencia-gravada", "I", false}, {"pagamentos", "P", true},           {"pre-gravada", "C", true},
    {"nao-enviada", "P", true},           {"contingencia-gravada", "I", true},
};

INSTANTIATE_TEST_SUITE_P(Instantes, QuedaForaDoAr, ::testing::ValuesIn(kCasosQuedaForaDoAr),
                         [](const ::testing::TestParamInfo<CasoQuedaForaDoAr> &i) {
                             return QString::fromLatin1(i.param.etapa).remove(QLatin1Char('-')).toStdString() +
                                    (i.param.alcancavel ? "_alcancavel" : "_foraDoAr");
                         });
