#pragma once
// PAF-ECF movement file: the movement of a register that works with a fiscal
// printer, for a period, as fixed-width records R01 to R07 (identification,
// Z reductions and their totalizers, fiscal receipts and their items, other
// documents, payment means), one per line, Windows-1252, CR LF. Read from
// the fiscal-printer tables of the server database and the sales.
//
// The seven software-identification fields of R01 come from the
// installation's identity file PAF_ZELKOR.QXT in the current folder (its
// first seven lines, enciphered with the program's substitution code).
//
// The file is written under a temporary name and renamed when complete: a
// failure leaves no partial file behind.

#include "platform/base/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <stdexcept>

class TDM;

class ErroMovimentoPaf : public std::runtime_error {
public:
    explicit ErroMovimentoPaf(const QString &mensagem);
};

class TMovimentoPafEcf {
public:
    // Uses the server connection and its transactions of `dm`.
    explicit TMovimentoPafEcf(TDM &dm);

    // Writes the file of the fiscal printer NumeroECF (CAIXA.COD_CAI) of the
    // session's company for the period and tells the user. iTag 0 dates the
    // file name today, 1 with DataFinal; other values are refused. Returns
    // the path written. Database, file and identity-file errors reach the
    // caller (ErroMovimentoPaf, pdv::db::DbError).
    QString GeraMovimento(int NumeroECF, const QDate &DataInicial, const QDate &DataFinal, int iTag);

    // The records of each kind, in their source order.
    QStringList Gera_R01(int iNumECF, const QDate &DataInicial, const QDate &DataFinal);
    QStringList Gera_R02(int iNumECF, const QDate &DataInicial, const QDate &DataFinal);
    QStringList Gera_R03(int iNumECF, const QDate &DataInicial, const QDate &DataFinal);
    QStringList Gera_R04(int iNumECF, const QDate &DataInicial, const QDate &DataFinal);
    QStringList Gera_R05(int iNumECF, const QDate &DataInicial, const QDate &DataFinal);
    QStringList Gera_R06(int iNumECF, const QDate &DataInicial, const QDate &DataFinal);
    QStringList Gera_R07(int iNumECF, const QDate &DataInicial, const QDate &DataFinal);

    // INDICE_ECF.INDICE_R03 of a tax group ("" when none).
    QString BuscaIndice(int cod_cai, int cod_emp, int cod_grp);
    // The file is not signed.
    void AssinaturaDigital(const QString &sArquivo);
    void GravaArquivosPAF(const QString &sArquivoOrigem, const QString &sArquivoDestino);

    // The header fields of the fiscal printer (read by Gera_R01, or by
    // GeraMovimento before the records).
    void LeCabecalho(int iNumECF);

    // Field formats: text filled with blanks on the right, digits with
    // zeros on the left (longer values are written whole), amounts with two
    // and quantities with three decimals as digits only.
    static QString A(const QString &texto, int n);
    static QString N(const QString &texto, int n);
    static QString N(qint64 valor, int n);
    static QString V(Currency valor, int n);
    static QString Q(Currency valor, int n);
    static QString Data(const QDate &data);
    static QString Hora(const QTime &hora);
    // "<CNI><serial: last 14, or zero-filled to 14><ddmmyyyy>.TXT"
    static QString NomeArquivo(const QString &cni, const QString &serie, const QDate &data);

    // Folder of the files (C:\PAF_ECF mapped onto this machine).
    static QString PastaPaf();
    // The identity file's full name.
    static QString ArquivoIdentificacao();

    QString NS, MFA, TIPO, MARCA, MODELO, VSB, DSB, HSB, NECF, CNPJ, IE, NUSU, CNI;
    QString sNumeroSerie; // trimmed serial number (file name)

private:
    QStringList Identificacao() const;

    TDM &m_dm;
};
