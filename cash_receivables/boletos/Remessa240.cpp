// CNAB 240 remittance in the FEBRABAN layout: file header, batch header,
// segments P, Q (and R with a fine) per title, batch trailer, file trailer.
// Each bank identifies the beneficiary and the title number in its own way
// within the columns 33-72 of the headers and 18-57 of segment P.
#include "cash_receivables/boletos/Cnab.h"
#include "cash_receivables/boletos/Remessa.h"

#include "platform/base/DocumentChecks.h"

#include <functional>

namespace boletos {

namespace {

const QString kAgencia = QStringLiteral("Agência");
const QString kConta = QStringLiteral("Conta");

// A piece of a record built apart and placed as one text field.
QString Pedaco(int tamanho, const std::function<void(RegistroCnab &)> &monta)
{
    // Columns inside a piece count from 1, whatever place the piece takes in the record. A piece
    // placed at column 33 has its column 21 at column 53 of the line, so add the offset before
    // comparing with a bank's manual.
    RegistroCnab r(tamanho);
    monta(r);
    return r.texto();
}

// Agency (5) + digit + account (12) + digit + blank, the FEBRABAN columns
// 18-37 of segment P and 53-72 of the file header.
QString AgenciaConta(const Cedente &c)
{
    return Pedaco(20, [&](RegistroCnab &r) {
        // The widths 5 + 1 + 12 + 1 + 1 make exactly 20, and callers rely on that when they join
        // this piece to another 20 columns. The two check digits go in as text, the agency and
        // account as numbers.
        r.num(1, 5, c.Agencia, kAgencia).alfa(6, 6, c.AgenciaDigito).num(7, 18, c.Conta, kConta)
            .alfa(19, 19, c.ContaDigito).brancos(20, 20);
    });
}

// The title number as the bank writes it in 20 columns, left-aligned.
QString NossoNumeroCampo(const Banco &b, const Titulo &t, const Cedente &c)
{
    // leftJustified pads but does not cut, so number and check digit together must stay within 20
    // characters. A longer result would push ContaTitulo past its 40 columns.
    return (b.NossoNumeroSemDigito(t, c) + b.DigitoNossoNumero(t, c)).leftJustified(20, QLatin1Char(' '));
}

// Columns 33-72 of the file header (34-73 of the batch header): the
// beneficiary's agreement and account.
QString IdentificacaoEmpresa(const Banco &b, const Cedente &c, const Titulo &primeiro)
{
    // Each branch yields 40 columns, either in one piece or as 20 columns of agreement followed by
    // AgenciaConta. Only Banco do Brasil uses the first title: its carteira goes into the headers
    // on behalf of the whole batch, whatever the later titles carry.
    switch (b.Tipo()) {
    case TipoCobranca::BancoDoBrasil:
        return Pedaco(20, [&](RegistroCnab &r) {
            r.num(1, 9, c.Convenio, QStringLiteral("Convênio")).alfa(10, 13, QStringLiteral("0014"))
                .num(14, 15, primeiro.Carteira, QStringLiteral("Carteira"))
                .num(16, 18, SomenteDigitos(c.Modalidade), QStringLiteral("Variação da carteira")).brancos(19, 20);
        }) + AgenciaConta(c);
    case TipoCobranca::Itau:
        return Pedaco(40, [&](RegistroCnab &r) {
            // Itaú does not take the AgenciaConta form: the agency has 4 columns and no digit, the
            // account has 5, and fixed zeros fill the columns before the account.
            r.brancos(1, 20).zeros(21, 21).num(22, 25, c.Agencia, kAgencia).brancos(26, 26).zeros(27, 33)
                .num(34, 38, c.Conta, kConta).brancos(39, 39).alfa(40, 40, c.ContaDigito);
        });
    case TipoCobranca::Santander:
        return Pedaco(40, [&](RegistroCnab &r) {
            r.num(1, 15, c.CodigoTransmissao, QStringLiteral("Código de transmissão")).brancos(16, 40);
        });
    case TipoCobranca::CaixaEconomica:
        return Pedaco(40, [&](RegistroCnab &r) {
            r.zeros(1, 20).num(21, 25, c.Agencia, kAgencia).alfa(26, 26, c.AgenciaDigito)
                .num(27, 32, c.CodigoCedente, QStringLiteral("Código do beneficiário")).zeros(33, 40);
        });
    case TipoCobranca::Bancoob:
        return QString(20, QLatin1Char(' ')) + AgenciaConta(c);
    case TipoCobranca::Sicred:
        return Pedaco(40, [&](RegistroCnab &r) {
            // The beneficiary code is written twice, in 5 columns at the start and in 12 columns
            // where other banks put the account number.
            r.num(1, 5, c.CodigoCedente, QStringLiteral("Código do beneficiário")).brancos(6, 20)
                .num(21, 25, c.Agencia, QStringLiteral("Cooperativa")).brancos(26, 26)
                .num(27, 38, c.CodigoCedente, QStringLiteral("Código do beneficiário")).brancos(39, 40);
        });
    case TipoCobranca::Banrisul:
        return Pedaco(20, [&](RegistroCnab &r) {
            r.num(1, 13, c.CodigoCedente, QStringLiteral("Código do beneficiário")).brancos(14, 20);
        }) + AgenciaConta(c);
    default:
        return Pedaco(20, [&](RegistroCnab &r) {
            // Banks without a case of their own are identified by the agreement, or by the
            // beneficiary code when the agreement is blank or only spaces.
            r.num(1, 20, c.Convenio.trimmed().isEmpty() ? c.CodigoCedente : c.Convenio, QStringLiteral("Convênio"));
        }) + AgenciaConta(c);
    }
}

// Columns 18-57 of segment P: the account and the title's number.
QString ContaTitulo(const Banco &b, const Cedente &c, const Titulo &t)
{
    // As with the headers, each branch must come to 40 columns. Piece column 1 is column 18 of
    // segment P, so piece column 24 is column 41 and piece column 40 is column 57.
    switch (b.Tipo()) {
    case TipoCobranca::Itau:
        return Pedaco(40, [&](RegistroCnab &r) {
            r.zeros(1, 1).num(2, 5, c.Agencia, kAgencia).brancos(6, 6).zeros(7, 13).num(14, 18, c.Conta, kConta)
                .brancos(19, 19).alfa(20, 20, c.ContaDigito).num(21, 23, t.Carteira, QStringLiteral("Carteira"))
                .num(24, 31, b.NossoNumeroSemDigito(t, c), QStringLiteral("Nosso Número"))
                .num(32, 32, b.DigitoNossoNumero(t, c), QStringLiteral("Dígito do Nosso Número")).brancos(33, 40);
        });
    case TipoCobranca::Santander:
        return Pedaco(40, [&](RegistroCnab &r) {
            // The account and its digit appear twice in a row, in piece columns 6-15 and again in
            // 16-25. The title number and its check digit form one numeric field of 13.
            r.num(1, 4, c.Agencia, kAgencia).alfa(5, 5, c.AgenciaDigito).num(6, 14, c.Conta, kConta)
                .alfa(15, 15, c.ContaDigito).num(16, 24, c.Conta, kConta).alfa(25, 25, c.ContaDigito).brancos(26, 27)
                .num(28, 40, b.NossoNumeroSemDigito(t, c) + b.DigitoNossoNumero(t, c), QStringLiteral("Nosso Número"));
        });
    case TipoCobranca::CaixaEconomica: {
        // The number without its digit is split after two characters: 14000000000012345 gives 14
        // for piece columns 24-25 and 000000000012345 for columns 26-40. The check digit is not
        // sent.
        const QString nn = b.NossoNumeroSemDigito(t, c);
        return Pedaco(40, [&](RegistroCnab &r) {
            r.num(1, 5, c.Agencia, kAgencia).alfa(6, 6, c.AgenciaDigito)
                .num(7, 12, c.CodigoCedente, QStringLiteral("Código do beneficiário")).zeros(13, 23)
                .num(24, 25, nn.left(2), QString()).num(26, 40, nn.mid(2), QStringLiteral("Nosso Número"));
        });
    }
    case TipoCobranca::Bancoob:
        return AgenciaConta(c) + Pedaco(20, [&](RegistroCnab &r) {
                   r.num(1, 10, b.NossoNumeroSemDigito(t, c) + b.DigitoNossoNumero(t, c), QStringLiteral("Nosso Número"))
                       .num(11, 12, 1, QString())
                       .num(13, 14, QStringLiteral("01"), QString()).alfa(15, 15, QStringLiteral("4")).brancos(16, 20);
               });
    case TipoCobranca::Sicred:
        return Pedaco(20, [&](RegistroCnab &r) {
                   r.num(1, 5, c.Agencia, QStringLiteral("Cooperativa")).brancos(6, 6)
                       .num(7, 18, c.CodigoCedente, QStringLiteral("Código do beneficiário")).brancos(19, 20);
               }) + NossoNumeroCampo(b, t, c);
    case TipoCobranca::Bradesco:
        return AgenciaConta(c) + Pedaco(20, [&](RegistroCnab &r) {
                   // Bradesco puts the carteira and five zeros before the 11-digit number. The
                   // check digit is written as text because Bradesco's modulo 11 digit can be the
                   // letter P.
                   r.num(1, 3, t.Carteira, QStringLiteral("Carteira")).zeros(4, 8)
                       .num(9, 19, b.NossoNumeroSemDigito(t, c), QStringLiteral("Nosso Número"))
                       .alfa(20, 20, b.DigitoNossoNumero(t, c));
               });
    default:
        return AgenciaConta(c) + NossoNumeroCampo(b, t, c);
    }
}

// Layout versions of the file and of the batch the bank expects.
std::pair<QString, QString> Versoes(TipoCobranca tipo)
{
    // The first value goes to columns 164-166 of the file header, the second to columns 14-16 of
    // the batch header. A bank without a case gets 103 and 060.
    switch (tipo) {
    case TipoCobranca::BancoDoBrasil: return {QStringLiteral("083"), QStringLiteral("042")};
    case TipoCobranca::Bradesco: return {QStringLiteral("084"), QStringLiteral("042")};
    case TipoCobranca::Itau:
    case TipoCobranca::Santander: return {QStringLiteral("040"), QStringLiteral("030")};
    case TipoCobranca::Bancoob:
    case TipoCobranca::Sicred: return {QStringLiteral("081"), QStringLiteral("040")};
    case TipoCobranca::CaixaEconomica: return {QStringLiteral("101"), QStringLiteral("060")};
    default: return {QStringLiteral("103"), QStringLiteral("060")};
    }
}

// FEBRABAN document kinds.
QString Especie240(const QString &especie)
{
    static const QList<std::pair<const char *, const char *>> tabela = {
        {"CH", "01"}, {"DM", "02"}, {"DMI", "03"}, {"DS", "04"}, {"DSI", "05"}, {"DR", "06"}, {"LC", "07"},
        {"NP", "12"}, {"NPR", "13"}, {"TM", "14"}, {"TS", "15"}, {"NS", "16"}, {"RC", "17"}, {"FAT", "18"},
        {"ND", "19"}, {"AP", "20"}, {"ME", "21"}, {"PC", "22"}, {"NF", "23"}, {"DD", "24"},
    };
    // Case and surrounding spaces are ignored, so " dm " finds DM and gives 02. A kind that is
    // empty or not in the table ends as 99. These codes differ from those of the 400 layouts (DS
    // is 04 here and 12 there), so the tables cannot be shared.
    const QString e = especie.trimmed().toUpper();
    for (const auto &[sigla, codigo] : tabela)
        if (e == QLatin1String(sigla))
            return QString::fromLatin1(codigo);
    return QStringLiteral("99");
}

// The shared helpers return two digits for the 400 layouts; the 240 records have a single column,
// so 02 becomes 2.
QString TipoInscricao1(const QString &doisDigitos) { return doisDigitos.right(1); }

} // namespace

QStringList LinhasRemessa240(const DadosRemessa &d)
{
    // Needs a bank and at least one title, since both are read without a test here and in the call
    // to first() below. LinhasRemessa checks them beforehand; a direct caller must do the same.
    const Banco &b = *d.banco;
    const Cedente &c = d.cedente;
    const QString banco = b.Numero();
    const auto [versaoArquivo, versaoLote] = Versoes(b.Tipo());
    const QString ident = IdentificacaoEmpresa(b, c, d.titulos.first());
    QStringList linhas;

    // Columns 4-7 hold the batch number and column 8 the record type in each line: batch 0 and
    // type 0 here, batch 1 with types 1, 3 and 5 for the batch, batch 9999 and type 9 for the file
    // trailer.
    RegistroCnab h(240);
    h.num(1, 3, banco, QString()).zeros(4, 7).num(8, 8, 0, QString()).brancos(9, 17)
        .num(18, 18, TipoInscricao1(TipoInscricaoCedente(c)), QString())
        .num(19, 32, c.CNPJCPF, QStringLiteral("CNPJ/CPF do beneficiário")).alfa(33, 72, ident)
        .alfa(73, 102, c.NomeCedente).alfa(103, 132, b.Nome()).brancos(133, 142).num(143, 143, 1, QString())
        .data(144, 151, d.geracao.date()).alfa(152, 157, d.geracao.time().toString(QStringLiteral("HHmmss")))
        .num(158, 163, d.numeroRemessa, QStringLiteral("Número da remessa")).alfa(164, 166, versaoArquivo)
        .zeros(167, 171).brancos(172, 191).brancos(192, 211).brancos(212, 240);
    linhas << h.texto();

    RegistroCnab hl(240);
    // The CNPJ/CPF takes 15 columns here against 14 in the file header, which moves the same
    // identification piece and the name after it one column to the right. The single batch is
    // numbered 1.
    hl.num(1, 3, banco, QString()).num(4, 7, 1, QString()).num(8, 8, 1, QString()).alfa(9, 9, QStringLiteral("R"))
        .num(10, 11, 1, QString()).brancos(12, 13).alfa(14, 16, versaoLote).brancos(17, 17)
        .num(18, 18, TipoInscricao1(TipoInscricaoCedente(c)), QString())
        .num(19, 33, c.CNPJCPF, QStringLiteral("CNPJ/CPF do beneficiário")).alfa(34, 73, ident)
        .alfa(74, 103, c.NomeCedente).brancos(104, 143).brancos(144, 183)
        .num(184, 191, d.numeroRemessa, QStringLiteral("Número da remessa")).data(192, 199, d.geracao.date())
        .zeros(200, 207).brancos(208, 240);
    linhas << hl.texto();

    // Counts segments, not titles, and runs on across the whole batch. The first title takes 1 and
    // 2, plus 3 when it has a segment R, and the next title continues from there. The batch
    // trailer derives its record count from the final value.
    int sequencia = 0;
    Currency total;
    for (const Titulo &t : d.titulos) {
        const QString ocorrencia = CodigoOcorrencia(t.Ocorrencia);
        // Decides the interest code in column 118 (1 with interest, 3 without) and whether a start
        // date is given, so code and date cannot disagree.
        const bool comJuros = !t.ValorMoraJuros.isZero();
        const int diasProtesto = DiasProtesto(t);
        // Titles to be written off are added as well as those to be registered, and the trailer
        // counts both.
        total += t.ValorDocumento;

        RegistroCnab p(240);
        // ContaTitulo supplies columns 18-57 as one ready text. The protest code in column 221 and
        // the days in 222-223 come from the same value: 5 days give 1 and 05, no protest gives 3
        // and 00.
        p.num(1, 3, banco, QString()).num(4, 7, 1, QString()).num(8, 8, 3, QString())
            .num(9, 13, ++sequencia, QString()).alfa(14, 14, QStringLiteral("P")).brancos(15, 15)
            .num(16, 17, ocorrencia, QString()).alfa(18, 57, ContaTitulo(b, c, t))
            .num(58, 58, 1, QString())  // simple collection
            .num(59, 59, 1, QString())  // registered
            .num(60, 60, 1, QString())  // traditional
            .num(61, 61, 2, QString())  // the beneficiary prints the slips
            .num(62, 62, 2, QString())  // and delivers them
            .alfa(63, 77, t.NumeroDocumento).data(78, 85, t.Vencimento)
            .valor(86, 100, t.ValorDocumento, QStringLiteral("Valor do documento")).zeros(101, 105).alfa(106, 106, QString())
            .num(107, 108, Especie240(t.EspecieDoc), QString()).alfa(109, 109, t.Aceite ? QStringLiteral("A") : QStringLiteral("N"))
            .data(110, 117, t.DataDocumento).num(118, 118, comJuros ? 1 : 3, QString())
            .data(119, 126, comJuros ? t.DataMoraJuros : QDate())
            .valor(127, 141, t.ValorMoraJuros, QStringLiteral("Juros por dia")).num(142, 142, 0, QString())
            .zeros(143, 150).valor(151, 165, t.ValorDesconto, QStringLiteral("Desconto")).zeros(166, 180)
            .valor(181, 195, t.ValorAbatimento, QStringLiteral("Abatimento"))
            .alfa(196, 220, QStringLiteral("%1/%2").arg(t.CodCtr).arg(t.Sequencia))
            .num(221, 221, diasProtesto > 0 ? 1 : 3, QString()).num(222, 223, diasProtesto, QStringLiteral("Dias de protesto"))
            .num(224, 224, 2, QString()).zeros(225, 227).num(228, 229, 9, QString()).zeros(230, 239).brancos(240, 240);
        linhas << p.texto();

        const Pagador &s = t.Sacado;
        // Padding to 8 digits lets the code be cut at a fixed place into prefix and suffix:
        // 01310-100 becomes 01310100, then 01310 and 100. An empty CEP gives eight zeros.
        const QString cep = SomenteDigitos(s.CEP).rightJustified(8, QLatin1Char('0'));
        RegistroCnab q(240);
        q.num(1, 3, banco, QString()).num(4, 7, 1, QString()).num(8, 8, 3, QString())
            .num(9, 13, ++sequencia, QString()).alfa(14, 14, QStringLiteral("Q")).brancos(15, 15)
            .num(16, 17, ocorrencia, QString()).num(18, 18, TipoInscricao1(TipoInscricaoSacado(t)), QString())
            .num(19, 33, s.CNPJCPF, QStringLiteral("CPF/CNPJ do pagador")).alfa(34, 73, s.NomeSacado)
            .alfa(74, 113, s.Numero.trimmed().isEmpty() ? s.Logradouro : s.Logradouro + QStringLiteral(", ") + s.Numero)
            .alfa(114, 128, s.Bairro).num(129, 133, cep.left(5), QStringLiteral("CEP")).num(134, 136, cep.mid(5), QString())
            .alfa(137, 151, s.Cidade).alfa(152, 153, s.UF).num(154, 154, 0, QString()).zeros(155, 169)
            .brancos(170, 209).zeros(210, 212).brancos(213, 232).brancos(233, 240);
        linhas << q.texto();

        // The fine is sent only when a title is being registered, so a write-off has segments P
        // and Q alone. The value in columns 75-89 is the percentage itself, marked by the 2 in
        // column 66, and not an amount of money.
        if (!t.PercentualMulta.isZero() && t.Ocorrencia == TipoOcorrencia::RemessaRegistrar) {
            RegistroCnab r(240);
            r.num(1, 3, banco, QString()).num(4, 7, 1, QString()).num(8, 8, 3, QString())
                .num(9, 13, ++sequencia, QString()).alfa(14, 14, QStringLiteral("R")).brancos(15, 15)
                .num(16, 17, ocorrencia, QString()).num(18, 18, 0, QString()).zeros(19, 41).num(42, 42, 0, QString())
                .zeros(43, 65).num(66, 66, 2, QString())  // percentage
                .data(67, 74, t.DataMoraJuros).valor(75, 89, t.PercentualMulta, QStringLiteral("Multa"))
                .brancos(90, 99).brancos(100, 139).brancos(140, 179).brancos(180, 199).zeros(200, 207).zeros(208, 210)
                .zeros(211, 215).brancos(216, 216).zeros(217, 228).brancos(229, 230).zeros(231, 231).brancos(232, 240);
            linhas << r.texto();
        }
    }

    RegistroCnab tl(240);
    // The batch count adds its own header and trailer to the segments. Three titles of which one
    // has a fine make 3 x 2 + 1 = 7 segments, so 9 records are reported for 3 titles.
    tl.num(1, 3, banco, QString()).num(4, 7, 1, QString()).num(8, 8, 5, QString()).brancos(9, 17)
        .num(18, 23, sequencia + 2, QStringLiteral("Registros do lote")).num(24, 29, d.titulos.size(), QString())
        .valor(30, 46, total, QStringLiteral("Valor total")).zeros(47, 52).zeros(53, 69).zeros(70, 75).zeros(76, 92)
        .zeros(93, 98).zeros(99, 115).brancos(116, 123).brancos(124, 240);
    linhas << tl.texto();

    RegistroCnab ta(240);
    // This line is not yet in the list, hence the + 1. In the same example the list holds file
    // header, batch header, 7 segments and batch trailer, 10 lines, and the file total is 11. The
    // 1 in columns 18-23 is the number of batches.
    ta.num(1, 3, banco, QString()).num(4, 7, 9999, QString()).num(8, 8, 9, QString()).brancos(9, 17)
        .num(18, 23, 1, QString()).num(24, 29, linhas.size() + 1, QStringLiteral("Registros do arquivo")).zeros(30, 35)
        .brancos(36, 240);
    linhas << ta.texto();
    return linhas;
}

} // namespace boletos
