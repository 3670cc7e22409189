// The eighteen datasets the layouts print from, filled from the fixture notes
// and compared field by field with reviewed golden dumps; the rules that
// decide watermark, protocol and contingency texts; events and voidings.

#include "test_danfe_apoio.h"

#include "fiscal/document/EventoNFe.h"
#include "fiscal/document/InutNFe.h"

using namespace danfe_teste;

namespace {

// Loads the datasets without preparing any page: the sets are registered, the note is handed over
// and only then are the fields filled from it. Tests call it again after changing an option, since
// the sets hold what was true at the last load.
QString dumpDaNota(Impressora &imp, NotaFiscal &nota)
{
    imp.motor().SetDataSetsToFrxReport();
    imp.motor().SetNFe(&nota.NFe());
    imp.motor().CarregaDadosNFe();
    return imp.motor().DumpDataSets();
}

} // namespace

TEST(DANFCeDados, DumpDasNotasConfereComOGolden)
{
    for (const Fixture &f : fixtures()) {
        SCOPED_TRACE(f.nome);
        // A fresh printer for each fixture keeps the options set below from reaching the next
        // note.
        Impressora imp;
        NotaFiscal &nota = novaNota(imp, f);
        // Three fixtures also need something that is no part of the note, an option of the printer
        // itself, to reach the branch their golden dump covers.
        if (QByteArray(f.nome) == "cancelada")
            imp.danfe.Cancelada = true;
        if (QByteArray(f.nome) == "dinheiro_com_troco")
            imp.danfe.FonteTributos = QStringLiteral("IBPT");
        if (QByteArray(f.nome) == "item_informacao_adicional")
            imp.danfe.ImprimeXPedNItemPed = true;
        // The golden file bears the fixture's name, so a new fixture needs a reviewed dump of its
        // own before this test can pass.
        conferirGoldenPorCampo(QString::fromLatin1(f.nome) + QStringLiteral(".txt"), dumpDaNota(imp, nota));
    }
}

TEST(DANFCeDados, OrdemEConjuntoDosDataSets)
{
    // No note is loaded here: the sets exist as soon as they are registered. A set that is
    // renamed, added, removed or moved breaks the comparison of the joined names.
    Impressora imp;
    imp.motor().SetDataSetsToFrxReport();
    QStringList nomes;
    for (const TDanfeDataSet *d : imp.motor().DataSetsRegistrados())
        nomes << d->Nome();
    EXPECT_EQ(nomes.join(u','),
              QStringLiteral("Identificacao,Emitente,Destinatario,DadosProdutos,CalculoImposto,Transportador,Veiculo,"
                             "Volumes,Eventos,ISSQN,Fatura,LocalRetirada,LocalEntrega,InformacoesAdicionais,Pagamento,"
                             "Parametros,Duplicatas,Inutilizacao"));
}

TEST(DANFCeDados, TextosFiscaisNuncaSaoCortados)
{
    // Homologation, cancelled and without protocol: three watermark lines,
    // longer than the 60 characters the layout field declares.
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("homologacao"));
    // Clearing the protocol takes the authorization away from a note the fixture made complete,
    // and this brings in the third line of the watermark.
    nota.NFe().procNFe.nProt.clear();
    imp.danfe.Cancelada = true;
    dumpDaNota(imp, nota);
    const TDanfeDataSet &p = imp.motor().DataSet(QStringLiteral("Parametros"));
    // The exact line ends are part of the check: the first two lines end in CR LF and the last one
    // in LF CR.
    EXPECT_EQ(p.Texto(QStringLiteral("Mensagem0")),
              QStringLiteral("SEM VALOR FISCAL\r\nNFE CANCELADA\r\nSem Autorização de Uso da SEFAZ\n\r"));
    // Title and value are decided apart: the printer's mark makes the title speak of the
    // cancellation, while the missing protocol fills the value.
    EXPECT_EQ(p.Texto(QStringLiteral("Contingencia_Descricao")), QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"));
    EXPECT_EQ(p.Texto(QStringLiteral("Contingencia_Valor")), QStringLiteral("NFe sem Autorização de Uso da SEFAZ"));

    // A cancellation (135) without the printer's mark keeps the
    // authorization title.
    Impressora outra;
    NotaFiscal &cancelada = novaNota(outra, fixture("cancelada"));
    dumpDaNota(outra, cancelada);
    const TDanfeDataSet &q = outra.motor().DataSet(QStringLiteral("Parametros"));
    // The watermark comes from the note's own status, so it appears without the printer's mark.
    // The title below depends on that mark and stays with the authorization.
    EXPECT_TRUE(q.Texto(QStringLiteral("Mensagem0")).startsWith(QStringLiteral("NFE CANCELADA")));
    EXPECT_EQ(q.Texto(QStringLiteral("Contingencia_Descricao")), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"));
}

TEST(DANFCeDados, ProtocoloInformadoPeloChamador)
{
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("homologacao"));
    // The reference is taken before the first load and read after each one, which works because
    // loading refills the same dataset instead of replacing it.
    const TDanfeDataSet &p = imp.motor().DataSet(QStringLiteral("Parametros"));
    // The caller's text wins over the note's protocol and is split at the dash: what comes before
    // it goes to nProt and the rest is read as the date and time of receipt.
    imp.danfe.Protocolo = QStringLiteral("135999 - 16/03/2026 08:00:01");
    dumpDaNota(imp, nota);
    EXPECT_EQ(p.Texto(QStringLiteral("Contingencia_Valor")), QStringLiteral("135999 - 16/03/2026 08:00:01"));
    EXPECT_EQ(p.Texto(QStringLiteral("nProt")), QStringLiteral("135999"));
    EXPECT_EQ(p.Valor(QStringLiteral("dhRecbto")).toDateTime(), QDateTime(QDate(2026, 3, 16), QTime(8, 0, 1)));
    // With no date in the text, the receipt date must come out invalid. A date left from the load
    // before would print next to the wrong number.
    imp.danfe.Protocolo = QStringLiteral("135888");
    dumpDaNota(imp, nota);
    EXPECT_EQ(p.Texto(QStringLiteral("nProt")), QStringLiteral("135888"));
    EXPECT_FALSE(p.Valor(QStringLiteral("dhRecbto")).toDateTime().isValid());
}

TEST(DANFCeDados, ItensDesligadosEContingenciaDoFSDA)
{
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("normal"));
    // Switching the items off empties their dataset, but the count of items is taken from the note
    // and still says 2, so the totals remain right.
    imp.danfe.ImprimeItens = false;
    dumpDaNota(imp, nota);
    EXPECT_TRUE(imp.motor().DataSet(QStringLiteral("DadosProdutos")).Vazio());
    EXPECT_EQ(imp.motor().DataSet(QStringLiteral("Parametros")).Valor(QStringLiteral("QtdeItens")).toInt(), 2);

    // This form of contingency has no protocol to show and prints a second key of 36 digits made
    // from the note's data. The bar code field takes it as it is, while the text shows it in
    // groups, hence the removal of blanks before comparing.
    nota.NFe().Ide.tpEmis = TVUZoTipoEmissao::teFSDA;
    dumpDaNota(imp, nota);
    const TDanfeDataSet &p = imp.motor().DataSet(QStringLiteral("Parametros"));
    const QString chave = TVUZoNFe::GerarChaveContingencia(nota.NFe());
    EXPECT_EQ(chave.size(), 36);
    EXPECT_EQ(p.Texto(QStringLiteral("Contingencia_ID")), chave);
    EXPECT_EQ(p.Texto(QStringLiteral("Contingencia_Descricao")), QStringLiteral("DADOS DA NF-E"));
    EXPECT_EQ(p.Texto(QStringLiteral("Contingencia_Valor")).remove(u' '), chave);
    EXPECT_EQ(p.Texto(QStringLiteral("ConsultaAutenticidade")), QString());
}

TEST(DANFCeDados, LogoQueNaoEImagemNaoEntra)
{
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("normal"));
    const TDanfeDataSet &p = imp.motor().DataSet(QStringLiteral("Parametros"));
    // The pages without a logo are the yardstick: a path that leads to no picture must give
    // exactly the same pages.
    const QString semLogo = imp.danfe.PreparedReport()->dump();
    imp.danfe.Logo = imp.comp.dir.filePath(QStringLiteral("nao-existe.bmp"));
    dumpDaNota(imp, nota);
    // The path is kept as it was given, but the picture field stays null, and it is this field
    // that tells the layout whether there is a logo.
    EXPECT_EQ(p.Texto(QStringLiteral("Imagem")), imp.danfe.Logo);
    EXPECT_TRUE(p.Valor(QStringLiteral("LogoCarregado")).isNull());
    // No broken picture and no empty room for it.
    EXPECT_EQ(imp.danfe.PreparedReport()->dump(), semLogo);

    // The counterpart with a real picture, so that the null above can't come from a logo that
    // never loads.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    const QString arquivo = imp.comp.dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(arquivo));
    imp.danfe.Logo = arquivo;
    dumpDaNota(imp, nota);
    EXPECT_GT(p.Valor(QStringLiteral("LogoCarregado")).toByteArray().size(), 0);
}

namespace {

// A cancellation event of a key, answered with 135.
void eventoCancelamento(TEventoNFe &lote, const QString &chave)
{
    TInfEventoCollectionItem &item = lote.Evento.Add();
    TInfEvento &ev = item.InfEvento;
    ev.tpEvento = TVUZoTipoEvento::teCancelamento;
    ev.chNFe = chave;
    ev.CNPJ = QStringLiteral("12345678000195");
    ev.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    ev.dhEvento = escritor_teste::Data(2026, 3, 15, 11, 0, 0);
    ev.nSeqEvento = 1;
    ev.versaoEvento = QStringLiteral("1.00");
    ev.detEvento.nProt = QStringLiteral("135260000012345");
    ev.detEvento.xJust = QStringLiteral("CLIENTE DESISTIU DA COMPRA");
    // The identifier is put together from "ID", the event type 110111, the key and the sequence
    // with two digits, and it has to agree with tpEvento, chNFe and nSeqEvento above.
    ev.id = QStringLiteral("ID110111") + chave + QStringLiteral("01");
    // The answer sits beside the request in the same item: the status and the protocol of the
    // event are read from here, the reason and the key from InfEvento.
    item.RetInfEvento.cStat = 135;
    item.RetInfEvento.xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
    item.RetInfEvento.nProt = QStringLiteral("135260000099999");
    item.RetInfEvento.dhRegEvento = escritor_teste::Data(2026, 3, 15, 11, 0, 3);
}

} // namespace

TEST(DANFCeDados, EventoComSuaNotaESemDadosDeOutra)
{
    Impressora imp;
    NotaFiscal &primeira = novaNota(imp, fixture("normal"));
    // The event belongs to the second note on purpose: a search that simply took the first loaded
    // one would go unnoticed otherwise.
    NotaFiscal &segunda = novaNota(imp, fixture("dinheiro_com_troco"), 124);
    TEventoNFe lote;
    // The batch is handed over while still empty and filled afterwards. The printer reads it when
    // it prints, so the batch has to outlive the prints below.
    imp.danfe.SetEventoNFe(&lote);
    eventoCancelamento(lote, segunda.NumID());

    // The event finds its own note among the loaded ones.
    imp.danfe.ImprimirEVENTO();
    const TVUZoNFeFRClass &m = imp.motor();
    EXPECT_EQ(m.Variavel(QStringLiteral("PossuiNFe")), QStringLiteral("S"));
    // The position of the note counts from 1, so the second one is 2.
    EXPECT_EQ(imp.danfe.IndexImpressaoIndividual, 2);
    EXPECT_EQ(m.DataSet(QStringLiteral("Identificacao")).Texto(QStringLiteral("Id")), segunda.NumID());
    const TDanfeDataSet &ev = m.DataSet(QStringLiteral("Eventos"));
    EXPECT_EQ(ev.Texto(QStringLiteral("DescricaoTipoEvento")), TInfEvento::DescricaoTipoEvento(TVUZoTipoEvento::teCancelamento));
    // Model, series, number and month all agree with the key: after the state 35 come 2603, the
    // CNPJ, 65, 001 and 000000124, which gives "03/26" for the month.
    EXPECT_EQ(ev.Texto(QStringLiteral("Modelo")), QStringLiteral("65"));
    EXPECT_EQ(ev.Texto(QStringLiteral("Serie")), QStringLiteral("001"));
    EXPECT_EQ(ev.Texto(QStringLiteral("Numero")), QStringLiteral("000000124"));
    EXPECT_EQ(ev.Texto(QStringLiteral("MesAno")), QStringLiteral("03/26"));
    EXPECT_EQ(ev.Texto(QStringLiteral("TipoEvento")), QStringLiteral("110111"));
    EXPECT_EQ(ev.Texto(QStringLiteral("tpAmb")), QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    EXPECT_EQ(ev.Texto(QStringLiteral("ChaveAcesso")), FormatarChaveAcesso(segunda.NumID()));
    EXPECT_EQ(ev.Texto(QStringLiteral("xJust")), QStringLiteral("CLIENTE DESISTIU DA COMPRA"));
    EXPECT_EQ(ev.Valor(QStringLiteral("cStat")).toInt(), 135);
    ASSERT_EQ(imp.saida.envios.size(), 1);

    // An event of a note that is not loaded shows no note at all, not the
    // one printed before.
    primeira.ImprimirPDF();
    lote.Evento.Clear();
    // The key has the same issuer as the loaded notes and another number, 999. The shop's name
    // could therefore reach the paper only from a note that is not the event's.
    eventoCancelamento(lote, QStringLiteral("35260312345678000195650010000009991000000011"));
    imp.danfe.ImprimirEVENTO();
    EXPECT_EQ(m.Variavel(QStringLiteral("PossuiNFe")), QStringLiteral("N"));
    EXPECT_TRUE(m.DataSet(QStringLiteral("Identificacao")).Vazio());
    EXPECT_TRUE(m.DataSet(QStringLiteral("Emitente")).Vazio());
    EXPECT_TRUE(m.DataSet(QStringLiteral("DadosProdutos")).Vazio());
    const QString texto = imp.saida.envios.last().paginas.dump();
    EXPECT_FALSE(texto.contains(QStringLiteral("LOJA DEMO"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("CLIENTE DESISTIU DA COMPRA")));
}

TEST(DANFCeDados, CartaDeCorrecaoEInutilizacao)
{
    Impressora imp;
    TEventoNFe lote;
    TInfEventoCollectionItem &item = lote.Evento.Add();
    item.InfEvento.tpEvento = TVUZoTipoEvento::teCCe;
    item.InfEvento.chNFe = QStringLiteral("35260312345678000195650010000001231102938475");
    item.InfEvento.tpAmb = TVUZoTipoAmbiente::taProducao;
    item.InfEvento.detEvento.xCorrecao = QStringLiteral("ONDE SE LE X|LEIA-SE Y");
    item.InfEvento.detEvento.SetxCondUso(QStringLiteral("A Carta de Correção é disciplinada com: I - as variáveis|II - a correção"));
    imp.danfe.SetEventoNFe(&lote);
    imp.motor().CarregaDadosEventos();
    const TDanfeDataSet &ev = imp.motor().DataSet(QStringLiteral("Eventos"));
    // Loading events needs to know which one is wanted. Until the position is set the dataset
    // stays without records, though the batch holds an event.
    ASSERT_EQ(ev.RecordCount(), 0) << "sem evento escolhido o primeiro ainda não foi indicado";
    // The event's position counts from 1 as well, so 1 is the only item of the batch.
    imp.danfe.IndexImpressaoEventosIndividual = 1;
    imp.motor().CarregaDadosEventos();
    // In the correction the bar becomes a carriage return. The conditions of use are treated
    // differently: returns are put in after "com:" and before the second clause, and the bar
    // itself stays.
    EXPECT_EQ(ev.Texto(QStringLiteral("xCorrecao")), QStringLiteral("ONDE SE LE X\rLEIA-SE Y"));
    EXPECT_EQ(ev.Texto(QStringLiteral("xCondUso")),
              QStringLiteral("A Carta de Correção é disciplinada com:\r I - as variáveis|\rII - a correção"));
    EXPECT_EQ(ev.Texto(QStringLiteral("tpAmb")), QStringLiteral("PRODUÇÃO"));

    TinutNFe inut;
    inut.ID = QStringLiteral("ID35261234567800019565001000000010000000012");
    // The paper is filled from the answer to the voiding, so the answer gets the whole set of
    // fields and not just the request.
    TRetInutNFe &r = inut.RetInutNFe;
    r.Id = inut.ID;
    r.CNPJ = QStringLiteral("12345678000195");
    r.cUF = 35;
    r.ano = 26;
    r.Modelo = 65;
    r.Serie = 1;
    r.nNFIni = 10;
    r.nNFFin = 12;
    r.cStat = 102;
    r.xMotivo = QStringLiteral("Inutilização de número homologado");
    r.nProt = QStringLiteral("135260000077777");
    r.xJust = QStringLiteral("FALHA NA NUMERACAO DO SISTEMA");
    r.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    imp.danfe.SetInutNFe(&inut);
    imp.motor().CarregaDadosInutilizacao();
    const TDanfeDataSet &in = imp.motor().DataSet(QStringLiteral("Inutilizacao"));
    // The two letters of the prefix are dropped and leave the number alone. Codes become readable
    // in the same way: state 35 is shown as SP.
    EXPECT_EQ(in.Texto(QStringLiteral("ID")), QStringLiteral("35261234567800019565001000000010000000012"));
    EXPECT_EQ(in.Texto(QStringLiteral("CNPJ")), QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(in.Texto(QStringLiteral("cUF")), QStringLiteral("SP"));
    EXPECT_EQ(in.Valor(QStringLiteral("nNFFin")).toInt(), 12);
    EXPECT_EQ(in.Texto(QStringLiteral("TpAmb")), QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    // Loading a voiding fills the general parameters too, although there is no note to take them
    // from.
    EXPECT_FALSE(imp.motor().DataSet(QStringLiteral("Parametros")).Vazio());
}
