// The DANFC-e on paper and in PDF: the file name and folder the sale
// expects, the texts and amounts read back from the PDF, the QR code read
// back from the rendered page, several notes in one document, the
// contingency bands, the layouts, and where the pages go (printer without
// a dialog, with one, preview, copies).

#include "test_danfe_apoio.h"

#include "fiscal/document/EventoNFe.h"
#include "fiscal/document/InutNFe.h"
#include "platform/paths/AppPaths.h"

#include "platform/print/ReportPreview.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

using namespace danfe_teste;

namespace {

// Blanks and line breaks of pdftotext's layout folded to one blank.
QString simplificado(const QString &t) { return t.simplified(); }

} // namespace

TEST(DANFCeImpressao, PDFDaNotaComTextosValoresEQRCode)
{
    // Reading texts and QR codes back takes outside programs, so a machine without them skips the
    // test instead of failing it.
    if (!ferramentasPDF())
        GTEST_SKIP() << "poppler-utils/zbar-tools não instalados";
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("dinheiro_com_troco"));
    imp.danfe.FonteTributos = QStringLiteral("IBPT");
    nota.ImprimirPDF();

    // With no name chosen, the file is called after the note's key, which keeps the notes of one
    // folder from overwriting each other.
    const QString esperado = imp.pastaPDF() + nota.NumID() + QStringLiteral("-nfe.pdf");
    EXPECT_EQ(imp.danfe.ArquivoPDF(), esperado);
    ASSERT_TRUE(QFileInfo::exists(esperado));
    EXPECT_EQ(paginasPDF(esperado), 1);
    guardarParaInspecao(esperado, QStringLiteral("danfce-80mm.pdf"));

    // Columns come out of the PDF padded with blanks, so the text is folded first and the pieces
    // below are written with single blanks.
    const QString texto = simplificado(textoPDF(esperado));
    // The pieces follow the sale from the shop's heading to the footer. The amounts fit together:
    // 34,90 to pay and 50,00 in cash leave 15,10 of change.
    for (const char *trecho :
         {"LOJA DEMO", "CNPJ: 12.345.678/0001-95", "RUA DAS FLORES, 100 - CENTRO - SAO PAULO - SP - CEP: 01001-000",
          "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", "CAFÉ TORRADO 500G", "2,00 UN x 12,50 25,00",
          "REFRIGERANTE 2L", "Qtde. total de itens 2", "Valor total R$ 34,90", "Valor a Pagar R$ 34,90",
          "FORMA PAGAMENTO VALOR PAGO R$", "Dinheiro 50,00", "Troco R$ 15,10",
          "Consulte pela Chave de Acesso em", "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica",
          "CONSUMIDOR CPF: 529.982.247-25 MARIA DA SILVA", "NFC-e nº 123 Série 1 15/03/2026 10:30:00",
          "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135260000012345 15/03/2026 10:30:05", "Consulta via leitor de QR Code",
          "Tributos Totais Incidentes (Lei Federal 12.741/2012) R$ 6,95 (Fonte: IBPT)",
          "www.pdv.exemplo - Emissor de NF-e / NFC-e Online - CAIXA 01"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(trecho))) << trecho << "\n" << texto.toStdString();
    EXPECT_TRUE(texto.contains(FormatarChaveAcesso(nota.NumID()))) << texto.toStdString();
    // An authorized note in production must carry none of the warnings that the other situations
    // print.
    for (const char *ausente : {"CONTINGÊNCIA", "HOMOLOGAÇÃO", "SEM VALOR FISCAL", "CANCELADA"})
        EXPECT_FALSE(texto.contains(QString::fromUtf8(ausente))) << ausente;

    QTemporaryDir pasta;
    // The code is read from the finished page as a customer's phone would do it, which also proves
    // its size and its quiet surroundings. The work folder goes away at the end of the test.
    const QStringList codigos = qrCodesDoPDF(esperado, pasta.path());
    // This must stop the test on failure, because taking the first entry of an empty list is not
    // allowed.
    ASSERT_EQ(codigos.size(), 1);
    EXPECT_EQ(codigos.first(), nota.NFe().infNFeSupl.qrCode);
    EXPECT_TRUE(codigos.first().startsWith(QStringLiteral("https://")));
}

// A note whose QR code is another's (it lies outside the signature) prints
// with its own, made again from the document, and the component's log says
// so; without the shop's CSC to make it, nothing is printed.
TEST(DANFCeImpressao, QRCodeDeOutraNotaSaiRefeitoDaPropria)
{
    Impressora imp;
    QStringList log;
    // The component's log is gathered in a list, so the test can count the warnings as well as
    // read them. The second parameter is left as it came.
    imp.comp.nfe->OnGerarLog = [&log](const QString &linha, bool &) { log << linha; };
    NotaFiscal &nota = novaNota(imp, fixture("dinheiro_com_troco"));
    const NotaFiscal &outra = novaNota(imp, fixture("dinheiro_com_troco"), 124);
    // The right code is kept before it is overwritten, to compare with the one the printer makes
    // again.
    const QString propria = nota.NFe().infNFeSupl.qrCode;
    nota.NFe().infNFeSupl.qrCode = outra.NFe().infNFeSupl.qrCode;
    imp.danfe.ImprimirDANFE(&nota.NFe());
    ASSERT_EQ(imp.saida.envios.size(), 1);
    // A single line is expected, and its text names both keys: that of the note being printed and
    // that of the note the wrong code belongs to.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0], QStringLiteral("O QR Code (infNFeSupl/qrCode) da NFC-e de chave %1 não é o dela: o QR Code é da "
                                     "chave %2. O DANFC-e sai com o QR Code refeito a partir da NFC-e.")
                          .arg(nota.NumID(), outra.NumID()));
    // The log only says that the code was made again; reading the page back proves that the new
    // one was printed.
    if (ferramentasPDF()) {
        nota.ImprimirPDF();
        QTemporaryDir pasta;
        EXPECT_EQ(qrCodesDoPDF(imp.danfe.ArquivoPDF(), pasta.path()), QStringList{propria});
        guardarParaInspecao(imp.danfe.ArquivoPDF(), QStringLiteral("danfce-qrcode-refeito.pdf"));
    }

    // The note still carries the other note's code. Without the CSC a right one can't be made, and
    // an error is better than a receipt leading to another sale.
    imp.comp.config().Geral().SetCSC(QString());
    // Emptying the list of jobs lets the check below show that the refused print sent nothing.
    imp.saida.envios.clear();
    EXPECT_TRUE(mensagemDe([&] { imp.danfe.ImprimirDANFE(&nota.NFe()); })
                    .contains(QStringLiteral("CSC/IdCSC da NFC-e não configurado: o QR-Code não pode ser gerado.")));
    EXPECT_TRUE(imp.saida.envios.isEmpty());
    // Its own code prints as it is, CSC or not.
    nota.NFe().infNFeSupl.qrCode = propria;
    // The warning belongs to the replacement, so a note with its own code must leave the log
    // empty.
    log.clear();
    imp.danfe.ImprimirDANFE(&nota.NFe());
    EXPECT_EQ(imp.saida.envios.size(), 1);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
}

TEST(DANFCeImpressao, TresNotasNumSoDocumento)
{
    if (!ferramentasPDF())
        GTEST_SKIP() << "poppler-utils/zbar-tools não instalados";
    Impressora imp;
    // The notes are kept by address while more are added, so this relies on the component not
    // moving the ones it already holds.
    QList<NotaFiscal *> notas;
    int numero = 501;
    for (const char *nome : {"normal", "consumidor_nao_identificado", "cartao_sem_cnpj"})
        notas << &novaNota(imp, fixture(nome), numero++);

    // A name given by the caller replaces the one made from the key, which could not stand for
    // three notes at once.
    imp.danfe.SetNomeDocumento(QStringLiteral("lote.pdf"));
    imp.danfe.ImprimirDANFEPDF(); // no document: every loaded note
    const QString arquivo = imp.pastaPDF() + QStringLiteral("lote.pdf");
    ASSERT_EQ(imp.danfe.ArquivoPDF(), arquivo);
    EXPECT_EQ(paginasPDF(arquivo), 3);
    guardarParaInspecao(arquivo, QStringLiteral("danfce-tres-notas.pdf"));
    const QString texto = simplificado(textoPDF(arquivo));
    for (int i = 0; i < 3; ++i) {
        // The blank after the number keeps 501 from also matching a longer number such as 5010.
        // Exactly one match shows that no note was printed twice or left out.
        EXPECT_EQ(texto.count(QStringLiteral("NFC-e nº %1 ").arg(501 + i)), 1) << i;
        EXPECT_TRUE(texto.contains(FormatarChaveAcesso(notas[i]->NumID()))) << i;
    }
    EXPECT_TRUE(texto.contains(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Cartão de Débito MasterCard 34,90")));
    QTemporaryDir pasta;
    const QStringList codigos = qrCodesDoPDF(arquivo, pasta.path());
    ASSERT_EQ(codigos.size(), 3);
    // The codes come back in page order, so this also proves that each page carries the code of
    // its own note and that the notes keep the order of loading.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(codigos[i], notas[i]->NFe().infNFeSupl.qrCode) << i;

    // Printing them all sends one job of three pages.
    imp.danfe.ImprimirDANFE();
    ASSERT_EQ(imp.saida.envios.size(), 1);
    EXPECT_EQ(imp.saida.envios.first().paginas.pageCount(), 3);
}

TEST(DANFCeImpressao, FaixasDeContingenciaSoNaNotaEmContingencia)
{
    Impressora imp;
    NotaFiscal &offline = novaNota(imp, fixture("contingencia_offline"));
    NotaFiscal &normal = novaNota(imp, fixture("homologacao"), 124);
    // The copy caption is asked for on the printer and so holds for both notes, but the authorized
    // one must still leave it out.
    imp.danfe.ViaConsumidor = true;
    imp.danfe.ImprimirDANFE();
    if (ferramentasPDF()) {
        offline.ImprimirPDF();
        guardarParaInspecao(imp.danfe.ArquivoPDF(), QStringLiteral("danfce-contingencia.pdf"));
    }
    // The PDF made in between must not count as a job: the list still holds just the print of both
    // notes.
    ASSERT_EQ(imp.saida.envios.size(), 1);
    const pdv::print::RenderedDocument &doc = imp.saida.envios.first().paginas;
    ASSERT_EQ(doc.pageCount(), 2);
    // Puts one page into a document of its own, so that a text can be looked for on that page
    // without finding it on the other.
    auto textoDaPagina = [&doc](int i) {
        pdv::print::RenderedDocument so;
        so.pages = {doc.pages[i]};
        return so.dump();
    };
    const QString contingencia = textoDaPagina(0);
    const QString comum = textoDaPagina(1);
    // The band appears twice on the page, so finding it once would not be enough.
    EXPECT_EQ(contingencia.count(QStringLiteral("EMITIDA EM CONTINGÊNCIA")), 2) << contingencia.toStdString();
    EXPECT_TRUE(contingencia.contains(QStringLiteral("Pendente de autorização")));
    EXPECT_TRUE(contingencia.contains(QStringLiteral("Via Consumidor")));
    EXPECT_FALSE(comum.contains(QStringLiteral("CONTINGÊNCIA"))) << comum.toStdString();
    EXPECT_FALSE(comum.contains(QStringLiteral("Via Consumidor")));
    // The contingency QR code carries the offline extras.
    EXPECT_TRUE(contingencia.contains(offline.NFe().infNFeSupl.qrCode));
    EXPECT_TRUE(comum.contains(normal.NFe().infNFeSupl.qrCode));
}

// Sent later and authorized, a note issued in contingency prints as any
// authorized one: no contingency heading or notice, no copy caption, and
// its protocol under its title.
TEST(DANFCeImpressao, ContingenciaJaAutorizadaImprimeComoAutorizada)
{
    Impressora imp;
    NotaFiscal &offline = novaNota(imp, fixture("contingencia_offline"));
    // Nothing but the authorization data changes: the note still says it was issued in
    // contingency, and the printer has to let the protocol and status 100 weigh more than that.
    TProcNFe &p = offline.NFe().procNFe;
    p.nProt = QStringLiteral("135260000012345");
    p.dhRecbto = QDateTime(QDate(2026, 3, 15), QTime(10, 30, 5));
    p.cStat = 100;
    // The caption is asked for once more, to show that the authorization suppresses it and not the
    // option.
    imp.danfe.ViaConsumidor = true;
    imp.danfe.ImprimirDANFE();
    ASSERT_EQ(imp.saida.envios.size(), 1);
    const QString texto = imp.saida.envios.first().paginas.dump();
    // All four texts belong to a note still waiting for its authorization. One of them left on the
    // page would make a valid receipt look pending.
    for (const char *ausente : {"CONTINGÊNCIA", "Pendente de autorização", "Via Consumidor", "Sem Autorização"})
        EXPECT_FALSE(texto.contains(QString::fromUtf8(ausente))) << ausente << "\n" << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("135260000012345 15/03/2026 10:30:05"))) << texto.toStdString();
}

TEST(DANFCeImpressao, ImpressoraSemDialogoComDialogoVisualizacaoECopias)
{
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("normal"));
    // The name of a shared printer has to reach the output unchanged, backslashes included.
    imp.danfe.Impressora = QStringLiteral("\\\\CAIXA01\\TERMICA");
    imp.danfe.SetNumCopias(2);
    imp.danfe.ImprimirDANFE(&nota.NFe());
    ASSERT_EQ(imp.saida.envios.size(), 1);
    // The job is read before the next print, because adding another one to the list may move it.
    const SaidaGravada::Envio &e = imp.saida.envios.last();
    EXPECT_FALSE(e.visualizacao);
    EXPECT_EQ(e.opcoes.printerName, QStringLiteral("\\\\CAIXA01\\TERMICA"));
    EXPECT_FALSE(e.opcoes.showDialog);
    // Copies are an instruction to the printer and not repeated pages: two copies are asked for,
    // yet the job holds one page.
    EXPECT_EQ(e.opcoes.copies, 2);
    EXPECT_EQ(e.paginas.pageCount(), 1);

    // The options stay on the printer from one print to the next, so each step below adds to what
    // was set before.
    imp.danfe.MostraSetup = true;
    imp.danfe.ImprimirDANFE(&nota.NFe());
    EXPECT_TRUE(imp.saida.envios.last().opcoes.showDialog);

    // The setup dialog is still asked for here, and the preview takes its place. Each of the three
    // calls has sent one job.
    imp.danfe.MostraPreview = true;
    imp.danfe.ImprimirDANFE(&nota.NFe());
    EXPECT_TRUE(imp.saida.envios.last().visualizacao);
    EXPECT_EQ(imp.saida.envios.size(), 3);

    imp.danfe.MostraPreview = false;
    // The printer's own message must reach the caller unchanged, since it is what the operator
    // reads.
    imp.saida.falha = QStringLiteral("Impressora não encontrada: TERMICA");
    EXPECT_EQ(mensagemDe([&] { imp.danfe.ImprimirDANFE(&nota.NFe()); }), QStringLiteral("Impressora não encontrada: TERMICA"));
    // The engine lets go of the note even when the print fails. Otherwise it would keep pointing
    // at a document that the program may remove.
    EXPECT_EQ(imp.motor().NFe(), nullptr);
}

TEST(DANFCeImpressao, ImpressoraDoSistemaInexistenteDizOQueFaltou)
{
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("normal"));
    imp.danfe.SetSaida(nullptr); // the real printers of this machine
    // The name must match no printer of the machine. A missing one is reported by name, and the
    // job must not go quietly to another printer.
    imp.danfe.Impressora = QStringLiteral("IMPRESSORA_QUE_NAO_EXISTE");
    EXPECT_EQ(mensagemDe([&] { imp.danfe.ImprimirDANFE(&nota.NFe()); }),
              QStringLiteral("Impressora não encontrada: IMPRESSORA_QUE_NAO_EXISTE"));
}

TEST(DANFCeImpressao, LayoutsEscolhidosPeloArquivoDeModelo)
{
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("item_informacao_adicional"));
    struct Caso {
        const char *modelo;
        TLayoutDANFe layout;
        double largura;
        // On a roll the height follows the content, so a fixed height is checked only for the
        // sheet.
        bool rolo;
    };
    // The name alone picks the layout: folder and letter case don't matter, and a short form such
    // as "58mm" is enough. No such model files have to exist.
    for (const Caso &c : {Caso{"C:\\ZelkorPaf\\DANFeNFCeSuperCompacto.fr3", TLayoutDANFe::Bobina80, 80, true},
                          Caso{"c:\\zelkorpaf\\danfenfce58mm.FR3", TLayoutDANFe::Bobina58, 58, true},
                          Caso{"C:\\ZelkorPaf\\DANFeNFCeA4.fr3", TLayoutDANFe::A4, 210, false},
                          Caso{"58mm", TLayoutDANFe::Bobina58, 58, true}}) {
        SCOPED_TRACE(c.modelo);
        imp.danfe.SetFastFile(QString::fromLatin1(c.modelo));
        const pdv::print::RenderedDocument *doc = imp.danfe.PreparedReport();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(imp.motor().Layout(), c.layout);
        // Sizes are in millimetres, so 80 and 58 are the widths of the rolls and 210 by 297 is an
        // A4 sheet.
        EXPECT_DOUBLE_EQ(doc->pages.first().size.width(), c.largura);
        if (!c.rolo)
            EXPECT_DOUBLE_EQ(doc->pages.first().size.height(), 297);
        const QString texto = doc->dump();
        // The additional data of the item and the number of the process must survive in the narrow
        // layouts too, not just where there is room.
        EXPECT_TRUE(texto.contains(QStringLiteral("LOTE 123"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("VALIDADE 12/2026")));
        EXPECT_TRUE(texto.contains(QStringLiteral("456/2025")));

        // Every layout prints a QR code a phone can read.
        if (!ferramentasPDF())
            continue;
        // The name carries the layout's number, so the two cases that lead to the 58 mm roll write
        // the same file one after the other.
        const QString nome = QStringLiteral("layout-%1.pdf").arg(int(c.layout));
        imp.danfe.SetNomeDocumento(nome);
        nota.ImprimirPDF();
        guardarParaInspecao(imp.danfe.ArquivoPDF(), QStringLiteral("danfce-") + nome);
        QTemporaryDir pasta;
        EXPECT_EQ(qrCodesDoPDF(imp.danfe.ArquivoPDF(), pasta.path()), QStringList{nota.NFe().infNFeSupl.qrCode});
    }
    // The name given in the loop stays on the printer until it is cleared here.
    imp.danfe.SetNomeDocumento(QString());

    // An empty path and a path that fits no layout are separate errors, and the second one repeats
    // the path so that the wrong setting can be found.
    imp.danfe.SetFastFile(QString());
    EXPECT_EQ(mensagemDe([&] { imp.danfe.ImprimirDANFE(&nota.NFe()); }),
              QStringLiteral("Caminho do arquivo de impressão do DANFE não assinalado."));
    // Preparing without printing reports the same lack with a null result instead of an error, so
    // callers have to check it.
    EXPECT_EQ(imp.danfe.PreparedReport(), nullptr);
    imp.danfe.SetFastFile(QStringLiteral("C:\\x\\DANFeNFCe99mm.fr3"));
    EXPECT_EQ(mensagemDe([&] { imp.danfe.ImprimirDANFE(&nota.NFe()); }),
              QStringLiteral("Caminho do arquivo de impressão do DANFE \"C:\\x\\DANFeNFCe99mm.fr3\" inválido."));
    imp.danfe.SetFastFileEvento(QString());
    EXPECT_EQ(mensagemDe([&] { imp.danfe.ImprimirEVENTO(); }),
              QStringLiteral("Caminho do arquivo de impressão do EVENTO não assinalado."));
    // The voiding's model starts out unset, so this fails without clearing it first, unlike the
    // event's just above.
    EXPECT_EQ(mensagemDe([&] { imp.danfe.ImprimirINUTILIZACAO(); }),
              QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado."));
    // Every failure above has to come before any output: not one job may have gone out.
    EXPECT_TRUE(imp.saida.envios.isEmpty());
}

TEST(DANFCeImpressao, UmaLinhaQRCodeLateralELogo)
{
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("normal"));
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkGray);
    imp.danfe.Logo = imp.comp.dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(imp.danfe.Logo));
    // Two options that both change the arrangement are used together with a logo, as this is where
    // blocks would push each other away.
    imp.danfe.SetImprimeEmUmaLinha(true);
    imp.danfe.ImprimeQRCodeLateral = true;
    imp.danfe.ImprimirDANFE(&nota.NFe());
    const QString texto = imp.saida.envios.last().paginas.dump();
    EXPECT_TRUE(texto.contains(QStringLiteral(" image ImgLogo"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("qrcode ") + nota.NFe().infNFeSupl.qrCode));
    // Placed at the side, the code must replace the one in its usual place and not come in
    // addition to it.
    EXPECT_EQ(texto.count(QStringLiteral("qrcode ")), 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("text Vl Unit")));
    nota.ImprimirPDF();
    guardarParaInspecao(imp.danfe.ArquivoPDF(), QStringLiteral("danfce-lateral-uma-linha.pdf"));

    // Clearing the path must remove the picture as well, and not leave the one loaded for the
    // print before.
    imp.danfe.Logo.clear();
    imp.danfe.ImprimirDANFE(&nota.NFe());
    EXPECT_FALSE(imp.saida.envios.last().paginas.dump().contains(QStringLiteral("ImgLogo")));
}

TEST(DANFCeImpressao, PDFNaPastaDoProgramaEmFluxoEDeEventoEInutilizacao)
{
    // The program's folder is led to a temporary one, so the default location can be tested
    // without writing into a real installation.
    QTemporaryDir home;
    const QByteArray antes = qgetenv("PDV_HOME");
    qputenv("PDV_HOME", home.path().toUtf8());
    // Puts the variable back when the test ends, also when it ends early. An empty old value
    // counts as not set. Being declared after the folder, it is destroyed first, so the variable
    // never points at a folder already removed.
    struct Volta {
        QByteArray v;
        ~Volta() { v.isEmpty() ? qunsetenv("PDV_HOME") : qputenv("PDV_HOME", v); }
    } volta{antes};

    Impressora imp;
    // An empty folder means the program's own, with "/pdf/" after it.
    imp.danfe.SetPathPDF(QString());
    NotaFiscal &nota = novaNota(imp, fixture("normal"));
    nota.ImprimirPDF();
    const QString esperado = AppPaths::programFolder() + QStringLiteral("/pdf/") + nota.NumID() + QStringLiteral("-nfe.pdf");
    EXPECT_EQ(imp.danfe.ArquivoPDF(), esperado);
    EXPECT_TRUE(QFileInfo::exists(esperado));

    // Writing to a stream makes no use of folder and name. The first bytes are enough to show that
    // a PDF came out.
    QBuffer fluxo;
    imp.danfe.ImprimirDANFEPDF(&fluxo, &nota.NFe());
    EXPECT_TRUE(fluxo.data().startsWith("%PDF"));

    TEventoNFe lote;
    TInfEventoCollectionItem &item = lote.Evento.Add();
    item.InfEvento.tpEvento = TVUZoTipoEvento::teCancelamento;
    item.InfEvento.chNFe = nota.NumID();
    item.InfEvento.id = QStringLiteral("ID110111") + nota.NumID() + QStringLiteral("01");
    item.InfEvento.detEvento.xJust = QStringLiteral("CLIENTE DESISTIU DA COMPRA");
    item.RetInfEvento.cStat = 135;
    imp.danfe.SetEventoNFe(&lote);
    imp.danfe.ImprimirEVENTOPDF();
    // The file is called after the event's identifier without its "ID": 110111, the key of the
    // note and the sequence 01.
    const QString evento = AppPaths::programFolder() + QStringLiteral("/pdf/110111") + nota.NumID()
        + QStringLiteral("01-procEventoNFe.pdf");
    EXPECT_EQ(imp.danfe.ArquivoPDF(), evento);
    guardarParaInspecao(evento, QStringLiteral("evento-cancelamento.pdf"));
    if (ferramentasPDF()) {
        const QString texto = simplificado(textoPDF(evento));
        EXPECT_TRUE(texto.contains(QStringLiteral("CLIENTE DESISTIU DA COMPRA"))) << texto.toStdString();
        // The event's note is loaded, so its total is on the paper as well. An event of an unknown
        // note would have nothing to show here.
        EXPECT_TRUE(texto.contains(QStringLiteral("Valor total R$ 34,90")));
    }

    TinutNFe inut;
    inut.ID = QStringLiteral("ID35261234567800019565001000000010000000012");
    inut.RetInutNFe.nNFIni = 10;
    inut.RetInutNFe.nNFFin = 12;
    inut.RetInutNFe.xJust = QStringLiteral("FALHA NA NUMERACAO DO SISTEMA");
    imp.danfe.SetInutNFe(&inut);
    // The first attempt must fail, as no model is set for voidings yet. The events' model is then
    // given and serves for both kinds of paper.
    EXPECT_EQ(mensagemDe([&] { imp.danfe.ImprimirINUTILIZACAOPDF(); }),
              QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado."));
    imp.danfe.SetFastFileInutilizacao(QStringLiteral("EVENTOS.fr3"));
    imp.danfe.ImprimirINUTILIZACAOPDF();
    const QString inutilizacao = AppPaths::programFolder()
        + QStringLiteral("/pdf/35261234567800019565001000000010000000012-procInutNFe.pdf");
    EXPECT_EQ(imp.danfe.ArquivoPDF(), inutilizacao);
    // The range 10 to 12 comes from the answer, the only place where this test fills it.
    if (ferramentasPDF())
        EXPECT_TRUE(simplificado(textoPDF(inutilizacao)).contains(QStringLiteral("Numeração: 10 a 12")));
}

// An event's paper names the document it is about and goes out under the
// name of what it is, never a receipt's: the title of a cancellation of an
// NFC-e says NFC-e, and the print (the printer's job, the PDF printer's
// file) is called after the event and the note.
TEST(DANFCeImpressao, EventoEInutilizacaoImpressosComONomeDoDocumento)
{
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("normal"));
    const QString chave = nota.NumID();
    // Counted from 0, the model sits at positions 20 and 21 of the key and the number in the nine
    // from 25 on. The cases below rest on this, so it is checked before the key is taken apart.
    ASSERT_EQ(chave.mid(20, 2), QStringLiteral("65"));
    const int numero = chave.mid(25, 9).toInt();
    // The same key with model 55 stands for an NF-e. No loaded note has it, so the title can take
    // the model from the key alone.
    QString chave55 = chave;
    chave55.replace(20, 2, QStringLiteral("55"));
    struct Caso {
        const char *nome;
        TVUZoTipoEvento tipo;
        QString chave;
        QString titulo;   // the print's title
        QString ausente;  // a text it must not have
        QString trabalho; // the print's name
    };
    // Each case also names a text that must be missing, since a paper could hold the right title
    // and still speak of the other document elsewhere.
    const QList<Caso> casos = {
        {"cancelamento da NFC-e", TVUZoTipoEvento::teCancelamento, chave, QStringLiteral("CANCELAMENTO DE NFC-e"),
         QStringLiteral("CANCELAMENTO DE NF-E"), QStringLiteral("Cancelamento NFC-e %1").arg(numero)},
        {"cancelamento de uma NF-e", TVUZoTipoEvento::teCancelamento, chave55, QStringLiteral("CANCELAMENTO DE NF-e"),
         QStringLiteral("evento da NFC-e"), QStringLiteral("Cancelamento NF-e %1").arg(numero)},
        {"carta de correção", TVUZoTipoEvento::teCCe, chave, QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA"),
         QStringLiteral("CANCELAMENTO"), QStringLiteral("Carta de Correcao NFC-e %1").arg(numero)},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TEventoNFe lote;
        TInfEventoCollectionItem &item = lote.Evento.Add();
        item.InfEvento.tpEvento = c.tipo;
        item.InfEvento.chNFe = c.chave;
        // The type's code is read from the event itself, so tpEvento has to be set before this
        // line.
        item.InfEvento.id = QStringLiteral("ID") + item.InfEvento.TipoEvento() + c.chave + QStringLiteral("01");
        item.InfEvento.detEvento.xJust = QStringLiteral("CLIENTE DESISTIU DA COMPRA");
        item.RetInfEvento.cStat = 135;
        imp.danfe.SetEventoNFe(&lote);
        imp.danfe.ImprimirEVENTO();
        // The batch ends with this turn of the loop and the printer keeps its address, so the link
        // is undone before the batch is gone.
        imp.danfe.SetEventoNFe(nullptr);
        ASSERT_FALSE(imp.saida.envios.isEmpty());
        const SaidaGravada::Envio &e = imp.saida.envios.last();
        const QString texto = e.paginas.dump();
        EXPECT_TRUE(texto.contains(c.titulo)) << texto.toStdString();
        EXPECT_FALSE(texto.contains(c.ausente)) << texto.toStdString();
        EXPECT_EQ(e.opcoes.documentName, c.trabalho);
    }

    TinutNFe inut;
    inut.ID = QStringLiteral("ID35261234567800019565001000000010000000012");
    // A voiding has no note to take the model from, so Modelo is what makes its name say NFC-e.
    inut.RetInutNFe.Modelo = 65;
    inut.RetInutNFe.nNFIni = 10;
    inut.RetInutNFe.nNFFin = 12;
    inut.RetInutNFe.xJust = QStringLiteral("FALHA NA NUMERACAO DO SISTEMA");
    imp.danfe.SetInutNFe(&inut);
    imp.danfe.SetFastFileInutilizacao(QStringLiteral("EVENTOS.fr3"));
    imp.danfe.ImprimirINUTILIZACAO();
    EXPECT_EQ(imp.saida.envios.last().opcoes.documentName, QStringLiteral("Inutilização NFC-e 10 a 12"));

    // The receipt keeps its name, and a name the program gives wins.
    imp.danfe.ImprimirDANFE(&nota.NFe());
    EXPECT_EQ(imp.saida.envios.last().opcoes.documentName, QStringLiteral("DANFC-e"));
    imp.danfe.SetNomeDocumento(QStringLiteral("segunda-via.pdf"));
    // The chosen name stays on the printer and holds for the voiding too, in place of
    // "Inutilização NFC-e 10 a 12".
    imp.danfe.ImprimirINUTILIZACAO();
    EXPECT_EQ(imp.saida.envios.last().opcoes.documentName, QStringLiteral("segunda-via.pdf"));
}

TEST(DANFCeImpressao, SemNotasNadaEPreparadoNemGravado)
{
    Impressora imp;
    // A linked printer with no notes is no error: nothing is sent, no file name is left behind and
    // there is no report to hand out.
    imp.danfe.ImprimirDANFE();
    EXPECT_TRUE(imp.saida.envios.isEmpty());
    imp.danfe.ImprimirDANFEPDF();
    EXPECT_EQ(imp.danfe.ArquivoPDF(), QString());
    EXPECT_EQ(imp.danfe.PreparedReport(), nullptr);

    // A printer without a component is an error instead. The layout is set first, because a
    // missing model has a message of its own that would hide this one.
    TVUZoNFeDANFCEFR solto;
    solto.SetFastFile(QStringLiteral("80mm"));
    EXPECT_EQ(mensagemDe([&] { solto.ImprimirDANFE(); }), QStringLiteral("Propriedade VUZoNFe não assinalada."));
    solto.SetFastFileEvento(QStringLiteral("EVENTOS"));
    EXPECT_EQ(mensagemDe([&] { solto.ImprimirEVENTO(); }), QStringLiteral("Propriedade VUZoNFe não assinalada."));
    // This printer has its component and its model, so the check goes on to the next thing
    // missing, the event itself.
    EXPECT_EQ(mensagemDe([&] { imp.danfe.ImprimirEVENTO(); }), QStringLiteral("Evento não foi assinalado."));
    imp.danfe.SetFastFileInutilizacao(QStringLiteral("INUTILIZACAO"));
    EXPECT_EQ(mensagemDe([&] { imp.danfe.ImprimirINUTILIZACAO(); }), QStringLiteral("INUTILIZAÇÃO não foi assinalada."));
}

TEST(DANFCeImpressao, VisualizacaoAbreAJanelaComAsPaginas)
{
    Impressora imp;
    NotaFiscal &nota = novaNota(imp, fixture("normal"));
    imp.danfe.SetSaida(nullptr); // the program's own preview window
    imp.danfe.MostraPreview = true;
    // The -1 stays if no preview window ever appears, so a missing window can't be taken for an
    // empty one.
    int paginas = -1;
    bool primeiraPagina = false;
    QTimer fechar;
    fechar.setInterval(20);
    // The print call does not return while the preview is open, so the window has to be looked at
    // and closed from a timer that runs inside it.
    QObject::connect(&fechar, &QTimer::timeout, [&] {
        // The timer may fire before the window is there. It then does nothing and tries again 20
        // ms later.
        if (auto *janela = qobject_cast<pdv::print::ReportPreview *>(QApplication::activeModalWidget())) {
            paginas = janela->document().pageCount();
            primeiraPagina = janela->findChild<QLabel *>(QStringLiteral("pagina1")) != nullptr;
            janela->reject();
        }
    });
    // The timer must run before the print starts: after that call there would be no one left to
    // close the window.
    fechar.start();
    imp.danfe.ImprimirDANFE(&nota.NFe());
    EXPECT_EQ(paginas, 1);
    EXPECT_TRUE(primeiraPagina);
}

TEST(DANFCeImpressao, PastaPorDocumentoDaConfiguracao)
{
    Impressora imp;
    // The folders follow the rules of the component's file settings, and the printer applies them
    // to PDFs because its own separator option is on as well.
    imp.comp.config().Arquivos().SetSepararPorMes(true);
    imp.comp.config().Arquivos().SetSepararPorModelo(true);
    imp.comp.config().Arquivos().SetEmissaoPathNFe(true);
    imp.danfe.UsaSeparadorPathPDF = true;
    // This note is never printed. It is there so that the second one has position 2 and a wrong
    // choice of note shows.
    novaNota(imp, fixture("normal"), 7);
    NotaFiscal &segunda = novaNota(imp, fixture("normal"), 8);
    segunda.ImprimirPDF();
    EXPECT_EQ(imp.danfe.IndexImpressaoIndividual, 2);
    // The model comes first and the year and month after it. 202603 is the month in which the note
    // was issued, so the result does not change with the day the test runs.
    EXPECT_EQ(imp.danfe.ArquivoPDF(), imp.pastaPDF() + QStringLiteral("NFCe/202603/") + segunda.NumID() + QStringLiteral("-nfe.pdf"));
    EXPECT_TRUE(QFileInfo::exists(imp.danfe.ArquivoPDF()));
}
