/*
 * Filters a product result set held in memory and presents it as a four-column table. Carrega
 * takes the rows and leaves the table empty until Filtra collects the indexes of the matching
 * ones; no row is copied. Valor turns a table row into a source row through those indexes, and
 * data reads its cells through it.
 */
#include "sale/screens/ConsultaRapida.h"

#include "platform/base/Format.h"

#include <QBrush>

// Each word is sought after the end of the one before: in "CAFE COM LEITE", "ca le" matches at 0
// and then 9, while "le ca" fails. A word may match inside a longer one, and a blank search
// matches every name.
bool NomeContemPalavras(const QString &nome, const QString &busca)
{
    qsizetype pos = 0;
    for (const QString &palavra : busca.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype achou = nome.indexOf(palavra, pos, Qt::CaseInsensitive);
        if (achou < 0)
            return false;
        pos = achou + palavra.size();
    }
    return true;
}

ModeloConsultaProduto::ModeloConsultaProduto(QObject *parent) : QAbstractTableModel(parent) {}

void ModeloConsultaProduto::Carrega(pdv::db::ResultSetPtr produtos, bool porCodigo)
{
    beginResetModel();
    m_produtos = std::move(produtos);
    m_porCodigo = porCodigo;
    // Old indexes would point into the previous result set, so they go in the same reset.
    m_linhas.clear();
    endResetModel();
}

void ModeloConsultaProduto::Filtra(const QString &nome)
{
    beginResetModel();
    m_linhas.clear();
    if (m_produtos) {
        // Without an ATIVO_PRO column no row is dropped as inactive; without NOME_PRO none is
        // listed.
        const int ativo = m_produtos->indexOf(QStringLiteral("ATIVO_PRO"));
        const int coluna = m_produtos->indexOf(QStringLiteral("NOME_PRO"));
        for (int i = 0; i < int(m_produtos->rows.size()); ++i) {
            const auto &linha = m_produtos->rows[size_t(i)];
            if (ativo >= 0 && linha[size_t(ativo)].asString().trimmed() != QLatin1String("S"))
                continue;
            if (coluna >= 0 && NomeContemPalavras(linha[size_t(coluna)].asString(), nome))
                m_linhas.push_back(i);
        }
    }
    endResetModel();
}

// `linha` counts filtered rows: with m_linhas holding 3 and 7, row 1 reads source row 7. A row out
// of range or an unknown column gives a default Value.
pdv::db::Value ModeloConsultaProduto::Valor(int linha, const QString &campo) const
{
    if (!m_produtos || linha < 0 || linha >= int(m_linhas.size()))
        return {};
    const int c = m_produtos->indexOf(campo);
    return c < 0 ? pdv::db::Value() : m_produtos->rows[size_t(m_linhas[size_t(linha)])][size_t(c)];
}

int ModeloConsultaProduto::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ModeloConsultaProduto::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant ModeloConsultaProduto::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int l = index.row();
    const Currency estoque = Valor(l, QStringLiteral("ESTOQUE")).asCurrency();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return Valor(l, m_porCodigo ? QStringLiteral("COD_PRO") : QStringLiteral("CODIGO_BARRA_PRO")).asString();
        case 1: return FormatFloat(QStringLiteral(",#0.###"), estoque);
        case 2: return Valor(l, QStringLiteral("NOME_PRO")).asString();
        case 3: return FormatFloat(QStringLiteral(",#0.00"), Valor(l, QStringLiteral("VALOR_PRO")).asCurrency());
        }
        return {};
    case Qt::BackgroundRole:
        // Stock of zero or less is marked in its own cell only, red here and with white text
        // below.
        return index.column() == 1 && estoque <= Currency() ? QVariant(QBrush(Qt::red)) : QVariant();
    case Qt::ForegroundRole:
        return index.column() == 1 && estoque <= Currency() ? QVariant(QBrush(Qt::white)) : QVariant();
    }
    return {};
}

QVariant ModeloConsultaProduto::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    // Follows the same flag as column 0 in data, so heading and content agree.
    case 0: return m_porCodigo ? QStringLiteral("CÓDIGO") : QStringLiteral("COD. BARRA");
    case 1: return QStringLiteral("ESTOQUE");
    case 2: return QStringLiteral("PRODUTO");
    case 3: return QStringLiteral("VR. VAREJO");
    }
    return {};
}
