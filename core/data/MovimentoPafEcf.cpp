/*
 * Builds a register's movement for a period as a list of text records and writes them to one file.
 * GeraMovimento drives the work: LeCabecalho loads the register's fields into members, the Gera_
 * methods turn query rows into lines, and the whole list is in memory before the file is opened.
 * The records from R02 on start with those shared members, so LeCabecalho must have run for the
 * same register first. These methods go through Percorre, which owns the transaction and the loop
 * while a lambda formats each row. Failures are thrown to the caller.
 */
#include "core/data/MovimentoPafEcf.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/base/Win1252.h"
#include "platform/db/Query.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/ui/PromptService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>

using pdv::db::Query;

// toStdString gives UTF-8, so whoever shows what() must read it back as UTF-8 to keep the accents.
ErroMovimentoPaf::ErroMovimentoPaf(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}

namespace {

// Kept in its Windows form for the messages to the user; file access goes through PastaPaf, which
// maps it onto this machine.
const QString kPastaWindows = QStringLiteral("C:\\PAF_ECF");

// Runs the statement of a group of records in its own step of the server
// transaction and hands each row to `linha`.
void Percorre(TDM &dm, const QString &sql, int iNumECF, const QDate &ini, const QDate &fim,
              const std::function<void(Query &)> &linha)
{
    // The statement must carry the four parameters bound below. The transaction stays open through
    // the loop, so `linha` must not restart or commit IBTRServer while rows are still to come.
    // BuscaIndice, called from the lambda of Gera_R05, therefore works on IBTRAuxServer.
    ReiniciaTransacao(dm.IBTRServer);
    Query q(&dm.IBDatabaseServer, &dm.IBTRServer);
    q.setSQL(sql);
    q.paramByName(QStringLiteral("DATAINICIAL")).setDate(ini);
    q.paramByName(QStringLiteral("DATAFINAL")).setDate(fim);
    q.paramByName(QStringLiteral("NUMECF")).setInteger(iNumECF);
    q.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmpresa);
    q.open();
    for (q.first(); !q.eof(); q.next())
        linha(q);
    q.close();
    // Reached only when every row was formatted; an exception from the query or from `linha` goes
    // straight to the caller.
    dm.IBTRServer.commit();
}

QString Texto(const Query &q, const char *campo)
{
    return q.fieldByName(QString::fromLatin1(campo)).asString();
}

// NULL counts as 0, so an empty counter is written as zeros and an empty flag reads as not set.
qint64 Inteiro(const Query &q, const char *campo)
{
    const pdv::db::Field f = q.fieldByName(QString::fromLatin1(campo));
    return f.isNull() ? 0 : f.asInt64();
}

Currency Valor(const Query &q, const char *campo)
{
    return q.fieldByName(QString::fromLatin1(campo)).asCurrency();
}

// A NULL date becomes eight blanks, the width of yyyyMMdd, so the fields after it keep their
// columns.
QString DataDe(const Query &q, const char *campo)
{
    const pdv::db::Field f = q.fieldByName(QString::fromLatin1(campo));
    return f.isNull() ? QString(8, QLatin1Char(' ')) : TMovimentoPafEcf::Data(f.asDate());
}

// Six blanks for NULL, as wide as HHmmss, for the same reason as in DataDe.
QString HoraDe(const Query &q, const char *campo)
{
    const pdv::db::Field f = q.fieldByName(QString::fromLatin1(campo));
    return f.isNull() ? QString(6, QLatin1Char(' ')) : TMovimentoPafEcf::Hora(f.asTime());
}

QString Digitos(const QString &mascarado)
{
    return RetiraMascara(mascarado);
}

} // namespace

// Keeps only a reference: `dm` must outlive this object.
TMovimentoPafEcf::TMovimentoPafEcf(TDM &dm) : m_dm(dm) {}

// Fills but does not cut, so a caller whose source may be longer than n shortens it with left(n)
// first, as Gera_R04 does with the customer's name.
QString TMovimentoPafEcf::A(const QString &texto, int n)
{
    return PreencheDireita(texto, QString::number(n), QStringLiteral(" "));
}

// The text form serves numbers that are read as strings, such as CUPOM_FISCAL_VEN: "123" with n =
// 6 gives "000123".
QString TMovimentoPafEcf::N(const QString &texto, int n)
{
    return PreencheEsquerda(texto, QString::number(n), QStringLiteral("0"));
}

QString TMovimentoPafEcf::N(qint64 valor, int n)
{
    return N(QString::number(valor), n);
}

// Formatting first fixes the two decimals, then the separators are dropped, which leaves the
// amount in cents: 1234.5 with n = 14 becomes "123450" and then "00000000123450".
QString TMovimentoPafEcf::V(Currency valor, int n)
{
    return N(Digitos(FormatFloat(QStringLiteral("#,##0.00"), valor)), n);
}

// Same steps as V, but the last three digits are thousandths: 1.5 with n = 7 gives "0001500".
QString TMovimentoPafEcf::Q(Currency valor, int n)
{
    return N(Digitos(FormatFloat(QStringLiteral("#,##0.000"), valor)), n);
}

// Year first, unlike the day-first date NomeArquivo puts in the file name. An invalid date gives
// an empty string, which would shift the rest of the record.
QString TMovimentoPafEcf::Data(const QDate &data)
{
    return data.toString(QStringLiteral("yyyyMMdd"));
}

QString TMovimentoPafEcf::Hora(const QTime &hora)
{
    return hora.toString(QStringLiteral("HHmmss"));
}

QString TMovimentoPafEcf::NomeArquivo(const QString &cni, const QString &serie, const QDate &data)
{
    // Trimmed first because blanks would count towards the length. The serial part then has 14
    // characters in either case: "ABC123" becomes "00000000ABC123", and a serial of 20 characters
    // loses its first 6.
    const QString s = serie.trimmed();
    const QString parte = s.size() >= 15 ? s.right(14) : N(s, 14);
    return cni.trimmed() + parte + data.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".TXT");
}

QString TMovimentoPafEcf::PastaPaf()
{
    return pdv::paths::mapPath(kPastaWindows);
}

// Depends on the current folder of the process at the time of the call. The name is resolved
// without regard to case, which matters on file systems that tell "QXT" from "qxt".
QString TMovimentoPafEcf::ArquivoIdentificacao()
{
    return pdv::paths::resolveCaseInsensitive(QDir::current().filePath(QStringLiteral("PAF_ZELKOR.QXT")));
}

// Fills the header members, already formatted, from the register's CAIXA row. Gera_R02 to Gera_R07
// put NS, MFA, MODELO and NUSU in front of their lines without reading them again, so loading one
// register and then asking for records of another would mix the two.
void TMovimentoPafEcf::LeCabecalho(int iNumECF)
{
    ReiniciaTransacao(m_dm.IBTRServer);
    Query q(&m_dm.IBDatabaseServer, &m_dm.IBTRServer);
    q.setSQL(QStringLiteral(
        "SELECT R01_NUMERO_SERIE, R01_MF_ADICIONAL, R01_TIPO_ECF, R01_MARCA_ECF, R01_MODELO_ECF, R01_VERSAO_SB, "
        "R01_DATAHORA_SB, R01_CNPJ_USUARIO, R01_IE_USUARIO, R01_NUMERO_USUARIO, CODIGO_NACIONAL_IDENTIFICACAO "
        "FROM CAIXA WHERE COD_CAI = :COD_CAI AND COD_EMP = :COD_EMP"));
    q.paramByName(QStringLiteral("COD_CAI")).setInteger(iNumECF);
    q.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmpresa);
    q.open();
    // A register without its row gives empty header fields.
    sNumeroSerie = Texto(q, "R01_NUMERO_SERIE").trimmed();
    // NS is the serial filled to 20 characters for the records; sNumeroSerie stays unfilled for
    // the file name.
    NS = A(sNumeroSerie, 20);
    MFA = A(Texto(q, "R01_MF_ADICIONAL").trimmed(), 1);
    TIPO = A(Texto(q, "R01_TIPO_ECF").trimmed(), 7);
    MARCA = A(Texto(q, "R01_MARCA_ECF").trimmed(), 20);
    MODELO = A(Texto(q, "R01_MODELO_ECF").trimmed(), 20);
    VSB = A(Texto(q, "R01_VERSAO_SB").trimmed(), 10);
    const pdv::db::Field sb = q.fieldByName(QStringLiteral("R01_DATAHORA_SB"));
    // Date and time are two fields taken from one timestamp; NULL leaves both blank at their full
    // widths.
    DSB = sb.isNull() ? QString(8, QLatin1Char(' ')) : Data(sb.asDateTime().date());
    HSB = sb.isNull() ? QString(6, QLatin1Char(' ')) : Hora(sb.asDateTime().time());
    // Comes from the argument, not from the row, so it is filled even for a register without its
    // row.
    NECF = N(iNumECF, 3);
    CNPJ = RetiraSeparadores(Texto(q, "R01_CNPJ_USUARIO")).trimmed();
    IE = A(Texto(q, "R01_IE_USUARIO").trimmed(), 14);
    NUSU = N(Inteiro(q, "R01_NUMERO_USUARIO"), 2);
    CNI = Texto(q, "CODIGO_NACIONAL_IDENTIFICACAO").trimmed();
    q.close();
    m_dm.IBTRServer.commit();
}

// Returns the seven fields in the order of the file's lines, ready to be joined into R01. Lines
// after the seventh are ignored.
QStringList TMovimentoPafEcf::Identificacao() const
{
    const QString arquivo = ArquivoIdentificacao();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroMovimentoPaf(QStringLiteral("Arquivo de identificação do programa não encontrado: ") + arquivo);
    // Splitting at LF accepts both LF and CR LF files; the loop below drops the CR that a CR LF
    // leaves behind, before it can reach DecodificaTexto.
    QStringList linhas = win1252::decode(f.readAll()).split(QLatin1Char('\n'));
    for (QString &l : linhas)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The end of the last line starts no line of its own.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    // The loop below needs indexes 0 to 6 to exist. An empty file ends here too: its single empty
    // line was removed above, which leaves 0 lines.
    if (linhas.size() < 7)
        throw ErroMovimentoPaf(QStringLiteral("Arquivo de identificação do programa incompleto (menos de 7 linhas): ")
                               + arquivo);
    QStringList campos;
    for (int i = 0; i < 7; ++i) {
        // Deciphered first, because separators and outer blanks can be recognised only in the
        // plain text.
        QString c = DecodificaTexto(linhas.at(i));
        if (i < 3)
            c = RetiraSeparadores(c);
        campos << c.trimmed();
    }
    return {campos[0], A(campos[1], 14), A(campos[2], 14), A(campos[3], 40), A(campos[4], 40), A(campos[5], 10),
            A(campos[6], 32)};
}

// Gives a single record. It reads the header itself, so afterwards the other Gera_ methods can be
// called for the same register.
QStringList TMovimentoPafEcf::Gera_R01(int iNumECF, const QDate &DataInicial, const QDate &DataFinal)
{
    LeCabecalho(iNumECF);
    return {QStringLiteral("R01") + NS + MFA + TIPO + MARCA + MODELO + VSB + DSB + HSB + NECF + CNPJ + IE
            + Identificacao().join(QString()) + Data(DataInicial) + Data(DataFinal) + QStringLiteral("3.50")};
}

QStringList TMovimentoPafEcf::Gera_R02(int iNumECF, const QDate &DataInicial, const QDate &DataFinal)
{
    QStringList r;
    Percorre(m_dm,
             QStringLiteral("SELECT CONT_REDUCAO, COO_FINAL, CONTADOR_REINICIO_OPERACAO, DATA, DATA_EMISSAO, "
                            "HORA_EMISSAO, GT_INICIAL, GT_FINAL FROM MAPA_RESUMO WHERE DATA BETWEEN :DATAINICIAL AND "
                            ":DATAFINAL AND CHECKOUT = :NUMECF AND COD_EMP = :COD_EMP ORDER BY CONT_REDUCAO"),
             iNumECF, DataInicial, DataFinal, [&](Query &q) {
                 // The amount is the difference of the two grand totals, not a stored value:
                 // GT_INICIAL 1000.00 and GT_FINAL 1250.50 give 250.50, written "00000000025050".
                 r << QStringLiteral("R02") + NS + MFA + MODELO + NUSU + N(Inteiro(q, "CONT_REDUCAO"), 6)
                         + N(Inteiro(q, "COO_FINAL"), 6) + N(Inteiro(q, "CONTADOR_REINICIO_OPERACAO"), 6)
                         + DataDe(q, "DATA") + DataDe(q, "DATA_EMISSAO") + HoraDe(q, "HORA_EMISSAO")
                         + V(Valor(q, "GT_FINAL") - Valor(q, "GT_INICIAL"), 14) + QLatin1Char(' ');
             });
    return r;
}

// One record per row of ITENS_MAPA_RESUMO, each repeating the CONT_REDUCAO of its parent. Because
// of the inner join, a reduction without such rows gives no record.
QStringList TMovimentoPafEcf::Gera_R03(int iNumECF, const QDate &DataInicial, const QDate &DataFinal)
{
    QStringList r;
    Percorre(m_dm,
             QStringLiteral("SELECT M.CONT_REDUCAO, I.INDICE_R03, I.VALOR FROM ITENS_MAPA_RESUMO I "
                            "INNER JOIN MAPA_RESUMO M ON M.CODIGO = I.CODIGO WHERE M.DATA BETWEEN :DATAINICIAL AND "
                            ":DATAFINAL AND M.CHECKOUT = :NUMECF AND I.COD_EMP = :COD_EMP ORDER BY I.CODIGO, I.COD_GRP"),
             iNumECF, DataInicial, DataFinal, [&](Query &q) {
                 r << QStringLiteral("R03") + NS + MFA + MODELO + NUSU + N(Inteiro(q, "CONT_REDUCAO"), 6)
                         + A(Texto(q, "INDICE_R03"), 7) + V(Valor(q, "VALOR"), 13);
             });
    return r;
}

// Sales without a receipt number are left out. Gera_R05 filters sales by the same conditions, so
// the items it writes belong to receipts written here; the two statements have to change together.
QStringList TMovimentoPafEcf::Gera_R04(int iNumECF, const QDate &DataInicial, const QDate &DataFinal)
{
    QStringList r;
    Percorre(m_dm,
             QStringLiteral("SELECT R04_CCF, CUPOM_FISCAL_VEN, DATA_VEN, TOTAL_VEN, DESCONTO_VEN, CANCELADA_VEN, "
                            "R04_NOME_CLIENTE, R04_CNPJ_CLIENTE FROM VENDAS WHERE DATA_VEN BETWEEN :DATAINICIAL AND "
                            ":DATAFINAL AND COD_CAI = :NUMECF AND COD_EMP = :COD_EMP AND CUPOM_FISCAL_VEN IS NOT NULL "
                            "ORDER BY COD_VEN"),
             iNumECF, DataInicial, DataFinal, [&](Query &q) {
                 const Currency total = Valor(q, "TOTAL_VEN");
                 const Currency desconto = Valor(q, "DESCONTO_VEN");
                 const QString zeros = QString(13, QLatin1Char('0'));
                 // TOTAL_VEN is taken as the net amount and the gross one is rebuilt by adding the
                 // discount: total 90.00 and discount 10.00 give "00000000010000", then
                 // "0000000001000", and "00000000009000" for the net. The two `zeros` fields do
                 // not depend on the sale.
                 r << QStringLiteral("R04") + NS + MFA + MODELO + NUSU + N(Inteiro(q, "R04_CCF"), 6)
                         + N(Texto(q, "CUPOM_FISCAL_VEN"), 6) + DataDe(q, "DATA_VEN") + V(total + desconto, 14)
                         + V(desconto, 13) + QLatin1Char('V') + zeros + QLatin1Char('V') + V(total, 14)
                         + (Inteiro(q, "CANCELADA_VEN") != 0 ? QLatin1Char('S') : QLatin1Char('N')) + zeros
                         + QLatin1Char('D') + A(Texto(q, "R04_NOME_CLIENTE").left(40), 40)
                         + N(RetiraSeparadores(Texto(q, "R04_CNPJ_CLIENTE")), 14);
             });
    return r;
}

QStringList TMovimentoPafEcf::Gera_R05(int iNumECF, const QDate &DataInicial, const QDate &DataFinal)
{
    QStringList r;
    // Every item counts: a product without a unit of measure still has its line.
    Percorre(m_dm,
             QStringLiteral("SELECT V.CUPOM_FISCAL_VEN, V.R04_CCF, I.ORDEM, P.CODIGO_BARRA_PRO, P.DESC_CUPOM, I.QUANT, "
                            "U.DESCRICAO UNIDADE, I.VALOR, I.DESCONTO, I.COD_GRP_ICMS, I.CANCELADO, "
                            "COALESCE(I.TIPO_PRODUCAO, P.TIPO_PRODUCAO) TIPO_PRODUCAO FROM ITENS_VENDA I "
                            "INNER JOIN VENDAS V ON V.COD_VEN = I.COD_VEN INNER JOIN PRODUTO P ON P.COD_PRO = I.COD_PRO "
                            "LEFT JOIN UNIDADE_MEDIDA U ON U.CODIGO = P.CODIGO_UNIDADE_SAIDA "
                            "WHERE V.DATA_VEN BETWEEN :DATAINICIAL AND :DATAFINAL AND V.COD_CAI = :NUMECF "
                            "AND V.COD_EMP = :COD_EMP AND V.CUPOM_FISCAL_VEN IS NOT NULL ORDER BY I.COD_VEN, I.ORDEM"),
             iNumECF, DataInicial, DataFinal, [&](Query &q) {
                 const Currency quant = Valor(q, "QUANT");
                 const Currency valor = Valor(q, "VALOR");
                 const Currency desconto = Valor(q, "DESCONTO");
                 // One look-up per item, made while this query is still being read. A group
                 // without an index gives "", which A turns into seven blanks.
                 const QString indice =
                     BuscaIndice(iNumECF, iCodEmpresa, int(Inteiro(q, "COD_GRP_ICMS"))).trimmed().left(7);
                 // The item's total is computed from the row: 2 units at 5.00 with a discount of
                 // 0.50 give 9.50, written "00000000000950". The production type set on the item
                 // wins over that of the product, through the COALESCE in the statement.
                 r << QStringLiteral("R05") + NS + MFA + MODELO + NUSU + N(Texto(q, "CUPOM_FISCAL_VEN"), 6)
                         + N(Inteiro(q, "R04_CCF"), 6) + N(Inteiro(q, "ORDEM"), 3) + A(Texto(q, "CODIGO_BARRA_PRO"), 14)
                         + A(Texto(q, "DESC_CUPOM"), 100) + Q(quant, 7) + A(Texto(q, "UNIDADE").left(3), 3)
                         + V(valor, 8) + V(desconto, 8) + QStringLiteral("00000000") + V(quant * valor - desconto, 14)
                         + A(indice, 7) + (Inteiro(q, "CANCELADO") == 1 ? QLatin1Char('S') : QLatin1Char('N'))
                         + QStringLiteral("0000000") + QString(13, QLatin1Char('0')) + QString(13, QLatin1Char('0'))
                         + QLatin1Char('T') + Texto(q, "TIPO_PRODUCAO").trimmed() + QLatin1Char('3')
                         + QLatin1Char('2');
             });
    return r;
}

QStringList TMovimentoPafEcf::Gera_R06(int iNumECF, const QDate &DataInicial, const QDate &DataFinal)
{
    QStringList r;
    Percorre(m_dm,
             QStringLiteral("SELECT COO, GNF, GRG, CDC, DESCRICAO, DATA_FINAL, HORA_FINAL FROM OUTROS_DOCUMENTOS_ECF "
                            "WHERE DATA_FINAL BETWEEN :DATAINICIAL AND :DATAFINAL AND COD_CAI = :NUMECF "
                            "AND COD_EMP = :COD_EMP ORDER BY CODIGO"),
             iNumECF, DataInicial, DataFinal, [&](Query &q) {
                 // Trimming before the cut to two characters keeps leading blanks from taking the
                 // place of the text.
                 r << QStringLiteral("R06") + NS + MFA + MODELO + NUSU + N(Inteiro(q, "COO"), 6)
                         + N(Inteiro(q, "GNF"), 6) + N(Inteiro(q, "GRG"), 6) + N(Inteiro(q, "CDC"), 4)
                         + A(Texto(q, "DESCRICAO").trimmed().left(2), 2) + DataDe(q, "DATA_FINAL")
                         + HoraDe(q, "HORA_FINAL");
             });
    return r;
}

QStringList TMovimentoPafEcf::Gera_R07(int iNumECF, const QDate &DataInicial, const QDate &DataFinal)
{
    QStringList r;
    Percorre(m_dm,
             QStringLiteral("SELECT COO, CCF, GNF, MEIO_PAGAMENTO, VALOR_PAGO FROM MEIOS_PAGAMENTOS_ECF "
                            "WHERE DATA BETWEEN :DATAINICIAL AND :DATAFINAL AND COD_CAI = :NUMECF "
                            "AND COD_EMP = :COD_EMP ORDER BY CODIGO"),
             iNumECF, DataInicial, DataFinal, [&](Query &q) {
                 // MEIO_PAGAMENTO is cut and then filled, so it takes 15 characters whatever its
                 // length. The closing "N" and thirteen zeros are the same for every payment.
                 r << QStringLiteral("R07") + NS + MFA + MODELO + NUSU + N(Inteiro(q, "COO"), 6)
                         + N(Inteiro(q, "CCF"), 6) + N(Inteiro(q, "GNF"), 6)
                         + A(Texto(q, "MEIO_PAGAMENTO").left(15), 15) + V(Valor(q, "VALOR_PAGO"), 13)
                         + QLatin1Char('N') + QString(13, QLatin1Char('0'));
             });
    return r;
}

QString TMovimentoPafEcf::BuscaIndice(int cod_cai, int cod_emp, int cod_grp)
{
    // Restarts and commits IBTRAuxServer, so a caller must not be reading another query in that
    // transaction.
    ReiniciaTransacao(m_dm.IBTRAuxServer);
    Query q(&m_dm.IBDatabaseServer, &m_dm.IBTRAuxServer);
    q.setSQL(QStringLiteral(
        "SELECT INDICE_R03 FROM INDICE_ECF WHERE COD_CAI = :COD_CAI AND COD_EMP = :COD_EMP AND COD_GRP = :COD_GRP"));
    q.paramByName(QStringLiteral("COD_CAI")).setInteger(cod_cai);
    q.paramByName(QStringLiteral("COD_EMP")).setInteger(cod_emp);
    q.paramByName(QStringLiteral("COD_GRP")).setInteger(cod_grp);
    q.open();
    const QString indice = Texto(q, "INDICE_R03");
    q.close();
    m_dm.IBTRAuxServer.commit();
    return indice;
}

void TMovimentoPafEcf::AssinaturaDigital(const QString &) {}

void TMovimentoPafEcf::GravaArquivosPAF(const QString &, const QString &sArquivoDestino)
{
    AssinaturaDigital(sArquivoDestino);
    PromptRequest r;
    r.titulo = QStringLiteral("Atenção");
    r.texto = QStringLiteral("Processo Concluído\r") + sArquivoDestino;
    r.informacao = true;
    PromptService::current().ask(r);
}

QString TMovimentoPafEcf::GeraMovimento(int NumeroECF, const QDate &DataInicial, const QDate &DataFinal, int iTag)
{
    // Tested before anything is read or created, so a refused iTag leaves no trace.
    if (iTag != 0 && iTag != 1)
        throw ErroMovimentoPaf(QStringLiteral("Tipo de geração do arquivo PAF-ECF inválido: %1").arg(iTag));
    // Needed here although Gera_R01 reads the header again: the file name is built from CNI and
    // sNumeroSerie before any record exists.
    LeCabecalho(NumeroECF);
    const QDate dataArquivo = iTag == 0 ? DataHoraAtual().date() : DataFinal;
    const QString nome = NomeArquivo(CNI, sNumeroSerie, dataArquivo);
    const QString pasta = PastaPaf();
    if (!QDir().mkpath(pasta))
        throw ErroMovimentoPaf(QStringLiteral("Não foi possível criar a pasta ") + kPastaWindows);

    // The order of these calls is the order of the records in the file. They all run before the
    // file is opened, so a database error leaves a file of the same name from an earlier run as it
    // was.
    QStringList linhas = Gera_R01(NumeroECF, DataInicial, DataFinal);
    linhas << Gera_R02(NumeroECF, DataInicial, DataFinal);
    linhas << Gera_R03(NumeroECF, DataInicial, DataFinal);
    linhas << Gera_R04(NumeroECF, DataInicial, DataFinal);
    linhas << Gera_R05(NumeroECF, DataInicial, DataFinal);
    linhas << Gera_R06(NumeroECF, DataInicial, DataFinal);
    linhas << Gera_R07(NumeroECF, DataInicial, DataFinal);

    const QString caminho = QDir(pasta).filePath(nome);
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        throw ErroMovimentoPaf(QStringLiteral("Não foi possível criar o arquivo ") + caminho + QStringLiteral(": ")
                               + arquivo.errorString());
    // Windows-1252 has one byte per character, so the widths that A and N count in characters hold
    // in bytes too.
    for (const QString &l : linhas)
        arquivo.write(win1252::encode(l) + "\r\n");
    // Also catches errors of the writes above, whose results are not tested: QSaveFile remembers a
    // write error and commit() then fails.
    if (!arquivo.commit())
        throw ErroMovimentoPaf(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ")
                               + arquivo.errorString());

    AssinaturaDigital(caminho);
    PromptRequest r;
    r.titulo = QStringLiteral("Atenção");
    r.informacao = true;
    // The user sees the Windows form of the path, while the caller gets the mapped one, which can
    // be opened on this machine.
    r.texto = iTag == 0 ? QStringLiteral("Arquivo(s) gerado com sucesso na pasta ") + kPastaWindows
                        : QStringLiteral("Arquivo ") + kPastaWindows + QLatin1Char('\\') + nome
            + QStringLiteral(" gerado com sucesso");
    PromptService::current().ask(r);
    return caminho;
}
