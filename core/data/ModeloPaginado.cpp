/*
 * Feeds a grid from a reader function that returns a range of rows. Inicia loads the first page
 * and keeps the reader; the view then drives canFetchMore and fetchMore, which append pages until
 * m_fim is set. The next range is worked out from rowCount, so the model must hold exactly the
 * rows read so far.
 */
#include "core/data/ModeloPaginado.h"

#include "core/routines/Logs.h"

#include <exception>

ModeloPaginado::ModeloPaginado(QObject *parent, int tamanhoPagina)
    : pdv::db::ResultModel(parent), m_tamanho(tamanhoPagina > 0 ? tamanhoPagina : 60)
{
}

void ModeloPaginado::Inicia(Leitor leitor)
{
    Limpa();
    pdv::db::ResultSetPtr pagina = leitor(1, m_tamanho);
    // The reader is kept only once the first page has been read; if that read throws, Limpa has
    // already left an empty, finished model.
    m_leitor = std::move(leitor);
    m_fim = !pagina || int(pagina->rows.size()) < m_tamanho;
    reset(pagina);
}

void ModeloPaginado::Limpa()
{
    m_leitor = nullptr;
    m_fim = true;
    reset(nullptr);
}

bool ModeloPaginado::LeProximaPagina()
{
    if (m_fim || !m_leitor)
        return false;
    // With 60 rows shown and pages of 60, this asks for rows 61 to 120. If exactly 120 rows match,
    // one more read comes back empty and ends the result.
    const int primeira = rowCount() + 1;
    try {
        pdv::db::ResultSetPtr pagina = m_leitor(primeira, primeira + m_tamanho - 1);
        m_fim = !pagina || int(pagina->rows.size()) < m_tamanho;
        if (pagina && !pagina->rows.empty())
            append(pagina);
        return pagina && !pagina->rows.empty();
    } catch (const std::exception &e) {
        // The rows already shown stay; the rest is not read again.
        m_fim = true;
        GravaLogErro(QStringLiteral("Consulta"),
                     QStringLiteral("Erro ao buscar mais registros\r") + QString::fromUtf8(e.what()));
        return false;
    }
}

QVariant ModeloPaginado::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ForegroundRole && m_cor && index.isValid()) {
        const QColor c = m_cor(index.row());
        if (c.isValid())
            return c;
    }
    return pdv::db::ResultModel::data(index, role);
}

bool ModeloPaginado::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_fim && m_leitor;
}

void ModeloPaginado::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        LeProximaPagina();
}
