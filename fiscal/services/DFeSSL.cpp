/*
 * Supplies the fallback behaviour of the SSL service: operations that must produce something
 * raise, while certificate queries answer with empty values. AssinarDocumento and ValidarDocumento
 * add no work of their own but route to the virtual Assinar and Validar, so a derived service that
 * overrides those two gets both variants. The factory sits in one process-wide slot that
 * CriarDFeSSL reads at the time of the call, so it has to be set before a service is created.
 */
#include "fiscal/services/DFeSSL.h"

#include "platform/xml/XmlDom.h"

#include "fiscal/services/VUZoDFeException.h"

void TDFeSSL::NaoImplementado(const char *operacao) const
{
    throw EVUZoDFeException(QStringLiteral("Serviço SSL sem implementação para a operação: %1")
                                .arg(QString::fromLatin1(operacao)));
}

void TDFeSSL::CarregarCertificado() { NaoImplementado("CarregarCertificado"); }
void TDFeSSL::DescarregarCertificado() {}
QString TDFeSSL::CertCNPJ() { return QString(); }
// A default QDateTime is invalid, which makes the expiry check in TransmitirEnvelope pass over it.
QDateTime TDFeSSL::CertDataVenc() { return QDateTime(); }
QString TDFeSSL::CertSubjectName() { return QString(); }
QString TDFeSSL::CertRazaoSocial() { return QString(); }
QString TDFeSSL::CertNumeroSerie() { return QString(); }
QString TDFeSSL::CertIssuerName() { return QString(); }
void TDFeSSL::ValidarCNPJCertificado(const QString &) { NaoImplementado("ValidarCNPJCertificado"); }

QByteArray TDFeSSL::Assinar(const QByteArray &, const QString &, const QString &, const QString &,
                            const QString &, const QString &, const QString &)
{
    NaoImplementado("Assinar");
}

bool TDFeSSL::Validar(const QByteArray &, const QString &, QString &)
{
    NaoImplementado("Validar");
}

std::shared_ptr<xml::Document> TDFeSSL::AssinarDocumento(const QByteArray &ConteudoXML, const QString &docElement,
                                                         const QString &infElement, QByteArray &Texto)
{
    Texto = Assinar(ConteudoXML, docElement, infElement);
    // Null tells the caller that Texto is the whole result.
    return nullptr;
}

bool TDFeSSL::ValidarDocumento(const xml::Document &Documento, const QString &ArqSchema, QString &MsgErro)
{
    return Validar(Documento.toXml().toUtf8(), ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const QByteArray &, QString &, const QString &, const QString &,
                                  const QString &, const QString &, const QString &)
{
    NaoImplementado("VerificarAssinatura");
}

QByteArray TDFeSSL::CalcHash(const QByteArray &, TSSLDgst, TSSLHashOutput, bool)
{
    NaoImplementado("CalcHash");
}

TDFeSSL::TRespostaHTTP TDFeSSL::Enviar(const QByteArray &, const QString &, const QString &, const QString &,
                                       const QString &)
{
    NaoImplementado("Enviar");
}

namespace {
TDFeSSLFabrica &fabricaSSL()
{
    // Built on first use, so setting the factory during static initialisation also works.
    static TDFeSSLFabrica fabrica;
    return fabrica;
}
}

void DefinirFabricaDFeSSL(TDFeSSLFabrica fabrica) { fabricaSSL() = std::move(fabrica); }

std::unique_ptr<TDFeSSL> CriarDFeSSL()
{
    if (fabricaSSL()) {
        // A factory that returns null falls through to the base class, so the caller gets an
        // object either way.
        if (auto ssl = fabricaSSL()())
            return ssl;
    }
    return std::make_unique<TDFeSSL>();
}
