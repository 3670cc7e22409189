/*
 * Prints non-fiscal texts from one shared buffer of lines. A caller clears the buffer, adds lines
 * and asks for the print; the voucher functions at the end do all three themselves. The print
 * picks the printer, reads the company row and takes one of two routes: a character grid sent as
 * ESC/POS bytes to a mapped printer, or a laid-out report handed to EnviaDocumento. A new voucher
 * replaces whatever text was in the buffer.
 */
#include "core/data/ImpressaoGerencial.h"

#include "core/data/Impressora.h"
#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/print/RenderedDocument.h"

#include <QLocale>

using namespace pdv::print;

namespace {

std::function<int()> g_vendaAtual;
std::function<QString()> g_operador;

int VendaAtual() { return g_vendaAtual ? g_vendaAtual() : 0; }
QString NomeOperador() { return g_operador ? g_operador() : sNomeUsuario; }

// This order is both the column list of the data source and the order in which a row's values are
// appended, so the two stay aligned.
const QStringList kColunasEmpresa = {
    QStringLiteral("FANTASIA_EMP"), QStringLiteral("END_EMP"), QStringLiteral("NUMERO_EMP"),
    QStringLiteral("BAI_EMP"),      QStringLiteral("CID_EMP"), QStringLiteral("EST_EMP"),
    QStringLiteral("CEP_EMP"),      QStringLiteral("CNPJ_EMP"), QStringLiteral("INSC_EMP"),
    QStringLiteral("TEL_EMP")};

Font Fonte(double pt, bool negrito = false) { return Font{kSansFont, pt, negrito}; }

// A null source, a source without rows and a blank field give the same empty text, so a header
// without company data still prints its labels, for example "CNPJ: " alone.
QString Campo(const DataSource *d, const QString &nome)
{
    return d && d->rowCount() > 0 ? d->value(0, nome).toString().trimmed() : QString();
}

// The station's short date and long time, as the vouchers print them.
QString DataHoraEstacao(const QDateTime &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

} // namespace

// The list is chosen anew on each call: lines added before dmRelatorios exists stay in the static
// list and are not carried over to the module's.
QStringList &TextoGerencial()
{
    static QStringList semModulo;
    return dmRelatorios ? dmRelatorios->slTextoGerencial : semModulo;
}

void LimpaTextoGerencial() { TextoGerencial().clear(); }
void AdicionaLinhaGerencial(const QString &sLinha) { TextoGerencial().append(sLinha); }

void DefineVendaAtualGerencial(std::function<int()> fn) { g_vendaAtual = std::move(fn); }
void DefineOperadorGerencial(std::function<QString()> fn) { g_operador = std::move(fn); }

// Gives a source with one row at most. Without DM, or when no company row is found, it has the
// columns but no rows, which Campo reads as empty texts.
std::shared_ptr<TableDataSource> DadosEmpresaRelatorio()
{
    auto dados = std::make_shared<TableDataSource>(kColunasEmpresa);
    if (!DM)
        return dados;
    auto copia = [&](pdv::db::Query &q) {
        if (q.isEmpty())
            return;
        QVariantList linha;
        for (const QString &c : kColunasEmpresa)
            linha.append(q.hasField(c) ? q.fieldByName(c).asString() : QString());
        dados->addRow(linha);
    };
    if (DM->QEmpCnf.active() && !DM->QEmpCnf.isEmpty()) {
        copia(DM->QEmpCnf);
        return dados;
    }
    // The row is copied into the source before the commit, so nothing returned depends on this
    // query or its transaction.
    pdv::db::Transaction tr(&DM->IBDatabase);
    pdv::db::Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("select * from EMPRESA where COD_EMP = :COD_EMP"));
    q.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmpresa);
    q.open();
    copia(q);
    tr.commit();
    return dados;
}

// Builds the pages from top to bottom, with the company block as a sub-report. Any width other
// than 58 takes the 80 mm layout, so the caller must filter the widths.
std::shared_ptr<Report> MontaRelGerencial(int iLargura, const DataSource *empresa, const QString &sCodigo,
                                          const QStringList &linhas, const QDateTime &impressao)
{
    const bool estreito = iLargura == 58;
    const double w = estreito ? 48.0 : 72.0;
    const double memoW = estreito ? 46.6 : 69.1;

    // Company block.
    auto cabecalho = std::make_shared<Report>();
    cabecalho->name = QStringLiteral("srEmpresa");
    cabecalho->page = PageSetup::rollOf(w);
    cabecalho->data = empresa;
    Band &t = cabecalho->addBand(BandKind::Title, 0, QStringLiteral("tbEmpresa"));
    double y = 0;
    // Places one header line and moves y down by its nominal height. A long text may wrap and
    // stretch its box, while y counts one line for it.
    auto linha = [&](const QString &nome, const QString &texto, const Font &f, Align a) {
        ReportObject o = ReportObject::makeText(nome, 0, y, w, lineHeightMm(f), texto, f, a);
        o.wordWrap = true;
        o.stretch = true;
        t.add(o);
        y += lineHeightMm(f);
    };
    linha(QStringLiteral("dbFantasia"), Campo(empresa, QStringLiteral("FANTASIA_EMP")),
          Fonte(estreito ? 8 : 10, true), Align::Center);
    linha(QStringLiteral("dbEndereco"), Campo(empresa, QStringLiteral("END_EMP")), Fonte(7), Align::Center);
    linha(QStringLiteral("dbNumeroBairro"),
          (estreito ? QStringLiteral("N. ") : QStringLiteral("Num: ")) + Campo(empresa, QStringLiteral("NUMERO_EMP")) +
              QStringLiteral("  ") + Campo(empresa, QStringLiteral("BAI_EMP")),
          Fonte(7), Align::Left);
    linha(QStringLiteral("dbCidade"),
          Campo(empresa, QStringLiteral("CID_EMP")) + QStringLiteral(" - ") + Campo(empresa, QStringLiteral("EST_EMP")) +
              QStringLiteral("  CEP: ") + Campo(empresa, QStringLiteral("CEP_EMP")),
          Fonte(7), Align::Left);
    linha(QStringLiteral("dbCnpj"), QStringLiteral("CNPJ: ") + Campo(empresa, QStringLiteral("CNPJ_EMP")), Fonte(7),
          Align::Left);
    linha(QStringLiteral("dbIE"), QStringLiteral("IE: ") + Campo(empresa, QStringLiteral("INSC_EMP")), Fonte(7),
          Align::Left);
    linha(QStringLiteral("dbTelefone"), Campo(empresa, QStringLiteral("TEL_EMP")), Fonte(7, true), Align::Center);
    t.height = y;

    auto rel = std::make_shared<Report>();
    rel->name = estreito ? QStringLiteral("ppRelGerencial58") : QStringLiteral("ppRelGerencial");
    rel->page = PageSetup::rollOf(w, 2);
    Band &b = rel->addBand(BandKind::Title, 0, QStringLiteral("tbGerencial"));
    b.add(ReportObject::makeSubReport(QStringLiteral("srEmpresa"), 0, 0, w, cabecalho));
    // The region below the company block; the sub-report pushes it down.
    const Font f7 = Fonte(7);
    const double lh = lineHeightMm(f7);
    // r is the distance in mm from the top of the region: the rule at 0.5, date and hour at 1.3,
    // the code one line lower, the notice another line lower, the message at 1.8 plus three lines.
    // The order of these steps sets the order on paper.
    double r = 0.5;
    b.add(ReportObject::makeLine(QStringLiteral("lnGerencial"), 0, r, w, 0));
    r += 0.8;
    b.add(ReportObject::makeText(QStringLiteral("lblData"), 0, r, w / 2, lh, impressao.toString(QStringLiteral("dd/MM/yyyy")),
                                 f7, Align::Center));
    b.add(ReportObject::makeText(QStringLiteral("lblHora"), w / 2, r, w / 2, lh, impressao.toString(QStringLiteral("hh:mm:ss")),
                                 f7, Align::Center));
    r += lh;
    b.add(ReportObject::makeText(estreito ? QStringLiteral("ppLblRGCod58") : QStringLiteral("ppLblRGCod"), 0, r, w, lh,
                                 sCodigo, f7, Align::Left));
    r += lh;
    b.add(ReportObject::makeText(QStringLiteral("lblNaoFiscal"), 0, r, w, lh,
                                 estreito ? QStringLiteral("NÃO É DOC. FISCAL") : QStringLiteral("NÃO É DOCUMENTO FISCAL"),
                                 Fonte(7, true), Align::Center));
    r += lh + 0.5;
    b.add(ReportObject::makeMemo(estreito ? QStringLiteral("ppMMRGMensagem58") : QStringLiteral("ppMMRGMensagem"), 0, r,
                                 memoW, lh, linhas.join(QLatin1Char('\n')), f7));
    r += lh;
    b.height = r;
    // Feed space before the paper is cut.
    Band &fim = rel->addBand(BandKind::Summary, 14.3, QStringLiteral("sbGerencial"));
    fim.add(ReportObject::makeLine(QStringLiteral("lnFim"), 0, 0, 0, 14.3));
    return rel;
}

// Follows the order of MontaRelGerencial, with rows in place of millimetres. A change to the
// wording of one layout needs the same change in the other, or the paper differs from printer to
// printer.
TextPrinter MontaTextoGerencialGrade(int iLargura, const DataSource *empresa, const QString &sCodigo,
                                     const QStringList &linhas, const QDateTime &impressao)
{
    const bool estreito = iLargura == 58;
    const int colunas = estreito ? 32 : 48;
    TextPrinter tp(colunas, 0);
    // n is the last row used. It is raised before each print, so rows start at 1 and a text broken
    // into three pieces takes three rows. An empty piece in esquerda only raises it, which leaves
    // a blank row.
    int n = 0;
    // Long texts go on the next line, broken between words.
    auto quebra = [colunas](const QString &texto) { return pdv::print::wrapWords(texto, colunas); };
    auto centro = [&](const QString &texto, bool negrito = false) {
        for (const QString &p : quebra(texto.trimmed()))
            tp.printCentered(++n, p, TextStyle{negrito, false});
    };
    auto esquerda = [&](const QString &texto) {
        for (const QString &p : quebra(texto))
            if (p.isEmpty())
                ++n;
            else
                tp.print(++n, 1, p);
    };
    centro(Campo(empresa, QStringLiteral("FANTASIA_EMP")), true);
    centro(Campo(empresa, QStringLiteral("END_EMP")));
    esquerda((estreito ? QStringLiteral("N. ") : QStringLiteral("Num: ")) + Campo(empresa, QStringLiteral("NUMERO_EMP")) +
             QStringLiteral("  ") + Campo(empresa, QStringLiteral("BAI_EMP")));
    esquerda(Campo(empresa, QStringLiteral("CID_EMP")) + QStringLiteral(" - ") + Campo(empresa, QStringLiteral("EST_EMP")) +
             QStringLiteral("  CEP: ") + Campo(empresa, QStringLiteral("CEP_EMP")));
    esquerda(QStringLiteral("CNPJ: ") + Campo(empresa, QStringLiteral("CNPJ_EMP")));
    esquerda(QStringLiteral("IE: ") + Campo(empresa, QStringLiteral("INSC_EMP")));
    centro(Campo(empresa, QStringLiteral("TEL_EMP")), true);
    tp.print(++n, 1, QString(colunas, QLatin1Char('-')));
    centro(DataHoraEstacao(impressao));
    esquerda(sCodigo);
    centro(estreito ? QStringLiteral("NÃO É DOC. FISCAL") : QStringLiteral("NÃO É DOCUMENTO FISCAL"), true);
    for (const QString &l : linhas)
        esquerda(l);
    return tp;
}

// Settles where the text goes, then builds it in the form that printer takes. The buffer is read
// and not cleared, so a second call prints the same lines again.
void ImprimeTextoGerencial(const QString &sImpressora, int iLargura)
{
    if (iLargura != 80 && iLargura != 58)
        return;

    // escolha holds the request and impressora the printer itself. The INI setting counts only for
    // an empty request, so a printer asked for by name skips the preview.
    QString escolha = sImpressora;
    QString impressora;
    if (escolha.isEmpty()) {
        if (LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"),
                       QStringLiteral("visualizarrelatorios")) == QLatin1String("S"))
            escolha = IMPRESSAO_VISUALIZAR;
        impressora = ImpressoraNFCe();
    } else if (escolha != IMPRESSAO_VISUALIZAR && escolha != IMPRESSAO_CONFIGURACAO) {
        impressora = escolha;
    } else {
        // The two choice texts are not printer names, so the receipt printer is still looked up:
        // the preview's print button sends the pages to it.
        impressora = ImpressoraNFCe();
    }

    const QString sCodigo = QStringLiteral("Cod.: ") + QString::number(VendaAtual());
    const auto empresa = DadosEmpresaRelatorio();
    // One reading serves both the date and the hour, so they cannot fall on two sides of midnight.
    const QDateTime agora = DataHoraAtual();

    SaidaImpressao saida;
    saida.impressora = impressora;
    saida.visualizar = escolha == IMPRESSAO_VISUALIZAR;
    saida.dialogo = escolha == IMPRESSAO_VISUALIZAR || escolha == IMPRESSAO_CONFIGURACAO;
    saida.copias = 1;
    saida.titulo = iLargura == 58 ? QStringLiteral("ppRelGerencial58") : QStringLiteral("ppRelGerencial");

    // The grid is for a direct print on a mapped printer. Preview and dialog need pages, and a PDF
    // printer is kept out of this map, so those take the report below.
    if (!saida.visualizar && !saida.dialogo && !impressora.isEmpty() && MapaImpressoras().contains(impressora)) {
        const TextPrinter grade = MontaTextoGerencialGrade(iLargura, empresa.get(), sCodigo, TextoGerencial(), agora);
        EscPosOptions opcoes;
        opcoes.charset = EscPosCharset::Win1252;
        EnviaBytesImpressora(impressora, grade.escPos(opcoes));
        return;
    }
    // The report holds a bare pointer to the company data, so empresa must stay alive until render
    // has finished.
    const auto rel = MontaRelGerencial(iLargura, empresa.get(), sCodigo, TextoGerencial(), agora);
    EnviaDocumento(render(*rel), saida);
}

namespace {

// Common body of the two vouchers. The operator's name is read once and used twice, so the user
// line and the name under the signature agree.
void ImprimeMovimento(const QString &sRotulo, const QString &sObs, Currency cValor)
{
    const QString operador = NomeOperador();
    LimpaTextoGerencial();
    AdicionaLinhaGerencial(QString());
    AdicionaLinhaGerencial(QStringLiteral("Caixa:   ") + QString::number(iCodCaixa));
    AdicionaLinhaGerencial(QStringLiteral("Emissao: ") + DataHoraEstacao(DataHoraAtual()));
    AdicionaLinhaGerencial(QStringLiteral("Usuario: ") + QString::number(iCodUsuario) + QStringLiteral(" - ") + operador);
    AdicionaLinhaGerencial(QString());
    AdicionaLinhaGerencial(QString());
    AdicionaLinhaGerencial(sRotulo + FormatFloat(QStringLiteral("##0.00"), cValor));
    AdicionaLinhaGerencial(sObs);
    AdicionaLinhaGerencial(QString());
    AdicionaLinhaGerencial(QString());
    AdicionaLinhaGerencial(QStringLiteral("       __________________________"));
    AdicionaLinhaGerencial(QStringLiteral("                ") + operador);
    ImprimeTextoGerencial(QString(), 80);
}

} // namespace

void ImprimeSangria(const QString &sObs, Currency cValor)
{
    ImprimeMovimento(QStringLiteral("Valor Sangria: "), sObs, cValor);
}

void ImprimeSuprimento(const QString &sObs, Currency cValor)
{
    ImprimeMovimento(QStringLiteral("Valor Suprimento: "), sObs, cValor);
}

// Repeats, with no limit on tries, until the answer is IDYES. The text is rebuilt on each pass
// because it carries the attempt number; dDataHora stays the same, while the header shows the time
// of that try.
void ImprimeAberturaCaixa(Currency cValorFundo, const QDateTime &dDataHora)
{
    for (int tentativa = 1;; ++tentativa) {
        LimpaTextoGerencial();
        AdicionaLinhaGerencial(QString());
        AdicionaLinhaGerencial(QStringLiteral("             ABERTURA DE CAIXA"));
        AdicionaLinhaGerencial(QString());
        AdicionaLinhaGerencial(QStringLiteral("Caixa:   ") + QString::number(iCodCaixa));
        AdicionaLinhaGerencial(QStringLiteral("Emissao: ") + DataHoraEstacao(dDataHora));
        AdicionaLinhaGerencial(QStringLiteral("Usuario: ") + QString::number(iCodUsuario) + QStringLiteral(" - ") +
                               NomeOperador());
        AdicionaLinhaGerencial(QString());
        // A fund of zero or less takes the other branch: 100 prints the value line, 0 prints the
        // notice of a register opened without a fund.
        if (cValorFundo > Currency()) {
            AdicionaLinhaGerencial(QStringLiteral("                   VALORES"));
            AdicionaLinhaGerencial(QStringLiteral("Valor Suprimento: ") + FormatFloat(QStringLiteral("##0.00"), cValorFundo));
        } else {
            AdicionaLinhaGerencial(QStringLiteral("  CAIXA ABERTO SEM SUPRIMENTO"));
        }
        AdicionaLinhaGerencial(QString());
        AdicionaLinhaGerencial(QString());
        AdicionaLinhaGerencial(QStringLiteral("Tentativas [") + QString::number(tentativa) + QStringLiteral("]"));
        // A print error raised here leaves the function before the question is asked, so it
        // reaches the caller.
        ImprimeTextoGerencial(QString(), 80);
        if (Pergunta(QStringLiteral("Confirma que foi feito a impressão?")) == IDYES)
            return;
    }
}
