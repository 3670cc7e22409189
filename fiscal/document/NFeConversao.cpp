/*
 * Turns the coded fields of the NF-e layout into enum values and back. Two mechanisms sit side by
 * side: a list of code and number rows for a type, served by the toStr and fromStr of
 * TListaCodigos, and plain arrays in which the position of a code is the enum's number. The public
 * functions at the end only pick the list or array for their type. Lists report an unlisted code
 * through ok, arrays through an exception or, in TryStrToCSTIS, a false result. The tables are
 * constant, so no conversion depends on an earlier one.
 */
#include "fiscal/document/NFeConversao.h"

#include <array>

namespace {

// A scoped enum does not convert to a number by itself, and the rows pair each text with a plain
// number so that ValorNaoInformado, which has no enumerator, can stand beside the others. The
// result is the enumerator's position, not the layout's code: o(X::fpOutro) is 17 while its code
// is "99".
template <typename E>
constexpr int o(E e) { return static_cast<int>(e); }

// Serves writing only, through IndPagToStr; reading this type goes through kIndPag and raises on
// an unlisted code. The same four codes therefore stand in two tables, and a change to one has to
// be repeated in the other.
const TListaCodigos<TnfeIndicadorPagamento> &lTnfeIndicadorPagamento()
{
    using X = TnfeIndicadorPagamento;
    // Built on the first call and kept until the program ends, which is why a reference to it can
    // be returned. The language runs this initialisation once even when several threads arrive
    // together. The other lists below are built the same way.
    static const TListaCodigos<X> l{
        {"0", o(X::ipVista)},
        {"1", o(X::ipPrazo)},
        {"2", o(X::ipOutras)},
        {"", o(X::ipNenhum)},
    };
    return l;
}

// The fallback for an unlisted code is the first row, dbiMargemValorAgregado, and not dbiNenhum,
// which stands for an empty text. A caller that ignores ok would take a bad code for a real
// calculation method.
const TListaCodigos<TnfeDeterminacaoBaseIcms> &lTnfeDeterminacaoBaseIcms()
{
    using X = TnfeDeterminacaoBaseIcms;
    static const TListaCodigos<X> l{
        {"0", o(X::dbiMargemValorAgregado)},
        {"1", o(X::dbiPauta)},
        {"2", o(X::dbiPrecoTabelado)},
        {"3", o(X::dbiValorOperacao)},
        {"", o(X::dbiNenhum)},
    };
    return l;
}

// The empty row maps to 255, so an absent code is a listed one here: it reads as
// modBCSTNaoInformado, distinct from the fallback dbisPrecoTabelado that an unlisted code such as
// "7" gives.
const TListaCodigos<TnfeDeterminacaoBaseIcmsST> &lTnfeDeterminacaoBaseIcmsST()
{
    using X = TnfeDeterminacaoBaseIcmsST;
    static const TListaCodigos<X> l{
        {"0", o(X::dbisPrecoTabelado)},
        {"1", o(X::dbisListaNegativa)},
        {"2", o(X::dbisListaPositiva)},
        {"3", o(X::dbisListaNeutra)},
        {"4", o(X::dbisMargemValorAgregado)},
        {"5", o(X::dbisPauta)},
        {"6", o(X::dbisValordaOperacao)},
        {"", ValorNaoInformado},
    };
    return l;
}

// mdiTaxi has to be told from a failed read by ok, since it is the first row and so also the
// fallback. An empty text is no failure: it has its own row and gives motDesICMSNaoInformado.
const TListaCodigos<TnfeMotivoDesoneracaoICMS> &lTnfeMotivoDesoneracaoICMS()
{
    using X = TnfeMotivoDesoneracaoICMS;
    static const TListaCodigos<X> l{
        {"1", o(X::mdiTaxi)},
        {"2", o(X::mdiDeficienteFisico)},
        {"3", o(X::mdiProdutorAgropecuario)},
        {"4", o(X::mdiFrotistaLocadora)},
        {"5", o(X::mdiDiplomaticoConsular)},
        {"6", o(X::mdiAmazoniaLivreComercio)},
        {"7", o(X::mdiSuframa)},
        {"8", o(X::mdiVendaOrgaosPublicos)},
        {"9", o(X::mdiOutros)},
        {"10", o(X::mdiDeficienteCondutor)},
        {"11", o(X::mdiDeficienteNaoCondutor)},
        {"12", o(X::mdiOrgaoFomento)},
        {"16", o(X::mdiOlimpiadaRio2016)},
        {"90", o(X::mdiSolicitadoFisco)},
        {"", ValorNaoInformado},
    };
    return l;
}

// There is no row for an empty text, so an absent CST counts as unlisted and comes back as ipi00
// with ok false. The rows follow the enum's declaration order; only the place of "00" at the top
// affects the result of reading, as the codes are all different.
const TListaCodigos<TnfeCstIpi> &lTnfeCstIpi()
{
    using X = TnfeCstIpi;
    static const TListaCodigos<X> l{
        {"00", o(X::ipi00)},
        {"49", o(X::ipi49)},
        {"50", o(X::ipi50)},
        {"99", o(X::ipi99)},
        {"01", o(X::ipi01)},
        {"02", o(X::ipi02)},
        {"03", o(X::ipi03)},
        {"04", o(X::ipi04)},
        {"05", o(X::ipi05)},
        {"51", o(X::ipi51)},
        {"52", o(X::ipi52)},
        {"53", o(X::ipi53)},
        {"54", o(X::ipi54)},
        {"55", o(X::ipi55)},
    };
    return l;
}

// The codes run from "0" to "4" and then jump to "9", which is ipOutros at position 5. A code in
// the gap, such as "7", is unlisted and falls back on ipSEFAZ.
const TListaCodigos<TnfeIndicadorProcesso> &lTnfeIndicadorProcesso()
{
    using X = TnfeIndicadorProcesso;
    static const TListaCodigos<X> l{
        {"0", o(X::ipSEFAZ)},
        {"1", o(X::ipJusticaFederal)},
        {"2", o(X::ipJusticaEstadual)},
        {"3", o(X::ipSecexRFB)},
        {"4", o(X::ipCONFAZ)},
        {"9", o(X::ipOutros)},
    };
    return l;
}

// Two rows lead to crtRegimeNormal: the empty text and "3". Standing first, the empty row also
// makes it the fallback, so "9" gives crtRegimeNormal with ok false while an empty text gives the
// same value with ok true. Once read, the value no longer tells which of the two texts it came
// from, so moving or removing either row changes how it is read or written.
const TListaCodigos<TnfeCRT> &lTnfeCRT()
{
    using X = TnfeCRT;
    static const TListaCodigos<X> l{
        {"", o(X::crtRegimeNormal)},
        {"1", o(X::crtSimplesNacional)},
        {"2", o(X::crtSimplesExcessoReceita)},
        {"3", o(X::crtRegimeNormal)},
        {"4", o(X::crtMEI)},
    };
    return l;
}

// Codes and positions run opposite ways: "0" is itNaoSomaTotalNFe, number 1, and "1" is
// itSomaTotalNFe, number 0. With "0" on top, an unlisted code falls back on not adding the item to
// the total, whereas a zero-initialised variable means adding it.
const TListaCodigos<TnfeIndicadorTotal> &lTnfeIndicadorTotal()
{
    using X = TnfeIndicadorTotal;
    static const TListaCodigos<X> l{
        {"0", o(X::itNaoSomaTotalNFe)},
        {"1", o(X::itSomaTotalNFe)},
    };
    return l;
}

// The empty text is the first row, so an absent model and an unlisted one both give ECFModRefVazio
// and differ only in ok.
const TListaCodigos<TnfeECFModRef> &lTnfeECFModRef()
{
    using X = TnfeECFModRef;
    static const TListaCodigos<X> l{
        {"", o(X::ECFModRefVazio)},
        {"2B", o(X::ECFModRef2B)},
        {"2C", o(X::ECFModRef2C)},
        {"2D", o(X::ECFModRef2D)},
    };
    return l;
}

// The codes are letters and their order here is that of the enum, not the alphabet. Since the
// empty row leads, an unlisted letter falls back on ISSQNcSitTribVazio instead of on a real tax
// situation.
const TListaCodigos<TnfeISSQNcSitTrib> &lTnfeISSQNcSitTrib()
{
    using X = TnfeISSQNcSitTrib;
    static const TListaCodigos<X> l{
        {"", o(X::ISSQNcSitTribVazio)},
        {"N", o(X::ISSQNcSitTribNORMAL)},
        {"R", o(X::ISSQNcSitTribRETIDA)},
        {"S", o(X::ISSQNcSitTribSUBSTITUTA)},
        {"I", o(X::ISSQNcSitTribISENTA)},
    };
    return l;
}

// Position is code minus one: "3" gives doExterior, number 2. An empty or unlisted code comes back
// as doInterna with ok false, so ok has to be looked at before the destination is relied on.
const TListaCodigos<TnfeDestinoOperacao> &lTnfeDestinoOperacao()
{
    using X = TnfeDestinoOperacao;
    static const TListaCodigos<X> l{
        {"1", o(X::doInterna)},
        {"2", o(X::doInterestadual)},
        {"3", o(X::doExterior)},
    };
    return l;
}

// Code and position agree, and cfNao is both the answer to "0" and the fallback; ok is what
// separates the two cases.
const TListaCodigos<TnfeConsumidorFinal> &lTnfeConsumidorFinal()
{
    using X = TnfeConsumidorFinal;
    static const TListaCodigos<X> l{
        {"0", o(X::cfNao)},
        {"1", o(X::cfConsumidorFinal)},
    };
    return l;
}

// "9" is pcOutros at position 6, after "0" to "5" at positions 0 to 5, so a cast of the numeric
// code would be wrong for that last row alone.
const TListaCodigos<TnfePresencaComprador> &lTnfePresencaComprador()
{
    using X = TnfePresencaComprador;
    static const TListaCodigos<X> l{
        {"0", o(X::pcNao)},
        {"1", o(X::pcPresencial)},
        {"2", o(X::pcInternet)},
        {"3", o(X::pcTeleatendimento)},
        {"4", o(X::pcEntregaDomicilio)},
        {"5", o(X::pcPresencialForaEstabelecimento)},
        {"9", o(X::pcOutros)},
    };
    return l;
}

// The last four rows, "20", "21", "22" and "91", come after "99" because their enumerators were
// placed at the end of the enum, at positions 18 to 21. "01" has to stay on top: it is the
// fallback, so an unlisted payment code returns fpDinheiro with ok false, and putting another row
// first would change that value.
const TListaCodigos<TnfeFormaPagamento> &lTnfeFormaPagamento()
{
    using X = TnfeFormaPagamento;
    static const TListaCodigos<X> l{
        {"01", o(X::fpDinheiro)},
        {"02", o(X::fpCheque)},
        {"03", o(X::fpCartaoCredito)},
        {"04", o(X::fpCartaoDebito)},
        {"05", o(X::fpCreditoLoja)},
        {"10", o(X::fpValeAlimentacao)},
        {"11", o(X::fpValeRefeicao)},
        {"12", o(X::fpValePresente)},
        {"13", o(X::fpValeCombustivel)},
        {"14", o(X::fpDuplicataMercantil)},
        {"15", o(X::fpBoletoBancario)},
        {"16", o(X::fpDepositoBancario)},
        {"17", o(X::fpPagamentoInstantaneo)},
        {"18", o(X::fpTransfBancario)},
        {"19", o(X::fpProgramaFidelidade)},
        {"90", o(X::fpSemPagamento)},
        {"98", o(X::fpRegimeEspecial)},
        {"99", o(X::fpOutro)},
        {"20", o(X::fpPagamentoInstantaneoEstatico)},
        {"21", o(X::fpCreditoEmLojaPorDevolucao)},
        {"22", o(X::fpFalhaHardware)},
        {"91", o(X::fpPagamentoPosterior)},
    };
    return l;
}

// Up to "27" the position is the code minus one, then "99" takes position 27, and "28" to "30"
// equal their own positions. An empty text gives tBandNaoInformado, while an unlisted code such as
// "31" gives the first row, bcVisa, with ok false.
const TListaCodigos<TnfeBandeiraCartao> &lTnfeBandeiraCartao()
{
    using X = TnfeBandeiraCartao;
    static const TListaCodigos<X> l{
        {"01", o(X::bcVisa)},
        {"02", o(X::bcMasterCard)},
        {"03", o(X::bcAmericanExpress)},
        {"04", o(X::bcSorocred)},
        {"05", o(X::bcDinersClub)},
        {"06", o(X::bcElo)},
        {"07", o(X::bcHipercard)},
        {"08", o(X::bcAura)},
        {"09", o(X::bcCabal)},
        {"10", o(X::bcAlelo)},
        {"11", o(X::bcBanesCard)},
        {"12", o(X::bcCalCard)},
        {"13", o(X::bcCredz)},
        {"14", o(X::bcDiscover)},
        {"15", o(X::bcGoodCard)},
        {"16", o(X::bcGreenCard)},
        {"17", o(X::bcHiper)},
        {"18", o(X::bcJcB)},
        {"19", o(X::bcMais)},
        {"20", o(X::bcMaxVan)},
        {"21", o(X::bcPolicard)},
        {"22", o(X::bcRedeCompras)},
        {"23", o(X::bcSodexo)},
        {"24", o(X::bcValeCard)},
        {"25", o(X::bcVerocheque)},
        {"26", o(X::bcVR)},
        {"27", o(X::bcTicket)},
        {"99", o(X::bcOutros)},
        {"28", o(X::bcBandeira28)},
        {"29", o(X::bcBandeira29)},
        {"30", o(X::bcBandeira30)},
        {"", ValorNaoInformado},
    };
    return l;
}

// The codes have no leading zero: "1" is tvMaritima at position 0 and "13" is tvPorReboque at
// position 12. No row covers an empty text, which therefore counts as unlisted.
const TListaCodigos<TnfeTipoViaTransp> &lTnfeTipoViaTransp()
{
    using X = TnfeTipoViaTransp;
    static const TListaCodigos<X> l{
        {"1", o(X::tvMaritima)},
        {"2", o(X::tvFluvial)},
        {"3", o(X::tvLacustre)},
        {"4", o(X::tvAerea)},
        {"5", o(X::tvPostal)},
        {"6", o(X::tvFerroviaria)},
        {"7", o(X::tvRodoviaria)},
        {"8", o(X::tvConduto)},
        {"9", o(X::tvMeiosProprios)},
        {"10", o(X::tvEntradaSaidaFicta)},
        {"11", o(X::tvCourier)},
        {"12", o(X::tvEmMaos)},
        {"13", o(X::tvPorReboque)},
    };
    return l;
}

// The three codes sit one above their positions, "3" being tiEncomenda, number 2. tiContaPropria
// doubles as the fallback.
const TListaCodigos<TnfeTipoIntermedio> &lTnfeTipoIntermedio()
{
    using X = TnfeTipoIntermedio;
    static const TListaCodigos<X> l{
        {"1", o(X::tiContaPropria)},
        {"2", o(X::tiContaOrdem)},
        {"3", o(X::tiEncomenda)},
    };
    return l;
}

// An absent code has no row, so it falls back on iiExigivel with ok false and must not be taken
// for a tax that is due.
const TListaCodigos<TnfeindISS> &lTnfeindISS()
{
    using X = TnfeindISS;
    static const TListaCodigos<X> l{
        {"1", o(X::iiExigivel)},
        {"2", o(X::iiNaoIncidencia)},
        {"3", o(X::iiIsencao)},
        {"4", o(X::iiExportacao)},
        {"5", o(X::iiImunidade)},
        {"6", o(X::iiExigSuspDecisaoJudicial)},
        {"7", o(X::iiExigSuspProcessoAdm)},
    };
    return l;
}

// Three states are kept apart: field absent, "0" and "1". The empty row shifts the numbers by one,
// so the code "0" is position 1 and "1" is position 2.
const TListaCodigos<TIndSomaPISST> &lTIndSomaPISST()
{
    using X = TIndSomaPISST;
    static const TListaCodigos<X> l{
        {"", o(X::ispNenhum)},
        {"0", o(X::ispPISSTNaoCompoe)},
        {"1", o(X::ispPISSTCompoe)},
    };
    return l;
}

// Same three states as the PIS list, with a type of its own so that the two indicators cannot be
// mixed up by the compiler.
const TListaCodigos<TIndSomaCOFINSST> &lTIndSomaCOFINSST()
{
    using X = TIndSomaCOFINSST;
    static const TListaCodigos<X> l{
        {"", o(X::iscNenhum)},
        {"0", o(X::iscCOFINSSTNaoCompoe)},
        {"1", o(X::iscCOFINSSTCompoe)},
    };
    return l;
}

// "5" is the credit note and "6" the debit note, at positions 4 and 5. An unlisted purpose falls
// back on fnNormal, so dropping ok would turn it into an ordinary document.
const TListaCodigos<TnfeFinalidadeNFe> &lTnfeFinalidadeNFe()
{
    using X = TnfeFinalidadeNFe;
    static const TListaCodigos<X> l{
        {"1", o(X::fnNormal)},
        {"2", o(X::fnComplementar)},
        {"3", o(X::fnAjuste)},
        {"4", o(X::fnDevolucao)},
        {"5", o(X::fnCredito)},
        {"6", o(X::fnDebito)},
    };
    return l;
}

// "0" stands last because toOutros is the last enumerator, number 3. This keeps "1" on top, which
// makes toVendaConcessionaria, not toOutros, the fallback.
const TListaCodigos<TnfeTipoOperacao> &lTnfeTipoOperacao()
{
    using X = TnfeTipoOperacao;
    static const TListaCodigos<X> l{
        {"1", o(X::toVendaConcessionaria)},
        {"2", o(X::toFaturamentoDireto)},
        {"3", o(X::toVendaDireta)},
        {"0", o(X::toOutros)},
    };
    return l;
}

// Each code is its position plus one; an empty text has no row and falls back on cvAcabado.
const TListaCodigos<TnfeCondicaoVeiculo> &lTnfeCondicaoVeiculo()
{
    using X = TnfeCondicaoVeiculo;
    static const TListaCodigos<X> l{
        {"1", o(X::cvAcabado)},
        {"2", o(X::cvInacabado)},
        {"3", o(X::cvSemiAcabado)},
    };
    return l;
}

// taUsoPermitido is the fallback, so a failed read yields the less strict kind of weapon; ok is
// the only sign of it.
const TListaCodigos<TnfeTipoArma> &lTnfeTipoArma()
{
    using X = TnfeTipoArma;
    static const TListaCodigos<X> l{
        {"0", o(X::taUsoPermitido)},
        {"1", o(X::taUsoRestrito)},
    };
    return l;
}

// The empty row is last, so ieNenhum comes only from an empty text. An unlisted letter falls back
// on ieRelevante with ok false.
const TListaCodigos<TnfeIndEscala> &lTnfeIndEscala()
{
    using X = TnfeIndEscala;
    static const TListaCodigos<X> l{
        {"S", o(X::ieRelevante)},
        {"N", o(X::ieNaoRelevante)},
        {"", o(X::ieNenhum)},
    };
    return l;
}

// "9", no freight, sits at position 5 after "0" to "4". An unlisted code gives mfContaEmitente,
// not mfSemFrete.
const TListaCodigos<TnfeModalidadeFrete> &lTnfeModalidadeFrete()
{
    using X = TnfeModalidadeFrete;
    static const TListaCodigos<X> l{
        {"0", o(X::mfContaEmitente)},
        {"1", o(X::mfContaDestinatario)},
        {"2", o(X::mfContaTerceiros)},
        {"3", o(X::mfProprioRemetente)},
        {"4", o(X::mfProprioDestinatario)},
        {"9", o(X::mfSemFrete)},
    };
    return l;
}

// iiSemOperacao stands for an absent field and is also the fallback, so an unlisted code never
// passes for one of the two real answers.
const TListaCodigos<TindIntermed> &lTindIntermed()
{
    using X = TindIntermed;
    static const TListaCodigos<X> l{
        {"", o(X::iiSemOperacao)},
        {"0", o(X::iiOperacaoSemIntermediador)},
        {"1", o(X::iiOperacaoComIntermediador)},
    };
    return l;
}

// The codes have gaps: "08", "10", "12", "14" and "15" take positions 1 to 5. The leading zero of
// "08" belongs to the code and is written out with it.
const TListaCodigos<TtpAto> &lTtpAto()
{
    using X = TtpAto;
    static const TListaCodigos<X> l{
        {"", o(X::taNenhum)},
        {"08", o(X::taTermoAcordo)},
        {"10", o(X::taRegimeEspecial)},
        {"12", o(X::taAutorizacaoEspecifica)},
        {"14", o(X::taAjusteSNIEF)},
        {"15", o(X::taConvenioICMS)},
    };
    return l;
}

// No row for an empty text: an absent indicator comes back as iiNacional with ok false.
const TListaCodigos<TindImport> &lTindImport()
{
    using X = TindImport;
    static const TListaCodigos<X> l{
        {"0", o(X::iiNacional)},
        {"1", o(X::iiImportado)},
    };
    return l;
}

// Only "1" and "9" exist, at positions 0 and 1; "2" is unlisted and gives motTranspColetivo with
// ok false.
const TListaCodigos<TmotRedAdRem> &lTmotRedAdRem()
{
    using X = TmotRedAdRem;
    static const TListaCodigos<X> l{
        {"1", o(X::motTranspColetivo)},
        {"9", o(X::motOutros)},
    };
    return l;
}

// Looks the code up by the enum's number. A value outside the array, such as 255 cast into the
// enum, gives a null string instead of reading past the end, and no error is signalled.
template <typename E, size_t N>
QString codigoTabela(E v, const std::array<const char *, N> &t)
{
    // The enums have an unsigned underlying type, so the number cannot be negative and one
    // comparison against N covers the range.
    const size_t i = static_cast<size_t>(v);
    return i < N ? QString::fromLatin1(t[i]) : QString();
}

// Reverse lookup by linear search. The comparison is exact: case counts and blanks are not
// trimmed, so " 01" does not match "01". A null string equals an empty entry. On failure v keeps
// what the caller had in it.
template <typename E, size_t N>
bool tentaTabela(const QString &s, E &v, const std::array<const char *, N> &t)
{
    for (size_t i = 0; i < N; ++i) {
        if (s == QLatin1String(t[i])) {
            // The index is the enum's number, which holds only while the array and the enum are in
            // the same order: "03" in kTtpNFDebito is at index 3 and becomes
            // tdDebitosNaoProcessadas.
            v = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

// The raising form of tentaTabela. E appears only in the return type, so callers have to name it;
// tipo is the type name shown in the message.
template <typename E, size_t N>
E valorTabela(const QString &s, const std::array<const char *, N> &t, const char *tipo)
{
    E v{};
    // Both texts are filled in by a single arg call, so a "%1" inside the rejected text is printed
    // as it is and not replaced. StrTotpGuia("9") raises "Valor string inválido para TtpGuia: 9".
    if (!tentaTabela(s, v, t))
        throw EVUZoException(QStringLiteral("Valor string inválido para %1: %2").arg(QLatin1String(tipo), s));
    return v;
}

// In this array and those below, the order is the enum's declaration order and N is its number of
// enumerators. Too many entries do not compile, but too few leave null pointers at the end. The
// empty entry comes last here because ipNenhum is the last enumerator; in the others it comes
// first.
constexpr std::array<const char *, 4> kIndPag{"0", "1", "2", ""};
constexpr std::array<const char *, 8> kTtpGuia{"", "1", "2", "3", "4", "5", "6", "7"};
constexpr std::array<const char *, 9> kTtpNFDebito{"", "01", "02", "03", "04", "05", "06", "07", "08"};
constexpr std::array<const char *, 6> kTtpNFCredito{"", "01", "02", "03", "04", "05"};
constexpr std::array<const char *, 8> kTCSTIS{"", "000", "100", "200", "300", "400", "500", "600"};
// The empty entry takes index 0, so the code "0" is tcpSemCredito at index 1 and "4" is
// tcpBensInformaticaOutros at index 5. An absent field and the code "0" must not be merged.
constexpr std::array<const char *, 6> kTTpCredPresIBSZFM{"", "0", "1", "2", "3", "4"};

} // namespace

// Writes from the list, while IndicadorPagamentoToStr writes from kIndPag; both give the same code
// for the four enumerators.
QString IndPagToStr(TnfeIndicadorPagamento v) { return lTnfeIndicadorPagamento().toStr(v); }
QString modBCToStr(TnfeDeterminacaoBaseIcms v) { return lTnfeDeterminacaoBaseIcms().toStr(v); }
// ok is the first argument and an output; the returned value means something only together with
// it. The other list readers share this shape.
TnfeDeterminacaoBaseIcms StrTomodBC(bool &ok, const QString &s) { return lTnfeDeterminacaoBaseIcms().fromStr(ok, s); }
QString modBCSTToStr(TnfeDeterminacaoBaseIcmsST v) { return lTnfeDeterminacaoBaseIcmsST().toStr(v); }
TnfeDeterminacaoBaseIcmsST StrTomodBCST(bool &ok, const QString &s) { return lTnfeDeterminacaoBaseIcmsST().fromStr(ok, s); }
QString motDesICMSToStr(TnfeMotivoDesoneracaoICMS v) { return lTnfeMotivoDesoneracaoICMS().toStr(v); }
TnfeMotivoDesoneracaoICMS StrTomotDesICMS(bool &ok, const QString &s) { return lTnfeMotivoDesoneracaoICMS().fromStr(ok, s); }
QString CSTIPIToStr(TnfeCstIpi v) { return lTnfeCstIpi().toStr(v); }
TnfeCstIpi StrToCSTIPI(bool &ok, const QString &s) { return lTnfeCstIpi().fromStr(ok, s); }
QString IndProcToStr(TnfeIndicadorProcesso v) { return lTnfeIndicadorProcesso().toStr(v); }
TnfeIndicadorProcesso StrToIndProc(bool &ok, const QString &s) { return lTnfeIndicadorProcesso().fromStr(ok, s); }
QString CRTToStr(TnfeCRT v) { return lTnfeCRT().toStr(v); }
// An empty text succeeds here with crtRegimeNormal, so ok true does not prove that the field was
// filled in.
TnfeCRT StrToCRT(bool &ok, const QString &s) { return lTnfeCRT().fromStr(ok, s); }
QString indTotToStr(TnfeIndicadorTotal v) { return lTnfeIndicadorTotal().toStr(v); }
TnfeIndicadorTotal StrToindTot(bool &ok, const QString &s) { return lTnfeIndicadorTotal().fromStr(ok, s); }
QString ECFModRefToStr(TnfeECFModRef v) { return lTnfeECFModRef().toStr(v); }
TnfeECFModRef StrToECFModRef(bool &ok, const QString &s) { return lTnfeECFModRef().fromStr(ok, s); }
QString ISSQNcSitTribToStr(TnfeISSQNcSitTrib v) { return lTnfeISSQNcSitTrib().toStr(v); }
TnfeISSQNcSitTrib StrToISSQNcSitTrib(bool &ok, const QString &s) { return lTnfeISSQNcSitTrib().fromStr(ok, s); }
QString DestinoOperacaoToStr(TnfeDestinoOperacao v) { return lTnfeDestinoOperacao().toStr(v); }
TnfeDestinoOperacao StrToDestinoOperacao(bool &ok, const QString &s) { return lTnfeDestinoOperacao().fromStr(ok, s); }
QString ConsumidorFinalToStr(TnfeConsumidorFinal v) { return lTnfeConsumidorFinal().toStr(v); }
TnfeConsumidorFinal StrToConsumidorFinal(bool &ok, const QString &s) { return lTnfeConsumidorFinal().fromStr(ok, s); }
QString PresencaCompradorToStr(TnfePresencaComprador v) { return lTnfePresencaComprador().toStr(v); }
TnfePresencaComprador StrToPresencaComprador(bool &ok, const QString &s) { return lTnfePresencaComprador().fromStr(ok, s); }
QString FormaPagamentoToStr(TnfeFormaPagamento v) { return lTnfeFormaPagamento().toStr(v); }
TnfeFormaPagamento StrToFormaPagamento(bool &ok, const QString &s) { return lTnfeFormaPagamento().fromStr(ok, s); }
QString BandeiraCartaoToStr(TnfeBandeiraCartao v) { return lTnfeBandeiraCartao().toStr(v); }
TnfeBandeiraCartao StrToBandeiraCartao(bool &ok, const QString &s) { return lTnfeBandeiraCartao().fromStr(ok, s); }
QString TipoViaTranspToStr(TnfeTipoViaTransp v) { return lTnfeTipoViaTransp().toStr(v); }
TnfeTipoViaTransp StrToTipoViaTransp(bool &ok, const QString &s) { return lTnfeTipoViaTransp().fromStr(ok, s); }
QString TipoIntermedioToStr(TnfeTipoIntermedio v) { return lTnfeTipoIntermedio().toStr(v); }
TnfeTipoIntermedio StrToTipoIntermedio(bool &ok, const QString &s) { return lTnfeTipoIntermedio().fromStr(ok, s); }
QString indISSToStr(TnfeindISS v) { return lTnfeindISS().toStr(v); }
TnfeindISS StrToindISS(bool &ok, const QString &s) { return lTnfeindISS().fromStr(ok, s); }
QString indSomaPISSTToStr(TIndSomaPISST v) { return lTIndSomaPISST().toStr(v); }
TIndSomaPISST StrToindSomaPISST(bool &ok, const QString &s) { return lTIndSomaPISST().fromStr(ok, s); }
QString indSomaCOFINSSTToStr(TIndSomaCOFINSST v) { return lTIndSomaCOFINSST().toStr(v); }
TIndSomaCOFINSST StrToindSomaCOFINSST(bool &ok, const QString &s) { return lTIndSomaCOFINSST().fromStr(ok, s); }
QString FinNFeToStr(TnfeFinalidadeNFe v) { return lTnfeFinalidadeNFe().toStr(v); }
TnfeFinalidadeNFe StrToFinNFe(bool &ok, const QString &s) { return lTnfeFinalidadeNFe().fromStr(ok, s); }
QString tpOPToStr(TnfeTipoOperacao v) { return lTnfeTipoOperacao().toStr(v); }
TnfeTipoOperacao StrTotpOP(bool &ok, const QString &s) { return lTnfeTipoOperacao().fromStr(ok, s); }
QString condVeicToStr(TnfeCondicaoVeiculo v) { return lTnfeCondicaoVeiculo().toStr(v); }
TnfeCondicaoVeiculo StrTocondVeic(bool &ok, const QString &s) { return lTnfeCondicaoVeiculo().fromStr(ok, s); }
QString tpArmaToStr(TnfeTipoArma v) { return lTnfeTipoArma().toStr(v); }
TnfeTipoArma StrTotpArma(bool &ok, const QString &s) { return lTnfeTipoArma().fromStr(ok, s); }
QString indEscalaToStr(TnfeIndEscala v) { return lTnfeIndEscala().toStr(v); }
TnfeIndEscala StrToindEscala(bool &ok, const QString &s) { return lTnfeIndEscala().fromStr(ok, s); }
QString modFreteToStr(TnfeModalidadeFrete v) { return lTnfeModalidadeFrete().toStr(v); }
TnfeModalidadeFrete StrTomodFrete(bool &ok, const QString &s) { return lTnfeModalidadeFrete().fromStr(ok, s); }
QString indIntermedToStr(TindIntermed v) { return lTindIntermed().toStr(v); }
TindIntermed StrToindIntermed(bool &ok, const QString &s) { return lTindIntermed().fromStr(ok, s); }
QString tpAtoToStr(TtpAto v) { return lTtpAto().toStr(v); }
TtpAto StrTotpAto(bool &ok, const QString &s) { return lTtpAto().fromStr(ok, s); }
QString indImportToStr(TindImport v) { return lTindImport().toStr(v); }
TindImport StrToindImport(bool &ok, const QString &s) { return lTindImport().fromStr(ok, s); }
QString motRedAdRemToStr(TmotRedAdRem v) { return lTmotRedAdRem().toStr(v); }
TmotRedAdRem StrTomotRedAdRem(bool &ok, const QString &s) { return lTmotRedAdRem().fromStr(ok, s); }

QString IndicadorPagamentoToStr(TnfeIndicadorPagamento v) { return codigoTabela(v, kIndPag); }
TnfeIndicadorPagamento StrToIndicadorPagamento(const QString &s)
{
    // Raises where the list readers would fall back, but an empty text is accepted and gives
    // ipNenhum.
    return valorTabela<TnfeIndicadorPagamento>(s, kIndPag, "TnfeIndicadorPagamento");
}
QString tpGuiaToStr(TtpGuia v) { return codigoTabela(v, kTtpGuia); }
TtpGuia StrTotpGuia(const QString &s) { return valorTabela<TtpGuia>(s, kTtpGuia, "TtpGuia"); }
QString tpNFDebitoToStr(TtpNFDebito v) { return codigoTabela(v, kTtpNFDebito); }
TtpNFDebito StrTotpNFDebito(const QString &s) { return valorTabela<TtpNFDebito>(s, kTtpNFDebito, "TtpNFDebito"); }
QString tpNFCreditoToStr(TtpNFCredito v) { return codigoTabela(v, kTtpNFCredito); }
TtpNFCredito StrTotpNFCredito(const QString &s) { return valorTabela<TtpNFCredito>(s, kTtpNFCredito, "TtpNFCredito"); }
QString CSTISToStr(TCSTIS v) { return codigoTabela(v, kTCSTIS); }
// The way to test a CST without an exception: false for an unlisted code, with v left unchanged.
// An empty text is listed, so it returns true with cstisNenhum.
bool TryStrToCSTIS(const QString &s, TCSTIS &v) { return tentaTabela(s, v, kTCSTIS); }
TCSTIS StrToCSTIS(const QString &s) { return valorTabela<TCSTIS>(s, kTCSTIS, "TCSTIS"); }
QString tpCredPresIBSZFMToStr(TTpCredPresIBSZFM v) { return codigoTabela(v, kTTpCredPresIBSZFM); }
TTpCredPresIBSZFM StrTotpCredPresIBSZFM(const QString &s) { return valorTabela<TTpCredPresIBSZFM>(s, kTTpCredPresIBSZFM, "TTpCredPresIBSZFM"); }
