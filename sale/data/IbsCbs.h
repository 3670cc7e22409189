#pragma once
// IBS/CBS groups of the NFC-e items for companies on the consumption-tax
// reform: the item's tax classification and its state IBS, municipal IBS
// and CBS with their reductions, read from the classification table, the
// municipality's rates and the company's CBS rate. Tables are read once per
// emission (the answers are kept for the following items).
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QString>

#include <optional>

class TImposto;
class TProd;

// Sums of the items' IBS and CBS amounts, for the document's totals.
struct SomasIbsCbs {
    double cbs = 0;
    double ibsMunicipio = 0;
    double ibsUF = 0;
};

class TabelasIbsCbs {
public:
    // Reads through the given transaction (a read-only one will do).
    TabelasIbsCbs(pdv::db::Database &banco, pdv::db::Transaction &tr, int iCodEmpresa);

    // The classification of the entry/exit type when it has exactly six
    // characters, else the NCM's, else the product's ("000001" when the
    // product's is the empty text). Trimmed.
    QString BuscaClassTrib(const QString &sClassProduto, const QString &sNCM, int iCodES);

    // Fills the item's IBS/CBS group from the classification and the
    // municipality's rates and adds its amounts to the sums. A missing
    // classification row or a code without six characters fills nothing;
    // a CST outside its table raises.
    void BuscaAliquotasIbsCbs(TImposto &imposto, const TProd &prod, SomasIbsCbs &somas, const QString &sMunicipio,
                              const QString &sClassTrib);

private:
    struct Classificacao {
        double pRedIBS = 0, pRedCBS = 0;
    };
    struct Aliquotas {
        double uf = 0, municipio = 0;
    };
    std::optional<Classificacao> LeClassificacao(const QString &codigo);
    Aliquotas LeMunicipio(int codigo);
    double AliquotaCBS();

    pdv::db::Query m_q;
    int m_empresa;
    QHash<int, QString> m_classTipoES;
    QHash<QString, QString> m_classNCM;
    QHash<QString, std::optional<Classificacao>> m_classificacoes;
    QHash<int, Aliquotas> m_municipios;
    std::optional<double> m_cbs;
};
