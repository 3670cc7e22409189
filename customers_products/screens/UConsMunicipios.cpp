/*
 * Searches the MUNICIPIOS table and writes the chosen municipality into the address fields of the
 * screen that opened the look-up. BtnOKClick turns the criterion and text into one SQL statement
 * and hands the model a reader that fetches it page by page. BtnLocalizarClick then takes the
 * current row and uses Tag to pick which of two sets of caller controls receives it, so Tag and
 * Chamador must be set before a capture.
 */
#include "customers_products/screens/UConsMunicipios.h"

#include "core/data/UDM.h"
#include "core/routines/untFuncoes.h"
#include "customers_products/screens/CapturaChamador.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

using pdv::db::ColumnSpec;

namespace {

constexpr int kEstados = 27;

// Object names of the caller's controls; the table in BtnLocalizarClick holds one row for Tag 1
// and one for Tag 2.
struct Destino {
    const char *ibge, *cidade, *estado;
};

} // namespace

// The state is trimmed but the item text is not, and the comparison is case-sensitive: "GO " finds
// an item "GO", while "go" gives -1. A null combo also gives -1.
int IndiceEstado(const QComboBox *combo, const QString &uf)
{
    if (!combo || uf.trimmed().isEmpty())
        return -1;
    for (int i = 0; i < std::min(kEstados, combo->count()); ++i)
        if (combo->itemText(i) == uf.trimmed())
            return i;
    return -1;
}

TFrmConsMunicipios::TFrmConsMunicipios(QWidget *parent) : TFrmConsNovo(parent)
{
    setObjectName(QStringLiteral("FrmConsMunicipios"));
    setWindowTitle(QStringLiteral("FrmConsMunicipios"));
    ChaveCriterio = QStringLiteral("FrmConsMunicipios.ComboCons");
    Modelo->setColumns({
        ColumnSpec{QStringLiteral("CODIGO_MUNICIPIO"), QStringLiteral("COD.IBGE"), true, 90},
        ColumnSpec{QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO"), true, 380},
        ColumnSpec{QStringLiteral("UF"), QStringLiteral("UF"), true, 40},
    });
    for (int c = 0; c < Modelo->columnCount(); ++c)
        DBGrid->setColumnWidth(c, Modelo->columnSpec(c).width);
}

void TFrmConsMunicipios::BtnOKClick()
{
    if (!DM)
        return;
    // Names are matched with case and accents ignored: "GOIANIA" finds "Goiânia".
    QString condicao, ordem = QStringLiteral(" ORDER BY DESCRICAO");
    QString padrao;
    int codigo = 0;
    const QString texto = EdtCons->text();
    switch (ComboCons->currentIndex()) {
    case Codigo:
        if (texto.trimmed().isEmpty()) {
            ordem = QStringLiteral(" ORDER BY CODIGO_MUNICIPIO");
        } else {
            // Text that yields no number falls back to code -1 instead of dropping the condition
            // and listing the whole table.
            codigo = StrParaInteiroPadrao(SomenteNumeros(texto), -1);
            condicao = QStringLiteral(" WHERE CODIGO_MUNICIPIO = :CODIGO");
        }
        break;
    case Nome:
        condicao = QStringLiteral(" WHERE CAST(DESCRICAO AS VARCHAR(100) CHARACTER SET WIN1252) COLLATE WIN_PTBR "
                                  "LIKE :PADRAO ESCAPE '\\'");
        // Cutting the first character, the leading wildcard, anchors the match to the start of the
        // name.
        padrao = PadraoContem(texto).mid(1);
        break;
    default:
        condicao = QStringLiteral(" WHERE CAST(DESCRICAO AS VARCHAR(100) CHARACTER SET WIN1252) COLLATE WIN_PTBR "
                                  "LIKE :PADRAO ESCAPE '\\'");
        padrao = PadraoContem(texto);
        break;
    }
    const QString sql = QStringLiteral("SELECT CODIGO_MUNICIPIO, DESCRICAO, UF FROM MUNICIPIOS") + condicao + ordem +
                        QStringLiteral(" ROWS :PRIMEIRA TO :ULTIMA");
    // The reader holds copies of the statement and its values, so a page read after this method
    // has returned does not touch its locals.
    Modelo->Inicia([sql, padrao, codigo, temCodigo = condicao.contains(QLatin1String(":CODIGO"))](int primeira,
                                                                                                   int ultima) {
        ReiniciaLeitura(DM->IBTransaction);
        pdv::db::Query q(&DM->IBDatabase, &DM->IBTransaction);
        q.setSQL(sql);
        // A search by code with blank text has neither parameter, so each is set only when the
        // statement contains it.
        if (temCodigo)
            q.paramByName(QStringLiteral("CODIGO")).setInteger(codigo);
        else if (sql.contains(QLatin1String(":PADRAO")))
            q.paramByName(QStringLiteral("PADRAO")).setString(padrao);
        q.paramByName(QStringLiteral("PRIMEIRA")).setInteger(primeira);
        q.paramByName(QStringLiteral("ULTIMA")).setInteger(ultima);
        q.open();
        // The rows are taken before the query closes and the commit ends the transaction, so none
        // stays open between pages.
        pdv::db::ResultSetPtr linhas = q.resultSet();
        q.close();
        DM->IBTransaction.commit();
        return linhas;
    });
    MostraResultado();
}

void TFrmConsMunicipios::BtnLocalizarClick()
{
    static const Destino destinos[] = {{"EdtIBGECli", "EdtCidadeCli", "ComboEstadoCli"},
                                       {"EdtIBGE", "EdtCidRes", "ComboEstRes"}};
    if ((Tag != 1 && Tag != 2) || LinhaAtual() < 0)
        return;
    const Destino &d = destinos[Tag - 1];
    QObject *c = Chamador;
    captura::Escreve(c, d.ibge, CampoAtual(QStringLiteral("CODIGO_MUNICIPIO")).asString());
    captura::Escreve(c, d.cidade, CampoAtual(QStringLiteral("DESCRICAO")).asString());
    if (c) {
        auto *combo = c->findChild<QComboBox *>(QString::fromLatin1(d.estado));
        const int i = IndiceEstado(combo, CampoAtual(QStringLiteral("UF")).asString());
        // An index of 0 or more also proves that the combo exists. An unknown state leaves the
        // caller's selection as it was.
        if (i >= 0)
            combo->setCurrentIndex(i);
    }
    captura::Foca(c, d.ibge);
    accept();
}
