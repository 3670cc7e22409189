#pragma once
// The text files of the TEF manager's file exchange: lines "ccc-iii = value"
// (three-digit field code, "-", three-digit index, " = ", the value), CR LF
// after every line, Windows-1252 text, the end marked by "999-999".

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tef {

// Field codes the program reads or writes.
enum CampoTef : int {
    OPERACAO = 0,       // CRT, CNF, NCN, CNC, ADM
    IDENTIFICACAO = 1,  // "hhmmss" of the request (the NSU for a cancellation)
    DOCUMENTO = 2,      // the sale code
    VALOR = 3,          // amount in cents, digits only
    STATUS = 9,         // "0" approved
    REDE = 10,
    TIPO_TRANSACAO = 11,
    NSU = 12,
    AUTORIZACAO = 13,
    DATA = 22,
    HORA = 23,
    CONTROLE = 27,
    QTD_LINHAS = 28,
    LINHA_COMPROVANTE = 29,
    MENSAGEM = 30,
    FIM = 999,
};

// One file as read.
struct ArquivoTef {
    // Index 000 of each field code, the first one met (029 lines apart).
    QMap<int, QString> campos;
    // Receipt lines: the 029 lines within the count of field 028, unquoted.
    QStringList comprovante;
    // Every line as it stands, in file order.
    QStringList linhas;
    // Invalida: the first line not understood ("linha 3: xyz").
    QString erro;

    QString valor(int campo) const { return campos.value(campo); }
    bool tem(int campo) const { return campos.contains(campo); }
    bool aprovado() const { return campos.value(STATUS) == QLatin1String("0"); }
};

enum class LeituraTef {
    Completa,   // every line well formed, ending with 999-999
    Incompleta, // no end line yet, or a line cut short: the manager is still writing
    Invalida,   // written to its end line, but a line is not "ddd-ddd = value"
};

// Reads a file's bytes. A line that does not start with "ddd-ddd" (a line
// cut in the middle of a write) or a missing "999-999" line makes the whole
// file Incompleta: it is read again later, never half-understood. A file
// that reaches its "999-999" line past a line it cannot read is Invalida:
// the manager finished it, waiting longer would not mend it.
LeituraTef LeArquivoTef(const QByteArray &bytes, ArquivoTef &arquivo);

// "ccc-iii = value" lines with CR LF, ending with "999-999 = 0".
class MontaArquivoTef {
public:
    MontaArquivoTef &campo(int codigo, const QString &valor, int indice = 0);
    QByteArray bytes() const;
    QStringList linhas() const { return m_linhas; }

private:
    QStringList m_linhas;
};

// Receipt text as the local IMPRIME files keep it: each line with CR LF, then
// one more CR LF; and back to the lines (the final empty line included).
QByteArray TextoComprovante(const QStringList &linhas);
QStringList LinhasComprovante(const QByteArray &texto);

// The amount of field 003 ("1234" cents) as the "#,##0.00" text of the
// cancellation box; an amount that is not digits shows as it came.
QString ValorCentavosFormatado(const QString &centavos);

} // namespace tef
