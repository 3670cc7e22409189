// Texts the printed receipt shows for codes of the NF-e.
#include "fiscal/document/NFeConversao.h"

#include <array>

namespace {

// Indexed by the numeric value of TnfeFormaPagamento, so the order must follow the enumeration:
// value 0 is "Dinheiro", value 17 is "Outro". Too few texts would still compile and leave null
// pointers at the end, which texto turns into empty strings.
const std::array<const char *, TnfeFormaPagamentoCount> kFormaPagamento{
    "Dinheiro",
    "Cheque",
    "Cartão de Crédito",
    "Cartão de Débito",
    "Cartão da Loja (Private Label)",
    "Vale Alimentação",
    "Vale Refeição",
    "Vale Presente",
    "Vale Combustível",
    "Duplicata Mercantil",
    "Boleto Bancário",
    "Deposito Bancário",
    "PIX - Dinâmico",
    "Transferência Bancária",
    "Programa Fidelidade",
    "Sem Pagamento",
    "Regime Especial NFF",
    "Outro",
    "PIX - Estático",
    "Crédito em Loja",
    "Falha de hardware do sistema emissor",
    "Pagamento Posterior"};

// Indexed like kFormaPagamento. The last three texts name their own index, 28 to 30. The unset
// marker 255 lies past them, so a payment without a brand gives an empty string.
const std::array<const char *, TnfeBandeiraCartaoCount> kBandeira{
    "Visa",      "MasterCard", "AmericanExpress", "Sorocred",   "Diners Club", "Elo",
    "Hipercard", "Aura",       "Cabal",           "Alelo",      "BanesCard",   "CalCard",
    "Credz",     "Discover",   "GoodCard",        "GreenCard",  "Hiper",       "JcB",
    "Mais",      "MaxVan",     "Policard",        "RedeCompras", "Sodexo",     "ValeCard",
    "Verocheque", "VR",        "Ticket",          "Outros",     "Bandeira 28", "Bandeira 29",
    "Bandeira 30"};

const std::array<const char *, TnfeIndicadorProcessoCount> kIndProc{
    "SEFAZ", "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL", "SECEX / RFB", "CONFAZ", "OUTROS"};

template <size_t N>
QString texto(int i, const std::array<const char *, N> &t)
{
    // An index of -1 or N gives a null QString instead of reading outside the table. fromUtf8 is
    // needed for the accented letters.
    return i >= 0 && size_t(i) < N ? QString::fromUtf8(t[size_t(i)]) : QString();
}

} // namespace

QString IndProcToDescStr(TnfeIndicadorProcesso v) { return texto(static_cast<int>(v), kIndProc); }

QString FormaPagamentoToDescricao(TnfeFormaPagamento tPag, const QString &xPag)
{
    // Only fpOutro takes the free text; with an empty xPag it falls through to the table, and for
    // the other forms xPag is ignored.
    if (tPag == TnfeFormaPagamento::fpOutro && !xPag.isEmpty())
        return xPag;
    return texto(static_cast<int>(tPag), kFormaPagamento);
}

QString BandeiraCartaoToDescStr(TnfeBandeiraCartao v) { return texto(static_cast<int>(v), kBandeira); }

QString ModFreteToDesStr(TnfeModalidadeFrete modFrete, TnfeVersaoDF versao)
{
    // The version changes only the texts of the first two cases.
    const bool v400 = versao == TnfeVersaoDF::ve400;
    switch (modFrete) {
    case TnfeModalidadeFrete::mfContaEmitente:
        return v400 ? QStringLiteral("0 - REMETENTE") : QStringLiteral("0 - EMITENTE");
    case TnfeModalidadeFrete::mfContaDestinatario:
        return v400 ? QStringLiteral("1 - DESTINATARIO") : QStringLiteral("1 - DEST/REM");
    case TnfeModalidadeFrete::mfContaTerceiros: return QStringLiteral("2 - TERCEIROS");
    case TnfeModalidadeFrete::mfProprioRemetente: return QStringLiteral("3 - PROP/REMT");
    case TnfeModalidadeFrete::mfProprioDestinatario: return QStringLiteral("4 - PROP/DEST");
    case TnfeModalidadeFrete::mfSemFrete: return QStringLiteral("9 - SEM FRETE");
    }
    // Reached by a value without a case. There is no default label, so compilers that check
    // switches can point out an enumerator added later.
    return QString();
}
