/*
 * Keeps each record as a row of variants in the order of the field list, so a field's index in the
 * definitions is also its index in each row. Filling runs in a fixed order: define the fields,
 * open the table, append a record, then set its fields by name on that last record. Readers and
 * the text dump find the values through the same positions.
 */
#include "fiscal/danfe/DanfeDataSet.h"

#include "platform/base/Format.h"

#include <QDateTime>
#include <stdexcept>

void TDanfeDataSet::DefinirCampos(const QList<TCampoDANFe> &ACampos)
{
    // Rows already stored were laid out by the old field positions, so they go with the old
    // definitions.
    m_campos = ACampos;
    m_registros.clear();
}

void TDanfeDataSet::Recriar()
{
    m_registros.clear();
    m_aberto = true;
}

// The row takes its size from the field list at this moment, so the fields must be defined first.
void TDanfeDataSet::Adicionar() { m_registros.append(QVector<QVariant>(m_campos.size())); }

int TDanfeDataSet::IndiceCampo(const QString &ACampo) const
{
    for (int i = 0; i < m_campos.size(); ++i) {
        // Names match without regard to case, and of two equal names the first wins.
        if (m_campos[i].Nome.compare(ACampo, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TDanfeDataSet::Definir(const QString &ACampo, const QVariant &AValor)
{
    const int i = IndiceCampo(ACampo);
    // A table without records raises the same error as an unknown field, since there is no current
    // record to write to.
    if (i < 0 || m_registros.isEmpty())
        throw std::logic_error(QStringLiteral("Campo %1 não existe em %2").arg(ACampo, m_nome).toStdString());
    m_registros.last()[i] = AValor;
}

QVariant TDanfeDataSet::Valor(int ARegistro, const QString &ACampo) const
{
    if (ARegistro < 0 || ARegistro >= m_registros.size())
        return {};
    const int i = IndiceCampo(ACampo);
    return i < 0 ? QVariant() : m_registros[ARegistro][i];
}

static QString NomeTipo(const TCampoDANFe &c)
{
    switch (c.Tipo) {
    case TTipoCampoDANFe::String: return QStringLiteral("String[%1]").arg(c.Tamanho);
    case TTipoCampoDANFe::Float: return QStringLiteral("Float");
    case TTipoCampoDANFe::Integer: return QStringLiteral("Integer");
    case TTipoCampoDANFe::Boolean: return QStringLiteral("Boolean");
    case TTipoCampoDANFe::DateTime: return QStringLiteral("DateTime");
    case TTipoCampoDANFe::Blob: return QStringLiteral("Blob");
    case TTipoCampoDANFe::Graphic: return QStringLiteral("Graphic[%1]").arg(c.Tamanho);
    }
    return QString();
}

static QString TextoDump(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("<nulo>");
    switch (v.typeId()) {
    case QMetaType::Double: return FloatToStr(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toString();
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        // A date variant without a valid date is not a null variant in Qt 6, so it gets its own
        // mark here.
        return v.toDateTime().isValid() ? v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                        : QStringLiteral("<sem data>");
    case QMetaType::QByteArray: return QStringLiteral("<%1 bytes>").arg(v.toByteArray().size());
    default: break;
    }
    QString s = v.toString();
    // Escaping the line breaks keeps each field on one line of the dump.
    s.replace(u'\r', QLatin1String("\\r"));
    s.replace(u'\n', QLatin1String("\\n"));
    return u'"' + s + u'"';
}

QString TDanfeDataSet::Dump() const
{
    QString out = QStringLiteral("[%1] %2 registro(s)\n").arg(m_nome).arg(m_registros.size());
    for (int r = 0; r < m_registros.size(); ++r) {
        out += QStringLiteral("#%1\n").arg(r + 1);
        for (int c = 0; c < m_campos.size(); ++c)
            out += QStringLiteral("%1 (%2) = %3\n").arg(m_campos[c].Nome, NomeTipo(m_campos[c]), TextoDump(m_registros[r][c]));
    }
    return out;
}
