/*
 * Turns one typed or scanned code into a product and shows its name, unit and promotional price.
 * FormShow loads the company's two scale-code settings each time the dialog is shown;
 * EdtCodBarraEnter hands them to ResolveCodigo, so they must be read before the first code is
 * entered. The key handler sends Enter in the code entry to that method and Esc to reject. After a
 * search the entry takes the focus back, which lets codes follow one another without the mouse.
 */
#include "sale/screens/UConsProdCodBarra.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/Telas.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/rules/ProdutoVenda.h"
#include "sale/screens/EditValor.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFrmConsProdCodBarra::TFrmConsProdCodBarra(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmConsProdCodBarra"));
    setWindowTitle(QStringLiteral("Consulta por Código de Barras"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(620, 300);

    QFont grande = font();
    grande.setPointSize(16);
    grande.setBold(true);

    EdtNome = new QLineEdit(this);
    EdtNome->setObjectName(QStringLiteral("EdtNome"));
    EdtNome->setReadOnly(true);
    EdtNome->setAlignment(Qt::AlignCenter);
    // The two result boxes refuse the focus, so a scanner's keystrokes keep landing in the code
    // entry.
    EdtNome->setFocusPolicy(Qt::NoFocus);
    EdtNome->setFont(grande);
    LabelPromocao = new QLabel(this);
    LabelPromocao->setObjectName(QStringLiteral("LabelPromocao"));
    LabelPromocao->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    LUnid = new QLabel(this);
    LUnid->setObjectName(QStringLiteral("LUnid"));
    EdtValor = new EditValor(QStringLiteral("R$ ,#0.00"), this);
    EdtValor->setObjectName(QStringLiteral("EdtValor"));
    EdtValor->setReadOnly(true);
    EdtValor->setFocusPolicy(Qt::NoFocus);
    EdtValor->setFont(grande);
    EdtCodBarra = new QLineEdit(this);
    EdtCodBarra->setObjectName(QStringLiteral("EdtCodBarra"));
    EdtCodBarra->setFont(grande);
    auto *status = new QLabel(QStringLiteral("Pressione ESC para sair"), this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setFrameShape(QFrame::StyledPanel);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Descrição do Produto"), EdtNome);
    form->addRow(LabelPromocao);
    form->addRow(QStringLiteral("Unidade"), LUnid);
    form->addRow(QStringLiteral("Valor"), EdtValor);
    form->addRow(QStringLiteral("Código de Barra"), EdtCodBarra);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(status);

    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        if (ke->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && alvo == EdtCodBarra) {
            EdtCodBarraEnter();
            return true;
        }
        return false;
    });
}

void TFrmConsProdCodBarra::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs on each show event, so settings changed since the last opening are picked up and the old
// result is cleared. When a read fails, the settings not yet assigned keep their former value, 0
// at first, and the screen still opens.
void TFrmConsProdCodBarra::FormShow()
{
    try {
        m_tamanhoCodigoBalanca = DM->RetornaIntegerTabela(QStringLiteral("TAMANHO_CODIGO_BALANCA"),
                                                          QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                                          iCodEmpresa);
        m_precoPesoBalanca = DM->RetornaIntegerTabela(QStringLiteral("PRECO_PESO_BALANCA"), QStringLiteral("PARAMETROS"),
                                                      QStringLiteral("COD_EMP"), iCodEmpresa);
    } catch (const std::exception &) {
        MensagemAviso(QStringLiteral("Erro ao buscar o produto"));
    }
    Limpa();
    EdtCodBarra->clear();
    EdtCodBarra->setFocus(Qt::OtherFocusReason);
}

void TFrmConsProdCodBarra::Limpa()
{
    EdtNome->clear();
    EdtValor->clear();
    LUnid->clear();
    LabelPromocao->clear();
}

void TFrmConsProdCodBarra::EdtCodBarraEnter()
{
    const QString codigo = EdtCodBarra->text().trimmed();
    if (codigo.isEmpty())
        return;
    ConfigCodigo config;
    config.tamanhoCodigoBalanca = m_tamanhoCodigoBalanca;
    config.precoPesoBalanca = m_precoPesoBalanca;
    // The station's setting is asked for at each search, unlike the scale settings, which hold
    // from one showing to the next.
    config.consultaPorCodigo = ConsultaPorCodigoEstacao();
    try {
        const ColunasPreco colunas; // the retail cash prices
        const ProdutoEncontrado p = ResolveCodigo(codigo, colunas, config);
        if (!p.encontrado) {
            Limpa();
            MensagemAviso(QStringLiteral("Produto não Cadastrado"));
        } else {
            ContextoPreco ctx;
            ctx.agora = AgoraVenda();
            // The price is decided for a single unit even when the code belongs to a package; the
            // package size comes in only at the end.
            ctx.quantidade = Currency::fromInt(1);
            PromocaoQuantidade qtd;
            // The quantity promotion is looked up only when neither a dated nor a weekday
            // promotion applies; otherwise DecidePreco receives an empty one.
            if (!PromocaoDatada(p.preco, ctx.agora.date()) && !PromocaoDiaSemana(p.preco, ctx.agora))
                qtd = BuscaPromocaoQuantidade(p.codProduto, ctx.agora.date());
            const PrecoItem preco = DecidePreco(p.codProduto, p.preco, qtd, ctx);
            EdtNome->setText(p.descricao);
            LUnid->setText(p.unidade);
            // The discount comes off the unit price before the package multiplies it: 5.00 less
            // 0.50, in a package of 12, shows 54.00.
            EdtValor->setValor((preco.valorUnitario - preco.descontoPromocao) * p.quantidadeEmbalagem);
            LabelPromocao->setText(preco.promocao ? QStringLiteral("Promoção") : QString());
        }
    } catch (const std::exception &) {
        MensagemAviso(QStringLiteral("Erro ao buscar o produto"));
    }
    // Found, not found or failed, the search ends with the code selected, so the next scan
    // replaces it instead of being appended.
    EdtCodBarra->setFocus(Qt::OtherFocusReason);
    EdtCodBarra->selectAll();
}

void InstalaConsProdCodBarra()
{
    // The request is ignored because the screen hands nothing back; the parent widget owns the new
    // dialog and deletes it.
    RegistraTela(QStringLiteral("TFrmConsProdCodBarra"),
                 [](QWidget *pai, const PedidoTela &) -> QWidget * { return new TFrmConsProdCodBarra(pai); });
}
