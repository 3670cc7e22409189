// An authority that takes the note and never answers, nor the query by key
// that follows, through the program's own start-up: the customer leaves
// with a contingency receipt under a new number, and once the authority
// answers each sale ends with exactly one valid NFC-e, the one the customer
// took: the unanswered one cancelled by substitution when it had been
// authorized, its number voided when it had not. A program killed at any
// step of that settling completes it at the next start, nothing done twice.
// A cancellation the authority refuses for good (its deadline past), or as
// a request wrong in itself, is said once, in plain words, never sent
// again, and kept on the management screen until a manager acknowledges
// it; other refusals are tried again.
#include "apoio_programa.h"

#include "sale/data/ResolveNFCe.h"
#include "tests/support/Sinal.h"

#include "core/screens/USenhaEspecial.h"

#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>

#include <atomic>

using namespace venda_teste;
using namespace sefaz_venda;
using pdv::testnet::AutoridadeSimulada;

namespace {

struct Substituida {
    QString chave, situacao, protocolo, protResolucao;
    int numero = 0;
};

class NFCeCalada : public NFCeNoPrograma {
protected:
    void SetUp() override
    {
        NFCeNoPrograma::SetUp();
        Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'A'"));
        TemposCurtos();
    }

    // A silent send costs 5 s and its query the second left of 6: only the
    // silence ends sooner, no call that is answered is given them.
    void TemposCurtos()
    {
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEnvio"),
                 QStringLiteral("5"));
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEspera"),
                 QStringLiteral("6"));
    }
    // The station's usual send time, room for a loaded machine's answered calls.
    void TemposDaEstacao()
    {
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEnvio"),
                 QStringLiteral("30"));
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEspera"),
                 QStringLiteral("35"));
    }

    // The authority answers again, and the station's calls from now on
    // have its usual send time (a busy machine's answers take seconds).
    void FalaDeNovo()
    {
        autoridade.falar();
        TemposDaEstacao();
    }

    // A closing whose note the authority takes and never answers, nor the
    // query after it (until it speaks again); `registra`: it authorized the
    // note all the same. Skipped (the caller returns on IsSkipped()) when a
    // busy machine did not get the note to the authority within the silent
    // send's 5 s: it never had it, which is another case than this one.
    int VendeCalada(bool registra)
    {
        const int chegadas = sefaz.quantidade(AutoridadeSimulada::kAutorizacao);
        autoridade.calarProximaNota(registra);
        bool emitida = false;
        const int venda = Vende(emitida);
        EXPECT_TRUE(emitida) << Mensagens();
        const std::string log = LogNFCe(venda).join(QLatin1Char('|')).toStdString();
        if (sefaz.quantidade(AutoridadeSimulada::kAutorizacao) == chegadas && (registra || Substituidas(venda).isEmpty()))
            [&log] { GTEST_SKIP() << "máquina ocupada: a NFC-e não chegou à autoridade calada nos 5 s do envio: " << log; }();
        else // once it arrived, the station's account is that it may have been authorized
            EXPECT_FALSE(Substituidas(venda).isEmpty()) << log;
        return venda;
    }

    QList<Substituida> Substituidas(int venda)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("SELECT NFCE_CHAVE, SITUACAO, PROTOCOLO, PROT_RESOLUCAO, NFCE_NUM FROM "
                                "NFCE_SUBSTITUIDAS WHERE COD_VEN = :V ORDER BY NFCE_NUM"));
        q.paramByName(QStringLiteral("V")).setInteger(venda);
        q.open();
        QList<Substituida> r;
        for (; !q.eof(); q.next())
            r.append({q.field(0).asString().trimmed(), q.field(1).asString().trimmed(),
                      q.field(2).asString().trimmed(), q.field(3).asString().trimmed(), q.field(4).asInteger()});
        return r;
    }

    // The next cancellation event refused with `cStat`, the answer about
    // the very event sent.
    void RecusaOProximoEvento(int cStat, const QString &xMotivo)
    {
        sefaz.responderCom(AutoridadeSimulada::kEvento, [cStat, xMotivo](const TestSefaz::Requisicao &r) {
            const auto campo = [&r](const char *nome) { return ConteudoElemento(r.mensagem, QLatin1String(nome)); };
            return QStringLiteral("<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>%1"
                                  "</idLote><tpAmb>%2</tpAmb><verAplic>SIMULADA_1.00</verAplic><cOrgao>%3</cOrgao>"
                                  "<cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo><retEvento "
                                  "versao=\"1.00\"><infEvento><tpAmb>%2</tpAmb><verAplic>SIMULADA_1.00</verAplic>"
                                  "<cOrgao>%3</cOrgao><cStat>%4</cStat><xMotivo>%5</xMotivo><chNFe>%6</chNFe><tpEvento>"
                                  "%7</tpEvento><nSeqEvento>%8</nSeqEvento><dhRegEvento>%9</dhRegEvento></infEvento>"
                                  "</retEvento></retEnvEvento>")
                .arg(campo("idLote"), campo("tpAmb"), campo("cOrgao"))
                .arg(cStat)
                .arg(xMotivo, campo("chNFe"), campo("tpEvento"), campo("nSeqEvento"),
                     QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate));
        });
    }

    // The keys the authority holds as valid (authorized, not cancelled).
    QStringList Validas() const
    {
        QStringList r;
        for (const AutoridadeSimulada::Documento &d : autoridade.documentos())
            if (!d.cancelado())
                r << d.chave;
        return r;
    }

    AutoridadeSimulada autoridade{sefaz};
};

} // namespace

// Two closings, the authority silent at both: it authorized the first note
// and never got the second. Each customer gets a contingency receipt under
// the next number; the next start, with the authority answering, cancels
// the first note by substitution and voids the second's number, sends the
// two contingency documents, prints nothing (the customers have theirs) and
// says per sale what it did. A start after that sends nothing.
TEST_F(NFCeCalada, CadaClienteLevaUmCupomECadaVendaTerminaComUmaSoNFCeValida)
{
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const int autorizada = VendeCalada(true);
    if (IsSkipped())
        return;
    const VendaGravada a = Le(autorizada);
    EXPECT_EQ(a.numero, 2);
    EXPECT_TRUE(a.contingencia);
    EXPECT_TRUE(a.protocolo.isEmpty());
    EXPECT_EQ(a.etapa, "F");
    EXPECT_EQ(a.chave.mid(34, 1), "9"); // the emission type in the key
    EXPECT_TRUE(DocumentoValido(QStringLiteral("calada-contingencia"), a.xml, false));
    QList<Substituida> ta = Substituidas(autorizada);
    ASSERT_EQ(ta.size(), 1);
    EXPECT_EQ(ta[0].numero, 1);
    EXPECT_EQ(ta[0].situacao, "Q");
    EXPECT_NE(ta[0].chave, a.chave);
    EXPECT_FALSE(autoridade.documento(ta[0].chave).nProt.isEmpty()); // authorized, unknown to the station
    ASSERT_EQ(impressos.size(), 1);
    // Said to the cashier at once: which sale, the receipt to hand over, what
    // happens to the note sent first; the transport's words in the log.
    QStringList avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("CUPOM FISCAL EMITIDO EM CONTIGÊNCIA\rVenda %1: entregue ao cliente "
                                                    "o cupom que acabou de sair, o da NFC-e 2.\rA SEFAZ não respondeu ao "
                                                    "envio da NFC-e 1")
                                         .arg(autorizada)))
        << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("A venda fica só com a NFC-e 2."))) << avisos[0].toStdString();
    const QStringList log = LogNFCe(autorizada);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("NFCE Erro no Envio:\r"))) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains(ta[0].chave)) << log.last().toStdString();

    prompt.limpa();
    const int perdida = VendeCalada(false);
    if (IsSkipped())
        return;
    const VendaGravada b = Le(perdida);
    EXPECT_EQ(b.numero, 4);
    EXPECT_TRUE(b.contingencia);
    QList<Substituida> tb = Substituidas(perdida);
    ASSERT_EQ(tb.size(), 1);
    EXPECT_EQ(tb[0].numero, 3);
    EXPECT_TRUE(autoridade.documento(tb[0].chave).chave.isEmpty());
    EXPECT_EQ(impressos.size(), 2);

    // The next start, the authority answering.
    FalaDeNovo();
    FinalizaPrograma();
    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const VendaGravada a2 = Le(autorizada);
    EXPECT_EQ(a2.chave, a.chave);
    EXPECT_EQ(a2.numero, 2);
    EXPECT_FALSE(a2.protocolo.isEmpty());
    EXPECT_EQ(a2.statusFiscal, 0);
    EXPECT_EQ(a2.etapa, "F");
    ta = Substituidas(autorizada);
    ASSERT_EQ(ta.size(), 1);
    EXPECT_EQ(ta[0].situacao, "C");
    const AutoridadeSimulada::Documento cancelado = autoridade.documento(ta[0].chave);
    EXPECT_EQ(cancelado.eventoCancelamento, "110112");
    EXPECT_EQ(cancelado.chaveSubstituta, a.chave);
    EXPECT_EQ(ta[0].protResolucao, cancelado.protCancelamento);
    EXPECT_EQ(ta[0].protocolo, cancelado.nProt);

    const VendaGravada b2 = Le(perdida);
    EXPECT_EQ(b2.chave, b.chave);
    EXPECT_FALSE(b2.protocolo.isEmpty());
    tb = Substituidas(perdida);
    ASSERT_EQ(tb.size(), 1);
    EXPECT_EQ(tb[0].situacao, "I");
    const QList<AutoridadeSimulada::Inutilizacao> inutilizadas = autoridade.inutilizacoes();
    ASSERT_EQ(inutilizadas.size(), 1);
    EXPECT_EQ(inutilizadas[0].serie, 1);
    EXPECT_EQ(inutilizadas[0].inicial, 3);
    EXPECT_EQ(inutilizadas[0].final, 3);
    EXPECT_EQ(tb[0].protResolucao, inutilizadas[0].nProt);

    // One valid document per sale, the one its customer holds.
    EXPECT_EQ(Validas(), QStringList({a.chave, b.chave}));
    EXPECT_EQ(impressos.size(), 2);
    avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("Venda %1: a NFC-e 1, enviada sem resposta, tinha sido autorizada "
                                                  "pela SEFAZ e foi cancelada por substituição pela NFC-e 2")
                                       .arg(autorizada)))
        << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("Venda %1: a NFC-e 3, enviada sem resposta, não chegou à SEFAZ: o "
                                                  "número 3 foi inutilizado")
                                       .arg(perdida)))
        << avisos[0].toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT NFCE_NUMERO FROM NFCE_NUMERACAO")).toInt(), 4);

    // Settled: the next start asks nothing.
    FinalizaPrograma();
    prompt.limpa();
    const int pedidos = sefaz.quantidade();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(sefaz.quantidade(), pedidos);
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
}

// The management screen's send (F6) settles the sale while the program
// runs: the contingency document sent and printed as authorized, the note
// sent first cancelled by substitution, the cashier told.
TEST_F(NFCeCalada, EnviarDaGerenciaCancelaANotaAutorizadaPelaQueOClienteLevou)
{
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const int venda = VendeCalada(true);
    if (IsSkipped())
        return;
    const VendaGravada antes = Le(venda);
    const QString primeira = Substituidas(venda).value(0).chave;
    ASSERT_EQ(impressos.size(), 1);
    prompt.limpa();

    FalaDeNovo();
    ASSERT_TRUE(SelecionaNaGerencia(janela, venda));
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F6);
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.chave, antes.chave);
    EXPECT_FALSE(v.protocolo.isEmpty()) << Mensagens();
    EXPECT_EQ(Substituidas(venda).value(0).situacao, "C");
    EXPECT_EQ(autoridade.documento(primeira).chaveSubstituta, antes.chave);
    EXPECT_EQ(Validas(), QStringList{antes.chave});
    // Sent from the screen, it prints as authorized, as any contingency receipt sent there.
    EXPECT_EQ(impressos.size(), 2);
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Venda %1: a NFC-e 1, enviada sem resposta, tinha sido autorizada").arg(venda)))
        << avisos[0].toStdString();
}

// ---- A note left unanswered by a stop ------------------------------------------------

struct CasoParadaCalada {
    const char *etapa; // where the first program stopped
    bool chegou;       // the authority had authorized the note
};

void PrintTo(const CasoParadaCalada &c, std::ostream *os)
{
    *os << c.etapa;
}

class ParadaCalada : public NFCeCalada, public ::testing::WithParamInterface<CasoParadaCalada> {};

// Killed while the note was leaving ("saindo") or the moment the authority
// authorized it ("enviada"): the next start asks for it, the authority is
// silent, and the sale gets its contingency receipt under a new number (kept
// for the customer); the start after that settles the note sent first.
TEST_P(ParadaCalada, ProximoInicioEmiteEmContingenciaEDepoisResolve)
{
    const CasoParadaCalada &c = GetParam();
    const QString etapa = QString::fromLatin1(c.etapa);
    // Signalled from the authority's thread: held, never by its number alone.
    pdv::test::ProcessoAlvo alvo;
    if (c.chegou)
        autoridade.aoRegistrar([&alvo](const QString &servico) {
            if (servico == AutoridadeSimulada::kAutorizacao)
                alvo.Sinaliza(SIGKILL);
        });
    // The first program's note is answered (or it stops before): the usual time.
    TemposDaEstacao();
    QProcess programa;
    IniciaVendaInterrompida(programa, c.chegou ? QStringLiteral("nenhuma") : etapa, base->path(), home.path(), true);
    ASSERT_TRUE(programa.waitForStarted());
    alvo.Segura(programa.processId());
    ASSERT_TRUE(programa.waitForFinished(120000));
    ASSERT_EQ(programa.exitStatus(), QProcess::CrashExit) << programa.readAll().toStdString();
    autoridade.aoRegistrar({});
    const int venda = Valor(QStringLiteral("SELECT MAX(COD_VEN) FROM VENDAS")).toInt();
    const VendaGravada antes = Le(venda);
    ASSERT_EQ(antes.etapa, "E");
    EXPECT_EQ(!autoridade.documento(antes.chave).chave.isEmpty(), c.chegou);

    autoridade.calar(AutoridadeSimulada::kConsulta);
    TemposCurtos();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.numero, 2);
    EXPECT_TRUE(v.contingencia);
    EXPECT_EQ(v.etapa, "F");
    EXPECT_EQ(Substituidas(venda).value(0).chave, antes.chave);
    EXPECT_EQ(impressos.size(), 1);
    const QString aviso = prompt.textos(PromptKind::Atencao).join(QLatin1Char('\n'));
    EXPECT_TRUE(aviso.contains(QStringLiteral("Venda %1: CUPOM FISCAL EMITIDO EM CONTIGÊNCIA: o cupom da NFC-e 2 saiu "
                                              "agora; guarde-o para o cliente desta venda.")
                                   .arg(venda)))
        << aviso.toStdString();

    FalaDeNovo();
    FinalizaPrograma();
    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(Substituidas(venda).value(0).situacao, c.chegou ? "C" : "I");
    EXPECT_EQ(autoridade.inutilizacoes().size(), c.chegou ? 0 : 1);
    EXPECT_EQ(autoridade.eventosRegistrados(), c.chegou ? 1 : 0);
    EXPECT_EQ(Validas(), QStringList{v.chave});
    EXPECT_FALSE(Le(venda).protocolo.isEmpty());
    EXPECT_EQ(impressos.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Etapas, ParadaCalada,
                         ::testing::Values(CasoParadaCalada{"saindo", false}, CasoParadaCalada{"enviada", true}),
                         [](const ::testing::TestParamInfo<CasoParadaCalada> &i) { return std::string(i.param.etapa); });

// ---- Killed while settling -------------------------------------------------------------

// The program that is killed while it settles the notes left unanswered:
// runs only when the test below starts it.
TEST(ProgramaInterrompido, Resolve)
{
    const QString etapa = qEnvironmentVariable("PDV_RESOLVE_ETAPA");
    if (etapa.isEmpty())
        GTEST_SKIP() << "processo filho: executado pelo teste de queda na resolução";
    ScriptedPromptService prompt;
    const std::unique_ptr<TDM> dm = AbreModuloInterrompido();
    InstalaEmissaoNFCe();
    DefineObservadorEmissao([etapa](const QString &e) {
        if (e == etapa)
            MorreAgora();
    });
    // The start-up's check, as the company choice runs it.
    ConcluiVendasPendentes();
    FAIL() << "o programa não parou em " << etapa.toStdString();
}

namespace {

struct CasoQuedaResolucao {
    const char *nome;
    bool autorizada;     // the authority had authorized the note sent first
    const char *etapa;   // killed by the program at this step...
    const char *servico; // ...or by the authority once it registered this
};

void PrintTo(const CasoQuedaResolucao &c, std::ostream *os)
{
    *os << c.nome;
}

} // namespace

class QuedaNaResolucao : public NFCeCalada, public ::testing::WithParamInterface<CasoQuedaResolucao> {};

// A sale replaced in contingency, then a program killed at each step of the
// settling: at the query's answer written, at the substitute authorized
// (its answer lost, or written), at the cancellation event or the voiding
// registered (their answers lost). The next start completes it: the note
// cancelled or its number voided once, the substitute authorized once.
TEST_P(QuedaNaResolucao, ProximoInicioConcluiSemFazerNadaDuasVezes)
{
    const CasoQuedaResolucao &c = GetParam();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const int venda = VendeCalada(c.autorizada);
    if (IsSkipped())
        return;
    const VendaGravada antes = Le(venda);
    const QString primeira = Substituidas(venda).value(0).chave;
    FinalizaPrograma();
    FalaDeNovo();

    pdv::test::ProcessoAlvo alvo;
    const QString servico = QString::fromLatin1(c.servico);
    autoridade.aoRegistrar([&alvo, servico](const QString &s) {
        if (s == servico)
            alvo.Sinaliza(SIGKILL);
    });
    QProcess programa;
    IniciaProgramaInterrompido(programa, QStringLiteral("Resolve"), base->path(), home.path(),
                               {{QStringLiteral("PDV_RESOLVE_ETAPA"),
                                 servico.isEmpty() ? QString::fromLatin1(c.etapa) : QStringLiteral("nenhuma")}});
    ASSERT_TRUE(programa.waitForStarted());
    alvo.Segura(programa.processId());
    ASSERT_TRUE(programa.waitForFinished(120000));
    ASSERT_EQ(programa.exitStatus(), QProcess::CrashExit)
        << programa.readAll().toStdString() << LogNFCe(venda).join(QLatin1Char('|')).toStdString();
    autoridade.aoRegistrar({});
    EXPECT_NE(Substituidas(venda).value(0).situacao, c.autorizada ? "C" : "I");

    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.chave, antes.chave);
    EXPECT_FALSE(v.protocolo.isEmpty()) << Mensagens();
    EXPECT_EQ(v.statusFiscal, 0);
    EXPECT_EQ(Substituidas(venda).value(0).situacao, c.autorizada ? "C" : "I") << Mensagens();
    EXPECT_EQ(autoridade.eventosRegistrados(), c.autorizada ? 1 : 0);
    EXPECT_EQ(autoridade.inutilizacoes().size(), c.autorizada ? 0 : 1);
    EXPECT_EQ(autoridade.documento(primeira).cancelado(), c.autorizada);
    EXPECT_EQ(Validas(), QStringList{antes.chave});
    // The customer has his receipt: nothing printed after the closing.
    EXPECT_EQ(impressos.size(), 1);
}

const CasoQuedaResolucao kCasosQuedaResolucao[] = {
    {"consultada_autorizada", true, "tentativa-consultada", ""},
    {"substituta_registrada", true, "", "NFeAutorizacao4"},
    {"substituta_gravada", true, "substituta-autorizada", ""},
    {"cancelamento_registrado", true, "", "NFeRecepcaoEvento4"},
    {"substituta_registrada_sem_nota", false, "", "NFeAutorizacao4"},
    {"inutilizacao_registrada", false, "", "NFeInutilizacao4"},
};

INSTANTIATE_TEST_SUITE_P(Passos, QuedaNaResolucao, ::testing::ValuesIn(kCasosQuedaResolucao),
                         [](const ::testing::TestParamInfo<CasoQuedaResolucao> &i) { return std::string(i.param.nome); });

// ---- The cancellation refused ----------------------------------------------------------

namespace {

struct CasoRecusa {
    const char *nome;
    int cStat;
    const char *xMotivo;
    bool definitiva; // the authority will never cancel it
    const char *dito;  // what the cashier reads of it
};

void PrintTo(const CasoRecusa &c, std::ostream *os)
{
    *os << c.nome;
}

} // namespace

class RecusaDoCancelamento : public NFCeCalada, public ::testing::WithParamInterface<CasoRecusa> {};

// The note sent first was authorized, and its cancellation by substitution
// is refused at the start that settles it. A final refusal (the deadline
// past, 501 or 770) leaves both documents valid, is recorded, said once in
// plain words with what the shop must do, and never sent again; so is a
// request the authority refuses as wrong in itself (its sequence, protocol
// or author), which would get the same answer for ever. A duplicate event
// (573) whose query shows no cancellation is said to be unconfirmed and
// asked again; a service paused is tried again at the next start. None reads as the authority's silence, nor
// promises a cancellation once the substitute is authorized: it is.
TEST_P(RecusaDoCancelamento, DefinitivaDitaUmaVezENuncaMaisEnviada)
{
    const CasoRecusa &c = GetParam();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const int venda = VendeCalada(true);
    if (IsSkipped())
        return;
    const VendaGravada antes = Le(venda);
    const QString primeira = Substituidas(venda).value(0).chave;
    FinalizaPrograma();
    FalaDeNovo();
    RecusaOProximoEvento(c.cStat, QString::fromUtf8(c.xMotivo));

    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kEvento), 1);
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.chave, antes.chave);
    EXPECT_FALSE(v.protocolo.isEmpty()) << Mensagens();
    EXPECT_EQ(Substituidas(venda).value(0).situacao, c.definitiva ? "R" : "A");
    EXPECT_EQ(Validas(), (QStringList{primeira, antes.chave}));
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("Venda %1: ").arg(venda))) << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(QString::fromUtf8(c.dito))) << avisos[0].toStdString();
    EXPECT_FALSE(avisos[0].contains(QStringLiteral("não respondeu"))) << avisos[0].toStdString();
    EXPECT_FALSE(avisos[0].contains(QStringLiteral("assim que a 2 for autorizada"))) << avisos[0].toStdString();
    EXPECT_FALSE(avisos[0].contains(QStringLiteral("que o confirma"))) << avisos[0].toStdString();
    if (c.definitiva) {
        EXPECT_EQ(Valor(QStringLiteral("SELECT CSTAT_RESOLUCAO || ' ' || MOTIVO_RESOLUCAO FROM NFCE_SUBSTITUIDAS WHERE "
                                       "NFCE_CHAVE = '%1'")
                            .arg(primeira))
                      .toString(),
                  QStringLiteral("%1 ").arg(c.cStat) + QString::fromUtf8(c.xMotivo));
        EXPECT_TRUE(avisos[0].contains(QStringLiteral("A loja deve levar o caso ao contador"))) << avisos[0].toStdString();
        EXPECT_TRUE(LogNFCe(venda).filter(QStringLiteral("recusado de vez")).size() == 1);
    }

    // The next start: a final refusal is neither sent nor said again; the
    // others go out again (and pass this time).
    FinalizaPrograma();
    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kEvento), c.definitiva ? 1 : 2);
    EXPECT_EQ(Substituidas(venda).value(0).situacao, c.definitiva ? "R" : "C");
    if (c.definitiva) {
        EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
        EXPECT_EQ(Validas(), (QStringList{primeira, antes.chave}));
        // Still waiting for the manager, in the same words.
        const QList<RecusaDefinitiva> recusas = RecusasSemCiencia();
        ASSERT_EQ(recusas.size(), 1);
        EXPECT_TRUE(TextoRecusaDefinitiva(recusas[0]).contains(QString::fromUtf8(c.dito)))
            << TextoRecusaDefinitiva(recusas[0]).toStdString();
    } else {
        EXPECT_EQ(Validas(), QStringList{antes.chave});
    }
}

const CasoRecusa kCasosRecusa[] = {
    {"prazo_501", 501, "Rejeição: Pedido de Cancelamento intempestivo (NF-e autorizada a mais de 7 dias)", true,
     "as NFC-e 1 e 2 estão as duas autorizadas na SEFAZ para esta venda: a 1, enviada sem resposta, foi substituída "
     "pela 2, a do cupom do cliente, e a SEFAZ não cancela mais a 1: o prazo de cancelamento já passou (respondeu 501"},
    {"circulacao_219", 219, "Rejeição: Circulação da NF-e verificada", true,
     "e a SEFAZ não cancela mais a 1: a SEFAZ já registrou a circulação da mercadoria (respondeu 219"},
    {"prazo_770", 770, "Rejeição: NFC-e autorizada há mais de 24 horas.", true,
     "e a SEFAZ não cancela mais a 1: o prazo de cancelamento, de 24 horas depois da autorização, já passou "
     "(respondeu 770 - Rejeição: NFC-e autorizada há mais de 24 horas.). O programa não pede mais o cancelamento."},
    // The request itself is wrong: as it is, it gets the same answer for ever.
    {"sequencia_594", 594, "Rejeição: O número de sequencia do evento informado é maior que o permitido", true,
     "e a SEFAZ recusou o pedido de cancelamento da 1 porque o número de sequência do evento no pedido é maior que o "
     "permitido (respondeu 594 - Rejeição: O número de sequencia do evento informado é maior que o permitido). "
     "Enviado como está, o pedido teria sempre a mesma resposta: o programa não o envia mais."},
    {"protocolo_222", 222, "Rejeição: Protocolo de Autorização de Uso difere do cadastrado", true,
     "porque o protocolo de autorização que o pedido informa difere do que a SEFAZ tem registrado para a NFC-e "
     "(respondeu 222 - Rejeição: Protocolo de Autorização de Uso difere do cadastrado)"},
    {"autor_574", 574, "Rejeição: O autor do evento diverge do emissor da NF-e", true,
     "porque o autor do pedido (o CNPJ informado nele) difere do emitente da NFC-e (respondeu 574 - Rejeição: O autor do "
     "evento diverge do emissor da NF-e)"},
    // The authority says it holds the event; the query shows the note
    // authorized: nothing is taken for done, and nothing is said to confirm it.
    {"duplicado_573", 573, "Rejeição: Duplicidade de Evento", false,
     "a SEFAZ respondeu ao pedido de cancelamento da NFC-e 1, enviada sem resposta, que já tem um evento igual "
     "registrado (573 - Rejeição: Duplicidade de Evento), mas a consulta da 1 respondeu 100 - Autorizado o uso da "
     "NF-e: o cancelamento da 1 ainda não está confirmado, e ela segue autorizada na SEFAZ. A NFC-e 2, a do cupom do "
     "cliente, está autorizada. Na próxima abertura do programa e em Gerenciar NFC-e (F6), o cancelamento da 1 é "
     "pedido de novo e conferido pela consulta."},
    {"paralisado_108", 108, "Serviço Paralisado Momentaneamente (curto prazo)", false,
     "a NFC-e 1, enviada sem resposta, foi autorizada pela SEFAZ e ainda não foi cancelada: a SEFAZ respondeu: 108 - "
     "Serviço Paralisado Momentaneamente (curto prazo). A NFC-e 2, a do cupom do cliente, está autorizada; o "
     "cancelamento da 1 é pedido de novo na próxima abertura do programa e em Gerenciar NFC-e (F6)."},
};

INSTANTIATE_TEST_SUITE_P(Respostas, RecusaDoCancelamento, ::testing::ValuesIn(kCasosRecusa),
                         [](const ::testing::TestParamInfo<CasoRecusa> &i) { return std::string(i.param.nome); });

// The management screen: a final refusal stays above the list, in plain
// words, through searches and sends (F6 sends no event), until the manager
// acknowledges it with the cancellation's special password (the cashier
// cannot); who and when are kept and the notice leaves.
TEST_F(NFCeCalada, RecusaDefinitivaFicaNaGerenciaAteOGerenteDarCiente)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const int venda = VendeCalada(true);
    if (IsSkipped())
        return;
    const QString primeira = Substituidas(venda).value(0).chave;
    FalaDeNovo();
    RecusaOProximoEvento(501, QStringLiteral("Rejeição: Pedido de Cancelamento intempestivo (NF-e autorizada a mais de "
                                             "7 dias)"));
    ASSERT_TRUE(SelecionaNaGerencia(janela, venda)) << Mensagens();
    TfrmGerenciarNFCe *tela = frmGerenciarNFCe;
    EXPECT_FALSE(tela->pnlRecusas->isVisibleTo(tela));
    prompt.limpa();
    QTest::keyClick(tela->DBGridCF, Qt::Key_F6);
    EXPECT_EQ(Substituidas(venda).value(0).situacao, "R") << Mensagens();
    ASSERT_EQ(prompt.textos(PromptKind::Atencao).size(), 1) << Mensagens();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao)[0].contains(QStringLiteral("estão as duas autorizadas")))
        << Mensagens();
    ASSERT_TRUE(tela->pnlRecusas->isVisibleTo(tela));
    const QString aviso = tela->lblRecusas->text();
    EXPECT_TRUE(aviso.contains(QStringLiteral("Venda %1: as NFC-e 1 e 2 estão as duas autorizadas").arg(venda)))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("o gerente marca \"Ciente\""))) << aviso.toStdString();

    // Sent again from the screen: no event goes out, the notice stays.
    const int eventos = sefaz.quantidade(AutoridadeSimulada::kEvento);
    ASSERT_TRUE(SelecionaNaGerencia(janela, venda)) << Mensagens();
    QTest::keyClick(tela->DBGridCF, Qt::Key_F6);
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kEvento), eventos);
    EXPECT_TRUE(tela->pnlRecusas->isVisibleTo(tela));

    // The password window left: still there. The manager's password: gone, recorded.
    QTimer vigia;
    QString senha;
    vigia.setInterval(0);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        TFrmSenhaEspecial *s = FrmSenhaEspecial.data();
        if (!s || !s->isVisible() || s->property("respondida").toBool())
            return;
        s->setProperty("respondida", true);
        if (senha.isEmpty()) {
            s->btnCancelarClick();
            return;
        }
        s->meSenha->setText(senha);
        s->btnConfirmarClick();
    });
    vigia.start();
    QTest::keyClick(tela->DBGridCF, Qt::Key_F4);
    EXPECT_TRUE(tela->pnlRecusas->isVisibleTo(tela));
    EXPECT_TRUE(Valor(QStringLiteral("SELECT CIENTE_DATA_HORA FROM NFCE_SUBSTITUIDAS WHERE NFCE_CHAVE = '%1'").arg(primeira))
                    .isNull());
    senha = QStringLiteral("1234");
    QTest::keyClick(tela->DBGridCF, Qt::Key_F4);
    vigia.stop();
    EXPECT_FALSE(tela->pnlRecusas->isVisibleTo(tela)) << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT CIENTE_USU FROM NFCE_SUBSTITUIDAS WHERE NFCE_CHAVE = '%1' AND "
                                   "CIENTE_DATA_HORA IS NOT NULL")
                        .arg(primeira))
                  .toInt(),
              1);
    EXPECT_EQ(LogNFCe(venda).filter(QStringLiteral("ficou ciente")).size(), 1);
    // Still both valid: the acknowledgement changes nothing at the authority.
    EXPECT_EQ(Validas().size(), 2);
    QTest::keyClick(tela->DBGridCF, Qt::Key_F5);
    EXPECT_FALSE(tela->pnlRecusas->isVisibleTo(tela));
}

// An answer about another document is no silence: the settling's query
// answered so says what it got, and the contingency receipt of a sale whose
// send and query got no usable answer names the authority, not the shop's
// link, as its reason.
TEST_F(NFCeCalada, RespostaRecusadaNaoEDitaComoSilencio)
{
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const int venda = VendeCalada(true);
    if (IsSkipped())
        return;
    const VendaGravada antes = Le(venda);
    EXPECT_TRUE(antes.xml.contains(QStringLiteral("<xJust>A SEFAZ nao respondeu ao envio da NFC-e nem a consulta."
                                                  "</xJust>")))
        << antes.xml.toStdString();
    EXPECT_FALSE(antes.xml.contains(QStringLiteral("internet")));
    const QString primeira = Substituidas(venda).value(0).chave;
    FinalizaPrograma();
    FalaDeNovo();
    // The settling's query answered about another key.
    const QString outra = OutraChave(primeira);
    sefaz.responder(kConsulta, RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), outra,
                                             ProtNFe(outra, QStringLiteral("AAAA"))));
    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(Substituidas(venda).value(0).situacao, "Q");
    const QString aviso = prompt.textos(PromptKind::Atencao).join(QLatin1Char('\n'));
    EXPECT_TRUE(aviso.contains(QStringLiteral("Venda %1: ainda não se sabe se a NFC-e 1, enviada sem resposta, foi "
                                              "autorizada: a SEFAZ respondeu, mas a resposta não pôde ser usada: ")
                                   .arg(venda)))
        << aviso.toStdString();
    EXPECT_FALSE(aviso.contains(QStringLiteral("a SEFAZ não respondeu"))) << aviso.toStdString();
}

// A settling's query that contradicts itself (a denial beside the note's
// authorization) is no denial: the attempt is not closed as "denegada", the
// cashier reads which field disagreed, and the next start, the authority
// answering as it holds, cancels it.
TEST_F(NFCeCalada, ConsultaQueSeContradizNaoEhTomadaPorDenegacao)
{
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const int venda = VendeCalada(true);
    if (IsSkipped())
        return;
    const VendaGravada antes = Le(venda);
    const QString primeira = Substituidas(venda).value(0).chave;
    FinalizaPrograma();
    FalaDeNovo();
    sefaz.responder(kConsulta, RetConsSitNFe(110, QStringLiteral("Uso Denegado"), primeira,
                                             ProtNFe(primeira, QStringLiteral("AAAA"))));
    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(Substituidas(venda).value(0).situacao, "Q");
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kEvento), 0);
    const QString aviso = prompt.textos(PromptKind::Atencao).join(QLatin1Char('\n'));
    EXPECT_TRUE(aviso.contains(QStringLiteral("Venda %1: ainda não se sabe se a NFC-e 1, enviada sem resposta, foi "
                                              "autorizada: a SEFAZ respondeu, mas a resposta não pôde ser usada: ")
                                   .arg(venda)))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("(protNFe/infProt/cStat) é 100"))) << aviso.toStdString();
    EXPECT_FALSE(aviso.contains(QStringLiteral("denegada"))) << aviso.toStdString();

    FinalizaPrograma();
    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(Substituidas(venda).value(0).situacao, "C") << Mensagens();
    EXPECT_EQ(Validas(), QStringList{antes.chave});
}

// The voiding of a number the authority holds voided already (256: a number
// of the range is voided) settles the attempt as voided, says so without a
// protocol it did not give, and is not asked again.
TEST_F(NFCeCalada, NumeroJaInutilizadoNaSefazResolveATentativa)
{
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const int venda = VendeCalada(false);
    if (IsSkipped())
        return;
    FinalizaPrograma();
    FalaDeNovo();
    sefaz.responderCom(AutoridadeSimulada::kInutilizacao, [](const TestSefaz::Requisicao &r) {
        QString resposta = RetInutNFe(256, QStringLiteral("Rejeição: Uma NF-e da faixa já está inutilizada na Base de "
                                                          "dados da SEFAZ"),
                                      r.mensagem);
        return resposta.remove(QRegularExpression(QStringLiteral("<nProt>[0-9]*</nProt>")));
    });
    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(Substituidas(venda).value(0).situacao, "I") << Mensagens();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao)
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Venda %1: a NFC-e 1, enviada sem resposta, não chegou à SEFAZ: o número 1 "
                                             "já estava inutilizado na SEFAZ. A venda fica só com a NFC-e 2")
                                  .arg(venda)))
        << Mensagens();
    FinalizaPrograma();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kInutilizacao), 1);
}
