#pragma once
// Helpers for table-driven converter tests: one row per code list position.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <QString>

template <typename E>
struct Linha {
    E valor;
    const char *codigo;
};

inline std::string s(const QString &q) { return q.toStdString(); }

// Value to code for every row.
template <typename E>
void confereParaCodigo(const std::vector<Linha<E>> &linhas, const std::function<QString(E)> &f)
{
    for (const auto &l : linhas)
        EXPECT_EQ(s(f(l.valor)), l.codigo) << "ordinal " << int(l.valor);
}

// Code to value with the ok flag for every row.
template <typename E>
void confereDoCodigo(const std::vector<Linha<E>> &linhas,
                     const std::function<E(bool &, const QString &)> &f)
{
    for (const auto &l : linhas) {
        bool ok = false;
        const E v = f(ok, QString::fromUtf8(l.codigo));
        EXPECT_TRUE(ok) << "code '" << l.codigo << "'";
        EXPECT_EQ(int(v), int(l.valor)) << "code '" << l.codigo << "'";
    }
}

// A code outside the list: ok false and the list's first value.
template <typename E>
void confereFalha(const QString &codigo, E esperado, const std::function<E(bool &, const QString &)> &f)
{
    bool ok = true;
    const E v = f(ok, codigo);
    EXPECT_FALSE(ok) << "code '" << s(codigo) << "'";
    EXPECT_EQ(int(v), int(esperado)) << "code '" << s(codigo) << "'";
}
