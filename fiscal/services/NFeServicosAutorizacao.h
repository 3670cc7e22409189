#pragma once
// The services of the road of a note: authorization, receipt queries,
// document consultation, number-range voiding and event sending. Here they
// hold their place in the service holder with their status, layout and
// file names; their exchanges are not available yet, so running one raises
// the base's "não implementado" text instead of pretending to work.

#include "fiscal/services/NFeWebService.h"

#include <cstdint>

class TEventoNFe;
class TNotasFiscais;

class TNFeRecepcao : public TNFeWebService {
public:
    TNFeRecepcao(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais);
    QString ClassName() const override { return QStringLiteral("TNFeRecepcao"); }
    void Clear() override;

    QString Lote;
    bool Sincrono = false;
    bool Zipado = false;
    QString Recibo() const { return m_recibo; }
    int cStat() const { return m_cStat; }

private:
    TNotasFiscais &m_notasFiscais;
    QString m_recibo;
    int m_cStat = 0;
};

class TNFeRetRecepcao : public TNFeWebService {
public:
    TNFeRetRecepcao(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais);
    QString ClassName() const override { return QStringLiteral("TNFeRetRecepcao"); }
    void Clear() override;

    QString Recibo;

private:
    TNotasFiscais &m_notasFiscais;
};

class TNFeRecibo : public TNFeWebService {
public:
    TNFeRecibo(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais);
    QString ClassName() const override { return QStringLiteral("TNFeRecibo"); }
    void Clear() override;

    QString Recibo;

private:
    TNotasFiscais &m_notasFiscais;
};

class TNFeConsulta : public TNFeWebService {
public:
    TNFeConsulta(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais);
    QString ClassName() const override { return QStringLiteral("TNFeConsulta"); }
    void Clear() override;

    QString NFeChave;
    bool ExtrairEventos = false;

private:
    TNotasFiscais &m_notasFiscais;
};

class TNFeInutilizacao : public TNFeWebService {
public:
    explicit TNFeInutilizacao(TVUZoNFe *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeInutilizacao"); }
    void Clear() override;
};

class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TVUZoNFe *AOwner, TEventoNFe &AEvento);
    QString ClassName() const override { return QStringLiteral("TNFeEnvEvento"); }
    void Clear() override;

    int64_t idLote = 0;

private:
    TEventoNFe &m_evento;
};
