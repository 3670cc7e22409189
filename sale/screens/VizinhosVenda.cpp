/*
 * Routes the sale screen's calls to screens that other areas supply. Each wrapper looks up its
 * std::function in the one table behind Vizinhos() at the moment of the call: a set entry gets the
 * arguments and gives the answer, while an empty one leads to a line in the shared log and the
 * answer of a user who chose nothing. CriaBotaoProdutoVenda differs: without an entry it builds a
 * working button itself and logs nothing. Table and log are separate statics, so resetting the
 * table keeps the log.
 */
#include "sale/screens/VizinhosVenda.h"

#include <QColor>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

VizinhosVenda &Vizinhos()
{
    // Built on the first call, so an entry can be set from any start-up code without depending on
    // the order in which files are initialised.
    static VizinhosVenda v;
    return v;
}

void ReiniciaVizinhosVenda()
{
    // Assigns over the same object: references already taken from Vizinhos() stay valid and now
    // see empty entries.
    Vizinhos() = VizinhosVenda();
}

RegistroChamadas &ChamadasVizinhosVenda()
{
    static RegistroChamadas r;
    return r;
}

namespace {
void Registra(const char *nome, const QStringList &args = {})
{
    // The name is read as Latin-1, so callers pass plain ASCII literals; accented text belongs in
    // args, which are already QStrings.
    ChamadasVizinhosVenda().registra(QString::fromLatin1(nome), args);
}
} // namespace

bool ConsultaProdutoVenda(QWidget *pai, int modo, const QString &texto, ProdutoCapturado &capturado)
{
    if (Vizinhos().ConsultaProduto)
        return Vizinhos().ConsultaProduto(pai, modo, texto, capturado);
    // With modo 100 and texto "ABC" the arguments logged are "100" and "ABC". capturado is left
    // untouched, so the caller may read it only after true.
    Registra("TFrmConsProd", {QString::number(modo), texto});
    return false;
}

void AlteraPrecoVenda(QWidget *pai, const ProdutoSemPreco &produto)
{
    if (Vizinhos().AlteraPreco)
        return Vizinhos().AlteraPreco(pai, produto);
    Registra("TfrmAlteracaoDePreco", {QString::number(produto.codProduto), produto.descricao});
}

void ProdutoNaoCadastradoVenda(QWidget *pai, const QString &codigo)
{
    if (Vizinhos().ProdutoNaoCadastrado)
        return Vizinhos().ProdutoNaoCadastrado(pai, codigo);
    Registra("TFrmProdutoNaoCadastrado", {codigo});
}

QString EscolheTipoPrecoVenda(QWidget *pai)
{
    if (Vizinhos().EscolheTipoPreco)
        return Vizinhos().EscolheTipoPreco(pai);
    Registra("TfrmConsTipoPreco");
    // A null QString is also isEmpty(), which is how the caller recognises that no price type was
    // chosen.
    return QString();
}

void EscolheFormaPagamentoVenda(QWidget *pai)
{
    if (Vizinhos().EscolheFormaPagamento)
        return Vizinhos().EscolheFormaPagamento(pai);
    Registra("TFrmFormasPagamento");
}

bool InformacoesAdicionaisVenda(QWidget *pai, QString &texto)
{
    if (Vizinhos().InformacoesAdicionais)
        return Vizinhos().InformacoesAdicionais(pai, texto);
    // Logs the text as it came in and leaves it unchanged, as a cancelled edit does.
    Registra("TfrmInformacoesAdicionais", {texto});
    return false;
}

bool ConsultaVendedorVenda(QWidget *pai, int &codigo, QString &nome)
{
    if (Vizinhos().ConsultaVendedor)
        return Vizinhos().ConsultaVendedor(pai, codigo, nome);
    Registra("TFrmConsVend", {QString::number(codigo)});
    return false;
}

bool SelecionaClienteVenda(QWidget *pai, int iCodCliente, ClienteVenda &cliente)
{
    if (Vizinhos().SelecionaCliente)
        return Vizinhos().SelecionaCliente(pai, iCodCliente, cliente);
    Registra("TfrmSelecionaCliente", {QString::number(iCodCliente)});
    return false;
}

bool SelecionaClienteRFIDVenda(QWidget *pai, int iCodCliente, ClienteVenda &cliente)
{
    if (Vizinhos().SelecionaClienteRFID)
        return Vizinhos().SelecionaClienteRFID(pai, iCodCliente, cliente);
    Registra("TfrmConsCliRFID", {QString::number(iCodCliente)});
    return false;
}

void ConsultaPrecoVenda(QWidget *pai)
{
    if (Vizinhos().ConsultaPreco)
        return Vizinhos().ConsultaPreco(pai);
    Registra("TfrmConsultaPreco");
}

namespace {
// Delphi colour names of the boards as Qt colours.
QColor CorDelphi(const QString &nome)
{
    // Names are matched without regard to case, so "CLYELLOW" finds the first row. A name not in
    // the table, or an empty one, gives an invalid QColor, which the button builder takes as "keep
    // the default look".
    static const struct {
        const char *nome, *cor;
    } cores[] = {{"clYellow", "#FFFF00"}, {"clRed", "#FF0000"},   {"clLime", "#00FF00"}, {"clAqua", "#00FFFF"},
                 {"clBlue", "#0000FF"},   {"clGreen", "#008000"}, {"clWhite", "#FFFFFF"}, {"clSilver", "#C0C0C0"},
                 {"clGray", "#808080"},   {"clFuchsia", "#FF00FF"}, {"clOlive", "#808000"}, {"clNavy", "#000080"},
                 {"clPurple", "#800080"}, {"clTeal", "#008080"}, {"clMaroon", "#800000"}, {"clBlack", "#000000"},
                 {"clSkyBlue", "#A6CAF0"}, {"clMoneyGreen", "#C0DCC0"}, {"clCream", "#FFFBF0"}};
    for (const auto &c : cores)
        if (nome.compare(QLatin1String(c.nome), Qt::CaseInsensitive) == 0)
            return QColor(QLatin1String(c.cor));
    return QColor();
}
} // namespace

QWidget *CriaBotaoProdutoVenda(QWidget *pai, const BotaoQuadro &b)
{
    if (Vizinhos().CriaBotaoProduto)
        return Vizinhos().CriaBotaoProduto(pai, b);
    // Ownership runs by Qt parents: pai deletes the frame, and the frame deletes the button and
    // its layout.
    auto *frame = new QFrame(pai);
    // For iOrdem 3 and iCodProduto 120 the name is "btn3P120". The Tag of the frame is the order,
    // but the Tag of the button inside it is the product code.
    frame->setObjectName(QStringLiteral("btn%1P%2").arg(b.iOrdem).arg(b.iCodProduto));
    frame->setProperty("Tag", b.iOrdem);
    auto *botao = new QPushButton(b.sDescricao, frame);
    botao->setObjectName(QStringLiteral("btnProduto"));
    botao->setProperty("Tag", b.iCodProduto);
    // A click must not take the keyboard focus from the field being typed in.
    botao->setFocusPolicy(Qt::NoFocus);
    QFont f = botao->font();
    // QFont accepts only point sizes above zero, hence the fallback to 8.
    f.setPointSize(b.iTamanhoFonte > 0 ? b.iTamanhoFonte : 8);
    botao->setFont(f);
    const QColor cor = CorDelphi(b.sCor);
    // The caption colour follows the background's lightness (0 to 255): clNavy has 64 and gets
    // white text, clYellow about 127 and gets black.
    if (cor.isValid())
        botao->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                                 .arg(cor.name(), cor.lightness() < 110 ? QStringLiteral("white") : QStringLiteral("black")));
    botao->setMinimumHeight(b.iTamanho == 2 ? b.iAlturaBotao : (b.iTamanho == 1 ? 25 : 40));
    auto *l = new QVBoxLayout(frame);
    l->setContentsMargins(1, 1, 1, 1);
    l->addWidget(botao);
    // The callback and the quantity are copied into the lambda because b is only a reference and
    // may be gone when the click comes. The frame is the connection's context, so the connection
    // ends with it.
    auto digita = b.Digita;
    QObject::connect(botao, &QPushButton::clicked, frame, [digita, q = b.cQuantInicial] {
        // Calling an empty std::function would throw. The false tells the receiver that the button
        // shows no quantity, although the initial one is still passed.
        if (digita)
            digita(q, false);
    });
    return frame;
}

bool ProgramaFidelidadeVenda(QWidget *pai, const QString &valorVenda, int &iCodCliente, QString &sNome)
{
    if (Vizinhos().ProgramaFidelidade)
        return Vizinhos().ProgramaFidelidade(pai, valorVenda, iCodCliente, sNome);
    Registra("TfrmProgramaDeFidelidade", {valorVenda});
    return false;
}

void IniciaVendaPopUpVenda(QWidget *pai)
{
    if (Vizinhos().IniciaVendaPopUp)
        return Vizinhos().IniciaVendaPopUp(pai);
    Registra("TfrmIniciaVenda");
}

bool FechaVendaVenda(QWidget *pai, const PedidoFechamento &pedido)
{
    if (Vizinhos().FechaVenda)
        return Vizinhos().FechaVenda(pai, pedido);
    Registra("TFrmFechaVenda", {QString::number(pedido.iCodVenda), pedido.cValorVenda.toPlainString()});
    return false;
}

bool SituacaoClienteVenda(QWidget *pai, int iCodCliente)
{
    if (Vizinhos().SituacaoCliente)
        return Vizinhos().SituacaoCliente(pai, iCodCliente);
    Registra("TFrmSitCli", {QString::number(iCodCliente)});
    // False means "not blocked" here, so without an entry the imported budget goes on.
    return false;
}

TaxasDaMesa TaxasMesaVenda(QWidget *pai)
{
    if (Vizinhos().TaxasMesa)
        return Vizinhos().TaxasMesa(pai);
    Registra("TaxasMesa");
    // Value-initialised: both fee flags are false, so no service fee or cover is asked for.
    return {};
}

void LimpaTelaMesaVenda(QWidget *pai, int tag)
{
    if (Vizinhos().LimpaTelaMesa)
        return Vizinhos().LimpaTelaMesa(pai, tag);
    Registra("LimpaTudo", {QString::number(tag)});
}

void EmitePedidoMesaVenda(QWidget *pai, int iCodConta)
{
    if (Vizinhos().EmitePedidoMesa)
        return Vizinhos().EmitePedidoMesa(pai, iCodConta);
    Registra("EmitePedido", {QString::number(iCodConta)});
}
