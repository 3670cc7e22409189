#include "fiscal/services/NFeServicosAutorizacao.h"

namespace {

void Arquivos(QString &env, QString &resp, const char *e, const char *r)
{
    env = QLatin1String(e);
    resp = QLatin1String(r);
}

} // namespace

TNFeRecepcao::TNFeRecepcao(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), m_notasFiscais(ANotasFiscais)
{
    TNFeRecepcao::Clear();
}

void TNFeRecepcao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeRecepcao;
    FPLayout = TLayOut::LayNfeRecepcao;
    Arquivos(FPArqEnv, FPArqResp, "env-lot", "rec");
    m_recibo.clear();
    m_cStat = 0;
}

TNFeRetRecepcao::TNFeRetRecepcao(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), m_notasFiscais(ANotasFiscais)
{
    TNFeRetRecepcao::Clear();
}

void TNFeRetRecepcao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeRetRecepcao;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    Arquivos(FPArqEnv, FPArqResp, "ped-rec", "pro-rec");
}

TNFeRecibo::TNFeRecibo(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), m_notasFiscais(ANotasFiscais)
{
    TNFeRecibo::Clear();
}

void TNFeRecibo::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeRecibo;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    Arquivos(FPArqEnv, FPArqResp, "ped-rec", "pro-rec");
}

TNFeConsulta::TNFeConsulta(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), m_notasFiscais(ANotasFiscais)
{
    TNFeConsulta::Clear();
}

void TNFeConsulta::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeConsulta;
    FPLayout = TLayOut::LayNfeConsulta;
    Arquivos(FPArqEnv, FPArqResp, "ped-sit", "sit");
}

TNFeInutilizacao::TNFeInutilizacao(TVUZoNFe *AOwner) : TNFeWebService(AOwner) { TNFeInutilizacao::Clear(); }

void TNFeInutilizacao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeInutilizacao;
    FPLayout = TLayOut::LayNfeInutilizacao;
    Arquivos(FPArqEnv, FPArqResp, "ped-inu", "inu");
}

TNFeEnvEvento::TNFeEnvEvento(TVUZoNFe *AOwner, TEventoNFe &AEvento) : TNFeWebService(AOwner), m_evento(AEvento)
{
    TNFeEnvEvento::Clear();
}

void TNFeEnvEvento::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeEvento;
    FPLayout = TLayOut::LayNFeEvento;
    Arquivos(FPArqEnv, FPArqResp, "ped-eve", "eve");
}
