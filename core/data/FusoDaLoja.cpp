#include "core/data/FusoDaLoja.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/FusoHorario.h"
#include "fiscal/services/ChaveAcesso.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ExceptionGuard.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include <cstdlib>
#include <ctime>

namespace {

// The machine's own TZ (set or not, and its text) and the one this process
// put in its place (empty: none).
struct ZonaDaMaquina {
    bool tinha = false;
    QByteArray valor;
    QByteArray posta;
};

ZonaDaMaquina &Maquina()
{
    static ZonaDaMaquina z;
    return z;
}

// Qt reads TZ again at each local-time conversion; the C library (and with it
// the embedded engine's clock) only when told.
void PoeZona(bool tem, const QByteArray &valor)
{
    if (tem)
        qputenv("TZ", valor);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace

QByteArray ZonaPosixDoFuso(int segundos)
{
    const int minutos = std::abs(segundos) / 60;
    QString nome = FormatarFuso(segundos).remove(QLatin1Char(':'));
    if (minutos % 60 == 0)
        nome.chop(2);
    // POSIX counts hours west of UTC: "-03:00" is "3".
    QString aOeste = QString::number(minutos / 60);
    if (minutos % 60)
        aOeste += QStringLiteral(":%1").arg(minutos % 60, 2, 10, QLatin1Char('0'));
    if (segundos > 0)
        aOeste.prepend(QLatin1Char('-'));
    return (QLatin1Char('<') + nome + QLatin1Char('>') + aOeste).toLatin1();
}

QString FusoDaLoja(pdv::db::Database &banco, int codEmpresa)
{
    pdv::db::Transaction tr(&banco);
    tr.setReadOnly(true);
    pdv::db::Query q(&banco, &tr);
    q.setSQL(QStringLiteral("SELECT P.TIMEZONE, E.CODIGO_MUNICIPIO, P.ESTADO_NFE, E.EST_EMP FROM EMPRESA E "
                            "LEFT JOIN PARAMETROS P ON P.COD_EMP = E.COD_EMP WHERE E.COD_EMP = :EMP"));
    q.paramByName(QStringLiteral("EMP")).setInteger(codEmpresa);
    q.open();
    if (q.isEmpty()) {
        tr.commit();
        return QString();
    }
    const QString timezone = q.field(0).asString().trimmed();
    QString uf = CodigoUFToUF(q.field(1).asString().trimmed().left(2).toInt());
    for (int i = 2; i <= 3 && uf.isEmpty(); ++i)
        uf = q.field(i).asString().trimmed();
    tr.commit();
    // The very choice the NFC-e set-up makes for the documents' date-times.
    return FusoConfigurado(timezone.isEmpty() ? TTimeZoneModoDeteccao::tzPCN : TTimeZoneModoDeteccao::tzManual,
                           timezone, uf, QDateTime::currentDateTimeUtc());
}

void AplicaFusoDaLoja(const QString &fuso)
{
    ZonaDaMaquina &m = Maquina();
    const bool tem = qEnvironmentVariableIsSet("TZ");
    const QByteArray atual = qgetenv("TZ");
    // TZ not as this process left it: the machine's (or a test's) zone.
    if (m.posta.isEmpty() || !tem || atual != m.posta) {
        m.tinha = tem;
        m.valor = atual;
        m.posta.clear();
    }
    // Back to the machine's zone, to compare with it.
    const QByteArray antes = m.posta;
    if (!m.posta.isEmpty()) {
        PoeZona(m.tinha, m.valor);
        m.posta.clear();
    }
    static const QRegularExpression forma(QStringLiteral("^[+-]\\d\\d:\\d\\d$"));
    const int loja = FusoEmSegundos(fuso.trimmed());
    if (forma.match(fuso.trimmed()).hasMatch() && QDateTime::currentDateTime().offsetFromUtc() != loja) {
        m.posta = ZonaPosixDoFuso(loja);
        PoeZona(true, m.posta);
    }
    // The main window's clock, read before, on the new zone at once.
    if (m.posta != antes && dDataHoraAtual.isValid())
        dDataHoraAtual = QDateTime::currentDateTime();
}

QString ConfereRelogioDoServidor(pdv::db::Database &banco)
{
    if (!banco.connected() || !pdv::db::isServerName(banco.databaseName()))
        return QString();
    pdv::db::Transaction tr(&banco);
    tr.setReadOnly(true);
    pdv::db::Query q(&banco, &tr);
    q.setSQL(QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE"));
    q.open();
    const QDateTime servidor = q.field(0).asDateTime();
    tr.commit();
    const QDateTime loja = QDateTime::currentDateTime();
    if (std::abs(servidor.secsTo(loja)) < 30 * 60)
        return QString();
    const QString formato = QStringLiteral("dd/MM/yyyy hh:mm:ss");
    return QStringLiteral("O relógio do servidor do banco de dados [%1] marca %2 e o da loja %3 (fuso %4).\r"
                          "As datas e horas que o banco preenche sozinho seguem o servidor: acerte a data, a hora "
                          "ou o fuso horário do servidor para os da loja.")
        .arg(banco.databaseName(), servidor.toString(formato), loja.toString(formato),
             FormatarFuso(loja.offsetFromUtc()));
}

bool DefineFusoDaLojaPeloBanco(pdv::db::Database &banco, int codEmpresa)
{
    if (!banco.connected())
        return false;
    QString fuso;
    try {
        fuso = FusoDaLoja(banco, codEmpresa);
    } catch (const std::exception &) {
        // Unreadable settings are told by the steps that need them.
        return false;
    }
    if (fuso.isEmpty())
        return false;
    AplicaFusoDaLoja(fuso);
    try {
        const pdv::ini::IniFile ini(CaminhoArquivoIni(QStringLiteral("VidOdo.ini")));
        if (ini.value(QStringLiteral("ConfiguracaoLocal"), QStringLiteral("FusoLoja")).trimmed() != fuso)
            GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"),
                          QStringLiteral("FusoLoja"), fuso);
    } catch (const std::exception &) {
        // Only the next start's early lines miss it; the settings' own check tells of the file.
    }
    return true;
}

void DefineFusoDaLoja(int codEmpresa)
{
    if (!DM || !DefineFusoDaLojaPeloBanco(DM->IBDatabase, codEmpresa))
        return;
    // Noted once per run and server: the start-up comes here twice.
    static QStringList conferidos;
    for (pdv::db::Database *banco : {&DM->IBDatabase, &DM->IBDatabaseServer}) {
        if (conferidos.contains(banco->databaseName()))
            continue;
        try {
            const QString nota = ConfereRelogioDoServidor(*banco);
            conferidos << banco->databaseName();
            if (!nota.isEmpty())
                ExceptionGuard::errorLog().write(QStringLiteral("DM"), nota);
        } catch (const std::exception &) {
            // A server that does not answer is told by the steps that need it.
        }
    }
}

void AplicaFusoGuardado()
{
    const pdv::ini::IniFile ini(CaminhoArquivoIni(QStringLiteral("VidOdo.ini")));
    const QString fuso = ini.value(QStringLiteral("ConfiguracaoLocal"), QStringLiteral("FusoLoja")).trimmed();
    if (!fuso.isEmpty())
        AplicaFusoDaLoja(fuso);
}
