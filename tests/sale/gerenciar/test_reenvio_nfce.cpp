// "Enviar NFC-e" and "Consultar NFC-e" against the loopback authority: a
// contingency receipt sent as it was printed, a receipt that went out and
// never got its answer settled by the query, and the query's answers stored
// as what they are.
#include "apoio_gerenciar.h"

using namespace gerenciar_teste;

namespace {

// Each test makes its sale first and calls UsaAutoridadeLoopback() after it, then opens the screen
// and presses a key, so that what reaches sefaz comes from the screen.
class ReenvioNFCe : public GerenciarNFCe {
protected:
    VendaGravada Le(int venda) { return LeVendaGravada(*base, venda); }
    // What "Enviar NFC-e" says of a receipt it got authorized.
    static QString Autorizada(const VendaGravada &v)
    {
        return QStringLiteral("NFC-e nº %1 série 1 autorizada\rProtocolo: %2").arg(v.numero).arg(v.protocolo);
    }
};

const QString kNaoConsta = QString::fromUtf8("Rejeição: NF-e não consta na base de dados da SEFAZ");

} // namespace

TEST_F(ReenvioNFCe, ContingenciaReenviadaFicaAutorizadaComODocumentoImpresso)
{
    const int venda = VendaContingencia();
    const VendaGravada antes = Le(venda);
    ASSERT_EQ(antes.statusFiscal, 1);
    // Position 34, counted from zero, is the emission type digit of the 44-digit key: state 2,
    // year and month 4, CNPJ 14, model 2, series 3 and number 9 come before it. The 9 is offline
    // contingency, the same value looked for in tpEmis below.
    ASSERT_EQ(antes.chave.mid(34, 1), "9");
    UsaAutoridadeLoopback();
    // Emptied here so that the list compared after F6 holds what F6 printed and nothing from the
    // sale.
    impressora->impressos.clear();
    // Not at the authority yet; then the very document sent is authorized.
    sefaz.responder(kConsulta, RetConsSitNFe(217, kNaoConsta, antes.chave));
    RespondeOProximoEnvio(sefaz);

    AbreTela();
    // The screen is searched without MostraTudo(), so finding the sale shows that it is listed
    // among the unauthorized. The Linha() check after the sending relies on the same search.
    ASSERT_TRUE(Seleciona(venda)) << "a contingency receipt is not authorized yet";
    Tecla(Qt::Key_F6);

    const VendaGravada depois = Le(venda);
    EXPECT_EQ(depois.protocolo, kProtocolo) << Mensagens();
    EXPECT_EQ(depois.statusFiscal, 0);
    EXPECT_EQ(depois.etapa, "F");
    EXPECT_EQ(depois.chave, antes.chave);
    // What went out is the document printed in contingency, untouched.
    ASSERT_EQ(sefaz.quantidade(kAutorizacao), 1);
    const TestSefaz::Requisicao envio = sefaz.ultima(kAutorizacao);
    EXPECT_EQ(ChaveDoEnvio(envio), antes.chave);
    // The same key alone would not prove it: a document made again could keep the key and differ
    // inside. The digest is taken over the signed content, so it changes with any change there.
    EXPECT_EQ(DigestDoEnvio(envio), AutoridadeTeste::Digest(antes.xml));
    EXPECT_TRUE(envio.mensagem.contains("<tpEmis>9</tpEmis>"));
    EXPECT_TRUE(depois.xml.contains("<nfeProc"));
    // The protocol is looked for as the exact text the authority answered, built again from the
    // same key and digest, so storing it rewritten would fail here.
    EXPECT_TRUE(depois.xml.contains(ProtNFe(antes.chave, DigestDoEnvio(envio))));
    EXPECT_TRUE(DocumentoValido(QStringLiteral("gerenciar-contingencia"), depois.xml, false));
    EXPECT_EQ(impressora->impressos, QStringList{antes.chave + "|" + kProtocolo + "|1"});
    // The list was searched again: it is no longer among the unauthorized.
    EXPECT_EQ(Linha(venda), -1);
    // The operator is told what was done.
    EXPECT_EQ(Atencoes(), QStringList{Autorizada(depois)});
    // Looks at the query as well as the sending, since requisicoes() is read whole.
    for (const auto &r : sefaz.requisicoes())
        EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
}

TEST_F(ReenvioNFCe, ContingenciaRecusadaFicaComoEstavaENoLog)
{
    const int venda = VendaContingencia();
    const VendaGravada antes = Le(venda);
    UsaAutoridadeLoopback();
    sefaz.responder(kConsulta, RetConsSitNFe(217, kNaoConsta, antes.chave));
    // The query has to answer 217 first: that is what leads F6 on to the sending, where the
    // rejection is then given.
    RespondeOProximoEnvio(sefaz, 778, QString::fromUtf8("Rejeição: Informado NCM inexistente"));
    AbreTela();
    ASSERT_TRUE(Seleciona(venda));
    Tecla(Qt::Key_F6);
    const VendaGravada depois = Le(venda);
    // A rejection must leave the receipt ready for another try: no protocol, fiscal status still 1
    // and the printed document unchanged.
    EXPECT_TRUE(depois.protocolo.isEmpty());
    EXPECT_EQ(depois.statusFiscal, 1);
    EXPECT_EQ(depois.xml, antes.xml);
    const QString motivo = QString::fromUtf8("NFCE Rejeitada:\r778: Rejeição: Informado NCM inexistente");
    EXPECT_EQ(Atencoes(), QStringList{motivo});
    EXPECT_EQ(LogNFCe(venda).last(), motivo);
    EXPECT_TRUE(impressora->impressos.isEmpty());
}

TEST_F(ReenvioNFCe, NumeradaSemRespostaResolvidaPelaConsultaSemEnviarDeNovo)
{
    // Leaves a sale at stage E, with its document stored but no protocol. The three assertions
    // below hold the test to that starting point.
    const int venda = VendaSemResposta();
    const VendaGravada antes = Le(venda);
    ASSERT_EQ(antes.etapa, "E");
    ASSERT_TRUE(antes.protocolo.isEmpty());
    ASSERT_FALSE(antes.xml.isEmpty());
    UsaAutoridadeLoopback();
    impressora->impressos.clear();
    // The protocol answered has to carry the digest of the stored document, for it is joined to
    // that document when the sale is settled.
    const QString digest = AutoridadeTeste::Digest(antes.xml);
    sefaz.responder(kConsulta, RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), antes.chave,
                                             ProtNFe(antes.chave, digest)));

    AbreTela();
    ASSERT_TRUE(Seleciona(venda));
    Tecla(Qt::Key_F6);

    const VendaGravada depois = Le(venda);
    EXPECT_EQ(depois.protocolo, kProtocolo) << Mensagens();
    EXPECT_EQ(depois.etapa, "F"); // nothing left for the next start
    EXPECT_EQ(depois.statusFiscal, 0);
    EXPECT_TRUE(depois.xml.contains(ProtNFe(antes.chave, digest)));
    EXPECT_TRUE(DocumentoValido(QStringLiteral("gerenciar-consultada"), depois.xml, false));
    // F6 asks before it sends. As the answer is already an authorization, one query settles the
    // sale and the count of sendings stays at zero; a second sending would be of a receipt the
    // authority already has.
    EXPECT_EQ(sefaz.quantidade(kConsulta), 1);
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 0);
    EXPECT_EQ(impressora->impressos, QStringList{antes.chave + "|" + kProtocolo + "|1"});
    EXPECT_EQ(Atencoes(), QStringList{Autorizada(depois)});
    EXPECT_TRUE(sefaz.ultima(kConsulta).mensagem.contains("<chNFe>" + antes.chave + "</chNFe>"));
}

TEST_F(ReenvioNFCe, ConsultaGuardaCadaRespostaComoElaE)
{
    struct Caso {
        const char *nome;
        int cStat;
        const char *motivo;
        bool comProtocolo, comCancelamento;
        const char *protocolo; // the query's, as shown
        const char *gravado;   // NFCE_PROTOCOLO afterwards
        int cancelada;
        const char *log;       // start of the last log line ("" none added)
        const char *data;      // of the authorization or of the cancellation
    };
    // In "cancelada" the two protocols differ: the operator is shown the event's, 135260000088888,
    // while NFCE_PROTOCOLO receives the authorization's, 135260000012345. A denial stores no
    // protocol but is logged; an unknown receipt changes neither.
    const Caso casos[] = {
        {"autorizada", 100, "Autorizado o uso da NF-e", true, false, "135260000012345", "135260000012345", 0, "", "15/03/2026"},
        {"cancelada", 101, "Cancelamento de NF-e homologado", true, true, "135260000088888", "135260000012345", 1,
         "NFC-e cancelada na SEFAZ: 101 - Cancelamento de NF-e homologado", "15/03/2026"},
        {"denegada", 110, "Uso Denegado", false, false, "", "", 0, "NFC-e denegada pela SEFAZ: 110 - Uso Denegado", ""},
        {"desconhecida", 217, "Rejeição: NF-e não consta na base de dados da SEFAZ", false, false, "", "", 0, "", ""},
    };
    UsaAutoridadeLoopback();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The turn before left the loopback authority in use. The authorizer is put back for the
        // making of the sale and changed again after it, so that the sale itself does not go to
        // sefaz.
        DefineAutorizadorNFCe(autoridade);
        const int venda = VendaSemResposta();
        UsaAutoridadeLoopback();
        const VendaGravada antes = Le(venda);
        // Counted after the sale is made, so that lines logged by the sale are not taken for the
        // query's.
        const int logsAntes = LogNFCe(venda).size();
        // Stays empty for the denied and unknown cases. For the cancelled one it holds the
        // protocol followed by the event, the order in which the answer carries them.
        QString resto;
        if (c.comProtocolo)
            resto = ProtNFe(antes.chave, AutoridadeTeste::Digest(antes.xml));
        if (c.comCancelamento)
            resto += ProcEventoCancelamento(antes.chave, QStringLiteral("135260000088888"),
                                            QStringLiteral("2026-03-15T11:00:05-03:00"));
        sefaz.responder(kConsulta, RetConsSitNFe(c.cStat, QString::fromUtf8(c.motivo), antes.chave, resto));
        impressora->impressos.clear();
        AbreTela();
        MostraTudo();
        ASSERT_TRUE(Seleciona(venda));
        Tecla(Qt::Key_F7);

        ASSERT_EQ(Atencoes().size(), 1) << Mensagens();
        // For the cancelled case this ends in "Protocolo: 135260000088888", "Stat: 101" and
        // "Emissão: 15/03/2026", the date of the event. With no protocol the labels are still
        // shown, with nothing after them.
        EXPECT_EQ(Atencoes()[0], QString::fromUtf8("Motivo: ") + QString::fromUtf8(c.motivo) + "\rChave: " + antes.chave +
                                     "\rProtocolo: " + c.protocolo + "\rStat: " + QString::number(c.cStat) +
                                     QString::fromUtf8("\rEmissão: ") + c.data)
            << Mensagens();
        const VendaGravada depois = Le(venda);
        EXPECT_EQ(depois.protocolo, QString::fromLatin1(c.gravado));
        EXPECT_EQ(Valor(QStringLiteral("SELECT CANCELADA_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toInt(),
                  c.cancelada);
        // The sale has three items, and a cancellation has to mark them all: 3 when cancelled, 0
        // in the other cases.
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1 AND CANCELADO = 1")
                            .arg(venda))
                      .toInt(),
                  c.cancelada ? 3 : 0);
        if (c.cancelada) {
            EXPECT_EQ(Valor(QStringLiteral("SELECT NFCE_PROT_CANCELAMENTO FROM VENDAS WHERE COD_VEN = %1").arg(venda))
                          .toString(),
                      "135260000088888");
            EXPECT_TRUE(Valor(QStringLiteral("SELECT NFCE_XML_CANCELAMENTO FROM VENDAS WHERE COD_VEN = %1").arg(venda))
                            .toString()
                            .contains("<procEventoNFe"));
        }
        const QStringList log = LogNFCe(venda);
        if (QString::fromUtf8(c.log).isEmpty())
            EXPECT_EQ(log.size(), logsAntes);
        else
            EXPECT_TRUE(log.last().startsWith(QString::fromUtf8(c.log))) << log.last().toStdString();
        // The query prints nothing, not even an authorized receipt.
        EXPECT_TRUE(impressora->impressos.isEmpty());
        // The next turn expects exactly one warning and opens its own screen, so neither the
        // messages nor the screen may outlive this one.
        prompt.limpa();
        tela.reset();
    }
    // F7 only asks. Even the 217 answer, after which F6 sends the receipt, leads to no sending
    // here.
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 0);
}

TEST_F(ReenvioNFCe, AutorizadaSoImprimeDeNovoEInutilizadaNaoEEnviada)
{
    const int venda = VendaAutorizada();
    const VendaGravada v = Le(venda);
    UsaAutoridadeLoopback();
    AbreTela();
    // An authorized sale is not in the list the screen opens with, so everything has to be shown
    // before it can be selected.
    MostraTudo();
    ASSERT_TRUE(Seleciona(venda));
    Tecla(Qt::Key_F6);
    EXPECT_EQ(impressora->impressos, QStringList{v.chave + "|" + v.protocolo + "|1"});
    // Without a service name the count takes in queries too: a receipt that has its protocol is
    // printed again from what is stored.
    EXPECT_EQ(sefaz.quantidade(), 0);
    EXPECT_EQ(Atencoes(), QStringList{QStringLiteral("NFC-e nº %1 série 1 impressa novamente").arg(v.numero)});
    prompt.limpa();

    // The protocol goes as well, so that the sale no longer counts as authorized and the reprint
    // above cannot be what answers F6.
    Executa(QStringLiteral("UPDATE VENDAS SET INUTILIZADA = 'S', NFCE_PROTOCOLO = NULL WHERE COD_VEN = %1").arg(venda));
    // The row was changed behind the screen, so the list is searched again and the sale selected
    // anew before F6.
    Tecla(Qt::Key_F5);
    ASSERT_TRUE(Seleciona(venda));
    Tecla(Qt::Key_F6);
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("NFCe INUTILIZADA\rNão pode ser enviada!")});
    EXPECT_EQ(sefaz.quantidade(), 0);
}
