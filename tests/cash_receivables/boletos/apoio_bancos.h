/*
 * Builds plain test data and checks results against it, with no state between calls. CasosBancos
 * starts each case from CedenteBase and changes just the fields that bank needs, and TituloBase
 * makes a title for the carteira it is given. LinhaValidaTeste checks the field digits with
 * Mod10Teste and compares the line with the bar code. It does not recompute the general digit, so
 * a bar code needs DigitoGeralTeste as well.
 */
#pragma once
// One account and one title per bank, as a shop would set them up, and
// check-digit arithmetic written apart from the program's, so the tests do
// not grade the program with its own sums.
#include "cash_receivables/boletos/Bancos.h"

#include <QList>
#include <QString>

namespace boletos_teste {

using namespace boletos;

struct CasoBanco {
    // Tells the cases apart: numero cannot, as "104" stands in two of them.
    TipoCobranca tipo;
    // Read as Latin-1 when an account is written, so the names here keep to plain letters.
    const char *nome;     // CONTAS_CORRENTE.BANCO
    const char *numero;   // the bank's code
    Cedente cedente;
    QString carteira;
};

inline Cedente CedenteBase()
{
    // Itaú uses these values unchanged and the other banks inherit those they do not replace, so a
    // change here reaches several cases.
    Cedente c;
    c.NomeCedente = QStringLiteral("MERCADINHO DEMONSTRACAO LTDA");
    c.TipoInscricao = TipoPessoa::Juridica;
    c.CNPJCPF = QStringLiteral("11222333000181");
    c.Agencia = QStringLiteral("0057");
    c.AgenciaDigito = QStringLiteral("1");
    c.Conta = QStringLiteral("12345");
    c.ContaDigito = QStringLiteral("7");
    c.Logradouro = QStringLiteral("Rua das Flores");
    c.NumeroRes = QStringLiteral("100");
    c.Bairro = QStringLiteral("Centro");
    c.Cidade = QStringLiteral("Goiânia");
    c.UF = QStringLiteral("GO");
    c.CEP = QStringLiteral("74000000");
    return c;
}

// Every bank of the account table with the settings it needs.
inline QList<CasoBanco> CasosBancos()
{
    // Each call changes a fresh copy, so one bank's settings cannot leak into the next.
    auto com = [](auto muda) {
        Cedente c = CedenteBase();
        muda(c);
        return c;
    };
    return {
        {TipoCobranca::BancoDoBrasil, "Banco do Brasil", "001",
         com([](Cedente &c) { c.Convenio = QStringLiteral("1234567"); c.Modalidade = QStringLiteral("019"); }),
         QStringLiteral("17")},
        {TipoCobranca::BancoMercantil, "Banco Mercantil", "389",
         com([](Cedente &c) { c.Convenio = QStringLiteral("123456789"); }), QStringLiteral("2")},
        {TipoCobranca::Bancoob, "Bancoob", "756",
         com([](Cedente &c) { c.Agencia = QStringLiteral("3069"); c.CodigoCedente = QStringLiteral("1234567"); }),
         QStringLiteral("1")},
        {TipoCobranca::Banrisul, "Banrisul", "041",
         com([](Cedente &c) { c.Agencia = QStringLiteral("0100"); c.CodigoCedente = QStringLiteral("0000001"); }),
         QStringLiteral("1")},
        {TipoCobranca::Bradesco, "Bradesco", "237",
         com([](Cedente &c) { c.Conta = QStringLiteral("0012345"); c.CodigoCedente = QStringLiteral("4567890"); }),
         QStringLiteral("09")},
        {TipoCobranca::CaixaEconomica, "Caixa Economica", "104",
         com([](Cedente &c) { c.CodigoCedente = QStringLiteral("123456"); }), QStringLiteral("RG")},
        {TipoCobranca::CaixaSicob, "Caixa Sicob", "104",
         com([](Cedente &c) { c.CodigoCedente = QStringLiteral("87000012345"); }), QStringLiteral("SR")},
        {TipoCobranca::Itau, "Itau", "341", CedenteBase(), QStringLiteral("109")},
        {TipoCobranca::Santander, "Santander", "033",
         com([](Cedente &c) {
             // The transmission code below starts with the agency of CedenteBase, 0057, and ends
             // with this code, 1234567; change them together.
             c.CodigoCedente = QStringLiteral("1234567");
             c.CodigoTransmissao = QStringLiteral("005700001234567");
         }),
         QStringLiteral("101")},
        {TipoCobranca::Sicred, "Sicred", "748",
         com([](Cedente &c) {
             // With the digit 02 below, this case has a two-character agency digit where
             // CedenteBase has one.
             c.Agencia = QStringLiteral("0165");
             c.AgenciaDigito = QStringLiteral("02");
             c.CodigoCedente = QStringLiteral("00623");
         }),
         QStringLiteral("1")},
    };
}

inline Titulo TituloBase(const QString &carteira, qint64 numero = 123)
{
    // The number is padded to five places, so 123 becomes 00123; a longer one is kept whole.
    Titulo t;
    t.CodCtr = 501;
    t.Sequencia = 1;
    t.Vencimento = QDate(2026, 4, 10);
    t.DataDocumento = QDate(2026, 3, 10);
    t.DataProcessamento = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    t.Carteira = carteira;
    t.EspecieDoc = QStringLiteral("DM");
    t.NumeroDocumento = QStringLiteral("Venda 77");
    t.ValorDocumento = Currency::fromInt(300);
    t.NossoNumero = QString::number(numero).rightJustified(5, QLatin1Char('0'));
    // One day's interest: 300,00 at 3% a month over 30 days is 0,30. The raw value has four
    // decimals, hence 3000. It has to follow the value and the monthly rate set here.
    t.ValorMoraJuros = Currency::fromRaw(3000); // 0,30
    // Interest runs from the day after the due date.
    t.DataMoraJuros = QDate(2026, 4, 11);
    t.PercentualMulta = Currency::fromInt(2);
    t.PercentualJurosMes = Currency::fromInt(3);
    t.Sacado.NomeSacado = QStringLiteral("MARIA DA SILVA");
    t.Sacado.CNPJCPF = QStringLiteral("12345678909");
    t.Sacado.Logradouro = QStringLiteral("Rua 20");
    t.Sacado.Numero = QStringLiteral("22");
    t.Sacado.Bairro = QStringLiteral("Centro");
    t.Sacado.Cidade = QStringLiteral("Goiânia");
    t.Sacado.UF = QStringLiteral("GO");
    t.Sacado.CEP = QStringLiteral("74000000");
    return t;
}

// Check digits computed the plain way, digit by digit.
inline int Mod10Teste(const QString &s)
{
    // The string must hold digits only. Weights 2 and 1 alternate from the right and a two-digit
    // product counts as the sum of its digits: for "17", 7 x 2 = 14 gives 5, 1 x 1 gives 1, the
    // sum is 6 and the digit 4.
    int soma = 0;
    bool dobra = true;
    for (int i = int(s.size()) - 1; i >= 0; --i) {
        int v = s[i].digitValue() * (dobra ? 2 : 1);
        soma += v / 10 + v % 10;
        dobra = !dobra;
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    return (10 - soma % 10) % 10;
}

// The general digit of a bar code: weights 2..9 from the right over the 43
// other digits; 0, 10 and 11 become 1.
inline int DigitoGeralTeste(const QString &codigo)
{
    // The fifth position holds the digit being checked, so it is left out of the sum.
    const QString s = codigo.left(4) + codigo.mid(5);
    int soma = 0;
    for (int i = 0; i < s.size(); ++i)
        soma += s[s.size() - 1 - i].digitValue() * (2 + i % 8);
    // A remainder of 2 gives 9; remainders of 1 and 0 give 10 and 11, which become 1.
    const int dv = 11 - soma % 11;
    return (dv == 0 || dv > 9) ? 1 : dv;
}

// The three field digits of a digitable line are right and it carries the
// bar code's digits in the places the layout gives them.
inline bool LinhaValidaTeste(const QString &linha, const QString &codigo)
{
    // The length is checked after dots and spaces go, and before the fixed positions below are
    // read.
    QString d = linha;
    d.remove(QLatin1Char('.')).remove(QLatin1Char(' '));
    if (d.size() != 47)
        return false;
    // Each field is followed by its own check digit, at 9, 20 and 31, which is why the slices skip
    // those places.
    const QString c1 = d.mid(0, 9), c2 = d.mid(10, 10), c3 = d.mid(21, 10);
    if (Mod10Teste(c1) != d[9].digitValue() || Mod10Teste(c2) != d[20].digitValue()
        || Mod10Teste(c3) != d[31].digitValue())
        return false;
    // Puts the bar code together again: 4 digits of the first field, the general digit, the last
    // 14 digits of the line, then the other 5 of the first field and the two fields of 10, 44 in
    // all.
    return codigo == c1.left(4) + d.mid(32, 1) + d.mid(33, 14) + c1.mid(4) + c2 + c3;
}

} // namespace boletos_teste
