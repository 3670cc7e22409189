#pragma once
// Webhook registrations: the URL to which the provider posts notices of
// received payments, for a PIX key or for a charge, and the list of
// registrations of a period.

#include "pix/VUZoPIXSchemaPartes.h"
#include "pix/VUZoPIXSchemasConsulta.h"

// "webhookUrl", "chave", "criacao" (wall-clock time written with "Z"); no
// setter checks anything.
class TVUZoPIXWebhook : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXWebhook(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    bool IsEmpty() const override { return fwebhookUrl.isEmpty() && fchave.isEmpty() && !fcriacao.isValid(); }

    QString webhookUrl() const { return fwebhookUrl; }
    void setwebhookUrl(const QString &v) { fwebhookUrl = v; }
    QString chave() const { return fchave; }
    void setchave(const QString &v) { fchave = v; }
    QDateTime criacao() const { return fcriacao; }
    void setcriacao(const QDateTime &v) { fcriacao = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fwebhookUrl, fchave;
    QDateTime fcriacao;
};

// The body of a registration (only the URL is meant to be set).
class TVUZoPIXWebhookRequest : public TVUZoPIXWebhook {
public:
    using TVUZoPIXWebhook::TVUZoPIXWebhook;
};
class TVUZoPIXWebhookResponse : public TVUZoPIXWebhook {
public:
    using TVUZoPIXWebhook::TVUZoPIXWebhook;
};
class TVUZoPIXWebhookCobResponse : public TVUZoPIXWebhook {
public:
    using TVUZoPIXWebhook::TVUZoPIXWebhook;
};

class TVUZoPIXWebhookLista : public TVUZoPIXSchemaArrayOf<TVUZoPIXWebhook> {
public:
    explicit TVUZoPIXWebhookLista(const QString &ArrayName = QStringLiteral("webhooks")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// Once not empty, "inicio" and "fim" are both written (an unset one as the
// zero date-time).
class TVUZoPIXWebhookParametros : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXWebhookParametros(const QString &ObjectName = QStringLiteral("parametros"))
        : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override { return !finicio.isValid() && !ffim.isValid() && fpaginacao.Vazia(); }
    QDateTime inicio() const { return finicio; }
    void setinicio(const QDateTime &v) { finicio = v; }
    QDateTime fim() const { return ffim; }
    void setfim(const QDateTime &v) { ffim = v; }
    TVUZoPIXPaginacao &paginacao() { return fpaginacao(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QDateTime finicio, ffim;
    TVUZoPIXParte<TVUZoPIXPaginacao> fpaginacao{QStringLiteral("paginacao")};
};

class TVUZoPIXWebhookConsultados
    : public TVUZoPIXResultadoConsulta<TVUZoPIXWebhookParametros, TVUZoPIXWebhookLista> {
public:
    explicit TVUZoPIXWebhookConsultados(const QString &ObjectName = QString())
        : TVUZoPIXResultadoConsulta(ObjectName, QStringLiteral("webhooks")) {}
    TVUZoPIXWebhookLista &webhooks() { return lista(); }
};
