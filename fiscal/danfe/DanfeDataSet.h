#pragma once
// One named in-memory table the DANFC-e layouts print from: its fields (name,
// type, declared size) in definition order and its records. A field a
// filling rule does not set stays null (a layout reads it as "" or 0).
//
// Texts are kept whole: the declared sizes describe the layout's columns
// only, so no printed fiscal text is ever cut short.

#include "platform/print/ReportModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

enum class TTipoCampoDANFe : uint8_t { String, Float, Integer, Boolean, DateTime, Blob, Graphic };

struct TCampoDANFe {
    QString Nome;
    TTipoCampoDANFe Tipo = TTipoCampoDANFe::String;
    int Tamanho = 0; // declared size of a text or picture field
};

class TDanfeDataSet : public pdv::print::DataSource {
public:
    explicit TDanfeDataSet(const QString &ANome) : m_nome(ANome) {}

    const QString &Nome() const { return m_nome; }
    const QList<TCampoDANFe> &Campos() const { return m_campos; }

    // Field definitions (for the tables whose fields are defined on filling).
    void DefinirCampos(const QList<TCampoDANFe> &ACampos);
    // Empties the table and opens it again: no records.
    void Recriar();
    bool Aberto() const { return m_aberto; }
    // A new record at the end, every field null; it becomes the current one.
    void Adicionar();
    // Sets a field of the current record; an unknown name is a programming
    // error (std::logic_error).
    void Definir(const QString &ACampo, const QVariant &AValor);
    void DefinirTexto(const QString &ACampo, const QString &AValor) { Definir(ACampo, AValor); }

    int RecordCount() const { return int(m_registros.size()); }
    bool Vazio() const { return m_registros.isEmpty(); }
    // A field of a record (null when not set or out of range).
    QVariant Valor(int ARegistro, const QString &ACampo) const;
    // A field of the first record.
    QVariant Valor(const QString &ACampo) const { return Valor(0, ACampo); }
    QString Texto(const QString &ACampo, int ARegistro = 0) const { return Valor(ARegistro, ACampo).toString(); }
    double Numero(const QString &ACampo, int ARegistro = 0) const { return Valor(ARegistro, ACampo).toDouble(); }

    // pdv::print::DataSource
    int rowCount() const override { return RecordCount(); }
    QVariant value(int row, const QString &field) const override { return Valor(row, field); }

    // "[Nome] n registro(s)", then per record "#i" and one line per field:
    // "Campo (Tipo[n]) = valor": texts in quotes with CR and LF as "\r" and
    // "\n", numbers as printed, null as "<nulo>", a zero date as "<sem data>".
    QString Dump() const;

private:
    int IndiceCampo(const QString &ACampo) const;

    QString m_nome;
    QList<TCampoDANFe> m_campos;
    QList<QVector<QVariant>> m_registros;
    bool m_aberto = false;
};
