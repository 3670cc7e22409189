/*
 * Cuts attribute values out of XML text, works out the UTC offset and clock time a document is
 * stamped with, and looks municipalities up in the IBGE table. The offset rules sit in the
 * FusoConfigurado that takes plain values; the overload taking a component only reads its
 * configuration and delegates. The stamping functions settle on one instant first and pass it
 * down. Both municipality lookups go through ObterConsultaIBGE, which hands out one shared object,
 * so they also share its cache file setting.
 */
#include "fiscal/services/ChaveAcesso.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/services/IBGE.h"
#include "fiscal/services/VUZoDFe.h"
#include "fiscal/services/VUZoDFeConfiguracoes.h"
#include "fiscal/services/VUZoDFeException.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <memory>

// ---- XML helpers -------------------------------------------------------------

QString ExtrairURI(const QString &AXML, const QString &AElemento, const QString &AAtributo)
{
    const QString atributo = AAtributo.isEmpty() ? QStringLiteral("Id") : AAtributo;
    int inicio = 0;
    if (!AElemento.isEmpty()) {
        // Plain text search, with positions counted from the start of AXML. In <infNFe Id="NFe35">
        // the element is at 0, the attribute at 8 and the quotes at 11 and 17, so mid(12, 5) gives
        // NFe35.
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

QString FusoConfigurado(TTimeZoneModoDeteccao AModo, const QString &ATimeZoneStr, const QString &AUF,
                        const QDateTime &AInstante)
{
    const QDateTime instante = AInstante.isValid() ? AInstante : QDateTime::currentDateTimeUtc();
    // The offset is asked for AInstante, not for today, so a zone with daylight saving gives the
    // one in force at that instant.
    if (AModo == TTimeZoneModoDeteccao::tzSistema)
        return FormatarFuso(QTimeZone::systemTimeZone().offsetFromUtc(instante));
    // A manual text that is no offset a clock keeps never reaches a document.
    if (AModo == TTimeZoneModoDeteccao::tzManual)
        if (const std::optional<int> manual = FusoDaLoja(ATimeZoneStr))
            return FormatarFuso(*manual);
    // Also reached under tzManual when FusoDaLoja refuses the text.
    const QString fuso = TimeZoneDaUF(AUF);
    return fuso.isEmpty() ? QStringLiteral("-03:00") : fuso;
}

QString FusoConfigurado(const TVUZoDFe &ADFe, int ACUF, const QDateTime &AInstante)
{
    const TWebServicesConf &ws = ADFe.Configuracoes().WebServices();
    const TTimeZoneConf &tz = ws.TimeZoneConf();
    const QString uf = ACUF > 0 ? CodigoUFToUF(ACUF) : ws.UF();
    return FusoConfigurado(tz.ModoDeteccao, tz.TimeZoneStr, uf, AInstante);
}

QDateTime DataHoraNoFuso(TTimeZoneModoDeteccao AModo, const QString &ATimeZoneStr, const QString &AUF,
                         const QDateTime &AAgora)
{
    // The clock is read once here, so the offset below belongs to the same instant that is
    // converted.
    const QDateTime agoraUtc = (AAgora.isValid() ? AAgora : QDateTime::currentDateTimeUtc()).toUTC();
    if (AModo == TTimeZoneModoDeteccao::tzSistema)
        return agoraUtc.toLocalTime();
    return RelogioNoFuso(agoraUtc, FusoConfigurado(AModo, ATimeZoneStr, AUF, agoraUtc));
}

TDateTime DataHoraNoFusoConfigurado(const TVUZoDFe &ADFe)
{
    const TWebServicesConf &ws = ADFe.Configuracoes().WebServices();
    const TTimeZoneConf &tz = ws.TimeZoneConf();
    return ToTDateTime(DataHoraNoFuso(tz.ModoDeteccao, tz.TimeZoneStr, ws.UF()));
}

void DefinirAgoraFiscal(const TVUZoDFe &ADFe, int ACUF, TDateTime &ACampo, TFusoLido &AFuso, const QDateTime &AAgora)
{
    const QDateTime agora = AAgora.isValid() ? AAgora : QDateTime::currentDateTimeUtc();
    DefinirDataHoraFiscal(ACampo, AFuso, FusoConfigurado(ADFe, ACUF, agora), agora);
}

// ---- Municipalities ------------------------------------------------------------

TVUZoIBGE &ObterConsultaIBGE(const QString &APasta)
{
    // Kept for the whole run so the table is read once; freed at exit.
    static std::unique_ptr<TVUZoIBGE> consulta;
    if (!consulta)
        consulta = std::make_unique<TVUZoIBGE>();
    // Only the file name of the current setting is kept and the folder is replaced: a cache at
    // /a/x.txt asked for with /b becomes /b/x.txt.
    QString nome = QFileInfo(consulta->CacheArquivo()).fileName();
    if (nome.isEmpty())
        nome = QStringLiteral("VUZoIBGE.txt");
    const QString pasta = APasta.trimmed().isEmpty() ? AppPaths::programFolder() : APasta.trimmed();
    // Runs on every call, so the folder of the latest call holds for every holder of the
    // reference.
    consulta->SetCacheArquivo(QDir(pasta).filePath(nome));
    return *consulta;
}

void ObterMunicipioPorCodigo(int ACodigo, QString &AUF, QString &AMunicipio, const QString &APasta,
                             bool AGerarExcecao)
{
    // Cleared first, so that no early return or failure leaves the caller's old texts behind.
    AUF.clear();
    AMunicipio.clear();
    // The first two digits are the state: 3550308 gives 35. A refused state returns before the
    // table is touched and raises nothing, even with AGerarExcecao.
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
    // Reached only after a caught error, since the normal path returns inside the try.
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
