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
    // Few columns: comparing names costs less than hashing one, and this
    // runs for every field read. The first match, as the index gives.
    if (columns.size() <= 16) {
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(c);
        return -1;
    }
    auto it = m_index.constFind(name.toUpper());
    return it == m_index.constEnd() ? -1 : it.value();
}

}
