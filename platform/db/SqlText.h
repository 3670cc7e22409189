#pragma once
// Named parameters in SQL text: ":NAME", ":1", the same name used twice.
// The engine takes positional "?" markers, so each name is expanded to all
// the places where it stands.

#include <QString>
#include <QStringList>

namespace pdv::db {

struct ParsedSql {
    QString positional;      // the text with "?" in place of each parameter
    QStringList names;       // distinct names, upper case, in order of first use
    QList<int> positions;    // for each "?", the index into `names`
};

ParsedSql parseSql(const QString &sql);

}
