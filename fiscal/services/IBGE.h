#pragma once
// IBGE municipality table: code, state and name of every municipality, for
// completing addresses (code from name and state, name from code).
//
// The table is a text file, one municipality per line:
//
//     code;UF;name          e.g.  5208707;GO;Goiânia
//
// written in UTF-8 (a leading BOM is allowed); a file that is not valid UTF-8
// is read as Windows-1252. Blank lines and lines starting with "#" are
// skipped. The code has 7 digits and starts with the IBGE code of a state,
// UF is a state abbreviation (or EX), the name is not empty. Any other line
// makes the whole table invalid: a half-read table would answer "not found"
// for municipalities it does have.
//
// The table is read from the cache file on the first search and kept until
// the cache file setting or the file itself changes. When the file does not
// exist and URLTabela is set, the table is fetched from there (HTTP GET) and
// saved as the cache file; nothing is saved unless it is a valid table.

#include "fiscal/document/VUZoException.h"

#include <QDateTime>
#include <QList>
#include <QString>

class EVUZoIBGE : public EVUZoException {
public:
    using EVUZoException::EVUZoException;
};

struct TVUZoIBGECidade {
    int CodMunicipio = 0;
    QString UF;
    QString Municipio;
    // First two digits of the code.
    int CodUF() const { return CodMunicipio / 100000; }
};

class TVUZoIBGE {
public:
    TVUZoIBGE();
    ~TVUZoIBGE();
    TVUZoIBGE(const TVUZoIBGE &) = delete;
    TVUZoIBGE &operator=(const TVUZoIBGE &) = delete;

    // Full path of the cache file.
    QString CacheArquivo() const { return m_cacheArquivo; }
    void SetCacheArquivo(const QString &ACaminho) { m_cacheArquivo = ACaminho; }
    // Where the table is fetched from when the cache file is missing; empty:
    // never fetched.
    QString URLTabela;
    int TimeOutMs = 30000;

    // Both searches fill Cidades() and return how many were found; the table
    // is read first when needed. A missing or invalid table raises EVUZoIBGE.
    int BuscarPorCodigo(int ACodigo);
    // Name ignoring case, accents and punctuation; AExata false finds the
    // names containing it, with the exact matches first. An empty state
    // matches every state; an empty name finds nothing.
    int BuscarPorNome(const QString &ACidade, const QString &AUF = QString(), bool AExata = false);
    const QList<TVUZoIBGECidade> &Cidades() const { return m_cidades; }

    // Reads the table now (fetching it when allowed); the number of municipalities.
    int CarregarTabela();
    int QuantidadeNaTabela() const { return int(m_tabela.size()); }

    // The form both sides of a name search are compared in: lower case,
    // without accents, anything but letters and digits as single blanks.
    static QString NormalizarNome(const QString &ANome);
    // Parses a table text; raises EVUZoIBGE naming the first bad line.
    static QList<TVUZoIBGECidade> LerTabela(const QByteArray &ATexto, const QString &AOrigem);

private:
    void GarantirTabela();
    QByteArray BaixarTabela();

    struct Registro {
        TVUZoIBGECidade Cidade;
        QString NomeNormalizado;
    };
    QList<Registro> m_tabela;
    QList<TVUZoIBGECidade> m_cidades;
    QString m_cacheArquivo;
    // The file the table came from, to read it again only when it changed.
    QString m_arquivoLido;
    qint64 m_tamanhoLido = -1;
    QDateTime m_dataLido;
};
