#pragma once
// Tests that run the README's steps read them from the README itself, so a
// step that no longer works as written fails here.

#include "tests/support/Caminhos.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pdv::test {

// The README's section headed "## <titulo>", up to the next one; empty when
// there is none.
inline QString SecaoDoLeiaMe(const QString &titulo)
{
    QFile f(sourceDir() + QStringLiteral("/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString texto = QString::fromUtf8(f.readAll());
    const qsizetype inicio = texto.indexOf(QStringLiteral("## ") + titulo);
    if (inicio < 0)
        return {};
    const qsizetype fim = texto.indexOf(QStringLiteral("\n## "), inicio + 3);
    return texto.mid(inicio, fim < 0 ? -1 : fim - inicio);
}

// The part of `secao` headed "### <titulo>", up to the next heading of that
// level or the section's end; empty when there is none.
inline QString SubsecaoDoLeiaMe(const QString &secao, const QString &titulo)
{
    const qsizetype inicio = secao.indexOf(QStringLiteral("\n### ") + titulo);
    if (inicio < 0)
        return {};
    const qsizetype fim = secao.indexOf(QStringLiteral("\n### "), inicio + 5);
    return secao.mid(inicio + 1, fim < 0 ? -1 : fim - inicio - 1);
}

// The code blocks of `secao` of the kind `tipo` ("sh", "ini", "sql"), in
// order; `semRecuo` takes off the indentation of a list item.
inline QStringList BlocosDoLeiaMe(const QString &secao, const QString &tipo, bool semRecuo = false)
{
    QStringList blocos;
    auto it = QRegularExpression(QStringLiteral("```%1\\n(.*?)```").arg(tipo), QRegularExpression::DotMatchesEverythingOption)
                  .globalMatch(secao);
    while (it.hasNext()) {
        const QString bloco = it.next().captured(1);
        if (!semRecuo) {
            blocos << bloco;
            continue;
        }
        QStringList linhas = bloco.split(QLatin1Char('\n'));
        for (QString &l : linhas)
            l = l.trimmed();
        blocos << linhas.join(QLatin1Char('\n')).trimmed();
    }
    return blocos;
}

} // namespace pdv::test
