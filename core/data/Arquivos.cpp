#include "core/data/Arquivos.h"

#include "core/data/UDM.h"
#include "core/routines/untFuncoes.h"
#include "platform/paths/WindowsPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using pdv::db::Query;

QString RetornaArquivoBanco(const QString &sTipo, const QString &sPrefixo, int iCodEmp)
{
    if (!DM)
        return QString();
    const int codEmp = iCodEmp == 0 ? iCodEmpresa : iCodEmp;
    const QString subPasta =
        sTipo.toUpper() == QLatin1String("CERTIFICADO_A1") ? QStringLiteral("Certificados\\") : QString();
    try {
        DM->ConfereConexao();
        // Reads only: no disk write of its own in the middle of an emission.
        ReiniciaLeitura(DM->IBTransLayout);
        // The newest upload of the role names the copy and gives its content,
        // so name and content always belong to the same row.
        Query &q = DM->qArquivo;
        q.close();
        q.setSQL(QStringLiteral("select * from arquivos\nwhere cod_emp = :COD_EMP and tipo = :TIPO\n"
                                "order by data desc nulls last, codigo desc"));
        q.paramByName(QStringLiteral("COD_EMP")).setInteger(codEmp);
        q.paramByName(QStringLiteral("TIPO")).setString(sTipo);
        q.open();
        if (q.isEmpty()) {
            q.close();
            DM->IBTransLayout.commit();
            return QString();
        }
        // Only the file name: a stored name may not lead out of the folder.
        QString nome = q.fieldByName(QStringLiteral("NOME")).asString().trimmed();
        nome = nome.mid(std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\'))) + 1);
        if (nome == QLatin1String("..") || nome == QLatin1String("."))
            nome.clear();
        if (nome.isEmpty() || nome.toUpper().contains(QLatin1String("PDF"))) {
            q.close();
            DM->IBTransLayout.commit();
            return QString();
        }
        const QDateTime data = q.fieldByName(QStringLiteral("DATA")).value().asDateTime();
        const QString carimbo = SomenteNumeros(data.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        const QString windows = QStringLiteral("c:\\Temp\\") + subPasta + sPrefixo + carimbo + nome;
        const QString local = pdv::paths::mapPath(windows);
        if (QFileInfo::exists(local)) {
            q.close();
            DM->IBTransLayout.commit();
            return local;
        }
        const QByteArray conteudo = q.fieldByName(QStringLiteral("ARQUIVO")).asBytes();
        q.close();
        DM->IBTransLayout.commit();
        QDir().mkpath(QFileInfo(local).absolutePath());
        // Written whole or not at all: a half-written copy would be trusted
        // by every later call.
        QSaveFile f(local);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(conteudo);
        if (!f.commit())
            return QString();
        return QFileInfo::exists(local) ? local : QString();
    } catch (const std::exception &) {
        DM->qArquivo.close();
        if (DM->IBTransLayout.inTransaction())
            DM->IBTransLayout.rollback();
        return QString();
    }
}
