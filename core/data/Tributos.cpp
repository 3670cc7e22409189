// Tax and fiscal look-ups: IBPT burden per item, municipality code, GTIN,
// pending NFC-e, fiscal stock movement type of a sale.
#include "core/data/Tributos.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/data/untFuncoesBanco.h"
#include "core/routines/ConfigRemota.h"
#include "core/routines/Download.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "fiscal/services/IBPTax.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ExceptionGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <map>
#include <memory>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;

namespace {

// Holds the replacement set by DefineVersaoIBPT, empty until then. Living inside the function, it
// is ready even for a call made during static initialisation.
std::function<QString()> &FonteVersao()
{
    static std::function<QString()> f;
    return f;
}

std::function<void()> &FonteAtualizacao()
{
    static std::function<void()> f;
    return f;
}

// The module's IBPT component with the index built over its records.
struct TabelaIBPT {
    // Weak, so the entry does not keep the connection alive and can tell when it has ended.
    std::weak_ptr<const void> vida; // the module's register connection
    TVUZoIBPTax componente;
    // The values are positions in the component's list, so they hold only for the table they were
    // built from; after a new read IndexaTabela has to run again.
    QHash<QString, int> porNCM;    // NCM -> record
    QString arquivo;               // the file the index was built from
    // Written only after a successful read, so together with the state they name what the index
    // really holds.
    QString versao, estado;        // of the loaded table
    QString atualizadaVersao;      // version the refresh already ran for
    QString recusadaVersao, recusadaEstado; // of a table file refused
};

// What the last read of a table file left out, or why it was refused.
struct LeituraIBPT {
    // False together with a text in `recusa` means the file as a whole was refused; `linhas` can
    // have entries even when it was read.
    bool lida = false;
    QString recusa;
    QStringList linhas;
};

std::map<const TDM *, std::unique_ptr<TabelaIBPT>> &Tabelas()
{
    // Allocated and not deleted, so the components are not destroyed during the program's exit.
    static auto *t = new std::map<const TDM *, std::unique_ptr<TabelaIBPT>>;
    return *t;
}

// Gives the module's entry and makes an empty one when there is none for its present connection.
// The reference stops being valid once the module gets another connection and this is called
// again, so it should not be stored.
TabelaIBPT &TabelaDoModulo(TDM &dm)
{
    auto &tabelas = Tabelas();
    const std::weak_ptr<const void> vida = dm.IBDatabase.lifeToken();
    auto it = tabelas.find(&dm);
    // The address alone is not enough, as a new module may be placed where an old one was. Neither
    // owner coming before the other means that both tokens belong to the same connection.
    const bool valida = it != tabelas.end() && !it->second->vida.expired() &&
                        !it->second->vida.owner_before(vida) && !vida.owner_before(it->second->vida);
    if (!valida) {
        // Entries of ended connections are dropped first. The one of this address may still be
        // alive under another connection, which is why it is assigned over and not just inserted.
        for (auto j = tabelas.begin(); j != tabelas.end();)
            j = j->second->vida.expired() ? tabelas.erase(j) : std::next(j);
        auto nova = std::make_unique<TabelaIBPT>();
        nova->vida = vida;
        it = tabelas.insert_or_assign(&dm, std::move(nova)).first;
    }
    return *it->second;
}

// The first folder holding the file wins, so a copy in the current folder hides those in the other
// two. Empty when none has it.
QString ProcuraArquivoIBPT(const QString &nome)
{
    for (const QString &pasta : PastasTabelaIBPT()) {
        const QString caminho = QDir(pasta).filePath(nome);
        if (QFileInfo(caminho).isFile())
            return caminho;
    }
    return QString();
}

// The records by NCM: the row without exception code wins; without one, the
// first row of the NCM (what the component's own search would give).
void IndexaTabela(TabelaIBPT &t)
{
    t.porNCM.clear();
    const TVUZoIBPTaxRegistros &itens = t.componente.Itens();
    t.porNCM.reserve(itens.Count());
    for (int i = 0; i < itens.Count(); ++i) {
        const TVUZoIBPTaxRegistro &r = itens.Items(i);
        // Rows of the other tables stay out, so that their codes cannot answer a search by NCM.
        if (r.Tabela != TVUZoIBPTaxTabela::tabNCM)
            continue;
        const QString ncm = r.NCM.trimmed();
        auto it = t.porNCM.find(ncm);
        if (it == t.porNCM.end())
            t.porNCM.insert(ncm, i);
        else if (!itens.Items(it.value()).Excecao.trimmed().isEmpty() && r.Excecao.trimmed().isEmpty())
            it.value() = i;
    }
}

// Reads the table file into the module's component and index. A refused
// file leaves the table read before (of this state) in use.
LeituraIBPT CarregaTabela(TabelaIBPT &t, const QString &caminho, const QString &versao)
{
    LeituraIBPT r;
    // The callback holds a reference to the local `r`, so it is taken off again on the refused and
    // on the successful path before `r` goes out of scope.
    t.componente.OnErroImportacao = [&r](const QString &, const QString &erro) { r.linhas << erro; };
    try {
        t.componente.AbrirTabela(caminho);
    } catch (const EVUZoIBPTax &e) {
        t.componente.OnErroImportacao = nullptr;
        // Remembers the refusal by version and state, which lets BuscaTaxImposto skip the file
        // until one of them changes.
        t.recusadaVersao = versao;
        t.recusadaEstado = sEstadoEmpresa;
        // A table of another state must not answer for this one; an empty `arquivo` marks the
        // entry as having no table.
        if (t.estado != sEstadoEmpresa)
            t.arquivo.clear();
        r.recusa = e.message();
        ExceptionGuard::errorLog().write(QStringLiteral("BuscaTaxImposto"), caminho + QStringLiteral(": ") + r.recusa,
                                         DataHoraAtualLogs());
        return r;
    }
    t.componente.OnErroImportacao = nullptr;
    // The index is rebuilt before the entry is marked with the new file, version and state, the
    // values by which BuscaTaxImposto decides that no read is needed.
    IndexaTabela(t);
    t.arquivo = caminho;
    t.versao = versao;
    t.estado = sEstadoEmpresa;
    r.lida = true;
    // Bad rows do not refuse the file: the others are in use, and those left out go to the log in
    // one entry.
    if (!r.linhas.isEmpty())
        ExceptionGuard::errorLog().write(QStringLiteral("BuscaTaxImposto"),
                                         caminho + QStringLiteral(": linhas não lidas: ") + r.linhas.join(QStringLiteral("; ")),
                                         DataHoraAtualLogs());
    return r;
}

// The version known without asking the network: the one of this run, else
// the one the last run stored.
QString VersaoIBPTLocal()
{
    // A source that was set decides alone: when it gives an empty text, the stored version is not
    // consulted.
    if (FonteVersao())
        return FonteVersao()();
    return pdv::ini::readValue(CaminhoArquivoIni(QStringLiteral("derereririv.ini")), QStringLiteral("ConfiguracaoLocal"),
                               QStringLiteral("VersaoIBPT"))
        .trimmed();
}

} // namespace

TVUZoIBPTax &TDM::VUZoIBPTax1()
{
    return TabelaDoModulo(*this).componente;
}

QStringList PastasTabelaIBPT()
{
    // The order is the order of search. The current folder is asked for on every call, so it
    // follows a change made during the run.
    return {QDir::currentPath(), PastaZelkorPaf(), PastaZelkorSoft()};
}

// An empty function takes the replacement away: BuscaTaxImposto goes back to RetornaVersaoIBPT and
// VersaoIBPTLocal to the stored value.
void DefineVersaoIBPT(std::function<QString()> versao)
{
    FonteVersao() = std::move(versao);
}

void DefineAtualizacaoIBPT(std::function<void()> atualiza)
{
    FonteAtualizacao() = std::move(atualiza);
}

// Adds the national federal, state and municipal values of the NCM's row. It gives 0 as well when
// the module, version, file or NCM is missing and on any exception, so the caller cannot tell an
// absent row from a burden of zero.
double BuscaTaxImposto(const QString &sNCM, int iCodProduto)
{
    try {
        if (!DM)
            return 0;
        QString ncm = sNCM;
        // The product's NCM is looked up with the shared qAjuda and IBTRAux, so a caller that
        // passes no NCM should not be in the middle of using them.
        if (ncm.isEmpty())
            ncm = BuscaNCMProduto(iCodProduto, DM->qAjuda, DM->IBTRAux);
        MensagemDebug(QStringLiteral("BuscaTaxImposto.0"));

        const QString versao = FonteVersao() ? FonteVersao()() : RetornaVersaoIBPT();
        if (versao.isEmpty())
            return 0;
        TabelaIBPT &t = TabelaDoModulo(*DM);
        // The table is read when the version or the state changes, not per
        // item; a missing file triggers one refresh per version in the run.
        // A refused file is not read again for every item: the table read
        // before for this state stays in use, as the refusal says.
        const bool recusada = t.recusadaVersao == versao && t.recusadaEstado == sEstadoEmpresa;
        // For a second item with the same version and state the test is false and the search goes
        // straight to the index; a change of either one reads a file again.
        if (!recusada && (t.arquivo.isEmpty() || t.versao != versao || t.estado != sEstadoEmpresa)) {
            const QString nome = QStringLiteral("TabelaIBPTax") + sEstadoEmpresa + versao + QStringLiteral(".csv");
            QString caminho = ProcuraArquivoIBPT(nome);
            if (caminho.isEmpty() && t.atualizadaVersao != versao) {
                // Marked before the refresh runs, so one that throws or brings nothing is not
                // repeated for the next item of the same version.
                t.atualizadaVersao = versao;
                if (FonteAtualizacao())
                    FonteAtualizacao()();
                else
                    AtualizaTabelaIBPT();
                // The refresh may have brought the file, so the folders are searched once more.
                caminho = ProcuraArquivoIBPT(nome);
            }
            // A missing file gives 0 even if the table of an earlier version is loaded, unlike a
            // refused one. The next item searches the folders again, without another refresh.
            if (caminho.isEmpty())
                return 0;
            CarregaTabela(t, caminho, versao);
        }
        // Reached also after a refused read: the earlier table goes on answering if it is of this
        // state, otherwise there is nothing to search.
        if (t.arquivo.isEmpty() || t.estado != sEstadoEmpresa)
            return 0;
        // Trimmed like the keys in IndexaTabela, or a code with blanks at its ends would not be
        // found.
        const auto it = t.porNCM.constFind(ncm.trimmed());
        if (it == t.porNCM.constEnd())
            return 0;
        const TVUZoIBPTaxRegistro &r = t.componente.Itens().Items(it.value());
        return r.FederalNacional + r.Estadual + r.Municipal;
    } catch (...) {
        return 0;
    }
}

void AvisaTabelaIBPT()
{
    try {
        if (!DM)
            return;
        // The local version is enough here, so this check does not wait for the network.
        const QString versao = VersaoIBPTLocal();
        if (versao.isEmpty() || sEstadoEmpresa.isEmpty())
            return;
        const QString caminho =
            ProcuraArquivoIBPT(QStringLiteral("TabelaIBPTax") + sEstadoEmpresa + versao + QStringLiteral(".csv"));
        // Nothing is said about a missing file: BuscaTaxImposto tries to refresh it when an item
        // needs it.
        if (caminho.isEmpty())
            return;
        TabelaIBPT &t = TabelaDoModulo(*DM);
        // Read even if the table is already loaded, because the rows left out are known only from
        // a read. The entry stays filled, so an item of the same version and state needs no second
        // read.
        const LeituraIBPT r = CarregaTabela(t, caminho, versao);
        const QString arquivo = QDir::toNativeSeparators(caminho);
        if (!r.lida) {
            MensagemAtencao(QStringLiteral("A tabela IBPT ") + arquivo + QStringLiteral(" não foi lida.\r") + r.recusa +
                            QStringLiteral("\rOs itens ficam sem o valor aproximado dos tributos até que a tabela seja "
                                           "corrigida."));
            return;
        }
        if (r.linhas.isEmpty())
            return;
        constexpr int kMostradas = 10;
        QString texto = QStringLiteral("A tabela IBPT %1 foi lida sem %2 linha(s) com erro; os produtos desses NCM "
                                       "ficam sem o valor aproximado dos tributos:")
                            .arg(arquivo)
                            .arg(r.linhas.size());
        for (int i = 0; i < r.linhas.size() && i < kMostradas; ++i)
            texto += QLatin1Char('\r') + r.linhas.at(i);
        // With 23 bad rows the message shows 10 and adds "... e mais 13 linha(s)"; the log has
        // them all.
        if (r.linhas.size() > kMostradas)
            texto += QStringLiteral("\r... e mais %1 linha(s).").arg(r.linhas.size() - kMostradas);
        MensagemAtencao(texto);
    } catch (const std::exception &e) {
        ExceptionGuard::errorLog().write(QStringLiteral("AvisaTabelaIBPT"), TextoErro(e), DataHoraAtualLogs());
    }
}

// The two texts go in and out: they come back completed and in capitals, and with the table's own
// spelling when a row was found. The result is the code of that row, or 0 when none was found or
// the database failed.
int BuscaCodigoMunicipio(QString &sCidade, QString &sEstado, int iCodigo, int iPadrao)
{
    static const QSet<QString> variantes = {
        QStringLiteral("S.R. DAS MANGABEIRAS"), QStringLiteral("SAO R.DAS MANGABEIRAS"),
        QStringLiteral("S,R DAS MANGABEIRAS"), QStringLiteral("S R DAS MANGABEIRAS"),
        QStringLiteral("SAO RAIMUNDO DAS MANGABEI")};
    if (!DM)
        return 0;
    QString cidade = sCidade, estado = sEstado;
    try {
        // These spellings would not match the table's name, so they are exchanged for the full
        // one, and the state is set with it whatever was given.
        if (variantes.contains(cidade.trimmed())) {
            cidade = QStringLiteral("SAO RAIMUNDO DAS MANGABEIRAS");
            estado = QStringLiteral("MA");
        }
        // City and state are completed separately: a city given without its state is searched in
        // the company's state.
        if (cidade.isEmpty())
            cidade = DM->RetornaStringTabela(QStringLiteral("CID_EMP"), QStringLiteral("EMPRESA"),
                                             QStringLiteral("COD_EMP"), iCodEmpresa);
        if (estado.isEmpty())
            estado = DM->RetornaStringTabela(QStringLiteral("EST_EMP"), QStringLiteral("EMPRESA"),
                                             QStringLiteral("COD_EMP"), iCodEmpresa);
    } catch (const std::exception &) {
        sCidade = cidade;
        sEstado = estado;
        return 0;
    }
    // The search by name compares for equality, so the text is brought to one form before it.
    cidade = RemoveAcentos(cidade).toUpper();
    estado = estado.toUpper();
    sCidade = cidade;
    sEstado = estado;

    // By name, then by the default code, then by 5208707; a code already
    // tried ends the search (the default itself may be missing).
    QSet<int> tentados;
    // A positive iCodigo is tried in place of the name. With 0 and default 100 the order is name,
    // 100, 5208707; with 50 and 100 it is 50, 100, 5208707. Without a default the search ends
    // after the first try, and 5208707 is not reached.
    int codigo = iCodigo;
    int padrao = iPadrao;
    for (;;) {
        if (codigo > 0 && tentados.contains(codigo))
            return 0;
        try {
            ReiniciaTransacao(DM->IBTRAux);
            Query &q = DM->qAjuda;
            q.close();
            q.setTransaction(&DM->IBTRAux);
            if (codigo > 0) {
                q.setSQL(QStringLiteral("select descricao, uf, codigo_municipio from municipios where codigo_municipio = :1"));
                q.paramByName(QStringLiteral("1")).setInteger(codigo);
            } else {
                q.setSQL(QStringLiteral("select descricao, uf, codigo_municipio from municipios where descricao = :1 and uf = :2"));
                q.paramByName(QStringLiteral("1")).setString(cidade);
                q.paramByName(QStringLiteral("2")).setString(estado);
            }
            q.open();
            if (!q.isEmpty()) {
                // The fields are copied before the close and the commit, after which the row can
                // no longer be read.
                sCidade = q.fieldByName(QStringLiteral("DESCRICAO")).asString();
                sEstado = q.fieldByName(QStringLiteral("UF")).asString();
                const int r = q.fieldByName(QStringLiteral("CODIGO_MUNICIPIO")).asInteger();
                q.close();
                DM->IBTRAux.commit();
                return r;
            }
            q.close();
            DM->IBTRAux.commit();
        } catch (const std::exception &) {
            // IBTRAux is shared, so the failed transaction is ended here and not left running for
            // the next user. The search stops without trying the other codes.
            DesfazTransacao(DM->IBTRAux);
            return 0;
        }
        if (codigo > 0)
            tentados.insert(codigo);
        // Moves the next candidate up. Once 5208707 has failed, it comes round again and the test
        // at the top of the loop ends the search.
        codigo = padrao;
        padrao = 5208707;
        if (codigo <= 0)
            return 0;
    }
}

bool ValidaGTIN(const QString &sCodigo)
{
    if (sCodigo.trimmed().isEmpty())
        return false;
    // Counted on the text as given: blanks around a valid code make it fail, here by the length or
    // below by the digits.
    const int n = sCodigo.size();
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return false;
    int soma = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = sCodigo.at(i);
        // Compared with '0' and '9' because QChar::isDigit also accepts digits of other scripts,
        // which the subtraction of '0' below would turn into wrong values.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Weights 3 and 1 alternate from the digit left of the check digit.
    for (int i = n - 2, peso = 3; i >= 0; --i, peso = 4 - peso)
        soma += (sCodigo.at(i).unicode() - '0') * peso;
    // For 12345670 the sum is 21+6+15+4+9+2+3 = 60, so 10 - 0 gives 10 and the outer remainder
    // turns it into the check digit 0. Without that remainder, codes ending in 0 would fail.
    return (10 - soma % 10) % 10 == sCodigo.at(n - 1).unicode() - '0';
}

// Counts the sales of the company in use. A failed read also gives 0, so 0 does not prove that
// nothing is pending.
int ContaNFCePendentes()
{
    if (!DM)
        return 0;
    try {
        DM->ConfereConexao();
        ReiniciaLeitura(DM->IBTRConsultaDM);
        Query &q = DM->IBSConsultaDM;
        q.close();
        // Pending means numbered, of either environment, without protocol and not marked
        // INUTILIZADA. Null and empty protocol are tested apart because in SQL a null does not
        // equal ''.
        q.setSQL(QStringLiteral("SELECT COUNT(*) NFCE_NAO_AUTORIZADO\n"
                                "FROM VENDAS V\n"
                                " WHERE NFCE_NUM > 0 and (NFCE_AMBIENTE = 'P' OR NFCE_AMBIENTE = 'H') \n"
                                "AND COD_EMP = :CODEMP\n"
                                "AND (NFCE_PROTOCOLO IS NULL or NFCE_PROTOCOLO = '')\n"
                                "AND INUTILIZADA = 'N'"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        // COUNT without grouping returns one row even when no sale matches, so the field can be
        // read without testing for empty.
        const int r = q.field(0).asInteger();
        q.close();
        DM->IBTRConsultaDM.commit();
        return r;
    } catch (const std::exception &) {
        DesfazTransacao(DM->IBTRConsultaDM);
        return 0;
    }
}

void AtualizaESVendaFiscal(int iCodVenda)
{
    if (!DM)
        return;
    try {
        // The till is searched by its code and the company together; the sale below is found by
        // its code alone.
        const Complemento empresa = {{QStringLiteral("COD_EMP"), iCodEmpresa}};
        const int esCaixa = DM->RetornaIntegerTabela(QStringLiteral("COD_ES"), QStringLiteral("CAIXA"),
                                                     QStringLiteral("COD_CAI"), iCodCaixa, empresa);
        const int esFiscal = DM->RetornaIntegerTabela(QStringLiteral("COD_ES_F"), QStringLiteral("CAIXA"),
                                                      QStringLiteral("COD_CAI"), iCodCaixa, empresa);
        const int esVenda = DM->RetornaIntegerTabela(QStringLiteral("COD_ES"), QStringLiteral("VENDAS"),
                                                     QStringLiteral("COD_VEN"), iCodVenda);
        // Nothing to do without a fiscal type, when it is also the till's normal one, or when the
        // sale already has it. With fiscal 7 and till and sale 5 the sale becomes 7, and a second
        // call changes nothing.
        if (esFiscal <= 0 || esFiscal == esCaixa || esFiscal == esVenda)
            return;
        ReiniciaTransacao(DM->IBTransaction1);
        Query &q = DM->QConsulta1;
        q.close();
        q.setSQL(QStringLiteral("UPDATE VENDAS SET COD_ES = :COD_ES\n WHERE COD_VEN = :COD_VEN;"));
        q.paramByName(QStringLiteral("COD_ES")).setInteger(esFiscal);
        q.paramByName(QStringLiteral("COD_VEN")).setInteger(iCodVenda);
        q.execSQL();
        DM->IBTransaction1.commit();
    } catch (const std::exception &e) {
        // Rolled back before the message, so the transaction does not stay open while the window
        // waits for the user.
        DesfazTransacao(DM->IBTransaction1);
        MensagemAtencao(QStringLiteral("Erro ao Atualizar ES!\r") + TextoErro(e), QString(), false, 10);
    }
}

QString ConsultaNCMWeb(const QString &)
{
    return QString();
}
