// Items of the table service screen: product code and price rules, the
// product boards, notes, the scale, fractions and the kitchen tickets.
#include "restaurant/screens/UMesasAtendimento.h"

#include "core/data/ImpressaoGerencial.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/Format.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/PromptService.h"
#include "restaurant/data/PedidosCozinha.h"
#include "restaurant/data/ProdutoMesa.h"
#include "restaurant/data/RegrasMesa.h"
#include "restaurant/screens/ApoioTelasMesa.h"
#include "restaurant/screens/ModeloItensConta.h"
#include "restaurant/screens/USaboresAdicionais.h"
#include "restaurant/screens/UfraProdMesa.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/VizinhosVenda.h"
#include "scales/VUZoBAL.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

using pdv::db::Query;
using pdv::db::Transaction;

// Runs the item side of a table's tab: draws the product boards, turns typed, weighed or
// fractioned products into lines, edits their notes and sends them to the kitchen printers. An
// entry passes through EdtCodProExit for name and price, EdtQuantExit for the total,
// PodeGravarLinhas for the checks and SalvaLinhas for the save, and ContinuaAposItem then reloads
// the tab. The screen's fields are the working state, so methods must fill them before calling
// others that read them. Most writes go through this helper on the shared m_tr, so a step passed
// to it must neither commit nor start that transaction again.
bool TfrmMesasAtendimento::NaTransacao(const QString &mensagemErro, const std::function<void(Transaction &)> &passo,
                                       bool comMotivo)
{
    try {
        ReiniciaTransacao(m_tr);
        passo(m_tr);
        m_tr.commit();
        return true;
    } catch (const std::exception &e) {
        // Rolled back before the message is shown, so the transaction does not stay open while the
        // user reads the dialog.
        m_tr.rollbackQuietly();
        MensagemAtencao(comMotivo ? mensagemErro + QLatin1Char('\r') + QString::fromUtf8(e.what()) : mensagemErro);
        return false;
    }
}

// ---- Product boards --------------------------------------------------------------------------------

void TfrmMesasAtendimento::CriaQuadros()
{
    if (!DM)
        return;
    const int largura = config.miniBotao ? 150 : 200;
    for (int n = 1; n <= 12; ++n) {
        quadro[n].clear();
        // The number is searched with its separators, so 1 does not match inside 11. The list
        // therefore needs a comma and space before its first number and a comma after its last: ",
        // 1, 11," shows boards 1 and 11.
        if (!config.quadrosExibir.contains(QStringLiteral(", %1,").arg(n))) {
            gbp[n]->hide();
            continue;
        }
        try {
            Transaction tr(&DM->IBDatabase);
            tr.startReadOnly();
            Query q(&DM->IBDatabase, &tr);
            q.setSQL(QStringLiteral("SELECT C.*, P.VALOR_PRO FROM CONFIG_PRODUTOS_MESA C "
                                    "INNER JOIN PRODUTO P ON C.COD_PRO = P.COD_PRO "
                                    "WHERE QUADRO = :QUADRO AND ATIVO_PRO = 'S' ORDER BY ORDEM DESC"));
            q.paramByName(QStringLiteral("QUADRO")).setInteger(n);
            q.open();
            // The loop below walks the rows after this commit, so it depends on the query still
            // holding them once its transaction has ended.
            tr.commit();
            if (q.isEmpty()) {
                gbp[n]->setTitle(QString());
                gbp[n]->hide();
                continue;
            }
            gbp[n]->setTitle(q.fieldByName(QStringLiteral("NOME")).asString());
            for (; !q.eof(); q.next()) {
                auto *f = new TfraProdMesa(gbp[n]);
                const int ordem = q.fieldByName(QStringLiteral("ORDEM")).asInteger();
                const int cod = q.fieldByName(QStringLiteral("COD_PRO")).asInteger();
                f->setObjectName(QStringLiteral("btn%1P%2").arg(ordem).arg(cod));
                f->iTela = 0;
                f->Tag = ordem;
                f->DefineProduto(cod, q.fieldByName(QStringLiteral("DESCRICAO")).asString(),
                                 q.fieldByName(QStringLiteral("COR")).asString());
                f->DefineQuantidades(q.fieldByName(QStringLiteral("QTD_INICIAL")).asCurrency(),
                                     q.fieldByName(QStringLiteral("QTD_MULT")).asCurrency());
                if (config.miniBotao)
                    f->DefineTamanho(true, 25);
                else
                    f->DefineTamanho(config.maxBotao, 40);
                // Boards 11 and 12 are limited in height rather than width, so their frames need a
                // width of their own; on boards 1 to 10 the group box sets it.
                if (n > 10)
                    f->setFixedWidth(largura);
                gbp[n]->layout()->addWidget(f);
                quadro[n].append(f);
            }
            if (n <= 10) {
                gbp[n]->setFixedWidth(largura);
                // The stretch must come after the last frame: it takes the spare room and keeps
                // the frames together at the start. The cast is unchecked, so a board's layout has
                // to be a QBoxLayout.
                static_cast<QBoxLayout *>(gbp[n]->layout())->addStretch(1);
            } else {
                gbp[n]->setFixedHeight(config.miniBotao ? 45 : 60);
                static_cast<QBoxLayout *>(gbp[n]->layout())->addStretch(1);
            }
            gbp[n]->show();
        } catch (const std::exception &e) {
            MensagemAtencao(QStringLiteral("Erro ao buscar os produtos do quadro %1\r").arg(n) +
                            QString::fromUtf8(e.what()));
        }
    }
    PosicionaQuadros();
}

void TfrmMesasAtendimento::PosicionaQuadros()
{
    // The boards' layout places them at 0, 200, 400...; only a shown board takes room.
    sbQuadros->updateGeometry();
}

// Shows the frames of board n whose button text contains the text, and hides the board when none
// does. The match is case sensitive: "coca" does not find "COCA". With an empty text it shows the
// box but hides its frames, so the caller has to follow with ExibeQuadros. A board without frames
// is left as it was.
void TfrmMesasAtendimento::FiltraQuadro(int n, const QString &texto)
{
    if (quadro[n].isEmpty())
        return;
    if (texto.isEmpty()) {
        gbp[n]->show();
        for (TfraProdMesa *f : quadro[n])
            f->hide();
        return;
    }
    bool algum = false;
    for (TfraProdMesa *f : quadro[n]) {
        const bool mostra = f->btnProduto->text().contains(texto);
        f->setVisible(mostra);
        algum = algum || mostra;
    }
    gbp[n]->setVisible(algum);
}

// Searches boards 1 to 10 and leaves 11 and 12 out of the filter. Each board is hidden first
// because FiltraQuadro returns early for one without frames, which would otherwise keep its former
// state.
void TfrmMesasAtendimento::btnBuscaProdutoClick()
{
    const QString texto = edtConsProduto->text();
    for (int n = 1; n <= 10; ++n) {
        gbp[n]->hide();
        FiltraQuadro(n, texto);
    }
    if (texto.isEmpty())
        ExibeQuadros();
    PosicionaQuadros();
}

// Undoes a filter by showing the boards that have frames, together with all their frames. Boards
// that CriaQuadros left empty or switched off have no frames and stay hidden.
void TfrmMesasAtendimento::ExibeQuadros()
{
    for (int n = 1; n <= 12; ++n) {
        if (quadro[n].isEmpty())
            continue;
        gbp[n]->show();
        for (TfraProdMesa *f : quadro[n])
            f->show();
    }
}

// ---- Item entry -----------------------------------------------------------------------------------

void TfrmMesasAtendimento::BtnConsProClick()
{
    ProdutoCapturado p;
    if (ConsultaProdutoVenda(this, 0, QString(), p) && p.codProduto > 0) {
        EdtCodPro->setText(QString::number(p.codProduto));
        EdtCodPro->setFocus(Qt::OtherFocusReason);
    }
}

// Resolves the typed code into a product and fills in its name, note and price. The text is first
// tried through BuscaCodigoProduto; a positive answer replaces it, otherwise the text itself is
// read as the product code. It is also called directly by btnLancarFracionadoClick, which takes an
// empty EdtNomePro afterwards as "not found".
void TfrmMesasAtendimento::EdtCodProExit()
{
    if (EdtCodPro->text().trimmed().isEmpty() || m_emSaidaProduto || !DM)
        return;
    // Messages and focus changes made below can fire the exit event again, so the flag blocks a
    // second lookup inside the first. The small struct resets it on every way out, the early
    // return and exceptions included.
    m_emSaidaProduto = true;
    struct Fim {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_emSaidaProduto};
    try {
        const int porBarra = DM->BuscaCodigoProduto(EdtCodPro->text().trimmed());
        if (porBarra > 0)
            EdtCodPro->setText(QString::number(porBarra));
        PedidoPrecoMesa pedido;
        pedido.codProduto = StrParaInteiro(EdtCodPro->text());
        // The lookup receives the tab's running total and account along with the code, so
        // EdtTotalBruto and iCodigoContaMesa must be up to date before this runs.
        pedido.totalTab = EdtTotalBruto->Valor();
        pedido.codigoConta = iCodigoContaMesa;
        pedido.tamanho = EdtValorTag;
        pedido.agora = DataHoraAtual();
        Transaction local(&DM->IBDatabase), servidor(&DM->IBDatabaseServer);
        local.startReadOnly();
        servidor.startReadOnly();
        const ProdutoMesa p = BuscaProdutoMesa(local, servidor, pedido);
        local.commit();
        servidor.commit();
        // The size tag serves one lookup and is then reset, so the next product does not inherit
        // it. A lookup that throws does not get here and keeps the tag.
        EdtValorTag = 0;
        if (!p.encontrado) {
            EdtCodPro->clear();
            EdtNomePro->clear();
            EdtValor->setValor(Currency());
            EdtQuant->clear();
            EdtTotalItem->setValor(Currency());
            MensagemAtencao(QStringLiteral("Produto não Cadastrado"));
            EdtCodPro->setFocus(Qt::OtherFocusReason);
            return;
        }
        EdtNomePro->setText(p.nome);
        // The product's note is appended, which keeps what the waiter has already typed in the
        // box.
        if (!p.nota.isEmpty())
            mmObservacao->appendPlainText(p.nota);
        EdtValor->setValor(p.preco);
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o produto"));
        EdtCodPro->setFocus(Qt::OtherFocusReason);
    }
}

// Recalculates the line total from quantity and unit price. A negative quantity is refused before
// the total is touched, so the former total stays on screen; zero is accepted here and refused
// later by PodeGravarLinhas.
void TfrmMesasAtendimento::EdtQuantExit()
{
    const Currency q = EdtQuant->Valor();
    if (q < Currency()) {
        MensagemAtencao(QStringLiteral("Quantidade menor que zero"));
        EdtQuant->setFocus(Qt::OtherFocusReason);
        return;
    }
    EdtTotalItem->setValor(TotalItem(q, EdtValor->Valor()));
}

// The total is recalculated first because the button can be reached without EdtQuant having lost
// the focus, as when the scale handler calls this method.
void TfrmMesasAtendimento::BtnGravarClick()
{
    EdtQuantExit();
    if (!ItemTemQuantidadeEValor(EdtQuant, EdtValor, EdtCodPro))
        return;
    GravaLinhas({LinhaDaTela()});
}

TfrmMesasAtendimento::LinhaMesa TfrmMesasAtendimento::LinhaDaTela() const
{
    LinhaMesa l;
    l.codProduto = StrParaInteiro(EdtCodPro->text());
    l.quant = EdtQuant->Valor();
    l.valor = EdtValor->Valor();
    l.observacao = mmObservacao->toPlainText();
    l.codProdutoRel = StrParaInteiro(edtCodProRel->text());
    return l;
}

// Decides whether a launch may be saved, stopping at the first rule that fails. The waiter,
// product and table are checked on the screen, while quantity and price are checked on every line,
// since add-ons and flavours arrive as lines of their own. It runs once per launch, so the
// waiter's password is asked once however many lines there are.
bool TfrmMesasAtendimento::PodeGravarLinhas(const QList<LinhaMesa> &linhas)
{
    if (EdtCodGarcon->text().trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Informe o Garçon"));
        EdtCodGarcon->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (EdtCodPro->text().trimmed().isEmpty() || EdtNomePro->text().isEmpty()) {
        MensagemAtencao(QStringLiteral("Informe o Produto"));
        EdtCodPro->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (iCodigoContaMesa <= 0) {
        MensagemAtencao(QStringLiteral("Informe a Mesa"));
        EdtMesa->setFocus(Qt::OtherFocusReason);
        return false;
    }
    for (const LinhaMesa &l : linhas) {
        if (l.quant == Currency()) {
            MensagemAtencao(QStringLiteral("Digite a Quantidade"));
            EdtQuant->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (l.valor == Currency()) {
            MensagemAtencao(QStringLiteral("Produto sem Valor Unitário"));
            EdtCodPro->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    try {
        const QString senha = DM->RetornaStringTabela(QStringLiteral("SENHA_MOBILE"), QStringLiteral("VENDEDOR"),
                                                      QStringLiteral("COD_VEND"), StrParaInteiro(EdtCodGarcon->text()));
        // A waiter with no stored password is not asked for one. A cancelled prompt and a wrong
        // password both end the launch without a further message.
        if (!senha.isEmpty()) {
            // Typed without echo: the waiter's password is not shown.
            const PromptAnswer r = PromptService::current().senha(
                QStringLiteral("Senha do Vendedor"), QStringLiteral("Informe a senha do Garçon ") + EdtNomeGarcon->text());
            if (!r.aceito() || r.texto != senha)
                return false;
        }
        if (DM->RetornaStringTabela(QStringLiteral("DAV_BLOQ_QTD_FRACIONADO"), QStringLiteral("PARAMETROS"),
                                    QStringLiteral("COD_EMP"), iCodEmpresa)
                .trimmed() == QLatin1String("S")) {
            for (const LinhaMesa &l : linhas) {
                // raw() counts units of 1/Scale, so a whole quantity leaves no remainder: 2 is 2 *
                // Scale and gives 0, while 1.5 leaves half of Scale and is refused.
                if (l.quant.raw() % Currency::Scale != 0) {
                    MensagemAtencao(QStringLiteral("Quantidade não pode ser fracionado"));
                    EdtQuant->setFocus(Qt::OtherFocusReason);
                    return false;
                }
            }
        }
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o garçon\r") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool TfrmMesasAtendimento::GravaLinhas(const QList<LinhaMesa> &linhas)
{
    if (!SalvaLinhas(linhas, chkImprimeComanda->isChecked()))
        return false;
    ContinuaAposItem();
    return true;
}

// Checks and saves the lines, then prints their tickets if asked, and returns whether the lines
// were saved, whatever happens to the printing. It does not reload the tab or clear the entry
// fields: GravaLinhas and btnLancarFracionadoClick do that through ContinuaAposItem.
bool TfrmMesasAtendimento::SalvaLinhas(const QList<LinhaMesa> &linhas, bool comTickets)
{
    if (linhas.isEmpty() || !PodeGravarLinhas(linhas))
        return false;
    // One transaction for all the lines of one launch (a flavour and its
    // add-ons): the tab gets them all or none.
    const bool gravou = NaTransacao(
        QStringLiteral("Erro ao Gravar o Item"),
        [&](Transaction &tr) {
            for (const LinhaMesa &l : linhas) {
                NovoItem i;
                i.codigo = iCodigoContaMesa;
                i.codProduto = l.codProduto;
                i.codVendedor = StrParaInteiro(EdtCodGarcon->text());
                i.quant = l.quant;
                i.valor = l.valor;
                i.codEmpresa = iCodEmpresa;
                i.completo = true;
                i.observacao = l.observacao;
                // An ordinary launch fetches a new queue number for each line. A fraction launch
                // starts with m_ordemGeralFracao at 0, so its first line fetches one, say 57, and
                // the following lines find 57 stored and reuse it. The number is read inside the
                // transaction that inserts the lines.
                if (m_fracionando && m_ordemGeralFracao > 0) {
                    i.ordemGeral = m_ordemGeralFracao;
                } else {
                    i.ordemGeral = BuscaOrdemGeral(tr);
                    m_ordemGeralFracao = i.ordemGeral;
                }
                i.codProdutoRel = l.codProdutoRel;
                InsereItem(tr, i);
            }
        },
        true);
    if (!gravou) {
        EdtCodPro->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Mode 1 prints a ticket as each item is launched; mode 2 leaves the printing to
    // btnFinalizarPedidoClick.
    if (comTickets && config.impComanda(StrParaInteiro(EdtMesa->text())) == 1) {
        // The lines are saved; a ticket that fails to print does not undo them.
        for (const LinhaMesa &l : linhas) {
            try {
                // ImprimePedidoItem takes the quantity and the note from these two fields, not
                // from a parameter, so they have to be loaded for each line before the call.
                EdtQuant->setValor(l.quant);
                mmObservacao2->setPlainText(l.observacao);
                ImprimePedidoItem(l.codProduto);
            } catch (const std::exception &) {
            }
        }
    }
    return true;
}

// Prepares the screen after an item was launched or cancelled. If the table is to stay selected,
// the entry fields are emptied and the waiter is kept for the next item; otherwise the whole tab
// is cleared and the focus logic of the table field runs. CarregaItens comes first in both cases
// because it reads EdtCodigo, which LimpaItens empties.
void TfrmMesasAtendimento::ContinuaAposItem()
{
    if (CheckManterMesaSelecionada->isChecked()) {
        CarregaItens();
        chkImprimeComanda->setChecked(true);
        EdtCodPro->clear();
        edtCodProRel->clear();
        EdtNomePro->clear();
        mmObservacao->clear();
        mmObservacao2->clear();
        EdtValor->setValor(Currency());
        EdtValorTag = 0;
        EdtTotalItem->setValor(Currency());
        edtConsProduto->clear();
        EdtQuant->setValor(Currency::fromInt(1));
        MostraSoPagina(tsProdutos);
        EdtCodPro->setFocus(Qt::OtherFocusReason);
    } else {
        // The total is written while the tab is still on screen; then the
        // screen is ready for the next table.
        CarregaItens();
        LimpaItens();
        EdtMesaEnter();
    }
}

// Returns the line under the grid's cursor, or null when there is none, which callers must test.
// The pointer belongs to the grid's model and must not be kept past CarregaItens, which hands the
// model new items.
const ItemConta *TfrmMesasAtendimento::ItemAtual() const
{
    return QBuscaItens->item(DBGrid1->currentIndex().row());
}

void TfrmMesasAtendimento::BtnCancelarClick()
{
    const ItemConta *item = ItemAtual();
    if (!item)
        return;
    // The special password is requested only after the user has confirmed, since the second test
    // is skipped when the first one ends the method.
    if (Pergunta(QStringLiteral("Confirma o Cancelamento do Item?"), QStringLiteral("Atenção")) != IDYES ||
        !PedeSenhaEspecial(QStringLiteral("S93903")))
        return;
    const int codigo = item->codigo, ordem = item->ordem;
    NaTransacao(QStringLiteral("Erro ao Cancelar o Item"),
                [&](Transaction &tr) { CancelaItem(tr, codigo, ordem); });
    ContinuaAposItem();
}

// Reloads the tab's active lines into the grid, recalculates the totals and stores the sum on the
// tab. It is therefore not a plain read: every successful load also writes, in a second
// transaction. The last line ends up selected, whichever one was selected before.
void TfrmMesasAtendimento::CarregaItens()
{
    EdtTotalBruto->setValor(Currency());
    const int codigo = StrParaInteiro(EdtCodigo->text());
    // Without an open tab the grid is emptied and nothing is written to the database.
    if (codigo <= 0) {
        m_itens.clear();
        QBuscaItens->defineItens({});
        return;
    }
    try {
        ReiniciaTransacao(m_tr);
        m_itens = ItensConta(m_tr, codigo, FiltroItens::Ativos);
        m_tr.commit();
    } catch (const std::exception &e) {
        m_tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao buscar os itens da mesa\r") + QString::fromUtf8(e.what()));
        // Leaving here keeps a failed read from reaching GravaTotal, so the total stored on the
        // tab is not replaced by the zero now shown on screen.
        return;
    }
    QBuscaItens->defineItens(m_itens);
    if (!m_itens.isEmpty()) {
        DBGrid1->selectRow(int(m_itens.size()) - 1);
        // The waiter of the newest line becomes the current one. Setting the text does not fire
        // the field's exit event, so EdtCodGarconExit is called by hand.
        if (m_itens.last().codVendedor > 0 && EdtCodGarcon->text() != QString::number(m_itens.last().codVendedor)) {
            EdtCodGarcon->setText(QString::number(m_itens.last().codVendedor));
            EdtCodGarconExit();
        }
    }
    const Currency total = SomaItens(m_itens);
    EdtTotalBruto->setValor(total);
    if (SomenteNumeros(btnPessoas->text()).isEmpty())
        btnPessoas->setText(QStringLiteral("   0"));
    EdtTotalTotal->setValor(CalculaValoresMesa(TaxasDaTela()).total);
    pnlTotais->setEnabled(true);
    NaTransacao(QStringLiteral("Erro ao gravar o total da mesa"),
                [&](Transaction &tr) { GravaTotal(tr, iCodigoContaMesa, total); });
}

// Clears everything that belongs to the open tab, its waiter and pending fraction included. Totals
// that must be stored have to be written before this, since EdtCodigo is gone afterwards.
void TfrmMesasAtendimento::LimpaItens()
{
    EdtCodigo->clear();
    LimpaItem();
    edtCodProRel->clear();
    EdtCodGarcon->clear();
    EdtNomeGarcon->clear();
    mmObservacao->clear();
    mmObservacao2->clear();
    edtConsProduto->clear();
    chkImprimeComanda->setChecked(true);
    // The parts of a fraction go with the tab they were picked for; the
    // item cleared alone (a flavour cancelled) leaves them waiting.
    btnCancelarFracionadoClick();
}

// Resets the product entry alone, with the quantity back at 1. The notes and the related product
// code are left in place, so callers that want them gone clear them separately.
void TfrmMesasAtendimento::LimpaItem()
{
    EdtCodPro->clear();
    EdtNomePro->clear();
    EdtValor->setValor(Currency());
    EdtValorTag = 0;
    EdtTotalItem->setValor(Currency());
    EdtQuant->setValor(Currency::fromInt(1));
}

// ---- Notes of a line -------------------------------------------------------------------------------

QMenu *TfrmMesasAtendimento::MontaMenuObservacao()
{
    const ItemConta *item = ItemAtual();
    if (!item)
        return nullptr;
    auto *m = new QMenu(this);
    m->setObjectName(QStringLiteral("pmObservacao"));
    QMenu *obs = m->addMenu(QStringLiteral("Observações"));
    obs->setObjectName(QStringLiteral("Observacoes1"));
    // The two-character break is tried first, so "\r\n" counts as one break and not as two with an
    // empty line between.
    for (const QString &linha : item->observacao.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (linha.trimmed().isEmpty())
            continue;
        QAction *a = obs->addAction(linha);
        // The text is captured by value because the action fires after this loop has ended. The
        // line itself is looked up again by ExcluiObservacao at that moment.
        connect(a, &QAction::triggered, this, [this, linha] {
            if (Pergunta(QStringLiteral("Deseja Excluir [") + linha + QLatin1Char(']')) == IDYES)
                ExcluiObservacao(linha);
        });
    }
    QMenu *inclui = m->addMenu(QStringLiteral("Incluir Observacao"));
    inclui->setObjectName(QStringLiteral("IncluirObservacao1"));
    QAction *livre = inclui->addAction(QStringLiteral("Texto Livre"));
    livre->setObjectName(QStringLiteral("TextoLivre1"));
    connect(livre, &QAction::triggered, this, [this] {
        const PromptAnswer r = PromptService::current().inputBox(QStringLiteral("Opcionais"), QStringLiteral("Opcional"));
        if (r.aceito() && !r.texto.trimmed().isEmpty())
            IncluiObservacao(r.texto);
    });
    QMenu *opcionais = inclui->addMenu(QStringLiteral("Opcionais"));
    opcionais->setObjectName(QStringLiteral("IncluirOpcional"));
    for (const QString &linha : item->obsProduto.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (linha.trimmed().isEmpty())
            continue;
        QAction *a = opcionais->addAction(linha);
        // In a menu text "&" marks the shortcut letter, so it is taken out before the option is
        // stored as a note. The copy is needed because a captured value is const inside the
        // lambda.
        connect(a, &QAction::triggered, this, [this, linha] { IncluiObservacao(QString(linha).remove(QLatin1Char('&')).trimmed()); });
    }
    return m;
}

// Adds the text as the last line of the item's note and saves the whole note again. Blank lines
// are dropped and breaks become CRLF: a note of "A\n\nB" plus "C" is stored as "A\r\nB\r\nC".
void TfrmMesasAtendimento::IncluiObservacao(const QString &texto)
{
    const ItemConta *item = ItemAtual();
    if (!item)
        return;
    QStringList linhas = item->observacao.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
    linhas << texto;
    const int codigo = item->codigo, ordem = item->ordem, produto = item->codProduto;
    if (NaTransacao(QStringLiteral("Erro ao Gravar a Observacao"), [&](Transaction &tr) {
            GravaObservacaoItem(tr, codigo, ordem, produto, linhas.join(QStringLiteral("\r\n")));
        })) {
        CarregaItens();
        MensagemAtencao(QStringLiteral("Incluído: ") + texto);
    }
}

// Rebuilds the note without the given text. Lines are compared with outer spaces removed, so
// duplicates such as "Sem gelo" and " Sem gelo" go together; removing the last one stores an empty
// note.
void TfrmMesasAtendimento::ExcluiObservacao(const QString &texto)
{
    const ItemConta *item = ItemAtual();
    if (!item)
        return;
    QStringList linhas;
    for (const QString &l : item->observacao.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts))
        if (l.trimmed() != texto.trimmed())
            linhas << l;
    const int codigo = item->codigo, ordem = item->ordem, produto = item->codProduto;
    if (NaTransacao(QStringLiteral("Erro ao Gravar a Observacao"), [&](Transaction &tr) {
            GravaObservacaoItem(tr, codigo, ordem, produto, linhas.join(QStringLiteral("\r\n")));
        })) {
        CarregaItens();
        MensagemAtencao(QStringLiteral("Excluido: ") + texto);
    }
}

// ---- Scale ---------------------------------------------------------------------------------------------

void TfrmMesasAtendimento::VUZoBAL1LePeso(double peso)
{
    if (sBalancaPesado != QLatin1String("A"))
        return;
    if (peso > 0) {
        // The state changes before the save because the save may open dialogs that process events;
        // another reading arriving meanwhile then finds "P" and is dropped.
        sBalancaPesado = QStringLiteral("P");
        // The weight is rounded to three decimals: 0.4567 becomes 456.7, then 457, and is entered
        // as 0.457.
        EdtQuant->setValor(Currency::fromDouble(std::round(peso * 1000) / 1000));
        EdtQuantExit();
        m_pesoGravado = true;
        BtnGravarClick();
        return;
    }
    sBalancaPesado = QStringLiteral("E");
    // Without a positive weight, the last value read serves as the error code. Codes not listed
    // here show no message, though the state is still "E".
    switch (int(std::trunc(VUZoBAL1->UltimoPesoLido()))) {
    case 0: MensagemAtencao(QStringLiteral("TimeOut !\r\nColoque o produto sobre a Balança!")); break;
    case -10: MensagemAtencao(QStringLiteral("Sobrepeso !")); break;
    case -9: MensagemAtencao(QStringLiteral("Erro de Leitura !")); break;
    case -2: MensagemAtencao(QStringLiteral("Peso Negativo !")); break;
    case -1: MensagemAtencao(QStringLiteral("Peso Instavel ! \r\nTente Nova Leitura")); break;
    default: break;
    }
}

// Waits up to 8 seconds for the scale to answer, and stops sooner when the handler moves the state
// out of "A". The caller must set "A" before calling, or the loop does not run. The result is
// false even after a successful weighing; m_pesoGravado shows whether a weight was accepted.
bool TfrmMesasAtendimento::AguardaPeso()
{
    // The reading arrives through the event loop; the handler above saves
    // the weighed line itself, so the caller never saves it a second time.
    m_pesoGravado = false;
    QElapsedTimer relogio;
    relogio.start();
    bool pediuDeNovo = false;
    while (sBalancaPesado == QLatin1String("A") && relogio.elapsed() < 4 * 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // One further reading is requested if the first 2 seconds bring none. The flag is set
        // before the call, so a request that throws is not repeated and the wait simply goes on.
        if (!pediuDeNovo && relogio.elapsed() > 2000 && sBalancaPesado == QLatin1String("A")) {
            pediuDeNovo = true;
            try {
                VUZoBAL1->LePeso(2000);
            } catch (const std::exception &) {
            }
        }
        QThread::msleep(5);
    }
    return false;
}

// ---- Fractions -----------------------------------------------------------------------------------------

void TfrmMesasAtendimento::LancaFracionado(int iCodPro, const QString &sNomePro, int iTipo)
{
    pnlFracionado->show();
    if (pnlFracionadoTag == 0) {
        pnlFracionadoTag = iTipo;
    } else if (pnlFracionadoTag != iTipo) {
        MensagemAtencao(QStringLiteral("Tipo de Fracionamento diferente do Anterior"));
        return;
    }
    int usados = 0;
    for (int i = 1; i <= 4; ++i)
        if (btnProduto[i]->isVisibleTo(this))
            ++usados;
    if (usados >= iTipo) {
        const char *tipo = iTipo == 2 ? "1/2" : iTipo == 3 ? "1/3" : "1/4";
        MensagemAtencao(QStringLiteral("Produtos para %1 já lançados, \rClique em LANÇAR para lançar próximo produto")
                            .arg(QString::fromLatin1(tipo)));
        return;
    }
    // The first free button is taken, so a gap left by LimparFracionado1Click is filled before the
    // buttons after it.
    for (int i = 1; i <= 4; ++i) {
        if (btnProduto[i]->isVisibleTo(this))
            continue;
        btnProduto[i]->setText(sNomePro);
        btnProduto[i]->setToolTip(sNomePro);
        btnProduto[i]->setProperty("Tag", iCodPro);
        btnProduto[i]->show();
        return;
    }
}

// Frees the one part named in sBotaoFracionado. Hiding the button is what makes the place count as
// free. The fraction type remains, so the next product must still be of the same type until the
// panel is cancelled or launched.
void TfrmMesasAtendimento::LimparFracionado1Click()
{
    if (auto *b = findChild<QPushButton *>(sBotaoFracionado)) {
        b->setText(QString());
        b->setToolTip(QString());
        b->setProperty("Tag", 0);
        b->hide();
    }
}

// Empties the panel and sets the type back to 0, which lets the next product choose it again. It
// also ends a successful launch and is part of LimpaItens, so it must work when nothing is
// pending.
void TfrmMesasAtendimento::btnCancelarFracionadoClick()
{
    for (int i = 1; i <= 4; ++i) {
        btnProduto[i]->hide();
        btnProduto[i]->setProperty("Tag", 0);
    }
    pnlFracionado->hide();
    pnlFracionadoTag = 0;
    for (int i = 1; i <= 4; ++i)
        vrProd[i] = Currency();
}

// Launches the waiting parts as one order in three stages: choose the lines of every part, save
// them in one transaction, then print one joint ticket. The entry fields are reused as the
// workspace for each part, which is why the waiter's note is set aside first and put back if
// nothing gets saved.
void TfrmMesasAtendimento::btnLancarFracionadoClick()
{
    mmObservacao2->clear();
    edtTAMANHO->setText(QStringLiteral("0"));
    const int tipo = pnlFracionadoTag;
    QList<int> partes;
    for (int i = 1; i <= 4; ++i)
        if (!btnProduto[i]->isHidden())
            partes << i;
    if (partes.isEmpty()) {
        btnCancelarFracionadoClick();
        return;
    }
    struct Parte {
        int codProduto;
        QString nome;
        Currency quant;
        QString observacao;
    };
    // Every part is chosen first (its price, its flavours) and the parts are
    // saved together: one flavour screen cancelled launches none of them.
    QList<Parte> lancadas;
    QList<LinhaMesa> linhas;
    const QString nota = mmObservacao->toPlainText();
    const int conta = StrParaInteiro(EdtMesa->text());
    const int codigoConta = iCodigoContaMesa;
    bool escolhidas = true;
    for (int k = 0; k < partes.size() && escolhidas; ++k) {
        QPushButton *b = btnProduto[partes[k]];
        const int cod = b->property("Tag").toInt();
        // k is the position among the filled parts, not the button number: with buttons 1 and 3 in
        // use, the parts are counted 0 and 1 out of 2.
        const Currency q = QuantidadeParteFracao(tipo, k, int(partes.size()));
        // Each part at its own product's price, for its share of the whole;
        // the waiter's note goes with the first.
        EdtCodPro->setText(QString::number(cod));
        EdtValorTag = 0;
        EdtCodProExit();
        if (EdtNomePro->text().isEmpty()) {
            escolhidas = false;
            break;
        }
        EdtQuant->setValor(q);
        EdtQuantExit();
        edtCodProRel->clear();
        // Set after the lookup, because EdtCodProExit may append the product's note to this box.
        // The text is replaced here, so the first part carries the waiter's note and the others
        // start empty.
        mmObservacao->setPlainText(k == 0 ? nota : QString());
        // A product without related items gives a single line taken from the screen. One with
        // related items opens the flavour choice, which may return several lines, so linhas can be
        // longer than lancadas; the latter holds one entry per part for the ticket.
        if (DM && DM->BuscaItensRelacionado(cod) < 1) {
            const LinhaMesa l = LinhaDaTela();
            linhas << l;
            lancadas.append({cod, b->text(), q, l.observacao});
        } else if (const std::optional<EscolhaSabor> e = EscolheSabor(cod, 0, q)) {
            linhas << e->linhas;
            lancadas.append({cod, b->text(), q, e->observacao});
        } else {
            escolhidas = false;
        }
    }
    bool gravou = false;
    if (escolhidas && !linhas.isEmpty()) {
        // The parts share one place in the kitchen's queue, and one ticket.
        m_ordemGeralFracao = 0;
        // The flag covers just this save. The shared number is set to 0 before it, so an earlier
        // launch's number is not reused, and again after it.
        m_fracionando = true;
        gravou = SalvaLinhas(linhas, false);
        m_fracionando = false;
        m_ordemGeralFracao = 0;
    }
    if (!gravou) {
        // Nothing launched: the parts wait in the panel as they were, the
        // keyboard on "Lançar" (or where the save's message put it).
        LimpaItem();
        edtCodProRel->clear();
        mmObservacao->setPlainText(nota);
        mmObservacao2->clear();
        if (!escolhidas || linhas.isEmpty())
            btnLancarFracionado->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (config.impComanda(conta) == 1) {
        try {
            ReiniciaTransacao(m_tr);
            // The section of the first part decides the printer and heading for the whole ticket,
            // even when the other parts belong to another section. Only layout "W" is printed
            // here.
            const SecaoProduto s = BuscaSecaoProduto(m_tr, lancadas.first().codProduto);
            const std::optional<ContaCliente> c = LeConta(m_tr, codigoConta);
            m_tr.commit();
            if (s.encontrada && !s.impressoraPedido.isEmpty() && s.pedidoMesaTipo == QLatin1String("W") && c) {
                TicketSecao t = CabecalhoTicketSecao(s, *c);
                for (const Parte &p : lancadas)
                    t.produtos.append({QStringLiteral("Cod.: ") + QString::number(p.codProduto), p.nome,
                                       QStringLiteral("Qtd.: ") + TextoQuantidade(p.quant), p.observacao});
                ImprimeTicketLista(*MontaTicketSecao(t), s.impressoraPedido);
            }
        } catch (const std::exception &) {
            // The lines are committed by now, so a printing failure is passed over and the launch
            // still counts as done.
            m_tr.rollbackQuietly();
        }
    }
    btnCancelarFracionadoClick();
    ContinuaAposItem();
}

// ---- Kitchen tickets ------------------------------------------------------------------------------------

TicketSecao TfrmMesasAtendimento::CabecalhoTicketSecao(const SecaoProduto &s, const ContaCliente &c) const
{
    TicketSecao t;
    t.titulo = s.nomeSecao;
    t.atendimento = QStringLiteral("Atend.: ") + QString::number(c.codigo);
    const QString ficha = edtMesaOBS->text().trimmed();
    t.mesaObs = ficha.isEmpty() ? QString() : QStringLiteral("Mesa: ") + ficha;
    t.numero = (ficha.isEmpty() ? TipoPedido(c.conta, c.tipoDelivery) + QStringLiteral(": ") : QStringLiteral("Ficha: ")) +
               Zeros(c.conta, 4);
    t.emissao = QStringLiteral("Emissão: ") + c.dataAbertura.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                c.horaAbertura.toString(QStringLiteral("hh:mm:ss"));
    t.hora = QStringLiteral("Hora Lanc.: ") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    t.cabecalho << sNomeFantasia;
    if (config.cabecalhoComanda)
        t.cabecalho << sTelefoneEmpresa;
    if (config.vendedorComanda)
        t.vendedor = QStringLiteral("Garçon: ") + EdtCodGarcon->text() + QLatin1Char(' ') + EdtNomeGarcon->text();
    return t;
}

// Prints the ticket of one product on the printer of its section, in the layout chosen by
// pedidoMesaTipo: "W", "D" or "C". Another value prints nothing, and so does a missing section,
// printer or account, without a message. Quantity, note and waiter come from the screen, so
// callers load those fields first.
void TfrmMesasAtendimento::ImprimePedidoItem(int codProduto)
{
    // A read of its own: the caller may hold the line's printed mark open
    // in the tab transaction until the ticket is out.
    Transaction tr(&DM->IBDatabaseServer);
    tr.startReadOnly();
    const SecaoProduto s = BuscaSecaoProduto(tr, codProduto);
    const std::optional<ContaCliente> c = LeConta(tr, iCodigoContaMesa);
    // The read ends before the printing starts, so a slow printer does not hold this transaction
    // open.
    tr.commit();
    if (!s.encontrada || s.impressoraPedido.isEmpty() || !c)
        return;
    const QString quant = TextoQuantidade(EdtQuant->Valor());
    const QString obs = mmObservacao2->toPlainText();
    if (s.pedidoMesaTipo == QLatin1String("W")) {
        TicketSecao t = CabecalhoTicketSecao(s, *c);
        t.produtos.append({QStringLiteral("Cod.: ") + QString::number(codProduto), s.nomeProduto,
                           QStringLiteral("Qtd.: ") + quant, obs});
        ImprimeTicketLista(*MontaTicketSecao(t), s.impressoraPedido);
    } else if (s.pedidoMesaTipo == QLatin1String("D")) {
        TicketTexto t;
        t.empresa = sNomeFantasia;
        t.nomeSecao = s.nomeSecao;
        t.codigoConta = c->codigo;
        t.conta = c->conta;
        t.tipoDelivery = c->tipoDelivery;
        t.dataAbertura = c->dataAbertura;
        t.horaAbertura = c->horaAbertura;
        t.hora = QTime::currentTime();
        t.comVendedor = config.vendedorComanda;
        t.codVendedor = StrParaInteiro(EdtCodGarcon->text());
        t.nomeVendedor = EdtNomeGarcon->text();
        t.codProduto = codProduto;
        t.nomeProduto = s.nomeProduto;
        t.quantidade = quant;
        t.observacao = obs;
        ImprimeTicketTexto(MontaTicketTexto(t), s.impressoraPedido);
    } else if (s.pedidoMesaTipo == QLatin1String("C")) {
        TicketCliente t;
        QString logo = LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("Logo"));
        if (logo.isEmpty())
            logo = QStringLiteral("c:\\tavondpaf\\logomesa.png");
        t.logo = CarregaLogo(logo);
        t.codigoConta = c->codigo;
        t.emissao = QStringLiteral("Emissão: ") + c->dataAbertura.toString(QStringLiteral("dd/MM/yyyy")) +
                    QLatin1Char(' ') + c->horaAbertura.toString(QStringLiteral("hh:mm:ss"));
        t.empresa = sNomeFantasia;
        t.codProduto = codProduto;
        t.nomeProduto = s.nomeProduto;
        t.quantidade = quant;
        t.observacao = obs;
        ImprimeTicketLista(*MontaTicketCliente(t), s.impressoraPedido);
    }
}

// Prints the lines not yet sent to the kitchen and frees the screen for the next table. It acts
// only in mode 2, where launching an item prints nothing. fpTipoImpressao selects one ticket on
// the default printer (1), the order issued by EmitePedido (2) or a ticket per item (0).
void TfrmMesasAtendimento::btnFinalizarPedidoClick()
{
    const int conta = StrParaInteiro(EdtMesa->text());
    if (config.impComanda(conta) != 2 || iCodigoContaMesa <= 0)
        return;
    // The finish clears the screen for the next table.
    if (!DescartaFracaoPendente(QStringLiteral("finalizar o pedido")))
        return;
    const int codigo = iCodigoContaMesa;
    switch (config.fpTipoImpressao) {
    case 1: {
        // One ticket with the new lines on one printer; the lines this
        // station marked are the ones it prints.
        try {
            ReiniciaTransacao(m_tr);
            QList<LinhaAgrupada> linhas;
            // A line goes on the ticket only if this station manages to mark it. If three lines
            // are pending and another station has already marked one, two are printed here.
            for (const ItemConta &i : ItensConta(m_tr, codigo, FiltroItens::NaoImpressos))
                if (ReservaImpressao(m_tr, i.codigo, i.ordem))
                    linhas.append({i.quant, i.nomeProduto, i.observacao});
            if (linhas.isEmpty()) {
                m_tr.commit();
                MensagemAtencao(QStringLiteral("Não Existe itens para imprimir PEDIDO"));
                // This leaves only the switch: the screen is still reloaded and cleared below.
                break;
            }
            const std::optional<ContaCliente> c = LeConta(m_tr, codigo);
            TicketPedidoFinal t;
            t.mesa = TipoPedido(conta, c ? c->tipoDelivery : QString()) + QStringLiteral(": ") + Zeros(conta, 3);
            if (c)
                t.abertura = QStringLiteral("Data Abertura: ") + c->dataAbertura.toString(QStringLiteral("dd/MM/yyyy")) +
                             QLatin1Char(' ') + c->horaAbertura.toString(QStringLiteral("hh:mm:ss"));
            t.hora = QStringLiteral("Hora Pedido: ") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
            t.empresa = sNomeFantasia;
            t.linhas = linhas;
            ImprimeTicket(*MontaTicketPedidoFinal(t), config.fpImpressoraPadrao);
            // Committed after the printing on purpose: if the ticket throws, the rollback removes
            // the marks and the lines remain pending for another try.
            m_tr.commit();
        } catch (const std::exception &) {
            m_tr.rollbackQuietly();
            MensagemAtencao(QStringLiteral("[02] Erro ao Salvar Impressão do Item"));
        }
        break;
    }
    case 2:
        try {
            ReiniciaTransacao(m_tr);
            const bool havia = EmitePedido(m_tr, codigo, false, true, true);
            m_tr.commit();
            if (!havia)
                MensagemAtencao(QStringLiteral("Não Existe itens para imprimir PEDIDO"));
        } catch (const std::exception &) {
            m_tr.rollbackQuietly();
            MensagemAtencao(QStringLiteral("[03] Erro ao Salvar Impressão do Item"));
        }
        break;
    case 0: {
        QList<ItemConta> pendentes;
        try {
            ReiniciaTransacao(m_tr);
            // The pending lines are listed in a short transaction of their own, since each ticket
            // below runs in a separate one. A failed read leaves the list empty, and no ticket is
            // printed.
            pendentes = ItensConta(m_tr, codigo, FiltroItens::NaoImpressos);
            m_tr.commit();
        } catch (const std::exception &) {
            m_tr.rollbackQuietly();
        }
        for (const ItemConta &i : pendentes) {
            try {
                ReiniciaTransacao(m_tr);
                // The line is marked again at this point because another station may have taken it
                // since the list was read. Mark and ticket share one transaction per item, so a
                // failing ticket undoes its own mark and leaves those of the earlier items. An
                // item whose section has no printer prints nothing and is still marked.
                if (ReservaImpressao(m_tr, i.codigo, i.ordem)) {
                    // ImprimePedidoItem reads the quantity, the second note box and the waiter
                    // from the screen, so each item's own values are loaded before the call,
                    // replacing what was shown.
                    mmObservacao->setPlainText(i.observacao);
                    mmObservacao2->setPlainText(i.observacao);
                    EdtQuant->setValor(i.quant);
                    EdtCodGarcon->setText(QString::number(i.codVendedor));
                    EdtNomeGarcon->setText(i.nomeVendedor);
                    ImprimePedidoItem(i.codProduto);
                }
                if (m_tr.inTransaction())
                    m_tr.commit();
            } catch (const std::exception &) {
                m_tr.rollbackQuietly();
                MensagemAtencao(QStringLiteral("[01] Erro ao Salvar Impressão do Item"));
            }
        }
        break;
    }
    default:
        break;
    }
    // Runs after every print mode, errors included. The reload stores the tab's total and needs
    // EdtCodigo, so it has to come before the clearing.
    CarregaItens();
    LimpaItens();
    EdtMesaEnter();
}
