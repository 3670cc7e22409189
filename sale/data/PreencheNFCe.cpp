// The first half of the emission: the recorded sale turned into an NFC-e
// (model 65, layout 4.00), numbered, signed, validated and stored as the
// sale's pending document.
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/EtapasNFCe.h"
#include "sale/data/IbsCbs.h"
#include "sale/rules/RegrasFechamento.h"

#include "core/data/ConferenciaNFCe.h"
#include "core/data/ConfiguraNFCe.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/Tributos.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/UPadraoVidOdo.h"
#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/Format.h"
#include "platform/base/Rounding.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QAction>
#include <QHash>

using pdv::db::Query;
using pdv::db::Transaction;

// These globals carry state between the emission and code around it. PreparaNFCe clears both lines
// at its start and fills them from the sale, then puts them in infCpl. bCpfNoCupom asks for the
// consumer's document even when the sale screen's box is not ticked, and nothing here resets it.
// PedeDadosCupom may stay unset, in which case no question is asked.
QString sLinhaVendedorNFCe, sLinhaOperadorNFCe;
bool bCpfNoCupom = false;
std::function<bool(int, DadosCupom &)> PedeDadosCupom;

namespace {

Currency Cem() { return Currency::fromInt(100); }

// A code of the database through its converter; a code outside its table
// stops the emission with the converter's text.
template <typename E>
E Converte(E (*conversor)(bool &, const QString &), const QString &codigo, const char *tipo)
{
    bool ok = false;
    const E v = conversor(ok, codigo);
    // An empty code passes this test, since the converters accept it as "none". Code that needs a
    // real value must test for empty itself, as ProblemaCST does.
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("Valor string inválido para %1: %2").arg(QLatin1String(tipo), codigo).toStdString());
    return v;
}

// Puts back the leading zero a code loses when it goes through toInt: 4 gives "04", 49 stays "49".
// The converters are called with the two-digit form.
QString DoisDigitos(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Both ends of a range are included, so {1, 4} takes 1 and 4, and a single code is written as {99,
// 99}.
bool CodigoNaLista(int n, std::initializer_list<std::pair<int, int>> faixas)
{
    for (const auto &[de, ate] : faixas)
        if (n >= de && n <= ate)
            return true;
    return false;
}

// The emission's own transaction. The sale, its customer and the settings
// are read read-only (no disk write); drawing the number
// turns it into the one read-write run that also stores the document, so
// one commit makes the number, the key and the document durable together
// before anything is sent. Whatever ends the preparation early commits
// what is there (a number taken is kept by the sale); a transaction in
// error is rolled back.
class LeituraVenda {
public:
    // The transaction is the data module's shared one, not one of its own, so it is restarted as a
    // read before the first query. Whatever was set on it by an earlier run must not carry over.
    LeituraVenda() : m_tr(DM->tNFCE), m_q(&DM->IBDatabase, &m_tr) { ReiniciaLeitura(m_tr); }
    ~LeituraVenda()
    {
        // The paths of PreparaNFCe that commit for themselves leave nothing to end here.
        if (!m_tr.inTransaction())
            return;
        // This also runs while an exception unwinds the stack, and a throw leaving a destructor
        // would end the program. A commit that fails is therefore turned into a quiet rollback.
        try {
            m_tr.commit();
        } catch (const std::exception &) {
            m_tr.rollbackQuietly();
        }
    }
    // A copy would bring a second destructor that ends the same shared transaction while the first
    // object still reads on it.
    LeituraVenda(const LeituraVenda &) = delete;
    LeituraVenda &operator=(const LeituraVenda &) = delete;
    Query &q() { return m_q; }
    pdv::db::Database &banco() { return DM->IBDatabase; }
    Transaction &tr() { return m_tr; }
    // A text column of one row (a lookup by key), "" when there is none.
    QString Texto(const QString &sql, const pdv::db::Value &chave)
    {
        // The key joins the SQL text and the value, so the same lookup with another key, or
        // another column with the same key, gets its own entry. The cache lives as long as this
        // object, which is one preparation.
        const QString k = sql + QLatin1Char('|') + chave.asString();
        auto it = m_cache.constFind(k);
        if (it != m_cache.constEnd())
            return *it;
        // A query of its own is needed: the item loop calls this while the shared query is still
        // open on the items, and reusing that one would lose the current row.
        Query q(&DM->IBDatabase, &m_tr);
        q.setSQL(sql);
        q.paramByName(QStringLiteral("K")).setValue(chave);
        q.open();
        const QString r = q.isEmpty() ? QString() : q.field(0).asString();
        // A missing row is stored as "" too, so a key that does not exist is looked up once and
        // not again for every item.
        m_cache.insert(k, r);
        return r;
    }

private:
    // Must stay declared before m_q. Members are initialised in declaration order, and m_q is
    // built with the address of m_tr.
    Transaction &m_tr;
    Query m_q;
    QHash<QString, QString> m_cache;
};

QString S(const Query &q, const char *nome)
{
    return q.fieldByName(QString::fromLatin1(nome)).asString();
}
Currency C(const Query &q, const char *nome)
{
    return q.fieldByName(QString::fromLatin1(nome)).asCurrency();
}
int I(const Query &q, const char *nome)
{
    return q.fieldByName(QString::fromLatin1(nome)).asInteger();
}

// "74000-123" gives 74000123. A leading zero is lost in the integer ("01310-100" gives 1310100)
// and an empty text gives 0, which is why callers test for a blank CEP first.
int CepInteiro(const QString &cep)
{
    return SomenteNumeros(cep).toInt();
}

// Expects the query open on the company's row. It has to run before the items, because ProblemaCST
// and PreencheICMS choose their branch by the CRT set here.
void PreencheEmitente(TNFe &n, const Query &e)
{
    TEmit &emitente = n.Emit;
    emitente.CNPJCPF = RetiraSeparadores(S(e, "CNPJ_EMP"));
    emitente.IE = RetiraSeparadores(S(e, "INSC_EMP"));
    emitente.IEST.clear();
    emitente.xNome = S(e, "RAZAO_EMP");
    emitente.xFant = S(e, "FANTASIA_EMP");
    TenderEmit &end = emitente.EnderEmit;
    end.xLgr = S(e, "END_EMP");
    end.nro = S(e, "NUMERO_EMP");
    end.xCpl.clear();
    end.xBairro = S(e, "BAI_EMP");
    end.cMun = I(e, "CODIGO_MUNICIPIO");
    end.xMun = S(e, "CID_EMP");
    end.UF = S(e, "EST_EMP");
    // A blank CEP leaves the field as the component created it instead of writing 0.
    if (!S(e, "CEP_EMP").trimmed().isEmpty())
        end.CEP = CepInteiro(S(e, "CEP_EMP"));
    end.cPais = 1058;
    end.xPais = QStringLiteral("BRASIL");
    // The layout takes digits only: a phone kept as "(62) 3333-4444" would
    // fail the schema.
    end.fone = SomenteNumeros(S(e, "TEL_EMP"));
    // A value outside 1 to 4 leaves the CRT the new document started with, and the items are then
    // taxed by that one.
    switch (I(e, "CRT_EMP")) {
    case 1: emitente.CRT = TnfeCRT::crtSimplesNacional; break;
    case 2: emitente.CRT = TnfeCRT::crtSimplesExcessoReceita; break;
    case 3: emitente.CRT = TnfeCRT::crtRegimeNormal; break;
    case 4: emitente.CRT = TnfeCRT::crtMEI; break;
    default: break;
    }
}

// The recipient: the customer's record (same state, not the default
// customer, not a delivery platform), else the document typed for the
// receipt, else the consumer asked at the end of the sale. Returns the
// recipient's municipality code for the IBS rates ("0" without address).
QString PreencheDestinatario(TNFe &n, LeituraVenda &l, int venda, const QString &ufEmpresa, int clientePadrao,
                             PreparoNFCe &p)
{
    Query &c = l.q();
    // Takes over the shared query, so the caller must have closed its own read before calling. The
    // left join keeps the sale's row when the customer's record is missing, and COD_CLI_VENDA
    // still gives the code kept in the sale.
    c.setSQL(QStringLiteral(
        "select C.COD_CLI, C.NOME_CLI, C.FJ_CLI, C.CPF_CLI, C.CNPJ_CLI, C.ENDRES_CLI, C.NUMRES_CLI, C.BAIRES_CLI, "
        "C.CIDRES_CLI, C.ESTRES_CLI, C.CEPRES_CLI, C.CODIGO_IBGE, V.COD_CLI COD_CLI_VENDA, V.R04_NOME_CLIENTE, "
        "V.R04_CNPJ_CLIENTE, V.R04_EMAIL_CLIENTE, V.R04_CELULAR_CLIENTE "
        "from VENDAS V left join CLIENTE C on (C.COD_CLI = V.COD_CLI) where V.COD_VEN = :CODVEN"));
    c.paramByName(QStringLiteral("CODVEN")).setInteger(venda);
    c.open();
    TDest &d = n.Dest;
    d.indIEDest = TindIEDest::inNaoContribuinte;
    QString municipio = QStringLiteral("0");
    const int codCli = I(c, "COD_CLI_VENDA");
    // A null COD_CLI means the join found no record. If the company is in GO and the customer in
    // SP, the record is passed over: the sale goes on to the typed document or the question, and
    // the municipality stays "0".
    const bool cadastro = !c.fieldByName(QStringLiteral("COD_CLI")).isNull() && codCli != clientePadrao &&
                          S(c, "ESTRES_CLI").trimmed() == ufEmpresa.trimmed() &&
                          S(c, "NOME_CLI") != QLatin1String("IFOOD");
    if (cadastro) {
        // Only "J" takes the CNPJ. Any other FJ_CLI, blank included, takes the CPF.
        d.CNPJCPF = SomenteNumeros(S(c, "FJ_CLI").trimmed() == QLatin1String("J") ? S(c, "CNPJ_CLI") : S(c, "CPF_CLI"));
        d.xNome = S(c, "NOME_CLI");
        d.ISUF.clear();
        const QString fone = DM->BuscaCelularCliente(codCli, true);
        TEnderDest &e = d.EnderDest;
        if (!S(c, "CEPRES_CLI").trimmed().isEmpty())
            e.CEP = CepInteiro(S(c, "CEPRES_CLI"));
        e.xLgr = S(c, "ENDRES_CLI");
        // A blank number or district gets a filler text so that the address is not sent with those
        // fields empty. The street, city and state go as they are recorded.
        e.nro = S(c, "NUMRES_CLI").trimmed().isEmpty() ? QStringLiteral("SN") : S(c, "NUMRES_CLI");
        e.xCpl.clear();
        e.xBairro = S(c, "BAIRES_CLI").trimmed().isEmpty() ? QStringLiteral("BAIRRO") : S(c, "BAIRES_CLI");
        e.cMun = I(c, "CODIGO_IBGE");
        e.xMun = S(c, "CIDRES_CLI");
        e.UF = S(c, "ESTRES_CLI");
        e.cPais = 1058;
        e.xPais = QStringLiteral("BRASIL");
        e.fone = fone;
        // This is the one branch that replaces the "0", as it is the only one that fills an
        // address.
        municipio = QString::number(e.cMun);
        p.sTelefoneDestinatario = fone;
    } else {
        const QString documento = SomenteNumeros(S(c, "R04_CNPJ_CLIENTE"));
        QString fone = S(c, "R04_CELULAR_CLIENTE").trimmed();
        if (fone.isEmpty())
            fone = DM->BuscaCelularCliente(codCli, true);
        // The screen and its check box are tested for null before use, since this may run without
        // the sale screen.
        const bool pergunta = (FrmPadraoVidODo && FrmPadraoVidODo->SelCli && FrmPadraoVidODo->SelCli->isChecked()) ||
                              bCpfNoCupom;
        // A document already typed for the sale wins, and the cashier is not asked again. This
        // branch fills no address.
        if (!documento.isEmpty()) {
            d.CNPJCPF = documento;
            d.xNome = S(c, "R04_NOME_CLIENTE");
            d.Email = S(c, "R04_EMAIL_CLIENTE");
            p.sTelefoneDestinatario = fone;
        } else if (pergunta && PedeDadosCupom) {
            DadosCupom dados{QString(), S(c, "R04_NOME_CLIENTE"), S(c, "R04_EMAIL_CLIENTE"), fone};
            // The operator may take any time to answer. That is why the sale is still unnumbered
            // here and the transaction only reads: no counter is held meanwhile. Refusing gives
            // false and blanks the consumer, including the name and phone the sale had suggested.
            if (PedeDadosCupom(venda, dados)) {
                d.CNPJCPF = SomenteNumeros(dados.sCPF);
                d.xNome = dados.sNome;
                d.Email = dados.sEmail;
                p.sTelefoneDestinatario = dados.sCelular;
            } else {
                d.CNPJCPF.clear();
                d.xNome.clear();
                d.Email.clear();
                p.sTelefoneDestinatario.clear();
            }
        }
    }
    // Closed so that PreparaNFCe can put its next SQL on the same query.
    c.close();
    p.sNomeDestinatario = d.xNome;
    return municipio;
}

// The texts complete the word "empresa" in the messages of ProblemaCST, so they must keep fitting
// that sentence.
QString NomeRegime(TnfeCRT crt)
{
    switch (crt) {
    case TnfeCRT::crtSimplesNacional: return QStringLiteral("do Simples Nacional (CRT 1)");
    case TnfeCRT::crtSimplesExcessoReceita: return QStringLiteral("do Simples Nacional com excesso de sublimite (CRT 2)");
    case TnfeCRT::crtRegimeNormal: return QStringLiteral("do Regime Normal (CRT 3)");
    case TnfeCRT::crtMEI: return QStringLiteral("MEI (CRT 4)");
    }
    return QString();
}

// Why the product's PRODUTO.CST_CF_EST does not fit the issuer's regime
// (empty when it fits): the Simples Nacional and the MEI take a CSOSN, the
// other regimes the origin followed by the CST.
QString ProblemaCST(TnfeCRT crt, const Query &it)
{
    const QString cst = S(it, "CST_CF_EST").trimmed();
    // CRT 2 counts with the normal regime here and is expected to carry origin and CST.
    // PreencheICMS makes the same split, and the two must change together, or a code accepted here
    // would fail in its converter there.
    const bool simples = crt == TnfeCRT::crtSimplesNacional || crt == TnfeCRT::crtMEI;
    bool ok = false;
    if (simples) {
        StrToCSOSNIcms(ok, cst);
    } else {
        // "060" is read as origin "0" and CST "60".
        StrToOrig(ok, cst.left(1));
        if (ok)
            StrToCSTICMS(ok, cst.mid(1, 2));
    }
    // The converters take an empty code as "none", which no document has.
    if (ok && !cst.isEmpty())
        return QString();
    // The code is tried as a CSOSN once more just to word the message. For a CRT 1 company "060"
    // gives "CST 060 não serve para empresa", while "999" in a CRT 3 company fits neither table
    // and gives "CST 999 inválido para empresa".
    bool csosn = false;
    if (!cst.isEmpty())
        StrToCSOSNIcms(csosn, cst);
    const QString produto = QStringLiteral("Produto ") + S(it, "COD_PRO").trimmed() + QLatin1Char(' ') +
                            S(it, "NOME_PRO").trimmed() + QStringLiteral(": ");
    const QString campo = simples ? QStringLiteral("; informe o CSOSN (PRODUTO.CST_CF_EST)")
                                  : QStringLiteral("; informe a origem e o CST, como 000 (PRODUTO.CST_CF_EST)");
    QString motivo;
    if (cst.isEmpty())
        motivo = QStringLiteral("sem CST/CSOSN para empresa ");
    else if (simples || csosn)
        motivo = (csosn ? QStringLiteral("CSOSN ") : QStringLiteral("CST ")) + cst +
                 QStringLiteral(" não serve para empresa ");
    else
        motivo = QStringLiteral("CST ") + cst + QStringLiteral(" inválido para empresa ");
    return produto + motivo + NomeRegime(crt) + campo;
}

// The ICMS of an item by the issuer's regime; base and tax added to the sums.
void PreencheICMS(TNFe &n, TDetCollectionItem &det, const Query &it, LeituraVenda &l, const QString &beneficioVenda,
                  Currency &somaBC, Currency &somaICMS)
{
    // Call it only for an item that ProblemaCST accepted. An unknown code would otherwise throw in
    // Converte and end the whole preparation at the first bad product.
    TICMS &icms = det.Imposto.ICMS;
    const QString cst = S(it, "CST_CF_EST").trimmed();
    if (n.Emit.CRT != TnfeCRT::crtSimplesNacional && n.Emit.CRT != TnfeCRT::crtMEI) {
        icms.CST = Converte(StrToCSTICMS, cst.mid(1, 2), "TCSTIcms");
        icms.orig = Converte(StrToOrig, cst.left(1), "TOrigemMercadoria");
        icms.modBC = TnfeDeterminacaoBaseIcms::dbiValorOperacao;
        // These CSTs carry a benefit code. The one of the sale's entry/exit type comes before the
        // product's own, and for other CSTs the field is left alone.
        static const QStringList comBeneficio = {"20", "40", "41", "50", "61", "70"};
        if (comBeneficio.contains(cst.mid(1, 2)))
            det.Prod.cBenef = !beneficioVenda.trimmed().isEmpty() ? beneficioVenda.trimmed() : S(it, "COD_BENEF").trimmed();
        const Currency aliquota = C(it, "ALIQUOTA_GRP");
        icms.modBCST = TnfeDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
        if (aliquota > Currency()) {
            // vDesc already holds the item's share of the sale discount, because the caller adds
            // it before calling. An item of 50.00 with 5.00 off at 17% has base 45.00 and tax
            // 7.65. A tie goes to the even cent: 12.50 at 17% is 2.125 and becomes 2.12.
            icms.vBC = det.Prod.vProd - det.Prod.vDesc;
            icms.pICMS = aliquota;
            icms.vICMS = RoundHalfEven(icms.vBC * aliquota / Cem(), 2);
            somaBC += icms.vBC;
            somaICMS += icms.vICMS;
        } else {
            // Without a positive rate, which includes a product with no ICMS group, the item shows
            // zeros and adds nothing to the totals.
            icms.vBC = icms.pICMS = icms.vICMS = icms.pMVAST = icms.pRedBCST = Currency();
            icms.vBCST = icms.pICMSST = icms.vICMSST = icms.pRedBC = Currency();
        }
    } else {
        // This branch adds nothing to somaBC and somaICMS, so the ICMS totals of a Simples
        // Nacional or MEI issuer stay zero.
        icms.CSOSN = Converte(StrToCSOSNIcms, cst, "TCSOSNIcms");
        icms.orig = TOrigemMercadoria::oeNacional;
    }
    (void)l;
}

void PreencheOutrosImpostos(TImposto &imp, const Query &it)
{
    // Blank or non-numeric text becomes 0, which is in no range and falls back to "00". For
    // example "4" gives "04", while "5" gives "00".
    const int ipi = S(it, "CST_IPI").trimmed().toInt();
    imp.IPI.CST = CodigoNaLista(ipi, {{1, 4}, {49, 55}, {99, 99}}) ? Converte(StrToCSTIPI, DoisDigitos(ipi), "TpcnCstIpi")
                                                                     : Converte(StrToCSTIPI, QStringLiteral("00"), "TpcnCstIpi");
    // The same scheme for PIS and COFINS, with "01" as the fallback: "6" gives "06", while "5" or
    // a blank gives "01".
    const auto pisCofins = [](int n) {
        return CodigoNaLista(n, {{1, 4}, {6, 9}, {49, 56}, {60, 67}, {70, 75}, {98, 99}}) ? DoisDigitos(n)
                                                                                           : QStringLiteral("01");
    };
    imp.PIS.CST = Converte(StrToCSTPIS, pisCofins(S(it, "CST_PIS").trimmed().toInt()), "TCSTPis");
    imp.COFINS.CST = Converte(StrToCSTCOFINS, pisCofins(S(it, "CST_COFINS").trimmed().toInt()), "TCSTCofins");
}

} // namespace

// Returns true once the document is stored as pending. False means the reason was written to the
// NFC-e log. A missing sale, company or payment throws instead, and so do database errors. Reads
// come first, then the items, totals and payments, and only then the number, the signature and the
// storing.
bool PreparaNFCe(int iCodVenda, PreparoNFCe &p)
{
    TVUZoNFe &componente = DM->NFCe();
    TNotasFiscais &notas = componente.NotasFiscais();
    notas.Clear();
    sLinhaVendedorNFCe.clear();
    sLinhaOperadorNFCe.clear();
    // p is both input and output: the contingency request is saved across the reset, and
    // everything else left by an earlier attempt is dropped.
    const bool contingenciaPedida = p.bContingencia;
    p = PreparoNFCe();
    p.bContingencia = contingenciaPedida;

    // Must come before the check below and before the document is built, since the environment and
    // layout version are read from the component's settings.
    DM->ConfiguraNFCeSeMudou();
    // Settings that no attempt could get past are told before the sale is
    // numbered: the shop mends them and the next attempt goes through.
    const QStringList problemas = ProblemasConfiguracaoNFCe();
    if (!problemas.isEmpty()) {
        GravaLogNFCe(problemas.join(QLatin1Char('\r')), iCodVenda);
        return false;
    }
    // Asked once per document (every item gets the same answer), and before
    // anything of the sale is held.
    const bool internet = VerificaInternet();
    TConfiguracoesNFe &cfg = componente.Configuracoes();
    cfg.Geral().SetModeloDF(TnfeModeloDF::moNFCe);
    // Either the station's setting or the caller's request is enough. The result is used three
    // times and has to agree: in the component's settings, in tpEmis, and in what GravaPendente is
    // told.
    const bool contingencia = sFormaEnvioNFCe == QLatin1String("C") || contingenciaPedida;
    cfg.Geral().SetFormaEmissao(contingencia ? TVUZoTipoEmissao::teOffLine : TVUZoTipoEmissao::teNormal);

    // Created after the checks that can return early, so those hold no transaction. From here on,
    // any return or throw ends the transaction through the destructor.
    LeituraVenda l;
    Query &q = l.q();
    q.setSQL(QStringLiteral(
        "Select V.COD_CLI, V.NFCE_NUM, V.NFCE_SERIE, V.TAXA_GORJETA, V.DESCONTO_VEN, V.TOTAL_VEN, V.COD_USU, "
        "V.COD_VEND, V.COD_ES, VEND.NOME_VEND, U.NOME_USU, V.TAXA_COVER, V.VALOR_FRETE_ORC, V.VALOR_SEGURO_ORC, "
        "V.OUTRAS_DESPESAS_ORC, CX.TRUNCAR_CAI from VENDAS V "
        "LEFT JOIN VENDEDOR VEND ON VEND.COD_VEND = V.COD_VEND LEFT JOIN USUARIO U ON U.COD_USU = V.COD_USU "
        "LEFT JOIN CAIXA CX ON CX.COD_CAI = V.COD_CAI AND CX.COD_EMP = V.COD_EMP "
        "where V.cod_ven = :VENDA and V.cod_emp = :EMP"));
    q.paramByName(QStringLiteral("VENDA")).setInteger(iCodVenda);
    q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
    q.open();
    // A sale that belongs to another company also ends here, because the query filters by the
    // current company.
    if (q.isEmpty())
        throw std::runtime_error(QStringLiteral("Venda %1 não encontrada nesta empresa").arg(iCodVenda).toStdString());
    const Currency descontoVenda = C(q, "DESCONTO_VEN");
    // TOTAL_VEN is already net of the discount: 90.00 with 10.00 off gives a gross of 100.00.
    const Currency bruto = C(q, "TOTAL_VEN") + descontoVenda;
    // The items go out for what the sale charged: cut by the truncation of
    // the register that sold them.
    const bool truncar = S(q, "TRUNCAR_CAI").trimmed() == QLatin1String("S");
    sLinhaVendedorNFCe = QStringLiteral("Vend: ") + S(q, "COD_VEND") + QStringLiteral(": ") + S(q, "NOME_VEND");
    sLinhaOperadorNFCe = QStringLiteral("Operador: ") + S(q, "COD_USU") + QStringLiteral(": ") + S(q, "NOME_USU");
    const Currency servico = C(q, "TAXA_GORJETA") + C(q, "TAXA_COVER");
    // Charged with the sale but never part of the document.
    const Currency despesasOrcamento = C(q, "VALOR_FRETE_ORC") + C(q, "VALOR_SEGURO_ORC") + C(q, "OUTRAS_DESPESAS_ORC");
    int numero = 0, serie = 0;
    // A sale that failed after it was numbered comes back with its number and series, and they are
    // used again rather than drawing new ones.
    const bool numerada = !S(q, "NFCE_NUM").trimmed().isEmpty();
    if (numerada) {
        numero = I(q, "NFCE_NUM");
        serie = I(q, "NFCE_SERIE");
    }
    q.close();
    // A sale numbered now moves to the register's fiscal entry/exit type,
    // which its items are read with: read here as the numbering will store
    // it. The number itself is drawn last, just before signing: the
    // company's counter is held only while the document is signed and
    // stored, never while an operator types.
    int codES = 0;
    // With the sale and the register both on type 1 and a fiscal type 5, a new number reads 5 and
    // an already numbered sale reads 1. If the register has no row or no fiscal type, the
    // condition is not true and the sale keeps its own type.
    q.setSQL(QStringLiteral(
        "select IIF(:NOVA = 1 and C.COD_ES_F > 0 and C.COD_ES_F <> COALESCE(C.COD_ES, 0) and "
        "C.COD_ES_F <> COALESCE(V.COD_ES, 0), C.COD_ES_F, V.COD_ES) from VENDAS V left join CAIXA C on "
        "C.COD_CAI = :CAI and C.COD_EMP = :EMP where V.COD_VEN = :VEN"));
    q.paramByName(QStringLiteral("NOVA")).setInteger(numerada ? 0 : 1);
    q.paramByName(QStringLiteral("CAI")).setInteger(iCodCaixa);
    q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("VEN")).setInteger(iCodVenda);
    q.open();
    codES = q.field(0).asInteger();
    q.close();
    // From here on the transaction writes: the number (with the sale's
    // fiscal type), then the document.
    const auto numera = [&] {
        // An already numbered sale just moves the transaction from reading to writing.
        // GravaPendente needs that too.
        if (numerada) {
            ReiniciaTransacao(l.tr());
            return;
        }
        // Fills numero and serie, which the lambda holds by reference. They are 0 until this has
        // run, so nothing that depends on them may be set earlier.
        TomaNumeroNFCe(DM->IBDatabase, l.tr(), iCodVenda, iCodEmpresa, iCodCaixa,
                       DM->NFCeEmProducao() ? QStringLiteral("P") : QStringLiteral("H"), false, numero, serie);
        AvisaEtapaEmissao(QStringLiteral("numerada"));
    };

    // A column name cannot be a query parameter, so it is written into the SQL text. Pass literals
    // only, as the calls below do.
    const auto parametro = [&](const char *coluna) {
        return l.Texto(QStringLiteral("select %1 from PARAMETROS where COD_EMP = :K").arg(QLatin1String(coluna)),
                       iCodEmpresa);
    };
    q.setSQL(QStringLiteral("select BR_TS_ACRES_CUPOM from CAIXA where COD_CAI = :CAI and COD_EMP = :EMP"));
    q.paramByName(QStringLiteral("CAI")).setInteger(iCodCaixa);
    q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
    q.open();
    const bool acrescimoNoCupom = S(q, "BR_TS_ACRES_CUPOM") == QLatin1String("S");
    q.close();
    // When the register keeps the service out of the receipt, this is zero and the amount is taken
    // out of the payments further down instead.
    const Currency acrescimo = acrescimoNoCupom ? servico : Currency();

    notas.Clear();
    NotaFiscal &nota = notas.Add();
    TNFe &n = nota.NFe();

    q.setSQL(QStringLiteral("select * from empresa where cod_emp=:cod_emp"));
    q.paramByName(QStringLiteral("cod_emp")).setInteger(iCodEmpresa);
    q.open();
    if (q.isEmpty())
        throw std::runtime_error(QStringLiteral("Empresa %1 não encontrada").arg(iCodEmpresa).toStdString());
    // The first two digits of the municipality code are its state: 5208707 gives 52. They set cUF
    // and choose the time zone of the issue date.
    const QString municipioEmpresa = S(q, "CODIGO_MUNICIPIO").trimmed();
    const QString ufEmpresa = S(q, "EST_EMP");
    const QString cnpjContador = RetiraSeparadores(S(q, "CNPJ_CONTADOR")).trimmed();
    const QString cpfContador = RetiraSeparadores(S(q, "CPF_CONTADOR")).trimmed();
    const bool reforma = S(q, "REFORMA_TRIBUTARIA_2026") == QLatin1String("S");

    TIde &ide = n.Ide;
    ide.natOp = QStringLiteral("VENDA");
    ide.indPag = TnfeIndicadorPagamento::ipVista;
    ide.modelo = 65;
    DefinirAgoraFiscal(componente, municipioEmpresa.left(2).toInt(), ide.dEmi, ide.FusodhEmi);
    ide.tpNF = TTipoNFe::tnSaida;
    ide.tpEmis = contingencia ? TVUZoTipoEmissao::teOffLine : TVUZoTipoEmissao::teNormal;
    ide.tpAmb = cfg.WebServices().Ambiente();
    ide.finNFe = TnfeFinalidadeNFe::fnNormal;
    ide.tpImp = TVUZoTipoImpressao::tiNFCe;
    ide.indFinal = TnfeConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TnfePresencaComprador::pcPresencial;
    ide.cMunFG = municipioEmpresa.toInt();
    ide.cUF = municipioEmpresa.left(2).toInt();
    PreencheEmitente(n, q);
    // PreencheDestinatario uses this same query, so what is needed of the company was copied
    // above.
    q.close();

    const int clientePadrao = parametro("CLIENTE_PADRAO_VENDA").toInt();
    const QString municipioDestino = PreencheDestinatario(n, l, iCodVenda, ufEmpresa, clientePadrao, p);
    if (!cnpjContador.isEmpty())
        n.autXML.Add().CNPJCPF = cnpjContador;
    if (!cpfContador.isEmpty())
        n.autXML.Add().CNPJCPF = cpfContador;

    const QString beneficioVenda =
        l.Texto(QStringLiteral("select COD_BENEF_ES from TIPO_ES where COD_ES = :K"), codES);
    const bool enviaCodigoBarra = parametro("ENVIAR_CODIGO_BARRA") == QLatin1String("S");
    const bool enviaInfProduto = parametro("NFE_NFCE_ENVIA_INF_PRODUTO") == QLatin1String("S");

    // Cancelled items stay out. The left joins keep an item whose unit or ICMS group is missing,
    // and such a group then counts as a zero rate. The order matters, since the two passes over
    // the rows are matched by position.
    q.setSQL(QStringLiteral(
        "select I.ORDEM, I.COD_PRO, I.QUANT, I.VALOR, I.DESCONTO, I.INFORMACOES_PRODUTO, P.NOME_PRO, P.DESC_CUPOM, "
        "P.COD_NCM, P.CEST, P.CODIGO_BARRA_PRO, P.SEM_GETIN, P.COD_ANP, P.DESC_ANP, P.COMB_GLP, P.COMB_GNN, "
        "P.COMB_GNI, P.COMB_VR_PARTIDA, P.CFOP_VENDAS_CF_EST, P.CST_CF_EST, P.COD_BENEF, P.QTD_TRIBUTAVEL, "
        "P.UND_TRIBUTAVEL, P.CST_IPI, P.CST_PIS, P.CST_COFINS, P.CCLASSTRIB_PRO, U.APELIDO UNIDADE, G.aliquota_grp "
        "from itens_venda I inner join produto P on p.cod_pro = I.cod_pro "
        "left join unidade_medida U on U.codigo = P.codigo_unidade_saida "
        "left join grupo_icms G on G.cod_grp = P.icms_cf_est "
        "where I.cod_ven =:venda and I.CANCELADO=0 and I.cod_emp=:emp order by i.ordem"));
    q.paramByName(QStringLiteral("venda")).setInteger(iCodVenda);
    q.paramByName(QStringLiteral("emp")).setInteger(iCodEmpresa);
    q.open();
    // Used to recognise the last item, which takes the whole surcharge.
    const int itens = q.recordCount();
    QList<ItemRateio> vendidos;
    // A first pass over all items, because the discount of the sale cannot be shared out until
    // each item's value is known. Each entry holds the value charged and that value less the
    // item's own discount.
    for (q.first(); !q.eof(); q.next()) {
        const Currency valor = ItemAmount(C(q, "QUANT"), C(q, "VALOR"), truncar);
        vendidos.append({valor, valor - C(q, "DESCONTO")});
    }
    const QList<Currency> partes = RateiaDescontoVenda(vendidos, descontoVenda, bruto);
    int contador = 0;
    Currency somaProd, somaDesc, somaTrib, somaBC, somaICMS;
    SomasIbsCbs somasIbs;
    // Built once and on the same transaction, so the items share its tables and its reads see the
    // same data as the others.
    TabelasIbsCbs tabelasIbs(l.banco(), l.tr(), iCodEmpresa);
    QString ncmInvalidos;
    QStringList cstInvalidos;
    for (q.first(); !q.eof(); q.next()) {
        TDetCollectionItem &det = n.Det.Add();
        TProd &prod = det.Prod;
        // Counts from 1 for the document. vendidos and partes are read at contador - 1, so every
        // row must pass here, with no item skipped.
        prod.nItem = ++contador;
        prod.cProd = S(q, "COD_PRO");
        det.infAdProd.clear();
        prod.vOutro = prod.vFrete = prod.vSeg = Currency();

        // A bar code is sent only if the product is not marked as without one, the company's
        // parameter allows it, and it has 8, 12, 13 or 14 digits that pass ValidaGTIN. Otherwise
        // the text stays, or is emptied for layouts other than 4.00.
        QString gtin = QStringLiteral("SEM GTIN");
        if (S(q, "SEM_GETIN") != QLatin1String("S") && enviaCodigoBarra) {
            const QString digitos = SomenteNumeros(S(q, "CODIGO_BARRA_PRO"));
            const int t = int(digitos.size());
            if ((t == 8 || t == 12 || t == 13 || t == 14) && ValidaGTIN(digitos))
                gtin = S(q, "CODIGO_BARRA_PRO").trimmed();
            else if (cfg.Geral().VersaoDF() != TnfeVersaoDF::ve400)
                gtin.clear();
        }
        prod.cEAN = prod.cEANTrib = gtin;
        prod.xProd = S(q, "DESC_CUPOM");
        prod.NCM = S(q, "COD_NCM").trimmed();
        prod.CEST = S(q, "CEST").trimmed();
        prod.EXTIPI.clear();

        // The fuel group is filled only for products with an ANP code, with the company's state as
        // the state of consumption.
        if (!S(q, "COD_ANP").trimmed().isEmpty()) {
            TComb &comb = prod.comb;
            comb.cProdANP = S(q, "COD_ANP").trimmed().toInt();
            comb.descANP = S(q, "DESC_ANP");
            comb.pGLP = C(q, "COMB_GLP");
            comb.pGNn = C(q, "COMB_GNN");
            comb.pGNi = C(q, "COMB_GNI");
            comb.vPart = C(q, "COMB_VR_PARTIDA");
            comb.UFcons = ufEmpresa.trimmed();
        }

        const int esItem = codES;
        // When the entry/exit type is marked with "S", its CFOP replaces that of every product.
        // The lookups are cached, so a long sale does not repeat them per item.
        if (l.Texto(QStringLiteral("select CFOP_PRINCIPAL from TIPO_ES where COD_ES = :K"), esItem) == QLatin1String("S"))
            prod.CFOP = SomenteNumeros(l.Texto(QStringLiteral("select CFOP_ESTADO_TRIBUTADO from TIPO_ES where COD_ES = :K"),
                                               esItem));
        else
            prod.CFOP = S(q, "CFOP_VENDAS_CF_EST").trimmed();

        const QString unidade = S(q, "UNIDADE");
        const Currency quant = C(q, "QUANT");
        const Currency valor = C(q, "VALOR");
        prod.uCom = unidade;
        prod.qCom = quant;
        prod.vUnCom = valor.toDouble();
        // What the sale charged for the item: the document's totals are then
        // the sums of what its items show, and the amount charged.
        prod.vProd = vendidos[contador - 1].cValor;
        prod.vDesc = C(q, "DESCONTO");

        // Cut to 500 characters. By the company's parameter the text goes to the item's additional
        // information, or else is appended to the product name.
        const QString informacoes = S(q, "INFORMACOES_PRODUTO").left(500);
        if (enviaInfProduto)
            det.infAdProd = informacoes;
        else if (!informacoes.trimmed().isEmpty())
            prod.xProd += QLatin1Char(' ') + informacoes;
        // Has to come before the share of the sale discount is added below: the text tells the
        // discount given on this item alone.
        if (prod.vDesc > Currency())
            det.infAdProd = QStringLiteral("Desconto R$ ") + FormatFloat(QStringLiteral("0.00"), prod.vDesc) +
                            QLatin1Char(' ') + det.infAdProd;

        prod.vDesc += partes[contador - 1];
        // Placed whole on one item, so that the items' vOutro add up to the total's without any
        // cents lost in a division.
        if (contador == itens && acrescimo > Currency())
            prod.vOutro = acrescimo;
        somaDesc += prod.vDesc;
        somaProd += prod.vProd;

        const Currency qtdTributavel = C(q, "QTD_TRIBUTAVEL");
        // Zero means the taxable unit is the one sold. Otherwise 2 boxes at 24.00 with 12 units
        // each become 24 units at 2.00, and both forms come to 48.00.
        if (qtdTributavel.isZero()) {
            prod.uTrib = unidade;
            prod.qTrib = quant;
            prod.vUnTrib = valor.toDouble();
        } else {
            prod.qTrib = quant * qtdTributavel;
            prod.vUnTrib = valor.toDouble() / qtdTributavel.toDouble();
            prod.uTrib = S(q, "UND_TRIBUTAVEL").trimmed().isEmpty() ? unidade : S(q, "UND_TRIBUTAVEL");
        }

        // Without a connection the approximate tax is sent as zero rather than holding up the
        // sale. Here a tie rounds away from zero, unlike the ICMS: 12.50 at 17% is 2.125 and
        // becomes 2.13.
        if (internet) {
            const Currency taxa = Currency::fromDouble(BuscaTaxImposto(prod.NCM, I(q, "COD_PRO")));
            det.Imposto.vTotTrib = RoundHalfAwayFromZero(taxa * prod.vProd / Cem(), 2);
        } else {
            det.Imposto.vTotTrib = Currency();
        }
        somaTrib += det.Imposto.vTotTrib;

        // Problems are collected instead of stopping at the first, so one log entry names all the
        // products to mend. A product sold on several lines is listed once.
        const QString problemaCST = ProblemaCST(n.Emit.CRT, q);
        if (problemaCST.isEmpty())
            PreencheICMS(n, det, q, l, beneficioVenda, somaBC, somaICMS);
        else if (!cstInvalidos.contains(problemaCST))
            cstInvalidos << problemaCST;
        PreencheOutrosImpostos(det.Imposto, q);
        // Comes after the item's values and discounts are complete, since prod is handed over as
        // it stands. The amounts gather in somasIbs, from which the totals are taken.
        if (reforma) {
            const QString classTrib = tabelasIbs.BuscaClassTrib(S(q, "CCLASSTRIB_PRO"), S(q, "COD_NCM"), esItem);
            tabelasIbs.BuscaAliquotasIbsCbs(det.Imposto, prod, somasIbs, municipioDestino, classTrib);
        }
        if (S(q, "COD_NCM").trimmed().size() != 8)
            ncmInvalidos += QStringLiteral("Produto: ") + S(q, "COD_PRO") + QStringLiteral(" - ") + S(q, "NOME_PRO") +
                            QLatin1Char('\r');
    }
    q.close();
    if (!cstInvalidos.isEmpty()) {
        // Nothing numbered: the products are mended and the sale goes out.
        GravaLogNFCe(cstInvalidos.join(QLatin1Char('\r')), iCodVenda);
        return false;
    }
    // Counts characters, not products. The fixed parts of one entry already make 13 (9 of
    // "Produto: ", 3 of " - " and the line break), so a single bad product is enough.
    if (ncmInvalidos.size() > 10) {
        // Numbered all the same: the receipt is sent again from the NFC-e
        // management screen once the products are mended.
        numera();
        // Committed before the log is written, so the number is already kept if the logging fails.
        l.tr().commit();
        GravaLogNFCe(QStringLiteral("Existem produtos SEM ou COM [NCM inválidos]:\r") + ncmInvalidos, iCodVenda);
        return false;
    }

    TICMSTot &t = n.Total.ICMSTot;
    t.vBC = somaBC;
    t.vICMS = somaICMS;
    t.vBCST = t.vST = t.vFrete = t.vSeg = t.vII = t.vIPI = t.vPIS = t.vCOFINS = Currency();
    t.vProd = somaProd;
    t.vDesc = somaDesc;
    t.vOutro = acrescimo;
    // The amount the payments must match: products of 100.00, 10.00 off and a surcharge of 5.00
    // give 95.00.
    t.vNF = somaProd - somaDesc + acrescimo;
    t.vTotTrib = somaTrib;
    TISSQNtot &iss = n.Total.ISSQNtot;
    iss.vServ = iss.vBC = iss.vISS = iss.vPIS = iss.vCOFINS = Currency();
    TIBSCBSTot &ibs = n.Total.IBSCBSTot;
    ibs.vBCIBSCBS = somaProd.toDouble();
    ibs.gIBS.vIBS = somasIbs.ibsUF + somasIbs.ibsMunicipio;
    ibs.gIBS.vCredPres = ibs.gIBS.vCredPresCondSus = 0;
    ibs.gIBS.gIBSUFTot = {0, 0, somasIbs.ibsUF};
    ibs.gIBS.gIBSMunTot = {0, 0, somasIbs.ibsMunicipio};
    ibs.gCBS.vDif = ibs.gCBS.vDevTrib = ibs.gCBS.vCredPres = ibs.gCBS.vCredPresCondSus = 0;
    ibs.gCBS.vCBS = somasIbs.cbs;
    n.Transp.modFrete = TnfeModalidadeFrete::mfSemFrete;

    q.setSQL(QStringLiteral("Select cod_forma, descricao, tabela_preco, tipo, fp.pix, vfp.valor from "
                            "VENDAS_FORMAS_PAGAMENTO vfp inner join formas_pagamento fp on vfp.cod_forma = fp.codigo "
                            " where vfp.cod_venda =:venda order by cod_forma"));
    q.paramByName(QStringLiteral("venda")).setInteger(iCodVenda);
    q.open();
    QList<PagamentoDocumento> pagos;
    QStringList descricoes;
    for (q.first(); !q.eof(); q.next()) {
        const QString tipo = S(q, "tipo").trimmed();
        const Currency valorPago = C(q, "valor");
        // Rows of type "TR" and amounts of zero or less are not payments of the document. The
        // change is worked out below from what is left.
        if (tipo == QLatin1String("TR") || valorPago <= Currency())
            continue;
        // pagos, descricoes and later valores share one index, so a row must be added to both
        // lists or to neither.
        pagos.append({tipo == QLatin1String("DN"),
                      tipo == QLatin1String("CA") || S(q, "pix").trimmed() == QLatin1String("S"), valorPago});
        descricoes.append(S(q, "descricao"));
    }
    q.close();
    if (pagos.isEmpty())
        throw std::runtime_error("A venda não tem formas de pagamento gravadas");
    // What the sale charged beyond the document was paid too: the payments
    // the document lists leave it out, so that they less the change are vNF.
    const QList<Currency> valores =
        PagamentosDoDocumento(pagos, (acrescimoNoCupom ? Currency() : servico) + despesasOrcamento, t.vNF);
    Currency somaPag;
    // Holds a position in n.pag, not in pagos. The two differ once a payment reduced to zero is
    // skipped.
    int dinheiro = -1;
    for (qsizetype i = 0; i < pagos.size(); ++i) {
        if (valores[i] <= Currency())
            continue;
        TpagCollectionItem &pag = n.pag.Add();
        // Cash has its own code. Every other form, cards and PIX included, goes as "other" with
        // its registered description, which that code needs.
        if (pagos[i].bDinheiro) {
            pag.tPag = TnfeFormaPagamento::fpDinheiro;
            dinheiro = n.pag.Count() - 1;
        } else {
            pag.tPag = TnfeFormaPagamento::fpOutro;
            pag.xPag = descricoes[i];
        }
        pag.vPag = valores[i];
        somaPag += valores[i];
    }
    // All payments may have been reduced to zero. The check also guarantees that Items(0) exists
    // for the adjustment below.
    if (n.pag.Count() == 0)
        throw std::runtime_error("A venda não tem formas de pagamento gravadas");
    // Paid 50.00 on a document of 47.50, the change is 2.50. A shortfall, such as 99.99 on 100.00,
    // is added to the last cash payment, or to the first payment when there is no cash, so that
    // the payments less the change equal vNF.
    if (somaPag > t.vNF)
        n.pag.vTroco = somaPag - t.vNF;
    else if (t.vNF > somaPag)
        n.pag.Items(dinheiro >= 0 ? dinheiro : 0).vPag += t.vNF - somaPag;

    n.InfAdic.infAdFisco.clear();
    n.InfAdic.infCpl = QStringLiteral("Caixa: [") + QString::number(iCodCaixa) + QStringLiteral("]\r") +
                       sLinhaVendedorNFCe + QLatin1Char('\r') + sLinhaOperadorNFCe + QLatin1Char('\r');
    p.cTotalProdutos = somaProd;
    p.cTotalDesconto = somaDesc;

    numera();
    // Number 123 gives 10000123, which fills the eight digits of the field and differs from nNF.
    // The access key is made from these values, so they must be set before signing.
    ide.cNF = numero + 10000000;
    ide.serie = serie;
    ide.nNF = numero;
    try {
        // Signing generates the document itself first: a generation of its
        // own before it would only be thrown away.
        notas.Assinar();
        notas.Validar();
    } catch (const std::exception &e) {
        // The next attempt finds the number in NFCE_NUM and uses it again, so a rejected document
        // leaves no gap in the series.
        l.tr().commit(); // the number stays the sale's
        GravaLogNFCe(QStringLiteral("Erro ao Validar NFCE:\r") + pdv::core::TextoErro(e), iCodVenda);
        return false;
    }
    AvisaEtapaEmissao(QStringLiteral("assinada"));

    // Written on the transaction that drew the number. The flag tells whether the document is a
    // normal one or was issued in contingency.
    GravaPendente(iCodVenda, nota, !contingencia, l.tr());
    AvisaEtapaEmissao(QStringLiteral("pre-gravada"));
    return true;
}
