/*
 * Reads the register's settings for the table screens, lays out roll tickets line under line and
 * sends finished tickets to a printer. A layout starts with an empty report, and a BlocoTicket
 * writes into one of its bands, keeping a running height that each line pushes down; the band gets
 * its real height only when the block is closed, so closing comes last. The output functions take
 * a finished ticket, resolve the configured printer name for this station and choose between
 * preview, dialog, page document and raw bytes. Settings are read afresh on each call and nothing
 * is cached between calls.
 */
#include "restaurant/data/ImpressaoMesa.h"

#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/Query.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/print/RenderedDocument.h"
#include "restaurant/data/RegrasMesa.h"

#include <QFileInfo>

using namespace pdv::print;

// Any kind other than 'M' and 'B' uses the delivery setting, so a new kind letter would follow
// delivery until it gets its own case.
int ConfigMesa::impComanda(int conta) const
{
    switch (TipoConta(conta).toLatin1()) {
    case 'M': return impComandaMesa;
    case 'B': return impComandaBalcao;
    default: return impComandaDelivery;
    }
}

ConfigMesa LeConfigMesa()
{
    ConfigMesa c;
    if (!DM)
        return c;
    pdv::db::Transaction tr(&DM->IBDatabase);
    tr.startReadOnly();
    pdv::db::Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("SELECT * FROM CAIXA WHERE COD_CAI = :CODCAI AND COD_EMP = :CODEMP"));
    q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
    q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    q.open();
    // The fields below are read after this commit, so the code relies on the query keeping its
    // fetched row once the transaction has ended.
    tr.commit();
    if (q.isEmpty())
        return c;
    // With SELECT *, a column the database does not have yet is simply absent from the result; it
    // then reads as empty text, false or zero instead of failing the whole load.
    auto texto = [&](const char *coluna) {
        const QString nome = QString::fromLatin1(coluna);
        return q.hasField(nome) ? q.fieldByName(nome).asString().trimmed() : QString();
    };
    auto sim = [&](const char *coluna) { return texto(coluna) == QLatin1String("S"); };
    auto dinheiro = [&](const char *coluna) {
        const QString nome = QString::fromLatin1(coluna);
        return q.hasField(nome) ? q.fieldByName(nome).asCurrency() : Currency();
    };
    c.taxaServico = dinheiro("BR_TAXA_SERVICO");
    c.taxaCover = dinheiro("BR_TAXA_COVER");
    c.taxaServicoBalcao = sim("BR_TAXA_SERVICO_BALCAO");
    c.pessoasPorMesa = sim("BR_PESSOAS_POR_MESA");
    c.mesaInicial = StrParaInteiroPadrao(texto("CONF_MESA_INICIAL"), 1);
    c.mesaFinal = StrParaInteiroPadrao(texto("CONF_MESA_FINAL"), 10);
    c.miniBotao = sim("MESA_MINI_BOTAO");
    c.maxBotao = sim("MESA_MAX_BOTAO");
    c.quadrosExibir = texto("QUADROS_EXIBIR");
    c.solicitaNome = sim("MESA_SOLICITA_NOME");
    c.solicitaObs = sim("MESA_SOLICITA_OBS");
    c.impComandaMesa = StrParaInteiro(texto("IMP_COMANDA_MESA"));
    c.impComandaBalcao = StrParaInteiro(texto("IMP_COMANDA_BALCAO"));
    c.impComandaDelivery = StrParaInteiro(texto("IMP_COMANDA_DELIVERY"));
    c.fpTipoImpressao = StrParaInteiroPadrao(texto("FP_TIPOIMPRESSAO"), -1);
    c.fpImpressoraPadrao = texto("FP_IMPRESSORA_PADRAO");
    c.cabecalhoComanda = sim("BR_IMP_CABECALHO_COMANDA");
    c.vendedorComanda = sim("BR_IMP_VENDEDOR_COMANDA");
    c.confMesaTipoImpressao = StrParaInteiro(texto("CONF_MESA_TIPOIMPRESSAO"));
    c.confMesaImpressoraPadrao = texto("CONF_MESA_IMPRESSORA_PADRAO");
    c.comprovanteSenha = sim("BR_IMP_COMPR_SENHA");
    c.comprovanteSenhaMesa = sim("BR_IMP_COMPR_SENHA_MESA");
    c.impressoraSenha = texto("IMPRESSORA_SENHA");
    c.indiceBalanca = StrParaInteiro(texto("INDICE_BALANCA"));
    c.portaBalanca = texto("PORTA_BALANCA");
    c.baudBalanca = StrParaInteiroPadrao(texto("BAUD_BALANCA"), 9600);
    return c;
}

Font FonteTicket(double pt, bool negrito)
{
    Font f;
    f.family = kSansFont;
    f.sizePt = pt;
    f.bold = negrito;
    return f;
}

// The object starts one line high and may stretch; the hidden case returns before m_y moves, so it
// leaves no gap.
void BlocoTicket::texto(const QString &nome, const QString &texto, const Font &fonte, Align alinhamento, bool visivel)
{
    if (!visivel)
        return;
    ReportObject o = ReportObject::makeText(nome, 0, m_y, m_largura, lineHeightMm(fonte), texto, fonte, alinhamento);
    o.wordWrap = true;
    o.stretch = true;
    m_banda.add(o);
    // Wraps with the same font and width as the object above: a text that breaks into three lines
    // moves m_y by three line heights. qMax keeps one line of room for an empty text.
    m_y += lineHeightMm(fonte) * qMax(1, int(wrapText(fonte, texto, m_largura).size()));
}

void BlocoTicket::par(const QString &nome, const QString &esquerda, const QString &direita, const Font &fonte)
{
    // The label takes 60% of the width and the value 40%, 43.2 and 28.8 mm on a 72 mm roll. m_y
    // moves by one line whatever the lengths, so each text has to fit its share.
    const double h = lineHeightMm(fonte);
    m_banda.add(ReportObject::makeText(nome + QStringLiteral("Rotulo"), 0, m_y, m_largura * 0.6, h, esquerda, fonte));
    m_banda.add(ReportObject::makeText(nome, m_largura * 0.6, m_y, m_largura * 0.4, h, direita, fonte, Align::Right));
    m_y += h;
}

void BlocoTicket::regua(const QString &nome)
{
    m_y += 0.5;
    m_banda.add(ReportObject::makeLine(nome, 0, m_y, m_largura, 0));
    m_y += 0.8;
}

void BlocoTicket::imagem(const QString &nome, const QImage &imagem, double altura)
{
    m_banda.add(ReportObject::makeImage(nome, 0, m_y, m_largura, altura, imagem));
    m_y += altura;
}

std::shared_ptr<Report> NovoTicket(const QString &nome, double largura)
{
    auto r = std::make_shared<Report>();
    r->name = nome;
    r->page = PageSetup::rollOf(largura, 5);
    return r;
}

// The band starts with height 0 and `corpo` runs at once, before this returns, so a lambda may
// capture its caller's locals by reference. The margin must be added before fecha(), which copies
// the height reached into the band.
std::shared_ptr<Report> TicketDeUmaBanda(const QString &nome, double largura,
                                         const std::function<void(BlocoTicket &)> &corpo)
{
    auto r = NovoTicket(nome, largura);
    BlocoTicket l(r->addBand(BandKind::Title, 0, QStringLiteral("ppTitleBand")), largura);
    corpo(l);
    l.espaco(8);
    l.fecha();
    return r;
}

QString LinhaDesenvolvedor()
{
    if (sSistema == QLatin1String("PAF_TAVOND"))
        return QStringLiteral("Desenvolvido por TavondSoft");
    return QStringLiteral("Desenvolvido por ZelkorSoft");
}

// The null image also covers a file that exists but cannot be decoded, so callers need only test
// isNull().
QImage CarregaLogo(const QString &caminho)
{
    if (caminho.trimmed().isEmpty())
        return QImage();
    const QString local = pdv::paths::resolveCaseInsensitive(pdv::paths::mapPath(caminho.trimmed()));
    if (!QFileInfo::exists(local))
        return QImage();
    return QImage(local);
}

namespace {

bool LogImpressao()
{
    return LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("LOG")) ==
           QLatin1String("S");
}

} // namespace

void ImprimeTicket(const Report &ticket, const QString &impressora)
{
    SaidaImpressao saida;
    saida.copias = 1;
    saida.titulo = ticket.name;
    if (iCodUsuario == 1) {
        // The preview, whose print button prints on the ticket's printer.
        saida.visualizar = true;
        saida.dialogo = true;
    } else if (LogImpressao()) {
        // This message shows the name as configured, the one after printing the name it resolved
        // to. User 1 gets only the second.
        MensagemAtencao(impressora);
    }
    saida.impressora = RetornaCaminhoImpressora(impressora);
    EnviaDocumento(render(ticket), saida);
    if (LogImpressao())
        MensagemAtencao(saida.impressora);
}

// The printers are served in list order, and an error on one leaves the remaining ones without the
// ticket.
void ImprimeTicketLista(const Report &ticket, const QString &lista)
{
    for (const QString &nome : SeparaImpressoras(lista))
        ImprimeTicket(ticket, nome);
}

void ImprimeTicketTexto(const TextPrinter &ticket, const QString &impressora)
{
    SaidaImpressao saida;
    saida.copias = 1;
    saida.titulo = QStringLiteral("Pedido");
    if (impressora == IMPRESSAO_CONFIGURACAO) {
        saida.dialogo = true;
    } else if (impressora == IMPRESSAO_VISUALIZAR) {
        saida.visualizar = true;
    } else {
        saida.impressora = RetornaCaminhoImpressora(impressora);
        // Raw bytes go only to a resolved name found in the printer map. An empty or unmapped name
        // falls through to the page document below, as do the dialog and preview choices.
        if (!saida.impressora.isEmpty() && MapaImpressoras().contains(saida.impressora)) {
            EscPosOptions opcoes;
            opcoes.charset = EscPosCharset::Ascii;
            EnviaBytesImpressora(saida.impressora, ticket.escPos(opcoes));
            return;
        }
    }
    EnviaDocumento(ticket.toDocument(20, 6), saida);
}
