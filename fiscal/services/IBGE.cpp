/*
 * Answers searches for municipalities by code or by name from a table held in memory. Both
 * searches first make sure that the table matches the cache file: the file is downloaded and
 * checked when it is missing, and parsed again when its path, size or date differs from the last
 * read. Names are stored in a normalized form beside the original, and a search normalizes its
 * text the same way before comparing. Results replace those of the previous search, and a table
 * that cannot be had or parsed raises EVUZoIBGE.
 */
#include "fiscal/services/IBGE.h"

#include "fiscal/document/DFeConversao.h"
#include "platform/base/Win1252.h"
#include "platform/net/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// UTF-8 when it says so (BOM) or is valid UTF-8, else Windows-1252.
QString Decodificar(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Windows-1252 text with accents gives itself away here: the "â" of "Goiânia" is the byte E2
    // followed by a plain "n", which is no valid UTF-8 sequence. Plain ASCII passes and reads the
    // same either way.
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return win1252::decode(bytes);
}

bool SoDigitos(const QString &s)
{
    // Without this the loop would accept an empty text as all digits.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

TVUZoIBGE::TVUZoIBGE() = default;
TVUZoIBGE::~TVUZoIBGE() = default;

QString TVUZoIBGE::NormalizarNome(const QString &ANome)
{
    // Compatibility decomposition splits an accented letter into its base letter and a combining
    // mark, which the loop drops: "Goiânia" becomes "goiania".
    const QString decomposto = ANome.normalized(QString::NormalizationForm_KD);
    QString r;
    r.reserve(decomposto.size());
    bool branco = false;
    for (QChar c : decomposto) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c.isLetterOrNumber()) {
            // The blank is written only when another letter or digit follows, so separators at
            // either end leave no trace and a run of them gives one blank: "Aparecida d'Oeste"
            // becomes "aparecida d oeste".
            if (branco && !r.isEmpty())
                r += QLatin1Char(' ');
            branco = false;
            r += c.toLower();
        } else {
            branco = true;
        }
    }
    return r;
}

QList<TVUZoIBGECidade> TVUZoIBGE::LerTabela(const QByteArray &ATexto, const QString &AOrigem)
{
    QString texto = Decodificar(ATexto);
    // CRLF goes first; the lone CR step would otherwise turn each pair into two line ends and
    // throw off the line numbers in the messages.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    QList<TVUZoIBGECidade> cidades;
    for (int i = 0; i < linhas.size(); ++i) {
        const QString linha = linhas.at(i).trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        const QStringList campos = linha.split(QLatin1Char(';'));
        auto invalida = [&](const QString &motivo) {
            return EVUZoIBGE(QStringLiteral("Tabela de municípios do IBGE inválida (%1), linha %2: %3 (%4)")
                                 .arg(AOrigem)
                                 .arg(i + 1)
                                 .arg(motivo, linha.left(80)));
        };
        if (campos.size() != 3)
            throw invalida(QStringLiteral("esperados código;UF;nome"));
        const QString codigo = campos.at(0).trimmed();
        const QString uf = campos.at(1).trimmed().toUpper();
        const QString nome = campos.at(2).trimmed();
        if (codigo.size() != 7 || !SoDigitos(codigo))
            throw invalida(QStringLiteral("código do município deve ter 7 dígitos"));
        const int cod = codigo.toInt();
        // 5208707 / 100000 gives 52, which must be the code of the state in the second field.
        if (CodigoUFToUF(cod / 100000) != uf)
            throw invalida(QStringLiteral("UF não corresponde ao código do município"));
        if (nome.isEmpty())
            throw invalida(QStringLiteral("nome do município vazio"));
        cidades.append({cod, uf, nome});
    }
    if (cidades.isEmpty())
        throw EVUZoIBGE(QStringLiteral("Tabela de municípios do IBGE vazia: %1").arg(AOrigem));
    return cidades;
}

QByteArray TVUZoIBGE::BaixarTabela()
{
    const QString url = URLTabela.trimmed();
    pdv::net::HttpSettings cfg;
    // Zero or a negative value keeps the client's own default.
    if (TimeOutMs > 0)
        cfg.totalTimeoutMs = TimeOutMs;
    pdv::net::HttpClient cliente(cfg);
    pdv::net::HttpRequest req;
    req.url = url;
    req.maxRedirects = 5;
    pdv::net::HttpResponse r;
    try {
        r = cliente.send(req);
        pdv::net::requireSuccess(r, url);
    } catch (const pdv::net::NetError &e) {
        throw EVUZoIBGE(QStringLiteral("Não foi possível baixar a tabela de municípios do IBGE: %1").arg(e.message()));
    }
    // A portal or proxy answering with its own page must not become the table.
    if (r.looksLikeHtml())
        throw EVUZoIBGE(QStringLiteral("O endereço %1 devolveu uma página HTML em vez da tabela de municípios do IBGE.")
                            .arg(pdv::net::maskSecrets(url)));
    return r.body;
}

void TVUZoIBGE::GarantirTabela()
{
    const QString caminho = m_cacheArquivo.trimmed();
    if (caminho.isEmpty())
        throw EVUZoIBGE(QStringLiteral("Arquivo da tabela de municípios do IBGE não informado."));
    QFileInfo info(caminho);
    if (!info.exists()) {
        // Whatever came from another file must not answer for this one.
        m_tabela.clear();
        m_arquivoLido.clear();
        if (URLTabela.trimmed().isEmpty())
            throw EVUZoIBGE(QStringLiteral("Tabela de municípios do IBGE não encontrada: %1").arg(caminho));
        const QByteArray bytes = BaixarTabela();
        LerTabela(bytes, pdv::net::maskSecrets(URLTabela.trimmed())); // validated before it is saved
        QDir().mkpath(info.absolutePath());
        // QSaveFile puts the file in place only at commit, so a failed write leaves no partial
        // cache file that the next call would take for the table.
        QSaveFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw EVUZoIBGE(QStringLiteral("Não foi possível gravar a tabela de municípios do IBGE em %1: %2")
                                .arg(caminho, f.errorString()));
        // QFileInfo may still hold the answer from before the download; size and date below must
        // be those of the saved file.
        info.refresh();
    }
    if (!m_arquivoLido.isEmpty() && m_arquivoLido == caminho && info.size() == m_tamanhoLido &&
        info.lastModified() == m_dataLido)
        return;

    // Forgotten before the read, so a failure below leaves no table and the next call tries again.
    m_tabela.clear();
    m_arquivoLido.clear();
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw EVUZoIBGE(QStringLiteral("Não foi possível ler a tabela de municípios do IBGE %1: %2")
                            .arg(caminho, f.errorString()));
    const QList<TVUZoIBGECidade> cidades = LerTabela(f.readAll(), caminho);
    m_tabela.reserve(cidades.size());
    for (const TVUZoIBGECidade &c : cidades)
        m_tabela.append({c, NormalizarNome(c.Municipio)});
    m_arquivoLido = caminho;
    m_tamanhoLido = info.size();
    m_dataLido = info.lastModified();
}

int TVUZoIBGE::CarregarTabela()
{
    GarantirTabela();
    return QuantidadeNaTabela();
}

int TVUZoIBGE::BuscarPorCodigo(int ACodigo)
{
    // Cleared before the table is checked, so an exception leaves no result of an earlier search
    // behind.
    m_cidades.clear();
    GarantirTabela();
    for (const Registro &r : m_tabela)
        if (r.Cidade.CodMunicipio == ACodigo)
            m_cidades.append(r.Cidade);
    return int(m_cidades.size());
}

int TVUZoIBGE::BuscarPorNome(const QString &ACidade, const QString &AUF, bool AExata)
{
    m_cidades.clear();
    GarantirTabela();
    const QString procurado = NormalizarNome(ACidade);
    // Every name contains the empty text, so without this an inexact search for "" or "--" would
    // return every municipality of the state asked for.
    if (procurado.isEmpty())
        return 0;
    const QString uf = AUF.trimmed().toUpper();
    QList<TVUZoIBGECidade> contendo;
    for (const Registro &r : m_tabela) {
        if (!uf.isEmpty() && r.Cidade.UF != uf)
            continue;
        if (r.NomeNormalizado == procurado)
            m_cidades.append(r.Cidade);
        else if (!AExata && r.NomeNormalizado.contains(procurado))
            contendo.append(r.Cidade);
    }
    // The exact name first: "Aparecida" must not give "Aparecida d'Oeste".
    m_cidades.append(contendo);
    return int(m_cidades.size());
}
