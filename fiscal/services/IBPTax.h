#pragma once
// IBPT tax-transparency table: approximate federal, state and municipal tax
// rates per NCM (or NBS / service code), read from the published CSV (";",
// 13 fields, header line) from a file or over HTTP. An empty file or
// download is refused as such.

#include "fiscal/document/VUZoException.h"
#include "platform/base/DateUtils.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class EVUZoIBPTax : public EVUZoException {
public:
    using EVUZoException::EVUZoException;
};

enum class TVUZoIBPTaxTabela : uint8_t { tabNCM = 0, tabNBS = 1, tabLST = 2 };

struct TVUZoIBPTaxRegistro {
    QString NCM;
    QString Excecao;
    TVUZoIBPTaxTabela Tabela = TVUZoIBPTaxTabela::tabNCM;
    QString Descricao;
    double FederalNacional = 0;
    double FederalImportado = 0;
    double Estadual = 0;
    double Municipal = 0;
};

class TVUZoIBPTaxRegistros {
public:
    TVUZoIBPTaxRegistro &New();
    int Count() const { return int(m_itens.size()); }
    TVUZoIBPTaxRegistro &Items(int i) { return *m_itens.at(size_t(i)); }
    const TVUZoIBPTaxRegistro &Items(int i) const { return *m_itens.at(size_t(i)); }
    void Clear() { m_itens.clear(); }

private:
    std::vector<std::unique_ptr<TVUZoIBPTaxRegistro>> m_itens;
};

// What an HTTP GET brought back.
struct TIBPTaxResposta {
    int Status = 0;
    QByteArray ContentType;
    QByteArray Corpo;
};
// Performs the GET; transport failures raise. The default goes through
// the program's HTTP client (redirects followed).
using TIBPTaxBuscador = std::function<TIBPTaxResposta(const QString &url)>;

class TVUZoIBPTax {
public:
    TVUZoIBPTax();
    ~TVUZoIBPTax();

    QStringList Arquivo;
    const TVUZoIBPTaxRegistros &Itens() const { return m_itens; }
    QString URLDownload;
    TDateTime VigenciaInicio() const { return m_vigenciaInicio; }
    TDateTime VigenciaFim() const { return m_vigenciaFim; }
    QString ChaveArquivo() const { return m_chave; }
    QString VersaoArquivo() const { return m_versao; }
    QString Fonte() const { return m_fonte; }
    // Called once per rejected line with the line and the message.
    std::function<void(const QString &ALinha, const QString &AErro)> OnErroImportacao;
    // Replaces the HTTP GET (tests, proxies).
    TIBPTaxBuscador Buscador;

    // Reads the file (or, without a name and without lines, downloads);
    // true when at least one record was read. The same unchanged file is
    // not parsed again.
    bool AbrirTabela(const QString &AFileName = QString());
    // GET of URLDownload. An HTTP error status or an HTML page raises
    // EVUZoIBPTax instead of importing the error page.
    bool DownloadTabela();
    bool Procurar(const QString &ACodigo, QString &ex, QString &descricao, int &tabela, double &aliqFedNac,
                  double &aliqFedImp, double &aliqEstadual, double &aliqMunicipal, bool BuscaParcial = false) const;
    // Parses Arquivo into Itens; the number of records. The first line is
    // the header only when it looks like one (no code, no table kind): a
    // file saved without it keeps its first record. A line that cannot be
    // read (blank kind, wrong field count, kind not 0 to 2, no NCM, a rate
    // that is not a number from 0 to 100 with at most one separator) is
    // left out and told through OnErroImportacao with the file's own line
    // number. When no record can be read (none readable, or none
    // at all: a header only, blank lines, other text) the file is refused
    // (EVUZoIBPTax) and the table read before stays.
    int ImportarArquivo();

    // One CSV line split into fields (quotes, doubled quotes, blanks after ";").
    static QStringList SepararCampos(const QString &ALinha);

private:
    // " A tabela anterior continua em uso." when a table is loaded.
    QString TabelaAnterior() const;

    TVUZoIBPTaxRegistros m_itens;
    TDateTime m_vigenciaInicio = 0;
    TDateTime m_vigenciaFim = 0;
    QString m_chave;
    QString m_versao;
    QString m_fonte;
    // The file last read, to skip parsing it again.
    QString m_arquivoLido;
    qint64 m_tamanhoLido = -1;
    QDateTime m_dataLido;
    // The file last refused, and why.
    QString m_arquivoRecusado;
    qint64 m_tamanhoRecusado = -1;
    QDateTime m_dataRecusado;
    QString m_erroRecusa;
};
