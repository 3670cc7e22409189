/*
 * Builds the texts of static and dynamic PIX QR codes for the configured receiver, and keeps the
 * two-way link between the component and its provider adapter. Both generators log the call, check
 * the receiver, fill a BR Code object and log the resulting text, so name and city must be set
 * beforehand. An EVUZoPixException met on the way goes through DispararExcecao, which logs it
 * before throwing. The receiver's own setters throw directly, without a log line.
 */
#include "pix/engine/VUZoPIXCD.h"

#include "pix/VUZoPIXBRCode.h"
#include "pix/VUZoPIXUtil.h"
#include "pix/engine/VUZoPIXPSP.h"
#include "platform/base/DocumentChecks.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

QString nomeDemangle(const char *mangled)
{
    int status = 0;
    // With a null buffer __cxa_demangle allocates the result with malloc, so it must be released
    // with free, after the copy into out. On failure the mangled name is used, and freeing a null
    // pointer does nothing.
    char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && name ? name : mangled);
    std::free(name);
    return out;
}

} // namespace

// The base class has a virtual function, so typeid gives the class of the actual object and a
// derived adapter is logged under its own name.
QString TVUZoComponent::ClassName() const { return nomeDemangle(typeid(*this).name()); }

QString PixNomeExcecao(const EVUZoPixException &e) { return nomeDemangle(typeid(e).name()); }

// ---- recebedor

void TVUZoPixRecebedor::Clear() { *this = TVUZoPixRecebedor(); }

void TVUZoPixRecebedor::setNome(const QString &v)
{
    fNome = PixTextoASCII(v.trimmed().left(25));
}

void TVUZoPixRecebedor::setCidade(const QString &v)
{
    fCidade = PixTextoASCII(v.trimmed().left(15));
}

void TVUZoPixRecebedor::setUF(const QString &v)
{
    const QString t = v.trimmed().toUpper();
    if (t == fUF)
        return;
    // Empty text clears the state. The check sees the trimmed upper-case form, so " sp " is tested
    // and stored as "SP"; a refused value leaves the old one in place.
    if (!t.isEmpty() && !UFValida(t))
        throw EVUZoPixException(QStringLiteral("UF inválida: %1").arg(v));
    fUF = t;
}

void TVUZoPixRecebedor::setCEP(const QString &v) { fCEP = SomenteDigitos(v); }

void TVUZoPixRecebedor::setCodCategoriaComerciante(int v)
{
    if (v != 0 && (v < 100 || v > 9999))
        throw EVUZoPixException(QStringLiteral("MCC fora da Faixa, 0100-9999"));
    fCodCategoriaComerciante = v;
}

// ---- componente

TVUZoPixCD::TVUZoPixCD() = default;

TVUZoPixCD::~TVUZoPixCD()
{
    // The adapter keeps a pointer back to this component and must be told before it goes.
    if (fPSP)
        fPSP->RemoverComponente(this);
}

void TVUZoPixCD::setPSP(TVUZoPSP *APSP)
{
    if (APSP == fPSP)
        return;
    RegistrarLog(APSP ? QStringLiteral("Atribuindo PSP: %1, Nome: %2").arg(APSP->ClassName(), APSP->Name())
                      : QStringLiteral("Atribuindo PSP: Nil"));
    if (TVUZoPSP *antigo = fPSP) {
        // Cleared before the old adapter is told, so that a call back to setPSP(nullptr) would end
        // at the equality test above.
        fPSP = nullptr;
        if (antigo->VUZoPixCD() == this)
            antigo->setVUZoPixCD(nullptr);
    }
    // Set before the new adapter is linked, for the same reason: a call back with this adapter
    // finds it already in place and returns.
    fPSP = APSP;
    if (APSP && APSP->VUZoPixCD() != this)
        APSP->setVUZoPixCD(this);
    // Runs once both sides are linked, and also after a detach with a null adapter.
    if (OnQuandoAlterarPSP)
        OnQuandoAlterarPSP();
}

void TVUZoPixCD::RemoverPSP(TVUZoPSP *APSP)
{
    // An adapter that is no longer the current one must not cut the link to its successor.
    if (APSP != fPSP)
        return;
    RegistrarLog(QStringLiteral("Removendo PSP: %1, Nome: %2").arg(APSP->ClassName(), APSP->Name()));
    fPSP = nullptr;
}

void TVUZoPixCD::RegistrarLog(const QString &ALinha, int aNivelLog)
{
    bool tratado = false;
    // The hook gets each line whatever its level; NivelLog limits only the file. At NivelLog 1 a
    // level 2 line reaches the hook but is not written.
    if (QuandoGravarLog)
        QuandoGravarLog(ALinha, tratado);
    if (tratado || fNivelLog < aNivelLog || fArqLOG.trimmed().isEmpty())
        return;
    QFile f(fArqLOG);
    // The log is a help, never a reason for a charge to fail.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString linha =
        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz")) + QStringLiteral(" - ") + ALinha;
    // The file is opened without the Text flag, so the line ending is written out in full and is
    // the same on each platform.
    f.write(linha.toUtf8() + "\r\n");
}

void TVUZoPixCD::DispararExcecao(const EVUZoPixException &e)
{
    RegistrarLog(PixNomeExcecao(e) + QStringLiteral(": ") + e.message(), 1);
    // A plain "throw e" throws the declared type and would cut a derived exception down to
    // EVUZoPixException. The casts keep the two known subclasses, so callers can still catch them
    // separately; a new subclass needs its own cast here.
    if (const auto *http = dynamic_cast<const EVUZoPixHttpException *>(&e))
        throw *http;
    if (const auto *psp = dynamic_cast<const EVUZoPSPException *>(&e))
        throw *psp;
    throw e;
}

void TVUZoPixCD::ChecarRecebedor(QStringList &erros) const
{
    // Adds to the list instead of throwing, so that the caller can report these errors together
    // with its own.
    if (fRecebedor.Nome().isEmpty())
        erros << QStringLiteral("Nome do Recebedor não informado");
    if (fRecebedor.Cidade().isEmpty())
        erros << QStringLiteral("Cidade do Recebedor não informada");
}

QString TVUZoPixCD::GerarQRCodeEstatico(Currency Valor, const QString &infoAdicional, const QString &TxId)
{
    // DispararExcecao never returns, so fPSP is not null below.
    if (!fPSP)
        DispararExcecao(EVUZoPixException(QStringLiteral("Componente VUZoPSP não atribuido")));
    return GerarQRCodeEstatico(fPSP->ChavePIX(), Valor, infoAdicional, TxId);
}

QString TVUZoPixCD::GerarQRCodeEstatico(const QString &ChavePix, Currency Valor, const QString &infoAdicional,
                                        const QString &TxId)
{
    RegistrarLog(QStringLiteral("GerarQRCodeEstatico( %1, %2, %3, %4 )")
                     .arg(ValorPixComoTexto(Valor), ChavePix, infoAdicional, TxId));
    QStringList erros;
    ChecarRecebedor(erros);
    if (ChavePix.trimmed().isEmpty())
        erros << QStringLiteral("Chave Pix não informada");
    if (TipoDaChavePix(ChavePix) == tchNenhuma)
        erros << QStringLiteral("Chave Pix inválida");
    if (!erros.isEmpty())
        DispararExcecao(EVUZoPixException(erros.join(u'\n')));

    QString texto;
    try {
        TVUZoPIXQRCodeEstatico qr;
        qr.setMerchantName(fRecebedor.Nome());
        qr.setMerchantCity(fRecebedor.Cidade());
        qr.setPostalCode(fRecebedor.CEP());
        qr.setPixKey(ChavePix);
        qr.setTransactionAmount(Valor);
        qr.setAdditionalInfo(infoAdicional);
        qr.setTxId(TxId);
        texto = qr.AsString();
    } catch (const EVUZoPixException &e) {
        DispararExcecao(e);
    }
    RegistrarLog(QStringLiteral("   ") + texto);
    return texto;
}

QString TVUZoPixCD::GerarQRCodeDinamico(const QString &Location, const QString &TxID, Currency Valor)
{
    QString linha = QStringLiteral("GerarQRCodeDinamico( ") + Location;
    if (!TxID.isEmpty())
        linha += QStringLiteral(", ") + TxID;
    if (Valor > Currency())
        linha += QStringLiteral(", ") + ValorPixComoTexto(Valor);
    RegistrarLog(linha + QStringLiteral(" )"));

    QStringList erros;
    ChecarRecebedor(erros);
    if (!erros.isEmpty())
        DispararExcecao(EVUZoPixException(erros.join(u'\n')));

    QString texto;
    try {
        // This code carries the charge's URL in place of a key, so neither an adapter nor a valid
        // key is required here.
        TVUZoPIXQRCodeDinamico qr;
        qr.setMerchantName(fRecebedor.Nome());
        qr.setMerchantCity(fRecebedor.Cidade());
        qr.setPostalCode(fRecebedor.CEP());
        qr.setURL(Location);
        if (!TxID.isEmpty())
            qr.setTxId(TxID);
        // Zero, the default of Valor, stands for no amount, and the field is then not set.
        if (!Valor.isZero())
            qr.setTransactionAmount(Valor);
        texto = qr.AsString();
    } catch (const EVUZoPixException &e) {
        DispararExcecao(e);
    }
    RegistrarLog(QStringLiteral("   ") + texto);
    return texto;
}
