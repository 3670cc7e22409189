/*
 * Shows two searchable lists, one of banks and one of card brands, and writes the chosen row into
 * the entry that opened them. A search reads the rows at once into a result set, and Paginas deals
 * them out to the base's paged model. Choosing a row fills the caller's edits by object name,
 * moves its focus on and accepts the dialog. InstalaConsultasReceber ties each screen to its
 * registered name and passes the request's tag and caller, which must be in place before a row is
 * chosen.
 */
#include "cash_receivables/screens/ConsultasReceber.h"

#include "cash_receivables/data/DadosCrediario.h"
#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "customers_products/screens/CapturaChamador.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QBrush>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

using pdv::db::ColumnSpec;
using pdv::db::ResultSet;
using pdv::db::ResultSetPtr;

namespace {

// Both the registration and the removal go by these names, so a change here reaches the two
// together.
const QString kConsBanco = QStringLiteral("TFrmConsBanco");
const QString kConsBandeira = QStringLiteral("TFrmConsAdmCartaoCredito");

// The pages of rows already read whole.
ModeloPaginado::Leitor Paginas(ResultSetPtr linhas)
{
    // The lambda holds the shared pointer by value, so the rows live as long as the model may
    // still ask for a page. Bounds are 1-based and inclusive: asked for 51 to 100 of 70 rows, it
    // copies indexes 50 to 69 and returns 20 rows. A page past the end comes back with columns and
    // no rows.
    return [linhas](int primeira, int ultima) {
        auto pagina = std::make_shared<ResultSet>();
        pagina->columns = linhas->columns;
        for (int i = primeira - 1; i < ultima && i < int(linhas->rows.size()); ++i)
            pagina->rows.push_back(linhas->rows[size_t(i)]);
        pagina->buildIndex();
        return ResultSetPtr(pagina);
    };
}

void Colunas(TFrmConsNovo *f, std::vector<ColumnSpec> colunas)
{
    f->Modelo->setColumns(std::move(colunas));
    // Widths can be set only once the model has its columns, since both the count and each spec
    // are read back from it.
    for (int c = 0; c < f->Modelo->columnCount(); ++c)
        f->DBGrid->setColumnWidth(c, f->Modelo->columnSpec(c).width);
}

} // namespace

// ---- Banks --------------------------------------------------------------------------

TFrmConsBanco::TFrmConsBanco(QWidget *parent) : TFrmConsNovo(parent)
{
    setObjectName(QStringLiteral("FrmConsBanco"));
    setWindowTitle(QStringLiteral("Consulta de Banco"));
    Colunas(this, {ColumnSpec{QStringLiteral("COD_BAN"), QStringLiteral("CÓD"), true, 70},
                   ColumnSpec{QStringLiteral("NOME_BAN"), QStringLiteral("DESCRIÇÃO"), true, 380}});
}

void TFrmConsBanco::BtnOKClick()
{
    try {
        // The search runs before Inicia is entered, so a query that throws leaves the model with
        // the rows of the search before it.
        Modelo->Inicia(Paginas(PesquisaBancos(ComboCons->currentIndex(), EdtCons->text())));
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao consultar os bancos\r") + QString::fromUtf8(e.what()));
        return;
    }
    MostraResultado();
}

void TFrmConsBanco::BtnLocalizarClick()
{
    // With a Tag other than 4, or with no current row, nothing is written and the window stays
    // open.
    if (Tag != 4 || LinhaAtual() < 0)
        return;
    captura::Escreve(Chamador, "EdtCodBanco", CampoAtual(QStringLiteral("COD_BAN")).asString());
    captura::Escreve(Chamador, "EdtNomeBanco", CampoAtual(QStringLiteral("NOME_BAN")).asString());
    captura::Foca(Chamador, "EdtAgencia");
    accept();
}

// ---- Card brands --------------------------------------------------------------------

TFrmConsAdmCartaoCredito::TFrmConsAdmCartaoCredito(QWidget *parent) : TFrmConsNovo(parent)
{
    setObjectName(QStringLiteral("FrmConsAdmCartaoCredito"));
    setWindowTitle(QStringLiteral("Consulta Bandeiras de Cartão"));
    Colunas(this, {ColumnSpec{QStringLiteral("CODIGO"), QStringLiteral("COD."), true, 50},
                   ColumnSpec{QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO"), true, 180},
                   ColumnSpec{QStringLiteral("CALC_TIPO"), QStringLiteral("TIPO CARTÃO"), true, 110},
                   ColumnSpec{QStringLiteral("TAXA_CREDITO"), QStringLiteral("TX CRÉDITO"), true, 80},
                   ColumnSpec{QStringLiteral("TAXA_DEBITO"), QStringLiteral("TX DÉBITO"), true, 80},
                   ColumnSpec{QStringLiteral("DIAS_CREDITO"), QStringLiteral("DIAS CRÉDITO"), true, 80},
                   ColumnSpec{QStringLiteral("DIAS_DEBITO"), QStringLiteral("DIAS DÉBITO"), true, 80},
                   ColumnSpec{QStringLiteral("CODIGO_TEF"), QStringLiteral("TEF"), true, 60}});
}

void TFrmConsAdmCartaoCredito::FormShow()
{
    TFrmConsNovo::FormShow();
    // Once the window runs: a single brand is captured and closes it.
    QTimer::singleShot(0, this, [this] { BtnOKClick(); });
}

void TFrmConsAdmCartaoCredito::BtnOKClick()
{
    try {
        // The card type set at registration goes into the search itself, so a brand of another
        // type never counts towards the single result tested below.
        Modelo->Inicia(Paginas(PesquisaBandeiras(ComboCons->currentIndex(), EdtCons->text(), sTipoCartao)));
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao consultar as bandeiras\r") + QString::fromUtf8(e.what()));
        return;
    }
    MostraResultado();
    // One row is captured as if the user had chosen it, through the same checks: a single disabled
    // brand gives the warning and leaves the window open.
    if (Modelo->rowCount() == 1)
        BtnLocalizarClick();
}

void TFrmConsAdmCartaoCredito::BtnLocalizarClick()
{
    if (LinhaAtual() < 0)
        return;
    // Trimmed, so a padded "N" counts as well. Any other value, an empty one included, lets the
    // brand through.
    if (CampoAtual(QStringLiteral("ATIVO")).asString().trimmed() == QLatin1String("N")) {
        MensagemAtencao(QStringLiteral("Bandeira desativada"));
        return;
    }
    captura::Escreve(Chamador, "EdtCodBandeira", CampoAtual(QStringLiteral("CODIGO")).asString());
    captura::Escreve(Chamador, "EdtNomeBandeira", CampoAtual(QStringLiteral("DESCRICAO")).asString());
    captura::Escreve(Chamador, "EdtTipo", CampoAtual(QStringLiteral("CALC_TIPO")).asString());
    // The three edits are written before this call, so that the caller's BandeiraCapturada can
    // already find the new brand in them.
    captura::Chama(Chamador, "BandeiraCapturada", CampoAtual(QStringLiteral("CODIGO")).asInteger());
    captura::Foca(Chamador, "EdtValor");
    accept();
}

void InstalaConsultasReceber()
{
    RegistraTela(kConsBanco, [](QWidget *pai, const PedidoTela &p) {
        auto *f = new TFrmConsBanco(pai);
        f->Tag = p.tag;
        f->Chamador = p.campos.value(QStringLiteral("Chamador")).value<QObject *>();
        return f;
    });
    RegistraTela(kConsBandeira, [](QWidget *pai, const PedidoTela &p) {
        auto *f = new TFrmConsAdmCartaoCredito(pai);
        f->Tag = p.tag;
        f->Chamador = p.campos.value(QStringLiteral("Chamador")).value<QObject *>();
        // Set before the window is shown, because the search that starts by itself on showing
        // already filters by it.
        f->sTipoCartao = p.campos.value(QStringLiteral("TipoCartao")).toString();
        return f;
    });
}

void DesinstalaConsultasReceber()
{
    RemoveEntradaTela(kConsBanco);
    RemoveEntradaTela(kConsBandeira);
}
