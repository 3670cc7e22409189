// Registration-form helpers (clear, enable, delete), look-ups keyed by an
// edit, and the key filter that keeps an editable grid from growing rows.
#include "tests/core/test_dm_fixture.h"

#include "core/data/untFuncoesBanco.h"
#include "core/routines/Mensagens.h"
#include "platform/db/MemTable.h"
#include "platform/db/ResultModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

using pdv::db::MemTable;
using pdv::db::ResultModel;
using pdv::db::Value;

template <typename W>
W *Poe(QWidget *pai, const QString &nome)
{
    auto *w = new W(pai);
    w->setObjectName(nome);
    if (pai->layout())
        pai->layout()->addWidget(w);
    return w;
}

// A registration form as the quick-registration screens build it.
struct Cadastro {
    Cadastro()
    {
        new QVBoxLayout(&form);
        codigo = Poe<QLineEdit>(&form, QStringLiteral("cod_pro"));
        nome = Poe<QLineEdit>(&form, QStringLiteral("EdtNome"));
        valor = Poe<QLineEdit>(&form, QStringLiteral("EdtValor"));
        valor->setProperty("moeda", true);
        fixo = Poe<QLineEdit>(&form, QStringLiteral("EdtFixo"));
        fixo->setProperty("Tag", 99);
        lista = Poe<QComboBox>(&form, QStringLiteral("CbUnidade"));
        lista->addItems({QStringLiteral("UN"), QStringLiteral("KG")});
        lista->setCurrentIndex(1);
        editavel = Poe<QComboBox>(&form, QStringLiteral("CbMarca"));
        editavel->setEditable(true);
        editavel->addItem(QStringLiteral("ACME"));
        editavel->setEditText(QStringLiteral("OUTRA"));
        ativo = Poe<QCheckBox>(&form, QStringLiteral("ChkAtivo"));
        ativo->setChecked(true);
        ativo->setProperty("Tag", 99); // Tag 99 spares only edits and buttons
        obs = Poe<QPlainTextEdit>(&form, QStringLiteral("MmObs"));
        obs->setPlainText(QStringLiteral("linha"));
        rico = Poe<QTextEdit>(&form, QStringLiteral("ReTexto"));
        rico->setPlainText(QStringLiteral("rico"));
        itens = Poe<QListWidget>(&form, QStringLiteral("LbItens"));
        itens->addItem(QStringLiteral("item"));
        data = Poe<QDateEdit>(&form, QStringLiteral("DtCadastro"));
        data->setDate(QDate(2026, 3, 10));
        grupo = Poe<QGroupBox>(&form, QStringLiteral("RgTipo"));
        radio = new QRadioButton(grupo);
        salvar = Poe<QPushButton>(&form, QStringLiteral("BtnSalvar"));
        sair = Poe<QPushButton>(&form, QStringLiteral("BtnSair"));
        sair->setProperty("Tag", 99);
        rotulo = Poe<QLabel>(&form, QStringLiteral("LblNome"));
        codigo->setText(QStringLiteral("2"));
        nome->setText(QStringLiteral("FEIJAO"));
        valor->setText(QStringLiteral("8,49"));
        fixo->setText(QStringLiteral("fixo"));
    }
    QWidget form;
    QLineEdit *codigo, *nome, *valor, *fixo;
    QComboBox *lista, *editavel;
    QCheckBox *ativo;
    QPlainTextEdit *obs;
    QTextEdit *rico;
    QListWidget *itens;
    QDateEdit *data;
    QGroupBox *grupo;
    QRadioButton *radio;
    QPushButton *salvar, *sair;
    QLabel *rotulo;
};

TEST(FormularioCadastro, LimpaCamposClearsEveryInputAndLeavesOtherControlsShowingTheirValue)
{
    Cadastro c;
    const QString dataAntes = c.data->text();
    LimpaCampos(&c.form);
    EXPECT_EQ(c.codigo->text(), QString());
    EXPECT_EQ(c.nome->text(), QString());
    EXPECT_EQ(c.fixo->text(), QString());
    EXPECT_EQ(c.valor->text(), QStringLiteral("0,00"));
    EXPECT_EQ(c.lista->currentIndex(), -1);
    EXPECT_EQ(c.editavel->currentText(), QString());
    EXPECT_EQ(c.editavel->count(), 1); // the items stay
    EXPECT_FALSE(c.ativo->isChecked());
    EXPECT_TRUE(c.obs->toPlainText().isEmpty());
    EXPECT_TRUE(c.rico->toPlainText().isEmpty());
    EXPECT_EQ(c.itens->count(), 0);
    // A date picker is not among the cleared controls: it keeps its date and
    // the text that shows it (its inner editor is not a field of the form).
    EXPECT_EQ(c.data->date(), QDate(2026, 3, 10));
    EXPECT_EQ(c.data->text(), dataAntes);
    EXPECT_FALSE(dataAntes.isEmpty());
}

TEST(FormularioCadastro, HabilitaCamposSwitchesInputsAndButtonsButSparesTag99EditsAndButtons)
{
    Cadastro c;
    HabilitaCampos(&c.form, false);
    for (QWidget *w : std::initializer_list<QWidget *>{c.codigo, c.nome, c.valor, c.lista, c.editavel, c.ativo, c.obs,
                                                        c.rico, c.data, c.grupo, c.radio, c.salvar})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(c.fixo->isEnabled());
    EXPECT_TRUE(c.sair->isEnabled());
    EXPECT_TRUE(c.rotulo->isEnabled());
    EXPECT_TRUE(c.itens->isEnabled()); // not an input the routine switches

    HabilitaCampos(&c.form, true);
    for (QWidget *w : c.form.findChildren<QWidget *>())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(c.data->date(), QDate(2026, 3, 10));
    HabilitaCampos(nullptr, true);
    LimpaCampos(nullptr);
}

using Grade = DmDemo;

struct CasoExclusao {
    const char *nome;
    const char *tabela;
    const char *colunaChave; // the key edit's objectName
    const char *chave;       // its text
    const char *campoInativo;
    bool responde;           // answer to the question
    const char *pergunta;    // expected question ("" = none asked)
    bool excluido;           // result: the statement ran and the form was cleared
    const char *mensagem;    // start of the attention message ("" = none)
    int logsDepois;          // REGISTRO_LOG rows left (of 2)
    bool produto2Inativo;    // product 2 marked 'N'
};

void PrintTo(const CasoExclusao &c, std::ostream *os)
{
    *os << c.nome;
}

class Exclusao : public Grade, public ::testing::WithParamInterface<CasoExclusao> {};

TEST_P(Exclusao, AsksThenDeletesOrDeactivatesOnlyTheShownRecord)
{
    const CasoExclusao &k = GetParam();
    Executa(QStringLiteral("DELETE FROM REGISTRO_LOG"));
    Executa(QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (1, 'O''NEIL')"));
    Executa(QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (2, 'OUTRA')"));
    const int produtos = Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO"));
    const int ativos = Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE ATIVO_PRO = 'S'"));

    Cadastro c;
    c.codigo->setObjectName(QString::fromUtf8(k.colunaChave));
    c.codigo->setText(QString::fromUtf8(k.chave));
    if (k.responde)
        prompt.respondeSim();
    else
        prompt.respondeNao();
    pdv::db::Transaction tr(&dm->IBDatabase);
    pdv::db::Query q(&dm->IBDatabase);

    EXPECT_EQ(ExcluiRegistro(&c.form, QString::fromUtf8(k.tabela), c.codigo, QString::fromUtf8(k.campoInativo), tr,
                             q),
              k.excluido);
    EXPECT_FALSE(tr.inTransaction());
    EXPECT_FALSE(q.active());

    const QStringList perguntas = prompt.textos(PromptKind::Pergunta);
    if (*k.pergunta) {
        ASSERT_EQ(perguntas.size(), 1);
        EXPECT_EQ(perguntas[0], QString::fromUtf8(k.pergunta));
        EXPECT_EQ(prompt.registros().first().padrao, PromptButton::Nao);
    } else {
        EXPECT_TRUE(perguntas.isEmpty());
    }
    const QStringList atencao = prompt.textos(PromptKind::Atencao);
    if (*k.mensagem) {
        ASSERT_EQ(atencao.size(), 1);
        EXPECT_TRUE(atencao[0].startsWith(QString::fromUtf8(k.mensagem))) << atencao[0].toStdString();
        if (QString::fromUtf8(k.mensagem).endsWith(QLatin1Char('\r')))
            EXPECT_GT(atencao[0].size(), int(qstrlen(k.mensagem))) << "the reason is missing";
    } else {
        EXPECT_TRUE(atencao.isEmpty()) << atencao.join(QLatin1Char('|')).toStdString();
    }

    if (k.excluido) { // the form is emptied and locked
        EXPECT_EQ(c.codigo->text(), QString());
        EXPECT_EQ(c.valor->text(), QStringLiteral("0,00"));
        EXPECT_FALSE(c.nome->isEnabled());
        EXPECT_FALSE(c.salvar->isEnabled());
    } else { // the form is left as it was
        EXPECT_EQ(c.codigo->text(), QString::fromUtf8(k.chave));
        EXPECT_EQ(c.nome->text(), QStringLiteral("FEIJAO"));
        EXPECT_TRUE(c.nome->isEnabled());
    }

    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM REGISTRO_LOG")), k.logsDepois);
    if (k.logsDepois == 1) // the shown record went, the other stayed
        EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM REGISTRO_LOG WHERE FUNCAO = 'OUTRA'")), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO")), produtos); // a soft delete keeps the row
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE ATIVO_PRO = 'S'")),
              ativos - (k.produto2Inativo ? 1 : 0));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD_PRO = 2 AND ATIVO_PRO = 'N'")),
              k.produto2Inativo ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Exclusao,
    ::testing::Values(
        CasoExclusao{"inativa", "produto", "cod_pro", "2", "ATIVO_PRO", true, "Confirma a Exclusão?", true, "", 2,
                     true},
        CasoExclusao{"definitiva", "REGISTRO_LOG", "FUNCAO", "O'NEIL", "", true,
                     "Confirma a Exclusão Definitivamente?", true, "", 1, false},
        CasoExclusao{"naoConfirmada", "REGISTRO_LOG", "FUNCAO", "O'NEIL", "", false,
                     "Confirma a Exclusão Definitivamente?", false, "", 2, false},
        // The key is a value, never SQL: this text matches no row.
        CasoExclusao{"chaveComSql", "REGISTRO_LOG", "FUNCAO", "X' OR '1'='1", "", true,
                     "Confirma a Exclusão Definitivamente?", true, "", 2, false},
        CasoExclusao{"chaveInvalida", "produto", "cod_pro", "ABC", "ATIVO_PRO", true, "Confirma a Exclusão?", false,
                     "Erro ao Excluir\r", 2, false},
        CasoExclusao{"colunaInvalida", "produto", "cod_pro = 2 OR 1", "2", "ATIVO_PRO", true, "Confirma a Exclusão?",
                     false, "Erro ao Excluir\r", 2, false},
        CasoExclusao{"semRegistro", "produto", "cod_pro", "  ", "ATIVO_PRO", true, "", false,
                     "Nenhum registro selecionado para excluir", 2, false}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(Grade, LookupByEditTextAndTheQConsultaSwap)
{
    QLineEdit edit;
    edit.setText(QStringLiteral("CAIXA"));
    QString saida = QStringLiteral("anterior");

    // A screen reading the data module's qConsulta keeps its rows: the
    // look-up runs on qC/ibTC instead.
    dm->qConsulta.setSQL(QStringLiteral("SELECT COD_PRO FROM PRODUTO ORDER BY COD_PRO"));
    dm->qConsulta.open();
    dm->qConsulta.next();
    const int recNo = dm->qConsulta.recNo();
    BuscaCampoTabelaAlignEdit(QStringLiteral("USUARIO"), &edit, QStringLiteral("NOME_USU"), saida, dm->qConsulta,
                              dm->IBTRConsulta, QStringLiteral("COD_USU"));
    EXPECT_EQ(saida, QStringLiteral("2"));
    EXPECT_TRUE(dm->qConsulta.active());
    EXPECT_EQ(dm->qConsulta.recNo(), recNo);
    EXPECT_TRUE(dm->qC.sql().contains(QStringLiteral("USUARIO")));
    EXPECT_FALSE(dm->ibTC.inTransaction());

    // The plain edit form uses the query it is given, whatever it is.
    edit.setText(QStringLiteral("O'Neil"));
    saida = QStringLiteral("anterior");
    BuscaCampoTabelaEdit(QStringLiteral("USUARIO"), &edit, QStringLiteral("NOME_USU"), saida, dm->qConsulta,
                         dm->IBTRConsulta, QStringLiteral("COD_USU"));
    EXPECT_EQ(saida, QString()); // no such row
    EXPECT_FALSE(dm->qConsulta.active());
    EXPECT_TRUE(dm->qConsulta.sql().contains(QStringLiteral("USUARIO")));

    // Any other query is used as given; a database error leaves the output.
    pdv::db::Query q(&dm->IBDatabase);
    pdv::db::Transaction tr(&dm->IBDatabase);
    edit.setText(QStringLiteral("2"));
    BuscaCampoTabelaAlignEdit(QStringLiteral("PRODUTO"), &edit, QStringLiteral("COD_PRO"), saida, q, tr,
                              QStringLiteral("NOME_PRO"));
    EXPECT_EQ(saida, QStringLiteral("FEIJAO CARIOCA 1KG"));
    edit.setText(QStringLiteral("dois"));
    BuscaCampoTabelaAlignEdit(QStringLiteral("PRODUTO"), &edit, QStringLiteral("COD_PRO"), saida, q, tr,
                              QStringLiteral("NOME_PRO"));
    EXPECT_EQ(saida, QStringLiteral("FEIJAO CARIOCA 1KG"));
    EXPECT_FALSE(tr.inTransaction());
    BuscaCampoTabelaEdit(QStringLiteral("PRODUTO"), nullptr, QStringLiteral("COD_PRO"), saida, q, tr,
                         QStringLiteral("NOME_PRO"));
    EXPECT_EQ(saida, QStringLiteral("FEIJAO CARIOCA 1KG"));
}

// The closing screen's payment grid: an in-memory table shown through the
// table model: DESCRICAO, VALOR, CODIGO hidden by its descriptor and TIPO
// hidden by the view.
struct GradeFormas {
    explicit GradeFormas(int linhas)
    {
        formas.addField(QStringLiteral("CODIGO"), Value::Integer);
        formas.addField(QStringLiteral("DESCRICAO"), Value::String, 30);
        formas.addField(QStringLiteral("VALOR"), Value::Numeric, 2);
        formas.addField(QStringLiteral("TIPO"), Value::String, 2);
        for (int i = 1; i <= linhas; ++i)
            formas.appendRecord({Value(i), Value(QStringLiteral("FORMA %1").arg(i)), Value(Currency()),
                                 Value(QStringLiteral("DI"))});
        modelo.setColumns({{QStringLiteral("DESCRICAO"), QStringLiteral("Forma")},
                           {QStringLiteral("VALOR"), QStringLiteral("Valor")},
                           {QStringLiteral("CODIGO"), QStringLiteral("Código"), false},
                           {QStringLiteral("TIPO"), QStringLiteral("Tipo")}});
        modelo.setMemTable(&formas);
        grid.setModel(&modelo);
        grid.setColumnHidden(2, true); // TIPO: a model column the view hides
        grid.setEditTriggers(QAbstractItemView::AllEditTriggers);
    }
    MemTable formas;
    ResultModel modelo;
    QTableView grid;
};

TEST(GradeEditavel, UltimaColunaVisivel)
{
    GradeFormas g(3);
    ASSERT_EQ(g.modelo.columnCount(), 3); // CODIGO is not a model column
    EXPECT_EQ(UltimaColunaVisivel(&g.grid), 1);
    g.grid.setColumnHidden(2, false);
    EXPECT_EQ(UltimaColunaVisivel(&g.grid), 2);
    for (int c = 0; c < 3; ++c)
        g.grid.setColumnHidden(c, true);
    EXPECT_EQ(UltimaColunaVisivel(&g.grid), -1);
    QTableView semModelo;
    EXPECT_EQ(UltimaColunaVisivel(&semModelo), -1);
    EXPECT_EQ(UltimaColunaVisivel(nullptr), -1);
}

struct CasoTecla {
    int linhas;
    int linha, coluna; // current cell (-1: none)
    bool editavel;
    int tecla;
    bool passa;
};

void PrintTo(const CasoTecla &c, std::ostream *os)
{
    *os << "linhas " << c.linhas << " celula " << c.linha << "," << c.coluna << (c.editavel ? " editavel" : "")
        << " tecla " << std::hex << c.tecla;
}

class TeclaGrade : public ::testing::TestWithParam<CasoTecla> {};

TEST_P(TeclaGrade, BloqueiaInclusaoGrid)
{
    const CasoTecla &k = GetParam();
    GradeFormas g(k.linhas);
    if (!k.editavel)
        g.grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (k.linha >= 0)
        g.grid.setCurrentIndex(g.modelo.index(k.linha, k.coluna));
    EXPECT_EQ(BloqueiaInclusaoGrid(&g.grid, k.tecla), k.passa ? k.tecla : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TeclaGrade,
    ::testing::Values(
        // Read-only grid: every key passes.
        CasoTecla{3, 2, 1, false, Qt::Key_Insert, true}, CasoTecla{3, 2, 1, false, Qt::Key_Down, true},
        CasoTecla{3, 2, 1, false, Qt::Key_Tab, true},
        // Insert never adds a row.
        CasoTecla{3, 0, 0, true, Qt::Key_Insert, false},
        // Down: moves on earlier rows, stops on the last one.
        CasoTecla{3, 1, 1, true, Qt::Key_Down, true}, CasoTecla{3, 2, 1, true, Qt::Key_Down, false},
        // Tab: stops only on the last row's last visible column (VALOR; TIPO is hidden).
        CasoTecla{3, 2, 1, true, Qt::Key_Tab, false}, CasoTecla{3, 2, 0, true, Qt::Key_Tab, true},
        CasoTecla{3, 1, 1, true, Qt::Key_Tab, true}, CasoTecla{3, 2, 1, true, Qt::Key_Backtab, true},
        // An empty grid has no row to leave.
        CasoTecla{0, -1, -1, true, Qt::Key_Down, false},
        // Other keys, and the old key codes of Insert and Down ("-" and "("), pass.
        CasoTecla{3, 2, 1, true, Qt::Key_Up, true}, CasoTecla{3, 2, 1, true, Qt::Key_Return, true},
        CasoTecla{3, 2, 1, true, 45, true}, CasoTecla{3, 2, 1, true, 40, true}));

} // namespace
