/*
 * Builds access keys for the event tests and runs openssl, xmlsec1 and xmllint on the XML they
 * produce. Call faltando first and skip the test if it returns a text, since the other methods of
 * Ferramentas start those programs without looking for them. Each Ferramentas object works in its
 * own temporary directory: texts go there as files, and a program's exit code becomes the result.
 * The first signing creates the certificate, and later ones on the same object reuse it.
 */
#pragma once
// Test helpers for the signed fiscal messages: a throw-away A1 certificate
// made with openssl, enveloped signing and verification with xmlsec1, and
// schema validation with xmllint against the official schemas.

#include <QFile>
#include "tests/support/Caminhos.h"
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace evento_teste {

// Ends with a slash, so callers append the schema's file name directly.
inline QString pastaSchemas(const char *pacote)
{
    return pdv::test::schemasDir() + QLatin1Char('/') + QLatin1String(pacote) + QLatin1Char('/');
}

// A valid 44-digit access key for the given fields (check digit computed).
inline QString montarChave(int cUF, const QString &aamm, const QString &cnpj, int modelo, int serie, int nNF)
{
    // The widths 2+4+14+2+3+9+1+8 make 43 digits, and the check digit is the 44th. aamm and cnpj
    // are inserted as given, so they must already have 4 and 14 digits. The last two parts are
    // fixed, so equal arguments give equal keys.
    const QString base = QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0')) + aamm + cnpj
        + QStringLiteral("%1").arg(modelo, 2, 10, QLatin1Char('0')) + QStringLiteral("%1").arg(serie, 3, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(nNF, 9, 10, QLatin1Char('0')) + QStringLiteral("1") + QStringLiteral("12345678");
    int soma = 0, peso = 2;
    for (int i = int(base.size()) - 1; i >= 0; --i) {
        soma += base[i].digitValue() * peso;
        // Weights run from 2 to 9 and start again at 2, counted from the rightmost digit.
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so they become 0. For
    // state 35, 2603, CNPJ 11222333000181, model 65, series 1 and number 123 the sum is 502, the
    // remainder 7 and the digit 4.
    return base + QString::number(resto < 2 ? 0 : 11 - resto);
}

// An empty enveloped-signature template for the element with this Id.
inline QString modeloSignature(const QString &id)
{
    // The digest, signature value and certificate are empty for xmlsec1 to fill in. The
    // enveloped-signature transform leaves the Signature itself out of the digest.
    return QStringLiteral(
               "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
               "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod>"
               "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
               "<Reference URI=\"#%1\"><Transforms>"
               "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
               "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform></Transforms>"
               "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod>"
               "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
               "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>")
        .arg(id);
}

// Make one per test or helper call; it cannot be copied, because it owns a QTemporaryDir.
class Ferramentas {
public:
    // Empty when every tool is there; otherwise the reason to skip.
    static QString faltando()
    {
        for (const char *cmd : {"openssl", "xmlsec1", "xmllint"}) {
            if (QStandardPaths::findExecutable(QLatin1String(cmd)).isEmpty())
                return QStringLiteral("comando %1 não instalado").arg(QLatin1String(cmd));
        }
        return {};
    }

    // Runs a command; its exit code 0 gives true, else the output in `saida`.
    bool executar(const QString &cmd, const QStringList &args, QString &saida) const
    {
        QProcess p;
        // Lets criarCertificado use plain names such as key.pem and keeps those files out of the
        // source tree.
        p.setWorkingDirectory(m_dir.path());
        p.start(cmd, args);
        p.waitForFinished(60000);
        // Filled on success too, so judge by the return value and not by whether the text is
        // empty.
        saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    bool criarCertificado(QString &erro)
    {
        // The path is stored only after both openssl commands succeed, so a failed attempt is
        // repeated on the next call.
        if (!m_pfx.isEmpty())
            return true;
        // -nodes leaves the key without a password, so the next command can read it without
        // prompting.
        if (!executar(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out", "cert.pem",
                       "-days", "2", "-subj", "/CN=LOJA TESTE:11222333000181"},
                      erro))
            return false;
        // The export password must match the one that assinar passes to xmlsec1.
        if (!executar(QStringLiteral("openssl"),
                      {"pkcs12", "-export", "-inkey", "key.pem", "-in", "cert.pem", "-out", "cert.pfx",
                       "-passout", "pass:1234"},
                      erro))
            return false;
        m_pfx = m_dir.filePath(QStringLiteral("cert.pfx"));
        return true;
    }

    // Overwrites an earlier file of the same name and returns the full path for the command line.
    QString gravar(const QString &nome, const QString &texto) const
    {
        QFile f(m_dir.filePath(nome));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(texto.toUtf8());
        return f.fileName();
    }

    // Signs every element `no` (local name, NF-e namespace) that has a
    // template after it.
    bool assinar(const QString &xml, const QString &no, QString &assinado, QString &erro)
    {
        if (!criarCertificado(erro))
            return false;
        const QString entrada = gravar(QStringLiteral("modelo.xml"), xml);
        const QString saida = m_dir.filePath(QStringLiteral("assinado.xml"));
        // Id is an ordinary attribute to xmlsec1 unless --id-attr names it for this element;
        // without that the reference "#ID..." would not resolve.
        if (!executar(QStringLiteral("xmlsec1"),
                      {"--sign", "--pkcs12", m_pfx, "--pwd", "1234", "--id-attr:Id",
                       "http://www.portalfiscal.inf.br/nfe:" + no, "--output", saida, entrada},
                      erro))
            return false;
        QFile f(saida);
        f.open(QIODevice::ReadOnly);
        assinado = QString::fromUtf8(f.readAll());
        return true;
    }

    // The test certificate is self-signed, so --insecure skips the check of its chain. Success
    // shows that the content matches the signature and the embedded certificate, not who signed
    // it.
    bool verificar(const QString &xml, const QString &no, QString &erro)
    {
        const QString arq = gravar(QStringLiteral("verificar.xml"), xml);
        return executar(QStringLiteral("xmlsec1"),
                        {"--verify", "--insecure", "--enabled-key-data", "x509", "--id-attr:Id",
                         "http://www.portalfiscal.inf.br/nfe:" + no, arq},
                        erro);
    }

    // xmllint runs in the temporary directory, so xsd must be an absolute path.
    bool validar(const QString &xml, const QString &xsd, QString &erro)
    {
        const QString arq = gravar(QStringLiteral("validar.xml"), xml);
        return executar(QStringLiteral("xmllint"), {"--noout", "--schema", xsd, arq}, erro);
    }

    // Checks XML syntax alone, with no schema.
    bool bemFormado(const QString &xml, QString &erro)
    {
        const QString arq = gravar(QStringLiteral("forma.xml"), xml);
        return executar(QStringLiteral("xmllint"), {"--noout", arq}, erro);
    }

private:
    // Deleted together with the object, including the key and the certificate.
    QTemporaryDir m_dir;
    QString m_pfx;
};

}
