#include "fiscal/services/ChaveAcesso.h"

#include "fiscal/services/IBGE.h"
#include "fiscal/services/VUZoDFe.h"
#include "fiscal/services/VUZoDFeConfiguracoes.h"
#include "fiscal/services/VUZoDFeException.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

// ---- XML helpers -------------------------------------------------------------

QString ExtrairURI(const QString &AXML, const QString &AElemento, const QString &AAtributo)
{
    const QString atributo = AAtributo.isEmpty() ? QStringLiteral("Id") : AAtributo;
    int inicio = 0;
    if (!AElemento.isEmpty()) {
        inicio = AXML.indexOf(QLatin1Char('<') + AElemento);
        if (inicio < 0)
            return {};
    }
    const int pos = AXML.indexOf(atributo + QLatin1Char('='), inicio);
    if (pos < 0)
        return {};
    const int aspas1 = AXML.indexOf(QLatin1Char('"'), pos);
    if (aspas1 < 0)
        throw EVUZoDFeException(QStringLiteral("Não encontrei inicio do URI: aspas inicial"));
    const int aspas2 = AXML.indexOf(QLatin1Char('"'), aspas1 + 1);
    if (aspas2 < 0)
        throw EVUZoDFeException(QStringLiteral("Não encontrei inicio do URI: aspas final"));
    return AXML.mid(aspas1 + 1, aspas2 - aspas1 - 1);
}

// ---- Time zones --------------------------------------------------------------

QDateTime DataHoraNoFuso(TTimeZoneModoDeteccao AModo, const QString &ATimeZoneStr, const QString &AUF,
                         const QDateTime &AAgora)
{
    const QDateTime agoraUtc = (AAgora.isValid() ? AAgora : QDateTime::currentDateTimeUtc()).toUTC();
    if (AModo == TTimeZoneModoDeteccao::tzSistema)
        return agoraUtc.toLocalTime();
    const QString fuso = AModo == TTimeZoneModoDeteccao::tzManual ? ATimeZoneStr : TimeZoneDaUF(AUF);
    // Wall-clock time of that zone, without a zone of its own.
    const QDateTime local = agoraUtc.addSecs(-qint64(BiasDoFuso(fuso)) * 60);
    return QDateTime(local.date(), local.time());
}

TDateTime DataHoraNoFusoConfigurado(const TVUZoDFe &ADFe)
{
    const TWebServicesConf &ws = ADFe.Configuracoes().WebServices();
    const TTimeZoneConf &tz = ws.TimeZoneConf();
    return ToTDateTime(DataHoraNoFuso(tz.ModoDeteccao, tz.TimeZoneStr, ws.UF()));
}

// ---- Municipalities ------------------------------------------------------------

TVUZoIBGE &ObterConsultaIBGE(const QString &APasta)
{
    // Kept for the whole run so the table is read once; freed at exit.
    static std::unique_ptr<TVUZoIBGE> consulta;
    if (!consulta)
        consulta = std::make_unique<TVUZoIBGE>();
    QString nome = QFileInfo(consulta->CacheArquivo()).fileName();
    if (nome.isEmpty())
        nome = QStringLiteral("VUZoIBGE.txt");
    const QString pasta = APasta.trimmed().isEmpty() ? AppPaths::programFolder() : APasta.trimmed();
    consulta->SetCacheArquivo(QDir(pasta).filePath(nome));
    return *consulta;
}

void ObterMunicipioPorCodigo(int ACodigo, QString &AUF, QString &AMunicipio, const QString &APasta,
                             bool AGerarExcecao)
{
    AUF.clear();
    AMunicipio.clear();
    if (!ValidarCodigoUF(QString::number(ACodigo).left(2).toInt()))
        return;
    QString erro;
    try {
        TVUZoIBGE &ibge = ObterConsultaIBGE(APasta);
        if (ibge.BuscarPorCodigo(ACodigo) > 0) {
            AUF = ibge.Cidades().first().UF;
            AMunicipio = ibge.Cidades().first().Municipio;
        }
        return;
    } catch (const EVUZoException &e) {
        erro = e.message();
    } catch (const std::exception &e) {
        erro = QString::fromUtf8(e.what());
    }
    if (AGerarExcecao)
        throw EVUZoDFeException(erro);
}

int ObterCodigoMunicipio(const QString &AMunicipio, const QString &AUF, const QString &APasta)
{
    TVUZoIBGE &ibge = ObterConsultaIBGE(APasta);
    if (ibge.BuscarPorNome(AMunicipio, AUF) > 0)
        return ibge.Cidades().first().CodMunicipio;
    return 0;
}
