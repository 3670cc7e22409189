// CNAB 400 remittance files, one layout per bank: a header, one detail
// record per title (with the bank's fine record where it has one) and a
// trailer, each line numbered in its last six columns.
#include "cash_receivables/boletos/Cnab.h"
#include "cash_receivables/boletos/Remessa.h"

#include "platform/base/DocumentChecks.h"
#include "platform/base/Rounding.h"

namespace boletos {

namespace {

const QString kAgencia = QStringLiteral("Agência");
const QString kConta = QStringLiteral("Conta");
const QString kNN = QStringLiteral("Nosso Número");
const QString kDoc = QStringLiteral("CPF/CNPJ");

// Document kinds of the 400 layouts.
QString Especie400(const QString &especie)
{
    static const QList<std::pair<const char *, const char *>> tabela = {
        {"DM", "01"}, {"NP", "02"}, {"NS", "03"}, {"RC", "05"}, {"LC", "10"}, {"ND", "11"}, {"DS", "12"},
    };
    // The lookup ignores case and surrounding spaces and falls back to 99. This table is shorter
    // than the 240 one: DMI, for example, is not in it and is sent as 99.
    const QString e = especie.trimmed().toUpper();
    for (const auto &[sigla, codigo] : tabela)
        if (e == QLatin1String(sigla))
            return QString::fromLatin1(codigo);
    return QStringLiteral("99");
}

// Bradesco and Santander pass a fixed N instead of calling this, and Sicredi writes S or N itself.
QString Aceite(const Titulo &t) { return t.Aceite ? QStringLiteral("A") : QStringLiteral("N"); }

// Joins contract and sequence, so contract 1500 with sequence 2 gives 1500/2. Segment P of the 240
// layout builds its text the same way; keep the two alike so that a title carries one reference in
// either layout.
QString Controle(const Titulo &t) { return QStringLiteral("%1/%2").arg(t.CodCtr).arg(t.Sequencia); }

// The comma is added only when there is a number, so a street without one does not end in a stray
// separator.
QString Endereco(const Pagador &s)
{
    return s.Numero.trimmed().isEmpty() ? s.Logradouro : s.Logradouro + QStringLiteral(", ") + s.Numero;
}

// Short codes get leading zeros and an empty one becomes eight zeros. rightJustified does not cut,
// so more than 8 digits reach the 8-column field unchanged.
QString Cep(const Pagador &s) { return SomenteDigitos(s.CEP).rightJustified(8, QLatin1Char('0')); }

// Columns 109-156, the same in most banks: occurrence, document number,
// due date, value, bank, collecting agency, kind, acceptance, issue date.
// The collecting agency is zeros unless the bank wants its own text there.
void TituloPadrao(RegistroCnab &r, const Banco &b, const Titulo &t, const QString &especie, const QString &aceite,
                  const QString &agenciaCobradora = QString())
{
    // Writes up to column 156 and leaves 157-160 to the caller, since the protest instructions
    // differ from bank to bank.
    r.num(109, 110, CodigoOcorrencia(t.Ocorrencia), QString()).alfa(111, 120, t.NumeroDocumento)
        .data(121, 126, t.Vencimento).valor(127, 139, t.ValorDocumento, QStringLiteral("Valor do documento"))
        .num(140, 142, b.Numero(), QString());
    // The test is for an empty text, not a blank one. Five spaces therefore select the text branch
    // and leave the columns blank, while omitting the argument gives zeros.
    if (agenciaCobradora.isEmpty())
        r.zeros(143, 147);
    else
        r.alfa(143, 147, agenciaCobradora);
    r.alfa(148, 149, especie).alfa(150, 150, aceite).data(151, 156, t.DataDocumento);
}

// Columns 161-218: interest per day, discount date and value, IOF, rebate.
void Encargos(RegistroCnab &r, const Titulo &t)
{
    // The interest is an amount per day over all 13 columns. Banrisul and Sicoob do not call this,
    // because they divide columns 161-173 differently and write the whole range themselves.
    r.valor(161, 173, t.ValorMoraJuros, QStringLiteral("Juros por dia")).data(174, 179, t.DataDesconto)
        .valor(180, 192, t.ValorDesconto, QStringLiteral("Desconto")).zeros(193, 205)
        .valor(206, 218, t.ValorAbatimento, QStringLiteral("Abatimento"));
}

// Columns 219-234: the payer's kind and CPF/CNPJ.
void Inscricao(RegistroCnab &r, const Titulo &t)
{
    // The kind has two digits here. Sicredi wants one digit and a zero in these columns, so it
    // does not use this function.
    r.num(219, 220, TipoInscricaoSacado(t), QString()).num(221, 234, t.Sacado.CNPJCPF, kDoc);
}

// Returns the bank's own protest code, or 00 when there are no days to wait. It uses the same
// DiasProtesto as the fields that carry the days, so a code other than 00 goes with a day count
// above zero.
QString Protesto(const Titulo &t, const QString &codigo)
{
    return DiasProtesto(t) > 0 ? codigo : QStringLiteral("00");
}

// The state shared by the bank functions while one file is built. The first three members are
// references into the caller's data, so that data must outlive the object. A bank function adds
// its header, then its titles in order, then its trailer. The total moves only in the banks whose
// trailer reports it, Santander and Banrisul.
struct Escritor {
    const DadosRemessa &d;
    const Banco &b;
    const Cedente &c;
    QStringList linhas;
    Currency total;

    RegistroCnab novo() const { return RegistroCnab(400); }
    // Every record must end here: this writes columns 395-400 and adds the line. The number is
    // taken before the line is added, so the header gets 1 and the first title 2. Lines must be
    // closed in file order, because a record closed late would also be numbered late.
    void fecha(RegistroCnab &r) { linhas << r.num(395, 400, linhas.size() + 1, QString()).texto(); }
    // The trailer of the banks that only number it.
    void trailer()
    {
        RegistroCnab t = novo();
        t.num(1, 1, 9, QString()).brancos(2, 394);
        fecha(t);
    }
    // Fills columns 1-26 only; the bank function goes on from column 27. Banks that lay out
    // columns 10-26 in another way write the whole header themselves.
    void cabecalho(RegistroCnab &r, const QString &servico)
    {
        r.num(1, 1, 0, QString()).num(2, 2, 1, QString()).alfa(3, 9, QStringLiteral("REMESSA"))
            .num(10, 11, 1, QString()).alfa(12, 26, servico);
    }
};

// Bradesco keeps the fine inside the title's own record, so the file has one line per title
// between header and trailer. Three titles make five lines.
void Bradesco(Escritor &e)
{
    const Cedente &c = e.c;
    RegistroCnab h = e.novo();
    e.cabecalho(h, QStringLiteral("COBRANCA"));
    h.num(27, 46, c.CodigoCedente, QStringLiteral("Código da empresa")).alfa(47, 76, c.NomeCedente)
        .num(77, 79, e.b.Numero(), QString()).alfa(80, 94, e.b.Nome()).data(95, 100, e.d.geracao.date()).brancos(101, 108)
        .alfa(109, 110, QStringLiteral("MX")).num(111, 117, e.d.numeroRemessa, QStringLiteral("Número da remessa"))
        .brancos(118, 394);
    e.fecha(h);
    for (const Titulo &t : e.d.titulos) {
        const Pagador &s = t.Sacado;
        // Column 66 holds 2 when there is a fine and 0 otherwise, with the percentage right after
        // it in columns 67-70. The flag follows the percentage alone and does not look at the
        // occurrence.
        const bool multa = !t.PercentualMulta.isZero();
        RegistroCnab r = e.novo();
        r.num(1, 1, 1, QString()).zeros(2, 6).zeros(7, 7).zeros(8, 12).zeros(13, 19).zeros(20, 20).zeros(21, 21)
            .num(22, 24, t.Carteira, QStringLiteral("Carteira")).num(25, 29, c.Agencia, kAgencia)
            .num(30, 36, c.Conta, kConta).alfa(37, 37, c.ContaDigito).alfa(38, 62, Controle(t)).zeros(63, 65)
            .num(66, 66, multa ? 2 : 0, QString()).valor(67, 70, t.PercentualMulta, QStringLiteral("Multa"))
            .num(71, 81, e.b.NossoNumeroSemDigito(t, c), kNN).alfa(82, 82, e.b.DigitoNossoNumero(t, c)).zeros(83, 92)
            .num(93, 93, 2, QString()).alfa(94, 94, QStringLiteral("N")).brancos(95, 104).brancos(105, 105)
            .num(106, 106, 2, QString()).brancos(107, 108);
        TituloPadrao(r, e.b, t, Especie400(t.EspecieDoc), QStringLiteral("N"));
        // The protest days follow the code directly in columns 159-160. Several other banks put
        // zeros there and send the days in columns 392-393.
        r.num(157, 158, Protesto(t, QStringLiteral("06")), QString()).num(159, 160, DiasProtesto(t), QString());
        Encargos(r, t);
        Inscricao(r, t);
        r.alfa(235, 274, s.NomeSacado).alfa(275, 314, Endereco(s)).brancos(315, 326).num(327, 334, Cep(s), QStringLiteral("CEP"))
            .brancos(335, 394);
        e.fecha(r);
    }
    e.trailer();
}

// Itaú identifies the company by agency and account in the header and again in each title. The
// fine does not fit in the title's record and goes into a second one, so the number of lines
// depends on the titles.
void Itau(Escritor &e)
{
    const Cedente &c = e.c;
    RegistroCnab h = e.novo();
    e.cabecalho(h, QStringLiteral("COBRANCA"));
    h.num(27, 30, c.Agencia, kAgencia).zeros(31, 32).num(33, 37, c.Conta, kConta).alfa(38, 38, c.ContaDigito)
        .brancos(39, 46).alfa(47, 76, c.NomeCedente).num(77, 79, e.b.Numero(), QString()).alfa(80, 94, e.b.Nome())
        .data(95, 100, e.d.geracao.date()).brancos(101, 394);
    e.fecha(h);
    for (const Titulo &t : e.d.titulos) {
        const Pagador &s = t.Sacado;
        RegistroCnab r = e.novo();
        // The title number goes in without its check digit, in 8 columns, and the carteira has a
        // field of its own in 84-86.
        r.num(1, 1, 1, QString()).num(2, 3, TipoInscricaoCedente(c), QString()).num(4, 17, c.CNPJCPF, kDoc)
            .num(18, 21, c.Agencia, kAgencia).zeros(22, 23).num(24, 28, c.Conta, kConta).alfa(29, 29, c.ContaDigito)
            .brancos(30, 33).zeros(34, 37).alfa(38, 62, Controle(t)).num(63, 70, e.b.NossoNumeroSemDigito(t, c), kNN)
            .zeros(71, 83).num(84, 86, t.Carteira, QStringLiteral("Carteira")).brancos(87, 107).alfa(108, 108, QStringLiteral("I"));
        TituloPadrao(r, e.b, t, Especie400(t.EspecieDoc), Aceite(t));
        r.num(157, 158, Protesto(t, QStringLiteral("09")), QString()).zeros(159, 160);
        Encargos(r, t);
        Inscricao(r, t);
        r.alfa(235, 264, s.NomeSacado).brancos(265, 274).alfa(275, 314, Endereco(s)).alfa(315, 326, s.Bairro)
            .num(327, 334, Cep(s), QStringLiteral("CEP")).alfa(335, 349, s.Cidade).alfa(350, 351, s.UF).brancos(352, 381)
            .brancos(382, 385).data(386, 391, t.DataMoraJuros).num(392, 393, DiasProtesto(t), QString()).brancos(394, 394);
        e.fecha(r);
        // The fine record carries no title number, so only its place ties it to the title. It must
        // be closed straight after that title and before the next one. It takes its own line
        // number: with a fine on the first title, the lines are 2 for the title, 3 for the fine
        // and 4 for the next title. A write-off has none.
        if (!t.PercentualMulta.isZero() && t.Ocorrencia == TipoOcorrencia::RemessaRegistrar) {
            RegistroCnab m = e.novo();
            m.num(1, 1, 2, QString()).num(2, 2, 2, QString()).data(3, 10, t.DataMoraJuros)
                .valor(11, 23, t.PercentualMulta, QStringLiteral("Multa")).brancos(24, 394);
            e.fecha(m);
        }
    }
    e.trailer();
}

// The transmission code stands for agency and account, in the header and in each title. Fines stay
// in the title's record, and the trailer reports a count and a sum, so this function keeps the
// running total.
void Santander(Escritor &e)
{
    const Cedente &c = e.c;
    RegistroCnab h = e.novo();
    e.cabecalho(h, QStringLiteral("COBRANCA"));
    h.num(27, 46, c.CodigoTransmissao, QStringLiteral("Código de transmissão")).alfa(47, 76, c.NomeCedente)
        .num(77, 79, e.b.Numero(), QString()).alfa(80, 94, e.b.Nome()).data(95, 100, e.d.geracao.date()).zeros(101, 116)
        .brancos(117, 391).zeros(392, 394);
    e.fecha(h);
    for (const Titulo &t : e.d.titulos) {
        const Pagador &s = t.Sacado;
        const bool multa = !t.PercentualMulta.isZero();
        // The file carries 7 digits and the check digit.
        const QString nn7 = Zeros(QString::number(e.b.NossoNumeroSemDigito(t, c).toLongLong()), 7, kNN);
        const QString carteira = Zeros(t.Carteira, 3, QStringLiteral("Carteira"));
        // The file wants a one-digit code in column 108 in place of the carteira. The comparison
        // uses the three-digit form, and a carteira other than 101, 102 or 201 is sent as 1.
        const QString codigoCarteira = carteira == QLatin1String("101")   ? QStringLiteral("5")
                                       : carteira == QLatin1String("102") ? QStringLiteral("4")
                                       : carteira == QLatin1String("201") ? QStringLiteral("3")
                                                                          : QStringLiteral("1");
        RegistroCnab r = e.novo();
        // The fine flag in column 78, the percentage after it and the date in 102-107 belong
        // together: without a fine, the flag is 0 and an empty date is passed.
        r.num(1, 1, 1, QString()).num(2, 3, TipoInscricaoCedente(c), QString()).num(4, 17, c.CNPJCPF, kDoc)
            .num(18, 37, c.CodigoTransmissao, QStringLiteral("Código de transmissão")).alfa(38, 62, Controle(t))
            .num(63, 70, nn7 + e.b.DigitoNossoNumero(t, c), kNN).zeros(71, 76).brancos(77, 77)
            .num(78, 78, multa ? 4 : 0, QString()).valor(79, 82, t.PercentualMulta, QStringLiteral("Multa")).zeros(83, 84)
            .zeros(85, 97).brancos(98, 101).data(102, 107, multa ? t.DataMoraJuros : QDate())
            .num(108, 108, codigoCarteira, QString());
        TituloPadrao(r, e.b, t, Especie400(t.EspecieDoc), QStringLiteral("N"));
        r.num(157, 158, Protesto(t, QStringLiteral("06")), QString()).zeros(159, 160);
        Encargos(r, t);
        Inscricao(r, t);
        // Columns 384-385 take the last two of the account's nine digits: account 130012345 gives
        // 45. Padding to nine first means a short account still yields two digits.
        r.alfa(235, 274, s.NomeSacado).alfa(275, 314, Endereco(s)).alfa(315, 326, s.Bairro)
            .num(327, 334, Cep(s), QStringLiteral("CEP")).alfa(335, 349, s.Cidade).alfa(350, 351, s.UF).brancos(352, 381)
            .brancos(382, 382).alfa(383, 383, QStringLiteral("I")).num(384, 385, Zeros(c.Conta, 9, kConta).right(2), QString())
            .brancos(386, 391).num(392, 393, DiasProtesto(t), QString()).brancos(394, 394);
        e.fecha(r);
        // Added for every title, write-offs included, because the trailer reports the sum of all
        // details.
        e.total += t.ValorDocumento;
    }
    RegistroCnab t = e.novo();
    // The count includes the trailer, which is not in the list yet. A header and three titles make
    // 4 lines, so 5 is reported, the same number fecha then writes in columns 395-400.
    t.num(1, 1, 9, QString()).num(2, 7, e.linhas.size() + 1, QStringLiteral("Quantidade de registros"))
        .valor(8, 20, e.total, QStringLiteral("Valor total")).zeros(21, 394);
    e.fecha(t);
}

// Titles are records of type 7, and a fine adds a record of type 5 after its title. The agreement
// is repeated in the header and in each title.
void BancoDoBrasil(Escritor &e)
{
    const Cedente &c = e.c;
    // Punctuation is removed before the length is tested, so 1.234.567 is accepted and 123456 is
    // refused. The check comes before the first record is built, and the exception leaves the
    // caller with no partial list.
    const QString convenio = SomenteDigitos(c.Convenio);
    if (convenio.size() != 7)
        throw ErroBoleto(QStringLiteral("A remessa CNAB 400 do Banco do Brasil exige convênio de 7 dígitos"));
    RegistroCnab h = e.novo();
    h.num(1, 1, 0, QString()).num(2, 2, 1, QString()).alfa(3, 9, QStringLiteral("REMESSA")).num(10, 11, 1, QString())
        .alfa(12, 19, QStringLiteral("COBRANCA")).brancos(20, 26).num(27, 30, c.Agencia, kAgencia)
        .alfa(31, 31, c.AgenciaDigito).num(32, 39, c.Conta, kConta).alfa(40, 40, c.ContaDigito).zeros(41, 46)
        .alfa(47, 76, c.NomeCedente).alfa(77, 94, QStringLiteral("001BANCODOBRASIL")).data(95, 100, e.d.geracao.date())
        .num(101, 107, e.d.numeroRemessa, QStringLiteral("Número da remessa")).brancos(108, 129)
        .num(130, 136, convenio, QStringLiteral("Convênio")).brancos(137, 394);
    e.fecha(h);
    for (const Titulo &t : e.d.titulos) {
        const Pagador &s = t.Sacado;
        RegistroCnab r = e.novo();
        r.num(1, 1, 7, QString()).num(2, 3, TipoInscricaoCedente(c), QString()).num(4, 17, c.CNPJCPF, kDoc)
            .num(18, 21, c.Agencia, kAgencia).alfa(22, 22, c.AgenciaDigito).num(23, 30, c.Conta, kConta)
            .alfa(31, 31, c.ContaDigito).num(32, 38, convenio, QStringLiteral("Convênio")).alfa(39, 63, Controle(t))
            .num(64, 80, e.b.NossoNumeroSemDigito(t, c), kNN).zeros(81, 82).zeros(83, 84).brancos(85, 87)
            .brancos(88, 88).brancos(89, 91).num(92, 94, SomenteDigitos(c.Modalidade), QStringLiteral("Variação da carteira"))
            .zeros(95, 95).zeros(96, 101).brancos(102, 106).num(107, 108, t.Carteira, QStringLiteral("Carteira"));
        // The agency text is four zeros and a blank, so the last of its five columns differs from
        // the all-zero default.
        TituloPadrao(r, e.b, t, Especie400(t.EspecieDoc), Aceite(t), QStringLiteral("0000 "));
        r.num(157, 158, Protesto(t, QStringLiteral("06")), QString()).zeros(159, 160);
        Encargos(r, t);
        Inscricao(r, t);
        r.alfa(235, 271, s.NomeSacado).brancos(272, 274).alfa(275, 314, Endereco(s)).alfa(315, 326, s.Bairro)
            .num(327, 334, Cep(s), QStringLiteral("CEP")).alfa(335, 349, s.Cidade).alfa(350, 351, s.UF).brancos(352, 391)
            .num(392, 393, DiasProtesto(t), QString()).brancos(394, 394);
        e.fecha(r);
        // Same condition and same rule of order as Itaú's fine record, as this one has no title
        // number either. The columns differ: the date has 6 places instead of 8 and the value
        // starts at column 11 with 12 places.
        if (!t.PercentualMulta.isZero() && t.Ocorrencia == TipoOcorrencia::RemessaRegistrar) {
            RegistroCnab m = e.novo();
            m.num(1, 1, 5, QString()).num(2, 3, 99, QString()).num(4, 4, 2, QString()).data(5, 10, t.DataMoraJuros)
                .valor(11, 22, t.PercentualMulta, QStringLiteral("Multa")).brancos(23, 394);
            e.fecha(m);
        }
    }
    e.trailer();
}

// Caixa identifies the company by agency and beneficiary code, not by the account. The remittance
// number stands at the end of the header, in columns 390-394, so it has only 5 digits here.
void Caixa(Escritor &e)
{
    const Cedente &c = e.c;
    RegistroCnab h = e.novo();
    e.cabecalho(h, QStringLiteral("COBRANCA"));
    h.num(27, 30, c.Agencia, kAgencia).num(31, 36, c.CodigoCedente, QStringLiteral("Código do beneficiário"))
        .brancos(37, 46).alfa(47, 76, c.NomeCedente).num(77, 79, e.b.Numero(), QString()).alfa(80, 94, e.b.Nome())
        .data(95, 100, e.d.geracao.date()).brancos(101, 389)
        .num(390, 394, e.d.numeroRemessa, QStringLiteral("Número da remessa"));
    e.fecha(h);
    for (const Titulo &t : e.d.titulos) {
        const Pagador &s = t.Sacado;
        // As in the 240 layout, the first two digits and the remaining ones are separate fields:
        // 14000000000012345 gives 14 and 000000000012345. The check digit is left out.
        const QString nn = e.b.NossoNumeroSemDigito(t, c);
        // This layout takes the fine as an amount, not a percentage, so it is worked out from the
        // document value: 2% on 200.00 gives 4.00. The date further down is tested against this
        // amount, which keeps date and value in step.
        const Currency multa = PercentOf(t.ValorDocumento, t.PercentualMulta, 2);
        RegistroCnab r = e.novo();
        r.num(1, 1, 1, QString()).num(2, 3, TipoInscricaoCedente(c), QString()).num(4, 17, c.CNPJCPF, kDoc)
            .num(18, 21, c.Agencia, kAgencia).num(22, 27, c.CodigoCedente, QStringLiteral("Código do beneficiário"))
            .num(28, 28, 2, QString()).num(29, 29, 0, QString()).zeros(30, 31).alfa(32, 56, Controle(t))
            .num(57, 58, nn.left(2), QString()).num(59, 73, nn.mid(2), kNN).brancos(74, 76).brancos(77, 106)
            .num(107, 108, 1, QString());
        TituloPadrao(r, e.b, t, Especie400(t.EspecieDoc), Aceite(t));
        // One of the two codes is always sent: 01 with protest and 02 without. Protesto does not
        // fit here because it would give 00 for a title without protest.
        r.num(157, 158, DiasProtesto(t) > 0 ? QStringLiteral("01") : QStringLiteral("02"), QString()).zeros(159, 160);
        Encargos(r, t);
        Inscricao(r, t);
        r.alfa(235, 274, s.NomeSacado).alfa(275, 314, Endereco(s)).alfa(315, 326, s.Bairro)
            .num(327, 334, Cep(s), QStringLiteral("CEP")).alfa(335, 349, s.Cidade).alfa(350, 351, s.UF)
            .data(352, 357, multa.isZero() ? QDate() : t.DataMoraJuros).valor(358, 367, multa, QStringLiteral("Multa"))
            .brancos(368, 389).zeros(390, 391).num(392, 393, DiasProtesto(t), QString()).num(394, 394, 1, QString());
        e.fecha(r);
    }
    e.trailer();
}

// Sicredi departs most from the common columns: the bank and collecting agency stay blank in
// 140-148, the document kind is a letter and acceptance is S or N. That is why columns 109-156 are
// written here and not through TituloPadrao. Only the charges in 161-218 are shared.
void Sicredi(Escritor &e)
{
    const Cedente &c = e.c;
    RegistroCnab h = e.novo();
    e.cabecalho(h, QStringLiteral("COBRANCA"));
    // The generation date is asked for as yyyyMMdd and takes 8 columns, 95-102. The fields after
    // it therefore start two columns later than they would with a 6-column date.
    h.num(27, 31, c.CodigoCedente, QStringLiteral("Código do beneficiário")).num(32, 45, c.CNPJCPF, kDoc)
        .brancos(46, 76).num(77, 79, e.b.Numero(), QString()).alfa(80, 94, e.b.Nome())
        .data(95, 102, e.d.geracao.date(), QStringLiteral("yyyyMMdd")).brancos(103, 110)
        .num(111, 117, e.d.numeroRemessa, QStringLiteral("Número da remessa")).brancos(118, 390)
        .alfa(391, 394, QStringLiteral("2.00"));
    e.fecha(h);
    for (const Titulo &t : e.d.titulos) {
        const Pagador &s = t.Sacado;
        static const QList<std::pair<const char *, const char *>> especies = {
            {"DM", "A"}, {"DMI", "A"}, {"NP", "C"}, {"RC", "G"}, {"DS", "J"}, {"DSI", "J"}};
        // K stands for any kind not in the table. The loop runs to the end without a break, which
        // is harmless as each abbreviation occurs once. DM and DMI share A, DS and DSI share J.
        QString especie = QStringLiteral("K");
        for (const auto &[sigla, letra] : especies)
            if (t.EspecieDoc.trimmed().toUpper() == QLatin1String(sigla))
                especie = QString::fromLatin1(letra);
        RegistroCnab r = e.novo();
        r.num(1, 1, 1, QString()).alfa(2, 4, QStringLiteral("AAA")).brancos(5, 16).alfa(17, 19, QStringLiteral("AAA"))
            .brancos(20, 47).num(48, 56, e.b.NossoNumeroSemDigito(t, c) + e.b.DigitoNossoNumero(t, c), kNN)
            .brancos(57, 62).data(63, 70, e.d.geracao.date(), QStringLiteral("yyyyMMdd")).brancos(71, 71)
            .alfa(72, 72, QStringLiteral("N")).brancos(73, 73).alfa(74, 74, QStringLiteral("B")).zeros(75, 76)
            .zeros(77, 78).brancos(79, 82).zeros(83, 92).valor(93, 96, t.PercentualMulta, QStringLiteral("Multa"))
            .brancos(97, 108).num(109, 110, CodigoOcorrencia(t.Ocorrencia), QString()).alfa(111, 120, t.NumeroDocumento)
            .data(121, 126, t.Vencimento).valor(127, 139, t.ValorDocumento, QStringLiteral("Valor do documento"))
            .brancos(140, 148).alfa(149, 149, especie).alfa(150, 150, t.Aceite ? QStringLiteral("S") : QStringLiteral("N"))
            .data(151, 156, t.DataDocumento).num(157, 158, Protesto(t, QStringLiteral("06")), QString())
            .num(159, 160, DiasProtesto(t), QString());
        Encargos(r, t);
        // The payer's kind is a single digit in column 219 followed by a zero, so a company gives
        // 20 where Inscricao would write 02.
        r.num(219, 219, t.Sacado.Pessoa() == TipoPessoa::Juridica ? 2 : 1, QString()).zeros(220, 220)
            .num(221, 234, s.CNPJCPF, kDoc).alfa(235, 274, s.NomeSacado).alfa(275, 314, Endereco(s)).zeros(315, 319)
            .zeros(320, 325).brancos(326, 326).num(327, 334, Cep(s), QStringLiteral("CEP")).zeros(335, 339)
            .brancos(340, 353).brancos(354, 394);
        e.fecha(r);
    }
    RegistroCnab t = e.novo();
    // The trailer repeats the bank number and the beneficiary code, so the common trailer cannot
    // be used.
    t.num(1, 1, 9, QString()).num(2, 2, 1, QString()).num(3, 5, e.b.Numero(), QString())
        .num(6, 10, c.CodigoCedente, QStringLiteral("Código do beneficiário")).brancos(11, 394);
    e.fecha(t);
}

// Columns 10-26 of this header are blank, so cabecalho, which writes a service code and name
// there, is not used. The trailer reports the sum of the titles, gathered in the loop.
void Banrisul(Escritor &e)
{
    const Cedente &c = e.c;
    // Agency in 4 digits and beneficiary code in 9 form the 13-digit company code. Agency 12 with
    // code 345 gives 0012000000345. It is built once because the header and each title carry the
    // same value.
    const QString codigo = Zeros(c.Agencia, 4, kAgencia) + Zeros(c.CodigoCedente, 9, QStringLiteral("Código do beneficiário"));
    RegistroCnab h = e.novo();
    h.num(1, 1, 0, QString()).num(2, 2, 1, QString()).alfa(3, 9, QStringLiteral("REMESSA")).brancos(10, 26)
        .num(27, 39, codigo, QString()).brancos(40, 46).alfa(47, 76, c.NomeCedente)
        .alfa(77, 87, QStringLiteral("041BANRISUL")).brancos(88, 94).data(95, 100, e.d.geracao.date()).brancos(101, 394);
    e.fecha(h);
    for (const Titulo &t : e.d.titulos) {
        const Pagador &s = t.Sacado;
        const bool multa = !t.PercentualMulta.isZero();
        RegistroCnab r = e.novo();
        r.num(1, 1, 1, QString()).brancos(2, 17).num(18, 30, codigo, QString()).brancos(31, 37).alfa(38, 62, Controle(t))
            .num(63, 72, e.b.NossoNumeroSemDigito(t, c) + e.b.DigitoNossoNumero(t, c), kNN).brancos(73, 104)
            .brancos(105, 107).num(108, 108, 1, QString());
        // Five blanks, not an empty text, keep the collecting agency blank; an empty argument
        // would fill it with zeros.
        TituloPadrao(r, e.b, t, Especie400(t.EspecieDoc), Aceite(t), QStringLiteral("     "));
        // Column 161 is a flag of its own, leaving 12 columns for the daily interest, so Encargos
        // cannot write this range. The instruction in 159-160 depends on the fine, not on the
        // protest, whose days go to 370-371.
        r.num(157, 158, Protesto(t, QStringLiteral("09")), QString()).num(159, 160, multa ? 18 : 0, QString())
            .num(161, 161, 0, QString()).valor(162, 173, t.ValorMoraJuros, QStringLiteral("Juros por dia"))
            .data(174, 179, t.DataDesconto).valor(180, 192, t.ValorDesconto, QStringLiteral("Desconto")).zeros(193, 205)
            .valor(206, 218, t.ValorAbatimento, QStringLiteral("Abatimento"));
        Inscricao(r, t);
        r.alfa(235, 269, s.NomeSacado).brancos(270, 274).alfa(275, 314, Endereco(s)).brancos(315, 321)
            .valor(322, 324, t.PercentualMulta, QStringLiteral("Multa"), 1).num(325, 326, multa ? 1 : 0, QString())
            .num(327, 334, Cep(s), QStringLiteral("CEP")).alfa(335, 349, s.Cidade).alfa(350, 351, s.UF).zeros(352, 355)
            .brancos(356, 356).zeros(357, 369).num(370, 371, DiasProtesto(t), QString()).brancos(372, 394);
        e.fecha(r);
        e.total += t.ValorDocumento;
    }
    RegistroCnab t = e.novo();
    // Only the sum is reported; unlike Santander's trailer, this one has no record count besides
    // the line number.
    t.num(1, 1, 9, QString()).brancos(2, 27).valor(28, 40, e.total, QStringLiteral("Valor total")).brancos(41, 394);
    e.fecha(t);
}

// Sicoob identifies the company by cooperative and client code in the header, but by cooperative
// and account in each title. Fines and interest stay in the title's record, so there is one line
// per title.
void Sicoob(Escritor &e)
{
    const Cedente &c = e.c;
    RegistroCnab h = e.novo();
    h.num(1, 1, 0, QString()).num(2, 2, 1, QString()).alfa(3, 9, QStringLiteral("REMESSA")).num(10, 11, 1, QString())
        .alfa(12, 19, QStringLiteral("COBRANCA")).brancos(20, 26).num(27, 30, c.Agencia, QStringLiteral("Cooperativa"))
        .alfa(31, 31, c.AgenciaDigito).num(32, 39, c.CodigoCedente, QStringLiteral("Código do cliente"))
        .alfa(40, 40, c.ContaDigito).brancos(41, 46).alfa(47, 76, c.NomeCedente)
        .alfa(77, 94, QStringLiteral("756BANCOOBCED")).data(95, 100, e.d.geracao.date())
        .num(101, 107, e.d.numeroRemessa, QStringLiteral("Número da remessa")).brancos(108, 394);
    e.fecha(h);
    for (const Titulo &t : e.d.titulos) {
        const Pagador &s = t.Sacado;
        RegistroCnab r = e.novo();
        r.num(1, 1, 1, QString()).num(2, 3, TipoInscricaoCedente(c), QString()).num(4, 17, c.CNPJCPF, kDoc)
            .num(18, 21, c.Agencia, QStringLiteral("Cooperativa")).alfa(22, 22, c.AgenciaDigito)
            .num(23, 30, c.Conta, kConta).alfa(31, 31, c.ContaDigito).zeros(32, 37).alfa(38, 62, Controle(t))
            .num(63, 74, e.b.NossoNumeroSemDigito(t, c) + e.b.DigitoNossoNumero(t, c), kNN)
            .num(75, 76, 1, QString()).zeros(77, 78).brancos(79, 81).brancos(82, 82)
            .brancos(83, 85).zeros(86, 88).zeros(89, 89).zeros(90, 94).zeros(95, 95).zeros(96, 101).brancos(102, 105)
            .num(106, 106, 2, QString()).num(107, 108, 1, QString());
        // Four digits of the cooperative and one character for its digit fill the five columns:
        // 3001 with digit 5 gives 30015. An empty digit is padded to one blank, which keeps the
        // text at five characters.
        TituloPadrao(r, e.b, t, Especie400(t.EspecieDoc), Aceite(t),
                     Zeros(c.Agencia, 4, QStringLiteral("Cooperativa")) + c.AgenciaDigito.left(1).leftJustified(1));
        // Interest and fine are both sent as percentages in 6 columns each, the interest per month
        // and not as a daily amount, so Encargos is not used. The protest columns 157-160 are
        // always zero here; the days appear only in 392-393.
        r.zeros(157, 158).zeros(159, 160).valor(161, 166, t.PercentualJurosMes, QStringLiteral("Juros ao mês"), 4)
            .valor(167, 172, t.PercentualMulta, QStringLiteral("Multa"), 4).num(173, 173, 2, QString())
            .data(174, 179, t.DataDesconto).valor(180, 192, t.ValorDesconto, QStringLiteral("Desconto"))
            .num(193, 193, 9, QString()).zeros(194, 205).valor(206, 218, t.ValorAbatimento, QStringLiteral("Abatimento"));
        Inscricao(r, t);
        // The address has 37 columns, three fewer than elsewhere, because the district starts at
        // 312 and takes 15.
        r.alfa(235, 274, s.NomeSacado).alfa(275, 311, Endereco(s)).alfa(312, 326, s.Bairro)
            .num(327, 334, Cep(s), QStringLiteral("CEP")).alfa(335, 349, s.Cidade).alfa(350, 351, s.UF).brancos(352, 391)
            .num(392, 393, DiasProtesto(t), QString()).brancos(394, 394);
        e.fecha(r);
    }
    e.trailer();
}

} // namespace

QStringList LinhasRemessa400(const DadosRemessa &d)
{
    // Copies nothing but references to the bank, the beneficiary and the batch, which live in the
    // caller's data for the whole call. The bank pointer is dereferenced here, so it must have
    // been checked by LinhasRemessa.
    Escritor e{d, *d.banco, d.cedente, {}, {}};
    switch (d.banco->Tipo()) {
    case TipoCobranca::Bradesco: Bradesco(e); break;
    case TipoCobranca::Itau: Itau(e); break;
    case TipoCobranca::Santander: Santander(e); break;
    case TipoCobranca::BancoDoBrasil: BancoDoBrasil(e); break;
    case TipoCobranca::CaixaEconomica: Caixa(e); break;
    case TipoCobranca::Sicred: Sicredi(e); break;
    case TipoCobranca::Banrisul: Banrisul(e); break;
    case TipoCobranca::Bancoob: Sicoob(e); break;
    default:
        // A bank without a writer above ends here even if its own list of layouts offers CNAB 400.
        // To add a bank, both that list and this switch need an entry.
        throw ErroBoleto(QStringLiteral("Layout de remessa CNAB 400 não disponível para o banco %1").arg(d.banco->NumeroComDigito()));
    }
    return e.linhas;
}

} // namespace boletos
