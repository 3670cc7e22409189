/*
 * Two look-ups, salesperson and sale type, built on one search routine and one way of handing a
 * row back. BtnOKClick turns the criterion and the text into a condition through MontaBusca, joins
 * it to its own SELECT, and Pesquisa gives the model a function that fetches rows by range.
 * BtnLocalizarClick checks the current row and Tag, writes code and name into the opener's
 * controls, keeps them in the form and accepts. Tag and Chamador must therefore be set before the
 * dialog runs, as the entries at the end do.
 */
#include "sale/screens/UConsVend.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "customers_products/screens/CapturaChamador.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

using pdv::db::ColumnSpec;

namespace {

// A look-up's statement for the criterion: the search text is bound, never
// spliced; "Código" takes a whole number (anything else finds nothing).
struct Busca {
    // The condition carries neither WHERE nor AND, since each statement joins it in its own way,
    // and is empty when nothing is filtered. The order starts with a blank, so it can be appended
    // directly, and stays empty for a search by code.
    QString condicao, ordem;
    QString padrao;
    int codigo = 0;
    bool porCodigo = false;
};

// The column names are spliced into the statement, so they must be constants of the program and
// never text from the screen.
Busca MontaBusca(int criterio, const QString &texto, const QString &colunaNome, const QString &colunaCodigo)
{
    Busca b;
    switch (criterio) {
    case TFrmConsNovo::Codigo:
        // A blank code lists the whole table in code order.
        if (texto.trimmed().isEmpty()) {
            b.ordem = QStringLiteral(" ORDER BY ") + colunaCodigo;
        } else {
            bool ok = false;
            b.codigo = texto.trimmed().toInt(&ok);
            // toInt also fails beyond the int range, so "12a" and "99999999999" both become -1,
            // which the search relies on no row having as its code.
            if (!ok)
                b.codigo = -1;
            b.porCodigo = true;
            b.condicao = colunaCodigo + QStringLiteral(" = :CODIGO");
        }
        break;
    case TFrmConsNovo::Nome:
        b.condicao = colunaNome + QStringLiteral(" LIKE :PADRAO ESCAPE '\\'");
        // Dropping the pattern's first character is the one difference from the default search:
        // without a leading %, the name has to begin with the text instead of merely containing
        // it.
        b.padrao = PadraoContem(texto).mid(1);
        b.ordem = QStringLiteral(" ORDER BY ") + colunaNome;
        break;
    default:
        b.condicao = colunaNome + QStringLiteral(" LIKE :PADRAO ESCAPE '\\'");
        b.padrao = PadraoContem(texto);
        b.ordem = QStringLiteral(" ORDER BY ") + colunaNome;
        break;
    }
    return b;
}

// The statement and the search are captured by value, so the fetching function does not depend on
// the caller's locals. Every statement passed in must name :PRIMEIRA and :ULTIMA, which are bound
// on each call.
void Pesquisa(TFrmConsNovo *f, const QString &sql, const Busca &b)
{
    f->Modelo->Inicia([sql, b](int primeira, int ultima) {
        // The transaction is the data module's shared one: whatever is pending on it is committed
        // here, so no caller may leave half-done work there while a look-up fetches rows.
        if (DM->IBTransaction.inTransaction())
            DM->IBTransaction.commit();
        DM->IBTransaction.startReadOnly();
        pdv::db::Query q(&DM->IBDatabase, &DM->IBTransaction);
        q.setSQL(sql);
        // Only parameters that the statement names are bound. A blank code search has neither; a
        // name search has :PADRAO, which needs a value even when the pattern is empty, hence the
        // test on the text of the statement.
        if (b.porCodigo)
            q.paramByName(QStringLiteral("CODIGO")).setInteger(b.codigo);
        else if (!b.padrao.isEmpty() || sql.contains(QLatin1String(":PADRAO")))
            q.paramByName(QStringLiteral("PADRAO")).setString(b.padrao);
        q.paramByName(QStringLiteral("PRIMEIRA")).setInteger(primeira);
        q.paramByName(QStringLiteral("ULTIMA")).setInteger(ultima);
        q.open();
        // The rows are taken before the query closes and returned after the commit, so no
        // transaction stays open between two fetches.
        pdv::db::ResultSetPtr linhas = q.resultSet();
        q.close();
        DM->IBTransaction.commit();
        return linhas;
    });
    f->MostraResultado();
}

void LarguraColunas(TFrmConsNovo *f)
{
    // Call it after setColumns, since it walks the columns that the model has at that moment.
    for (int c = 0; c < f->Modelo->columnCount(); ++c)
        f->DBGrid->setColumnWidth(c, f->Modelo->columnSpec(c).width);
}

} // namespace

// ---- Salesperson ------------------------------------------------------------------

TFrmConsVend::TFrmConsVend(QWidget *parent) : TFrmConsNovo(parent)
{
    setObjectName(QStringLiteral("FrmConsVend"));
    setWindowTitle(QStringLiteral("Consulta de Vendedor"));
    ChaveCriterio = QStringLiteral("FrmConsVend.ComboCons");
    Modelo->setColumns({
        ColumnSpec{QStringLiteral("COD_VEND"), QStringLiteral("CÓD."), true, 41},
        ColumnSpec{QStringLiteral("NOME_VEND"), QStringLiteral("NOME"), true, 294},
        ColumnSpec{QStringLiteral("COMISSAO_VEND"), QStringLiteral("COMISSÃO"), true, 66},
        ColumnSpec{QStringLiteral("ATIVO_VEND"), QStringLiteral("ATIVO"), true, 44},
    });
    LarguraColunas(this);
}

void TFrmConsVend::BtnOKClick()
{
    const Busca b = MontaBusca(ComboCons->currentIndex(), EdtCons->text(), QStringLiteral("NOME_VEND"),
                               QStringLiteral("COD_VEND"));
    // The statement already has a WHERE, so the condition joins with AND. A search for code 7 ends
    // in "WHERE ATIVO_VEND = 'S' AND COD_VEND = :CODIGO ROWS :PRIMEIRA TO :ULTIMA"; ROWS counts
    // from 1 and includes both ends.
    Pesquisa(this,
             QStringLiteral("SELECT COD_VEND, NOME_VEND, COMISSAO_VEND, ATIVO_VEND FROM VENDEDOR WHERE ATIVO_VEND = 'S'") +
                 (b.condicao.isEmpty() ? QString() : QStringLiteral(" AND ") + b.condicao) + b.ordem +
                 QStringLiteral(" ROWS :PRIMEIRA TO :ULTIMA"),
             b);
}

void TFrmConsVend::BtnLocalizarClick()
{
    // Without a current row, or with a Tag that has no target controls, nothing is written and the
    // dialog stays open.
    if (LinhaAtual() < 0 || (Tag != 2 && Tag != 6 && Tag != 7))
        return;
    const QString ativo = CampoAtual(QStringLiteral("ATIVO_VEND")).asString().trimmed();
    const QString codigo = CampoAtual(QStringLiteral("COD_VEND")).asString();
    const QString nome = CampoAtual(QStringLiteral("NOME_VEND")).asString();
    QObject *c = Chamador;
    if (Tag == 6) {
        // The sale screen demands exactly "S", while the other two Tags refuse only "N", so a
        // blank status passes there. A refusal keeps the dialog open for another choice.
        if (ativo != QLatin1String("S")) {
            MensagemAviso(QStringLiteral("Vendedor Bloqueado"));
            return;
        }
        captura::Escreve(c, "EdtCodVend", codigo);
        captura::Escreve(c, "EdtNomeVend", nome);
    } else {
        if (ativo == QLatin1String("N")) {
            MensagemAviso(QStringLiteral("Vendedor não ativo"));
            return;
        }
        captura::Escreve(c, "EdtCodGarcon", codigo);
        captura::Escreve(c, "EdtNomeGarcon", nome);
        captura::Foca(c, "EdtCodPro");
    }
    // Set only after the refusals, so a code above 0 means that a row was captured;
    // ConsultaVendedorCaixa relies on this.
    iCodVendedor = codigo.toInt();
    sNomeVendedor = nome;
    accept();
}

// ---- Sale type ----------------------------------------------------------------------

TFrmConsTipoVenda::TFrmConsTipoVenda(QWidget *parent) : TFrmConsNovo(parent)
{
    setObjectName(QStringLiteral("FrmConsTipoVenda"));
    setWindowTitle(QStringLiteral("Consulta Tipo de Venda"));
    ChaveCriterio = QStringLiteral("FrmConsTipoVenda.ComboCons");
    Modelo->setColumns({
        ColumnSpec{QStringLiteral("COD_TPV"), QStringLiteral("CÓD."), true, 45},
        ColumnSpec{QStringLiteral("NOME_TPV"), QStringLiteral("DESCRIÇÃO"), true, 275},
        ColumnSpec{QStringLiteral("DESCONTO_TPV"), QStringLiteral("DESCONTO(%)"), true, 87},
        ColumnSpec{QStringLiteral("ACRESCIMO_TPV"), QStringLiteral("ACRÉSCIMO(%)"), true, 93},
    });
    LarguraColunas(this);
}

void TFrmConsTipoVenda::BtnOKClick()
{
    const Busca b = MontaBusca(ComboCons->currentIndex(), EdtCons->text(), QStringLiteral("NOME_TPV"),
                               QStringLiteral("COD_TPV"));
    // No fixed filter here, so the condition brings in its own WHERE.
    Pesquisa(this,
             QStringLiteral("SELECT COD_TPV, NOME_TPV, DESCONTO_TPV, ACRESCIMO_TPV FROM TIPO_VENDA") +
                 (b.condicao.isEmpty() ? QString() : QStringLiteral(" WHERE ") + b.condicao) + b.ordem +
                 QStringLiteral(" ROWS :PRIMEIRA TO :ULTIMA"),
             b);
}

void TFrmConsTipoVenda::BtnLocalizarClick()
{
    if (LinhaAtual() < 0 || Tag != 0)
        return;
    const QString codigo = CampoAtual(QStringLiteral("COD_TPV")).asString();
    const QString nome = CampoAtual(QStringLiteral("NOME_TPV")).asString();
    QObject *c = Chamador;
    // The opener's controls are filled before accept, so they are ready when the dialog's result
    // reaches the opener.
    captura::Escreve(c, "EdtCodTPV", codigo);
    captura::Escreve(c, "EdtNomeTPV", nome);
    captura::Foca(c, "EdtCodCli");
    iCodTipoVenda = codigo.toInt();
    sNomeTipoVenda = nome;
    accept();
}

// ---- Entries -------------------------------------------------------------------------

bool ConsultaVendedorCaixa(QWidget *pai, int &codigo, QString &nome)
{
    // The same widget is parent and target, so its EdtCodVend and EdtNomeVend are written too. The
    // output arguments change only when the result is true.
    TFrmConsVend f(pai);
    f.Tag = 6;
    f.Chamador = pai;
    if (f.exec() != QDialog::Accepted || f.iCodVendedor <= 0)
        return false;
    codigo = f.iCodVendedor;
    nome = f.sNomeVendedor;
    return true;
}

void InstalaConsultasVenda()
{
    // The caller's widget becomes both owner and capture target, so a screen that wants the row
    // must pass itself as parent.
    RegistraTela(QStringLiteral("TFrmConsVend"), [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TFrmConsVend(pai);
        f->Tag = p.tag;
        f->Chamador = pai;
        return f;
    });
    RegistraTela(QStringLiteral("TFrmConsTipoVenda"), [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TFrmConsTipoVenda(pai);
        f->Tag = p.tag;
        f->Chamador = pai;
        return f;
    });
}

// The names must match those registered above, or an entry would stay behind.
void DesinstalaConsultasVenda()
{
    RemoveEntradaTela(QStringLiteral("TFrmConsVend"));
    RemoveEntradaTela(QStringLiteral("TFrmConsTipoVenda"));
}
