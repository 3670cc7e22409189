#include "platform/db/ResultSet.h"

namespace pdv::db {

void ResultSet::buildIndex()
{
    m_index.clear();
    for (int i = 0; i < int(columns.size()); ++i) {
        const QString key = columns[size_t(i)].name.toUpper();
        if (!m_index.contains(key))
            m_index.insert(key, i);
    }
}

int ResultSet::indexOf(const QString &name) const
{
    auto it = m_index.constFind(name.toUpper());
    return it == m_index.constEnd() ? -1 : it.value();
}

}
