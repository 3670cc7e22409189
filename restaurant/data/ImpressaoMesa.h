#pragma once
// What the restaurant prints shares: the register's table settings, a
// builder of roll tickets laid out line under line, and the way a ticket
// reaches its printer (report printers, text printers, the preview of
// user 1, the diagnostic messages of Paf_Ecf.ini LOG).
#include "platform/base/Currency.h"
#include "platform/print/ReportModel.h"
#include "platform/print/TextPrinter.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

// ---- Settings of the register (CAIXA) for the table screens ---------------------------

struct ConfigMesa {
    Currency taxaServico;          // BR_TAXA_SERVICO, percent
    Currency taxaCover;            // BR_TAXA_COVER, per person
    bool taxaServicoBalcao = false; // BR_TAXA_SERVICO_BALCAO "S"
    bool pessoasPorMesa = false;   // BR_PESSOAS_POR_MESA "S"
    int mesaInicial = 1;           // CONF_MESA_INICIAL (empty: 1)
    int mesaFinal = 10;            // CONF_MESA_FINAL (empty: 10)
    bool miniBotao = false;        // MESA_MINI_BOTAO "S"
    bool maxBotao = false;         // MESA_MAX_BOTAO "S"
    QString quadrosExibir;         // QUADROS_EXIBIR (", 1, 2,")
    bool solicitaNome = false;     // MESA_SOLICITA_NOME "S"
    bool solicitaObs = false;      // MESA_SOLICITA_OBS "S"
    int impComandaMesa = 0, impComandaBalcao = 0, impComandaDelivery = 0; // 1, 2, 3, other
    int fpTipoImpressao = -1;      // FP_TIPOIMPRESSAO
    QString fpImpressoraPadrao;
    bool cabecalhoComanda = false; // BR_IMP_CABECALHO_COMANDA "S"
    bool vendedorComanda = false;  // BR_IMP_VENDEDOR_COMANDA "S"
    int confMesaTipoImpressao = 0; // CONF_MESA_TIPOIMPRESSAO
    QString confMesaImpressoraPadrao;
    bool comprovanteSenha = false; // BR_IMP_COMPR_SENHA "S"
    bool comprovanteSenhaMesa = false; // BR_IMP_COMPR_SENHA_MESA "S"
    QString impressoraSenha;       // IMPRESSORA_SENHA
    int indiceBalanca = 0;
    QString portaBalanca;
    int baudBalanca = 9600;

    // The ticket setting of a tab's kind (IMP_COMANDA_MESA, _BALCAO, _DELIVERY).
    int impComanda(int conta) const;
};

// The row of this register and company (iCodCaixa, iCodEmpresa) on the
// register's database; a missing row gives the defaults. Errors reach the
// caller.
ConfigMesa LeConfigMesa();

// ---- Ticket layouts ------------------------------------------------------------------------

pdv::print::Font FonteTicket(double pt, bool negrito = false);

// Lines one under the other on a roll band: each text wraps to the width
// and pushes the next ones down.
class BlocoTicket {
public:
    BlocoTicket(pdv::print::Band &banda, double largura) : m_banda(banda), m_largura(largura) {}
    // A text line; nothing (and no room) for an empty name when `visivel` is false.
    void texto(const QString &nome, const QString &texto, const pdv::print::Font &fonte,
               pdv::print::Align alinhamento = pdv::print::Align::Left, bool visivel = true);
    // Two texts on one line, the second right-aligned.
    void par(const QString &nome, const QString &esquerda, const QString &direita, const pdv::print::Font &fonte);
    void regua(const QString &nome = QStringLiteral("ppLine"));
    void imagem(const QString &nome, const QImage &imagem, double altura);
    void espaco(double mm) { m_y += mm; }
    double y() const { return m_y; }
    // Closes the band at the height used.
    void fecha() { m_banda.height = m_y; }

private:
    pdv::print::Band &m_banda;
    double m_largura;
    double m_y = 0;
};

// A new report on a roll of that printable width (72, 55, 48 mm).
std::shared_ptr<pdv::print::Report> NovoTicket(const QString &nome, double largura);
// A ticket of one title band: `corpo` writes its lines, an 8 mm margin
// closes it.
std::shared_ptr<pdv::print::Report> TicketDeUmaBanda(const QString &nome, double largura,
                                                     const std::function<void(BlocoTicket &)> &corpo);

// The developer credit line of the tickets and checks, by brand.
QString LinhaDesenvolvedor();
// A logo file named by a setting (Windows path mapped to the data folder);
// a null image when there is none.
QImage CarregaLogo(const QString &caminho);

// ---- Output -------------------------------------------------------------------------------------

// Prints a report ticket on a printer named by a setting (resolved for this
// station, "@@" names through the printer table), one copy, without a
// dialog; for user code 1 the preview with its print dialog. With
// Paf_Ecf.ini [CONFIGURACOES] LOG "S" the printer names are shown before and
// after. Errors reach the caller.
void ImprimeTicket(const pdv::print::Report &ticket, const QString &impressora);
// The same on each printer of a list ("A;B" or "A,B").
void ImprimeTicketLista(const pdv::print::Report &ticket, const QString &lista);
// A text ticket: "Abrir Configuração" prints through the set-up dialog,
// "Visualizar" previews, any other name prints there (a raw receipt printer
// gets the characters, any other printer the pages). Errors reach the caller.
void ImprimeTicketTexto(const pdv::print::TextPrinter &ticket, const QString &impressora);
