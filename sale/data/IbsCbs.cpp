/*
 * Works out the IBS and CBS of a sale item: picks a tax classification code, reads the rates and
 * reductions from the database, fills the item's tax group and adds the amounts to running sums.
 * BuscaAliquotasIbsCbs takes a code such as BuscaClassTrib picks and gets its figures from the
 * small readers between them. Each reader keeps what it found, including a missing row, so a key
 * is queried once in the object's life and later table changes are not seen. They share one query,
 * which each closes after use.
 */
#include "sale/data/IbsCbs.h"

#include "fiscal/document/NFeModeloItens.h"
#include "platform/base/Rounding.h"

namespace {

// An item's tax amount as the document shows it (two decimals), so the
// document's totals are the sums of what the items show.
double Valor(double base, double aliquota)
{
    // For example, 59.90 at 0.9% is 0.5391 and becomes 0.54.
    return RoundTo(base * aliquota / 100.0, -2);
}

// Rate and amount of one part (state IBS, municipal IBS or CBS), with the
// reduced rate when the classification reduces it.
template <typename G>
double Parte(G &g, double &aliquota, double base, double aliquotaCheia, double reducao)
{
    // The full rate is reported even when a reduction applies; the lower one goes to gRed. A full
    // rate of 0.9 reduced by 60 gives 0.36 effective, and a base of 200.00 then yields 0.72. With
    // no reduction gRed is left untouched.
    aliquota = aliquotaCheia;
    if (reducao > 0) {
        const double efetiva = (1 - reducao / 100.0) * aliquotaCheia;
        g.gRed.pRedAliq = reducao;
        g.gRed.pAliqEfet = efetiva;
        return Valor(base, efetiva);
    }
    return Valor(base, aliquotaCheia);
}

} // namespace

// The query works on the caller's database and inside the caller's transaction, so both must
// outlive this object.
TabelasIbsCbs::TabelasIbsCbs(pdv::db::Database &banco, pdv::db::Transaction &tr, int iCodEmpresa)
    : m_q(&banco, &tr), m_empresa(iCodEmpresa)
{
}

QString TabelasIbsCbs::BuscaClassTrib(const QString &sClassProduto, const QString &sNCM, int iCodES)
{
    // The first source that has a code wins: the operation type, then the NCM, then the product,
    // then "000001".
    if (!m_classTipoES.contains(iCodES)) {
        m_q.setSQL(QStringLiteral("SELECT CCLASSTRIB_ES FROM TIPO_ES WHERE COD_ES = :COD_ES"));
        m_q.paramByName(QStringLiteral("COD_ES")).setInteger(iCodES);
        m_q.open();
        m_classTipoES.insert(iCodES, m_q.isEmpty() ? QString() : m_q.field(0).asString().trimmed());
        m_q.close();
    }
    const QString doTipo = m_classTipoES.value(iCodES);
    // A type's code counts only with exactly six characters; a shorter or longer one is passed
    // over and the NCM is tried.
    if (doTipo.size() == 6)
        return doTipo;

    if (!m_classNCM.contains(sNCM)) {
        m_q.setSQL(QStringLiteral("SELECT CCLASSTRIB_NCM FROM NCM WHERE COD_NCM = :COD_NCM"));
        m_q.paramByName(QStringLiteral("COD_NCM")).setString(sNCM);
        m_q.open();
        m_classNCM.insert(sNCM, m_q.isEmpty() ? QString() : m_q.field(0).asString().trimmed());
        m_q.close();
    }
    const QString r = m_classNCM.value(sNCM);
    if (!r.isEmpty())
        return r;
    return sClassProduto.isEmpty() ? QStringLiteral("000001") : sClassProduto.trimmed();
}

std::optional<TabelasIbsCbs::Classificacao> TabelasIbsCbs::LeClassificacao(const QString &codigo)
{
    // An unknown code is stored as nullopt, which is why contains() is asked and not the value.
    if (!m_classificacoes.contains(codigo)) {
        m_q.setSQL(QStringLiteral("SELECT * FROM CLASSIFICACAO_TRIB_IBS_CBS WHERE CCLASSTRIB = :CCLASSTRIB"));
        m_q.paramByName(QStringLiteral("CCLASSTRIB")).setString(codigo);
        m_q.open();
        std::optional<Classificacao> c;
        if (!m_q.isEmpty())
            c = Classificacao{m_q.fieldByName(QStringLiteral("PREDIBS")).asDouble(),
                              m_q.fieldByName(QStringLiteral("PREDCBS")).asDouble()};
        m_q.close();
        m_classificacoes.insert(codigo, c);
    }
    return m_classificacoes.value(codigo);
}

TabelasIbsCbs::Aliquotas TabelasIbsCbs::LeMunicipio(int codigo)
{
    if (!m_municipios.contains(codigo)) {
        m_q.setSQL(QStringLiteral("SELECT ALIQ_IBS_EST, ALIQ_IBS_MUN FROM MUNICIPIOS WHERE CODIGO_MUNICIPIO = :COD"));
        m_q.paramByName(QStringLiteral("COD")).setInteger(codigo);
        m_q.open();
        Aliquotas a;
        // A municipality that is not in the table keeps the default Aliquotas.
        if (!m_q.isEmpty()) {
            a.uf = m_q.field(0).asDouble();
            a.municipio = m_q.field(1).asDouble();
        }
        m_q.close();
        m_municipios.insert(codigo, a);
    }
    return m_municipios.value(codigo);
}

double TabelasIbsCbs::AliquotaCBS()
{
    // The optional tells a rate not yet read from one read as zero, so a company without a row is
    // not queried again.
    if (!m_cbs) {
        m_q.setSQL(QStringLiteral("SELECT ALIQ_CBS FROM PARAMETROS WHERE COD_EMP = :COD_EMP"));
        m_q.paramByName(QStringLiteral("COD_EMP")).setInteger(m_empresa);
        m_q.open();
        m_cbs = m_q.isEmpty() ? 0.0 : m_q.field(0).asDouble();
        m_q.close();
    }
    return *m_cbs;
}

void TabelasIbsCbs::BuscaAliquotasIbsCbs(TImposto &imposto, const TProd &prod, SomasIbsCbs &somas,
                                         const QString &sMunicipio, const QString &sClassTrib)
{
    // An unknown code, or one that is not six characters long, leaves before anything is written:
    // imposto and somas stay as they were.
    const std::optional<Classificacao> c = LeClassificacao(sClassTrib);
    if (!c)
        return;
    const QString codigo = sClassTrib.trimmed();
    if (codigo.size() != 6)
        return;

    TIBSCBS &g = imposto.IBSCBS;
    // The first three characters of the code are the CST: "000001" gives "000".
    g.CST = StrToCSTIBSCBS(codigo.left(3));
    g.cClassTrib = codigo;
    TgIBSCBS &grupo = g.gIBSCBS;
    const double vProd = prod.vProd.toDouble();
    grupo.vBC = vProd;

    bool numero = false;
    // A text that is not a number is looked up as municipality 0.
    const int municipio = sMunicipio.trimmed().toInt(&numero);
    const Aliquotas a = LeMunicipio(numero ? municipio : 0);
    grupo.gIBSUF.vIBSUF = Parte(grupo.gIBSUF, grupo.gIBSUF.pIBSUF, vProd, a.uf, c->pRedIBS);
    somas.ibsUF += grupo.gIBSUF.vIBSUF;
    grupo.gIBSMun.vIBSMun = Parte(grupo.gIBSMun, grupo.gIBSMun.pIBSMun, vProd, a.municipio, c->pRedIBS);
    somas.ibsMunicipio += grupo.gIBSMun.vIBSMun;
    // Adds the two amounts already rounded, so it agrees with the parts shown; rounding a combined
    // rate could differ by a cent.
    grupo.vIBS = grupo.gIBSUF.vIBSUF + grupo.gIBSMun.vIBSMun;
    // CBS has its own reduction, pRedCBS, while both IBS parts share pRedIBS.
    grupo.gCBS.vCBS = Parte(grupo.gCBS, grupo.gCBS.pCBS, vProd, AliquotaCBS(), c->pRedCBS);
    somas.cbs += grupo.gCBS.vCBS;
}
