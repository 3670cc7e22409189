// Two stations of the shop, each the program started as main() starts it on
// one database of the shop's server, saving at the same moment rows whose
// code is the greatest of the table + 1: customers on the registration the
// main menu opens, table customers, loyalty customers, phones of one same
// customer and cheques. Round after round both start together; every row is
// stored with a code of its own and neither cashier is shown a message.
#include "cash_receivables/screens/ULancCheques.h"
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/uCadClienteSimplificado.h"
#include "customers_products/screens/uProgramaDeFidelidade.h"
#include "customers_products/screens/ufraTelefones.h"
#include "platform/ui/CurrencyEdit.h"
#include "restaurant/screens/UMesaInformeCliente.h"
#include "tests/support/ProgramaNoServidor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

constexpr int kRodadas = 6;
constexpr int kPorRodada = 30;

// One kind of row: how a station opens its screen and saves the i-th row of
// a round, and the rows of a station ("A" or "B") in the database.
struct Tipo {
    const char *nome;
    // Opens what the rows are saved on; returns one save: (station, round, row).
    std::function<std::function<void(const QString &, int, int)>(TFrmPadraoVidODo *)> abre;
    // Count of the station's rows (%1 = "A" or "B") and count of distinct
    // codes of both stations' rows.
    const char *linhasDaEstacao;
    const char *codigosDistintos;
};

// Digits that tell station, round and row apart.
QString Numero(const QString &estacao, int rodada, int i)
{
    return QStringLiteral("%1%2%3").arg(estacao == QLatin1String("A") ? 1 : 2).arg(rodada, 2, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0'));
}

const Tipo kTipos[] = {
    {"clientes",
     [](TFrmPadraoVidODo *janela) -> std::function<void(const QString &, int, int)> {
         janela->MI_CAD_CLI_SIMPClick();
         TfrmCadClienteSimplificado *f = frmCadClienteSimplificado;
         if (!f)
             return {};
         return [f](const QString &estacao, int rodada, int i) {
             if (!f->BtnGravar->isEnabled())
                 QTest::keyClick(f->EdtNome, Qt::Key_F5);
             f->EdtNome->setText(QStringLiteral("ESTACAO %1 %2").arg(estacao, Numero(estacao, rodada, i)));
             PosicionaCombo(1, 4, f->cbxClassCliente);
             QTest::keyClick(f->EdtNome, Qt::Key_F6);
         };
     },
     "SELECT COUNT(*) FROM CLIENTE WHERE NOME_CLI STARTING WITH 'ESTACAO %1 '",
     "SELECT COUNT(DISTINCT COD_CLI) FROM CLIENTE WHERE NOME_CLI STARTING WITH 'ESTACAO '"},
    {"clientes_mesa",
     [](TFrmPadraoVidODo *janela) -> std::function<void(const QString &, int, int)> {
         return [janela](const QString &estacao, int rodada, int i) {
             std::unique_ptr<QWidget> tela(CriaTela(QStringLiteral("TfrmMesaInformeCliente"), janela));
             auto *f = qobject_cast<TfrmMesaInformeCliente *>(tela.get());
             if (!f) {
                 ADD_FAILURE() << "TfrmMesaInformeCliente não registrada";
                 return;
             }
             f->edtTelCli->setText(QStringLiteral("629") + Numero(estacao, rodada, i).rightJustified(8, QLatin1Char('0')));
             f->edtNomeCli->setText(QStringLiteral("MESA %1 %2").arg(estacao, Numero(estacao, rodada, i)));
             f->btnGravarClick();
         };
     },
     "SELECT COUNT(*) FROM CLIENTE C WHERE C.NOME_CLI STARTING WITH 'MESA %1 ' AND EXISTS (SELECT 1 FROM "
     "CLIENTE_TELEFONES T WHERE T.COD_CLI = C.COD_CLI AND T.FONE = C.TELRES_CLI)",
     "SELECT COUNT(DISTINCT COD_CLI) FROM CLIENTE WHERE NOME_CLI STARTING WITH 'MESA '"},
    {"fidelidade",
     [](TFrmPadraoVidODo *janela) -> std::function<void(const QString &, int, int)> {
         return [janela](const QString &estacao, int rodada, int i) {
             TfrmProgramaDeFidelidade f(1, 0, janela);
             f.lblValorVenda->setText(QStringLiteral("10.00"));
             f.show();
             f.edtCelular->setText(QStringLiteral("629") + Numero(estacao, rodada, i).rightJustified(8, QLatin1Char('0')));
             f.btnCarregarClick();
             f.edtNome->setText(QStringLiteral("FIEL %1 %2").arg(estacao, Numero(estacao, rodada, i)));
             f.btnCadastrarClick();
             if (f.iCliente <= 0)
                 ADD_FAILURE() << "cliente da fidelidade não cadastrado";
         };
     },
     "SELECT COUNT(*) FROM CLIENTE WHERE NOME_CLI STARTING WITH 'FIEL %1 ' AND TELA = 'FIDELIDADE'",
     "SELECT COUNT(DISTINCT COD_CLI) FROM CLIENTE WHERE NOME_CLI STARTING WITH 'FIEL '"},
    // Both stations add phones to customer 3: through the registration's
    // phone list and through the table screen's delivery customer.
    {"telefones",
     [](TFrmPadraoVidODo *janela) -> std::function<void(const QString &, int, int)> {
         janela->MI_CAD_CLI_SIMPClick();
         TfrmCadClienteSimplificado *f = frmCadClienteSimplificado;
         if (!f)
             return {};
         f->CapturaCliente(3);
         return [f](const QString &estacao, int rodada, int i) {
             const QString fone = QStringLiteral("629") + Numero(estacao, rodada, i).rightJustified(8, QLatin1Char('0'));
             if (i % 2) {
                 DM->InsereTelefone(3, fone);
             } else {
                 f->fraTelefones1->edtCodCli->setText(QStringLiteral("3"));
                 f->fraTelefones1->edtFone->setText(fone);
                 f->fraTelefones1->BtnAddForClick();
             }
         };
     },
     "SELECT COUNT(*) FROM CLIENTE_TELEFONES WHERE COD_CLI = 3 AND FONE STARTING WITH '62900' AND "
     "SUBSTRING(FONE FROM 6 FOR 1) = IIF('%1' = 'A', '1', '2')",
     "SELECT COUNT(DISTINCT CODIGO) FROM CLIENTE_TELEFONES WHERE COD_CLI = 3 AND FONE STARTING WITH '62900'"},
    {"cheques",
     [](TFrmPadraoVidODo *janela) -> std::function<void(const QString &, int, int)> {
         auto f = std::make_shared<TFrmLancCheques>(janela);
         f->Tag = 1;
         f->iCodCliente = 3;
         f->show();
         return [f](const QString &estacao, int rodada, int i) {
             f->EdtCodBanco->setText(QStringLiteral("1"));
             f->EdtCodBancoExit();
             f->EdtAgencia->setText(QStringLiteral("0001"));
             f->EdtConta->setText(Numero(estacao, rodada, i));
             f->EdtNumero->setText(estacao + Numero(estacao, rodada, i));
             f->EdtDias->setText(QStringLiteral("30"));
             f->EdtDiasExit();
             f->EdtValor->setValue(Currency::fromInt(10));
             f->BtnOKClick();
         };
     },
     "SELECT COUNT(*) FROM CHEQUE WHERE NUMERO_CHE STARTING WITH '%1'",
     "SELECT COUNT(DISTINCT COD_CHE) FROM CHEQUE WHERE COD_CLI = 3"},
};

const Tipo *TipoPeloNome(const QString &nome)
{
    for (const Tipo &t : kTipos)
        if (nome == QLatin1String(t.nome))
            return &t;
    return nullptr;
}

class CodigosServidor : public ProgramaNoServidor {
protected:
    CodigosServidor() : ProgramaNoServidor("PDV_CODIGOS_BANCO", "codigos") {}

    // The station's program started, its screen open, then the rounds:
    // each starts when the test says so; the other station says when it is
    // done with one. The messages shown, all kinds.
    QStringList Rodadas(const Tipo &tipo, const QString &estacao, bool outra)
    {
        TFrmPadraoVidODo *janela = IniciaAdmin();
        EXPECT_NE(janela, nullptr) << Mensagens();
        if (!janela)
            return {QStringLiteral("sem programa")};
        const auto salva = tipo.abre(janela);
        if (!salva)
            return {QStringLiteral("tela não abriu")};
        prompt.limpa();
        if (outra)
            EsperaSinal();
        for (int r = 1; r <= kRodadas; ++r) {
            if (outra && !Espera(QStringLiteral("comeca%1").arg(r)))
                return {QStringLiteral("rodada %1 não começou").arg(r)};
            if (!outra)
                Marca(QStringLiteral("comeca%1").arg(r));
            for (int i = 1; i <= kPorRodada; ++i)
                salva(estacao, r, i);
            if (outra)
                Marca(QStringLiteral("feita%1").arg(r));
            else if (!Espera(QStringLiteral("feita%1").arg(r)))
                return {QStringLiteral("a outra estação não terminou a rodada %1").arg(r)};
        }
        QStringList r;
        for (const PromptRequest &p : prompt.registros())
            r << p.texto;
        return r;
    }

    void Disputa(const char *nome)
    {
        const Tipo &tipo = *TipoPeloNome(QLatin1String(nome));
        ExecutaNoServidor(QStringLiteral("UPDATE PARAMETROS SET PDV_ATIVAR_GESTAO = 'S'"));
        ExecutaNoServidor(QStringLiteral("UPDATE EMPRESA SET CADASTRAR_CLIENTE_SEM_CPF = 'S'"));
        qputenv("PDV_CODIGOS_TIPO", nome);
        QProcess outra;
        ASSERT_TRUE(OutraEstacao(outra, QStringLiteral("CodigosServidor.DISABLED_OutraEstacaoSalva")))
            << FimDaOutra(outra, 1000).toStdString();
        GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("NomeComputador"),
                 QStringLiteral("ESTACAO-A"));
        DaSinal();
        const QStringList mensagens = Rodadas(tipo, QStringLiteral("A"), false);
        const QString saida = FimDaOutra(outra);
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.size() << ": " << mensagens.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(outra.exitCode(), 0) << saida.toStdString();
        EXPECT_FALSE(saida.contains(QLatin1String("[  FAILED  ]"))) << saida.toStdString();

        const int todas = kRodadas * kPorRodada;
        for (const char *estacao : {"A", "B"})
            EXPECT_EQ(TextoNoServidor(QString::fromLatin1(tipo.linhasDaEstacao).arg(QLatin1String(estacao))).toInt(), todas)
                << nome << " da estação " << estacao;
        EXPECT_EQ(TextoNoServidor(QString::fromLatin1(tipo.codigosDistintos)).toInt(), 2 * todas) << nome;
    }
};

} // namespace

// The other station of the tests below: the kind in PDV_CODIGOS_TIPO.
TEST_F(CodigosServidor, DISABLED_OutraEstacaoSalva)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes CodigosServidor";
    const Tipo *tipo = TipoPeloNome(qEnvironmentVariable("PDV_CODIGOS_TIPO"));
    ASSERT_TRUE(tipo);
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("NomeComputador"),
             QStringLiteral("ESTACAO-B"));
    const QStringList mensagens = Rodadas(*tipo, QStringLiteral("B"), true);
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.size() << ": " << mensagens.join(QLatin1Char('|')).toStdString();
}

TEST_F(CodigosServidor, ClientesDeDuasEstacoesTodosGravados) { Disputa("clientes"); }
TEST_F(CodigosServidor, ClientesDaMesaDeDuasEstacoesTodosGravados) { Disputa("clientes_mesa"); }
TEST_F(CodigosServidor, ClientesDaFidelidadeDeDuasEstacoesTodosGravados) { Disputa("fidelidade"); }
TEST_F(CodigosServidor, TelefonesDoMesmoClienteDeDuasEstacoesTodosGravados) { Disputa("telefones"); }
TEST_F(CodigosServidor, ChequesDeDuasEstacoesTodosGravados) { Disputa("cheques"); }
