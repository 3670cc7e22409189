#pragma once
// A fiscal component for the tests: NF-e configuration, a model name, an
// optional schema name per service and an SSL service that reports a fixed
// certificate CNPJ.

#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include "fiscal/services/VUZoDFe.h"
#include "fiscal/services/VUZoNFeConfiguracoes.h"

class TSSLTeste : public TDFeSSL {
public:
    QString cnpj;
    QString CertCNPJ() override { return cnpj; }
};

class TComponenteTeste : public TVUZoDFe {
public:
    explicit TComponenteTeste(const QString &modelo = QStringLiteral("NFCe"))
        : TVUZoDFe(SemInicializar{}), m_modelo(modelo)
    {
        Inicializar();
    }

    TConfiguracoesNFe &Config() const { return static_cast<TConfiguracoesNFe &>(Configuracoes()); }
    TSSLTeste &SSLTeste() const { return static_cast<TSSLTeste &>(SSL()); }

    QString GetNomeModeloDFe() const override { return m_modelo; }
    QString GetNameSpaceURI() const override { return QStringLiteral("http://www.portalfiscal.inf.br/nfe"); }
    QString NomeServicoToNomeSchema(const QString &s) const override { return schemas.value(s); }

    QMap<QString, QString> schemas;
    QStringList log;

protected:
    std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override
    {
        return std::make_unique<TConfiguracoesNFe>(this);
    }
    std::unique_ptr<TDFeSSL> CreateSSL() override { return std::make_unique<TSSLTeste>(); }

private:
    QString m_modelo;
};
