/*
 * Reads a tax table of semicolon-separated lines into records of four rates per NCM code and looks
 * them up by code. AbrirTabela takes the text from a file, DownloadTabela from the web; both put
 * its lines in Arquivo and call ImportarArquivo, which builds a new table and swaps it in only
 * when at least one record was readable. On a refusal Arquivo is put back and the records in use
 * stay. Single bad lines are reported through OnErroImportacao and left out. A table must be
 * loaded before Procurar is called, which otherwise raises.
 */
#include "fiscal/services/IBPTax.h"

#include "platform/base/Win1252.h"
#include "platform/net/HttpClient.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Field positions in a record: 0 code, 1 exception, 2 table kind, 3 description, 4 to 7 the rates,
// 8 and 9 start and end of validity, 10 key, 11 version, 12 source.
const int kCampos = 13;

// Rate text with "." or "," as decimal separator. An empty rate is 0;
// anything else must be a finite percentage from 0 to 100, or the
// approximate tax of every item would be meaningless. A percentage never
// needs a thousands separator: a second separator ("4.2.1") is a typing
// error, which dropping the first would have read as 42.1.
std::optional<double> LerAliquota(const QString &texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return 0.0;
    if (t.count(QLatin1Char('.')) + t.count(QLatin1Char(',')) > 1)
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 100)
        return std::nullopt;
    return v;
}

// Same order as fields 4 to 7 of a record and as the aliquotas array in ImportarArquivo; one index
// serves all three.
const char *const kNomesAliquotas[] = {"federal nacional", "federal importado", "estadual", "municipal"};

// A date that does not parse, such as "01/13/2024" with its month 13, gives 0 and does not refuse
// the table.
TDateTime LerData(const QString &texto)
{
    const QDate d = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? ToTDateTime(d) : 0.0;
}

// The file's text: UTF-8 when it says so (BOM) or is valid UTF-8, else Windows-1252.
QString DecodificarArquivo(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return win1252::decode(bytes);
}

// The published file starts with its header ("codigo;ex;tipo;..."): no code
// in the first field and no table kind in the third. A file saved without
// it starts with a record, which must not be skipped.
bool EhCabecalho(const QStringList &campos)
{
    const QString codigo = campos.value(0).trimmed();
    const bool temCodigo = std::any_of(codigo.cbegin(), codigo.cend(), [](QChar c) { return c.isDigit(); });
    bool tipo = false;
    // Only the success flag counts; the number is dropped. A line ";;0;..." is therefore no
    // header, and ImportarArquivo gets to report its missing code.
    campos.value(2).trimmed().toInt(&tipo);
    return !campos.isEmpty() && !temCodigo && !tipo;
}

QStringList Linhas(const QString &texto)
{
    QString t = texto;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList linhas = t.split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// The status is handed on unjudged, because DownloadTabela applies the same checks to this answer
// and to one from Buscador.
TIBPTaxResposta BuscarPorHttp(const QString &url)
{
    pdv::net::HttpClient cliente;
    pdv::net::HttpRequest req;
    req.url = url;
    req.maxRedirects = 5;
    const pdv::net::HttpResponse r = cliente.send(req);
    TIBPTaxResposta resp;
    resp.Status = r.status;
    resp.ContentType = r.contentType();
    resp.Corpo = r.body;
    return resp;
}

} // namespace

TVUZoIBPTaxRegistro &TVUZoIBPTaxRegistros::New()
{
    m_itens.push_back(std::make_unique<TVUZoIBPTaxRegistro>());
    return *m_itens.back();
}

TVUZoIBPTax::TVUZoIBPTax() = default;
TVUZoIBPTax::~TVUZoIBPTax() = default;

// Splits in one pass with p as the read position. A field that opens with a quote may hold
// semicolons, and a doubled quote inside it stands for one: "a;""b""";2 gives the fields a;"b" and
// 2. An empty line gives an empty list, which ImportarArquivo uses as its test for a blank line.
QStringList TVUZoIBPTax::SepararCampos(const QString &ALinha)
{
    QStringList campos;
    const int n = ALinha.size();
    int p = 0;
    auto pularBrancos = [&] {
        while (p < n && ALinha.at(p).unicode() <= ' ')
            ++p;
    };
    while (p < n) {
        QString campo;
        if (ALinha.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (ALinha.at(p) == QLatin1Char('"')) {
                    if (p + 1 < n && ALinha.at(p + 1) == QLatin1Char('"')) {
                        campo += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                campo += ALinha.at(p++);
            }
        } else {
            const int ini = p;
            while (p < n && ALinha.at(p) != QLatin1Char(';'))
                ++p;
            campo = ALinha.mid(ini, p - ini);
        }
        campos << campo;
        if (p < n && ALinha.at(p) == QLatin1Char(';')) {
            ++p;
            // The loop ends at the last character, so "a;b;" would otherwise yield two fields
            // rather than three.
            if (p >= n)
                campos << QString(); // a final ";" ends with an empty field
            pularBrancos();
        }
        // Anything else after a closing quote starts the next field.
    }
    return campos;
}

int TVUZoIBPTax::ImportarArquivo()
{
    if (Arquivo.isEmpty())
        throw EVUZoIBPTax(QStringLiteral("Arquivo de itens não foi baixado!"));
    // Read into a new table: a file without one readable record is refused
    // and the table read before stays in use.
    TVUZoIBPTaxRegistros itens;
    TDateTime vigenciaInicio = 0;
    TDateTime vigenciaFim = 0;
    QString chave, versao, fonte;

    auto separar = [](const QString &linha) {
        // Trimming first makes a final ";" the last character even when blanks follow it, so its
        // empty field is counted.
        QStringList campos = SepararCampos(linha.trimmed());
        if (campos.size() != kCampos) {
            // A description such as "Tipo "Ex" 01" has bare quotes inside its own: the field would
            // close before Ex, and the rest would count as one more field, 14 in place of 13.
            // Dropping the quotes around Ex and splitting again mends the count; a line still
            // wrong after that is left to the column check.
            const int pos = linha.indexOf(QLatin1String("\"Ex\""));
            if (pos >= 0) {
                QString outra = linha;
                outra.replace(pos, 4, QLatin1String("Ex"));
                campos = SepararCampos(outra.trimmed());
            }
        }
        return campos;
    };

    // The header is the first line that is not blank, when it is one.
    int inicio = 0;
    while (inicio < Arquivo.size() && separar(Arquivo.at(inicio)).isEmpty())
        ++inicio;
    if (inicio < Arquivo.size() && EhCabecalho(separar(Arquivo.at(inicio))))
        ++inicio;

    // The validity comes from the first record line.
    int primeiroRegistro = inicio;
    while (primeiroRegistro < Arquivo.size() && separar(Arquivo.at(primeiroRegistro)).isEmpty())
        ++primeiroRegistro;
    if (primeiroRegistro < Arquivo.size()) {
        const QStringList primeira = separar(Arquivo.at(primeiroRegistro));
        // A first record with another number of columns leaves the dates at 0 and the texts empty;
        // index 12 below needs all 13 fields.
        if (primeira.size() == kCampos) {
            vigenciaInicio = LerData(primeira.at(8));
            vigenciaFim = LerData(primeira.at(9));
            chave = primeira.at(10).trimmed();
            versao = primeira.at(11).trimmed();
            fonte = primeira.at(12).trimmed();
        }
    }

    int lidos = 0, recusados = 0;
    // The handler is optional; the count goes on without it, since it decides which message a
    // table without records gets.
    auto rejeitar = [this, &recusados](const QString &linha, const QString &erro) {
        ++recusados;
        if (OnErroImportacao)
            OnErroImportacao(linha, erro);
    };

    // Messages name the file's own line: i + 1.
    for (int i = inicio; i < Arquivo.size(); ++i) {
        const QString &linha = Arquivo.at(i);
        const QStringList campos = separar(linha);
        // A blank line is skipped: stopping there would lose every later
        // record and leave their items with no tax at all.
        if (campos.isEmpty())
            continue;
        // Tested before the column count, so a line of bare semicolons is reported as blank; the
        // size test also guards the access to the third field.
        if (campos.size() < 3 || campos.at(2).trimmed().isEmpty()) {
            rejeitar(linha, QStringLiteral("Linha %1: Registro inválido, registro em branco!").arg(i + 1));
            continue;
        }
        if (campos.size() != kCampos) {
            rejeitar(linha, QStringLiteral("Linha %1: Registro inválido, quantidade de colunas \"%2\" diferente do esperado \"%3\"!")
                                .arg(i + 1)
                                .arg(campos.size())
                                .arg(kCampos));
            continue;
        }
        bool ok = false;
        const QString tipoTexto = campos.at(2).trimmed();
        const int tipo = tipoTexto.toInt(&ok);
        if (!ok) {
            rejeitar(linha, QStringLiteral("Linha %1: ").arg(i + 1)
                                + QStringLiteral("'%1' não é um valor inteiro válido").arg(tipoTexto));
            continue;
        }
        // The cast to TVUZoIBPTaxTabela below checks nothing, so the range has to hold here.
        if (tipo < 0 || tipo > 2) {
            rejeitar(linha, QStringLiteral("Linha %1: ").arg(i + 1)
                                + QStringLiteral("Tipo de tabela \"%1\" inválido").arg(tipo));
            continue;
        }
        // A record without NCM or with a rate that is no percentage is left
        // out: read as 0 its items would show no tax, the same as a missing
        // NCM, but without anybody being told.
        if (campos.at(0).trimmed().isEmpty()) {
            rejeitar(linha, QStringLiteral("Linha %1: Registro inválido, registro sem código NCM!").arg(i + 1));
            continue;
        }
        double aliquotas[4] = {};
        QString erroAliquota;
        // Stops at the first bad rate, so a line is refused once and the message names one rate.
        // With k = 2, field 6 is the state rate.
        for (int k = 0; k < 4 && erroAliquota.isEmpty(); ++k) {
            const auto v = LerAliquota(campos.at(4 + k));
            if (v)
                aliquotas[k] = *v;
            else
                erroAliquota = QStringLiteral("Linha %1: alíquota %2 \"%3\" inválida (deve ser um número de 0 a 100)!")
                                   .arg(i + 1)
                                   .arg(QLatin1String(kNomesAliquotas[k]), campos.at(4 + k).trimmed());
        }
        if (!erroAliquota.isEmpty()) {
            rejeitar(linha, erroAliquota);
            continue;
        }
        TVUZoIBPTaxRegistro &r = itens.New();
        r.NCM = campos.at(0).trimmed();
        r.Excecao = campos.at(1).trimmed();
        r.Tabela = TVUZoIBPTaxTabela(tipo);
        r.Descricao = campos.at(3).trimmed();
        r.FederalNacional = aliquotas[0];
        r.FederalImportado = aliquotas[1];
        r.Estadual = aliquotas[2];
        r.Municipal = aliquotas[3];
        ++lidos;
    }
    // A file without one readable record is no table: taking it would empty
    // the one in use and every receipt would show no tax at all.
    const QString anterior = TabelaAnterior();
    if (lidos == 0 && recusados > 0)
        throw EVUZoIBPTax(QStringLiteral("Tabela IBPT recusada: nenhuma das %1 linhas de registro pôde ser lida.%2")
                              .arg(recusados)
                              .arg(anterior));
    if (lidos == 0)
        throw EVUZoIBPTax(QStringLiteral("Tabela IBPT recusada: o arquivo não tem nenhuma linha de registro "
                                         "(código;ex;tipo;descrição;alíquotas;...) depois do cabeçalho.%1")
                              .arg(anterior));
    // Nothing of the table in use is touched before this point, so an exception above leaves
    // records, validity and version as they were.
    m_itens = std::move(itens);
    m_vigenciaInicio = vigenciaInicio;
    m_vigenciaFim = vigenciaFim;
    m_chave = chave;
    m_versao = versao;
    m_fonte = fonte;
    return m_itens.Count();
}

QString TVUZoIBPTax::TabelaAnterior() const
{
    return m_itens.Count() > 0 ? QStringLiteral(" A tabela anterior continua em uso.") : QString();
}

bool TVUZoIBPTax::AbrirTabela(const QString &AFileName)
{
    const QString nome = AFileName.trimmed();
    // Three sources in order: a named file, lines already in Arquivo, and the download address.
    // Lines already in Arquivo are not parsed here; the result then only tells whether records are
    // loaded.
    if (!nome.isEmpty()) {
        const QFileInfo fi(nome);
        if (!fi.isFile())
            throw EVUZoIBPTax(QStringLiteral("Arquivo informado \"%1\" não encontrando!").arg(AFileName));
        // Path, size and date together stand for the content: an unchanged file is not read again,
        // however often the caller opens it.
        const bool mesmo = m_itens.Count() > 0 && fi.absoluteFilePath() == m_arquivoLido && fi.size() == m_tamanhoLido
                           && fi.lastModified() == m_dataLido;
        // The same refused file is not parsed again for every item.
        if (fi.absoluteFilePath() == m_arquivoRecusado && fi.size() == m_tamanhoRecusado
            && fi.lastModified() == m_dataRecusado)
            throw EVUZoIBPTax(m_erroRecusa);
        if (!mesmo) {
            QFile f(nome);
            if (!f.open(QIODevice::ReadOnly))
                throw EVUZoIBPTax(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(AFileName, f.errorString()));
            // ImportarArquivo reads its lines from Arquivo, so the new lines have to go in before
            // it is known whether they are accepted.
            const QStringList anterior = Arquivo;
            Arquivo = Linhas(DecodificarArquivo(f.readAll()));
            try {
                if (Arquivo.join(QString()).trimmed().isEmpty())
                    throw EVUZoIBPTax(QStringLiteral("Tabela IBPT recusada: o arquivo \"%1\" está vazio.%2")
                                          .arg(AFileName, TabelaAnterior()));
                ImportarArquivo();
            } catch (const EVUZoIBPTax &e) {
                Arquivo = anterior;
                // m_arquivoLido keeps naming the earlier file, whose records are still in use. The
                // refusal lapses as soon as the size or date of this file changes.
                m_arquivoRecusado = fi.absoluteFilePath();
                m_tamanhoRecusado = fi.size();
                m_dataRecusado = fi.lastModified();
                m_erroRecusa = e.message();
                throw;
            }
            m_arquivoRecusado.clear();
            m_arquivoLido = fi.absoluteFilePath();
            m_tamanhoLido = fi.size();
            m_dataLido = fi.lastModified();
        }
    } else if (Arquivo.isEmpty()) {
        if (URLDownload.trimmed().isEmpty())
            throw EVUZoIBPTax(QStringLiteral("URL para download da tabela IBPT não foi informada!"));
        DownloadTabela();
    }
    return m_itens.Count() > 0;
}

bool TVUZoIBPTax::DownloadTabela()
{
    const QString url = URLDownload.trimmed();
    if (url.isEmpty())
        throw EVUZoIBPTax(QStringLiteral("URL do arquivo .csv não foi informado em \"URLDownload!\""));
    TIBPTaxResposta resp;
    try {
        // A Buscador that is set takes the place of the HTTP client; a NetError from either is
        // turned into EVUZoIBPTax.
        resp = Buscador ? Buscador(url) : BuscarPorHttp(url);
    } catch (const pdv::net::NetError &e) {
        throw EVUZoIBPTax(QStringLiteral("Erro ao baixar a tabela IBPT: %1").arg(e.message()));
    }
    if (resp.Status < 200 || resp.Status > 299)
        throw EVUZoIBPTax(QStringLiteral("Erro HTTP %1 ao baixar a tabela IBPT de \"%2\"").arg(resp.Status).arg(url));
    const QByteArray tipo = resp.ContentType.toLower();
    const QByteArray inicio = resp.Corpo.left(256).trimmed().toLower();
    if (tipo.contains("text/html") || inicio.startsWith("<!doctype html") || inicio.startsWith("<html"))
        throw EVUZoIBPTax(QStringLiteral("O endereço \"%1\" devolveu uma página HTML e não a tabela IBPT").arg(url));
    // tipo is already in lower case, so "charset=UTF-8" matches too. Another charset, or none,
    // means Windows-1252.
    const bool utf8 = tipo.contains("charset=utf-8") || tipo.contains("charset=\"utf-8\"");
    QByteArray corpo = resp.Corpo;
    if (utf8 && corpo.startsWith("\xEF\xBB\xBF"))
        corpo.remove(0, 3);
    const QStringList anterior = Arquivo;
    Arquivo = Linhas(utf8 ? QString::fromUtf8(corpo) : win1252::decode(corpo));
    try {
        if (Arquivo.join(QString()).trimmed().isEmpty())
            throw EVUZoIBPTax(
                QStringLiteral("Tabela IBPT recusada: a tabela baixada de \"%1\" está vazia.%2").arg(url, TabelaAnterior()));
        ImportarArquivo();
    } catch (const EVUZoIBPTax &) {
        Arquivo = anterior;
        throw;
    }
    // The records no longer come from a file; without this, AbrirTabela would take the last file
    // read for the loaded table and not read it.
    m_arquivoLido.clear();
    return true;
}

bool TVUZoIBPTax::Procurar(const QString &ACodigo, QString &ex, QString &descricao, int &tabela, double &aliqFedNac,
                           double &aliqFedImp, double &aliqEstadual, double &aliqMunicipal, bool BuscaParcial) const
{
    if (m_itens.Count() == 0)
        throw EVUZoIBPTax(QStringLiteral("Tabela de itens ainda não foi aberta!"));
    const QString codigo = ACodigo.trimmed();
    // Walks the table in file order and takes the first record that fits, so of several records
    // with one NCM the first answers. With BuscaParcial, "0101" also fits "01012100". Without a
    // match the output arguments keep their old values.
    for (int i = 0; i < m_itens.Count(); ++i) {
        const TVUZoIBPTaxRegistro &r = m_itens.Items(i);
        const QString ncm = r.NCM.trimmed();
        const bool achou = ncm.compare(codigo, Qt::CaseInsensitive) == 0 || (BuscaParcial && ncm.contains(codigo));
        if (!achou)
            continue;
        ex = r.Excecao;
        descricao = r.Descricao;
        tabela = int(r.Tabela);
        aliqFedNac = r.FederalNacional;
        aliqFedImp = r.FederalImportado;
        aliqEstadual = r.Estadual;
        aliqMunicipal = r.Municipal;
        return true;
    }
    return false;
}
