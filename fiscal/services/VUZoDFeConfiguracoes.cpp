/*
 * Holds the component's settings in groups and moves them between memory, INI files and the live
 * SSL service. A group finds its owner through the TConfiguracoes it belongs to, and setters for
 * values the SSL service also keeps pass them on at once when that service exists. Common, proxy
 * and certificate values go to fixed INI sections, the rest to the section named by SessaoIni(),
 * which is skipped when that name is empty. TArquivosConf also turns its flags into a folder tree
 * and creates it on disk, and TWebServicesConf loads the service table that TVUZoDFe searches.
 */
#include "fiscal/services/VUZoDFeConfiguracoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTime>

#include "fiscal/document/DFeConversao.h"
#include "fiscal/services/VUZoDFe.h"
#include "fiscal/services/VUZoRecursos.h"
#include "platform/base/Win1252.h"
#include "platform/paths/AppPaths.h"

namespace {

// These two sections are written and read even when Sessao() is empty.
const QString kDFe = QStringLiteral("DFe");
const QString kProxy = QStringLiteral("Proxy");

// Keeps just the ASCII digits, so "12.345/0001" becomes "123450001" and the slash cannot open
// another folder level.
QString somenteDigitos(const QString &s)
{
    QString r;
    for (QChar c : s)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

// A blank path stays empty instead of becoming "/", which would point to the root folder.
QString comBarra(const QString &pasta)
{
    QString p = pasta.trimmed();
    if (!p.isEmpty() && !p.endsWith(u'/'))
        p += u'/';
    return p;
}

// Appends a name as one more folder level.
void acrescentar(QString &pasta, const QString &parte)
{
    // An empty base gets no slash, so the result stays a relative path.
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';
    pasta += parte;
}

// mkpath also creates missing parent folders and succeeds when the folder already exists, so
// repeated calls do no harm.
void criarPasta(const QString &pasta)
{
    if (!QDir().mkpath(pasta))
        throw EVUZoDFeException(QStringLiteral("Não foi possível criar a pasta: ") + pasta);
}

// An ordinal read from an INI becomes the enumeration only when it is one of
// its values; anything else keeps the current value.
template <typename E>
E lerEnum(const TVUZoCustomIni &ini, const QString &sec, const QString &chave, E atual, int quantos)
{
    // quantos is the number of values in the enumeration, taken to start at 0 without gaps: with
    // 4, the ordinals 0 to 3 are accepted. It has to grow together with the enumeration, or new
    // values are ignored on reading.
    const int v = ini.ReadInteger(sec, chave, static_cast<int>(atual));
    return (v >= 0 && v < quantos) ? static_cast<E>(v) : atual;
}

struct UFInfo {
    const char *sigla;
    int codigo;
};
// No state has the code 0, which leaves 0 free for CodigoUF to report an unknown one.
constexpr UFInfo kUFs[] = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
};

// The base64 step turns the bytes, which may be unprintable after the XOR, into text that fits an
// INI line. An empty key skips the XOR. senhaDoIni undoes both steps and needs the same key.
QByteArray senhaParaIni(const QByteArray &senha, const QByteArray &chave)
{
    return (chave.isEmpty() ? senha : EncodeDecodeSenha(senha, chave)).toBase64();
}

QByteArray senhaDoIni(const QString &texto, const QByteArray &chave)
{
    const QByteArray bytes = QByteArray::fromBase64(texto.toLatin1());
    return chave.isEmpty() ? bytes : EncodeDecodeSenha(bytes, chave);
}

} // namespace

// XORs the text with the repeated key, so the same call encodes and decodes. A byte equal to its
// key byte is left alone, since the XOR would turn it into zero: with the key byte "1" (31 hex),
// "A" (41) becomes 70 and returns to 41, while "1" stays "1" both ways. The round trip holds for
// texts without zero bytes. An empty key returns the text unchanged.
QByteArray EncodeDecodeSenha(const QByteArray &Texto, const QByteArray &Chave)
{
    if (Texto.isEmpty() || Chave.isEmpty())
        return Texto;
    QByteArray r = Texto;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char k = Chave.at(i % Chave.size());
        if (r.at(i) != k)
            r[i] = static_cast<char>(r.at(i) ^ k);
    }
    return r;
}

QString TOrdenacaoPathItem::GetDisplayName() const
{
    switch (Item) {
    case TTagOrdenacaoPath::opNenhum: return QStringLiteral("(nenhum)");
    case TTagOrdenacaoPath::opCNPJ: return QStringLiteral("CNPJ");
    case TTagOrdenacaoPath::opModelo: return QStringLiteral("Modelo");
    case TTagOrdenacaoPath::opData: return QStringLiteral("Data");
    case TTagOrdenacaoPath::opLiteral: return QStringLiteral("Literal");
    case TTagOrdenacaoPath::opIE: return QString();
    }
    return QString();
}

// The caller fills the new item through the returned reference, as in Add().Item = t.
TOrdenacaoPathItem &TOrdenacaoPath::Add()
{
    m_itens.emplace_back();
    return m_itens.back();
}

// ---------------------------------------------------------------------------

TVUZoDFe *TGrupoConf::Dono() const { return fpConfiguracoes ? fpConfiguracoes->Owner() : nullptr; }

// Null without an owner and also while the owner is still being built, because the configuration
// is created before the SSL service. The setters test for it, and Inicializar later copies the
// values.
TDFeSSL *TGrupoConf::SSL() const
{
    TVUZoDFe *dono = Dono();
    return dono ? dono->SSLOuNulo() : nullptr;
}

// The groups take an empty name as a sign to skip the settings that belong to the session.
QString TGrupoConf::Sessao() const { return fpConfiguracoes ? fpConfiguracoes->SessaoIni() : QString(); }

// ---------------------------------------------------------------------------

TGeralConf::TGeralConf(TConfiguracoes *AConfiguracoes) : TGrupoConf(AConfiguracoes) {}

QString TGeralConf::FormatoAlertaPadrao()
{
    return QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
}

// A custom format counts only if it contains at least one of the marks; a text without them could
// show nothing about the error, so the default replaces it.
QString TGeralConf::FormatoAlerta() const
{
    static const char *const marcas[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
    if (!m_formatoAlerta.isEmpty())
        for (const char *m : marcas)
            if (m_formatoAlerta.contains(QLatin1String(m)))
                return m_formatoAlerta;
    return FormatoAlertaPadrao();
}

// This is the code given by TpEmisToStr, not the ordinal of the enumeration that GravarIni stores.
int TGeralConf::FormaEmissaoCodigo() const { return TpEmisToStr(m_formaEmissao).toInt(); }

// Sets the three libraries of a preset in one call. libCustom names no combination, so it leaves
// the three as they are and just records the choice.
void TGeralConf::SetSSLLib(TSSLLib v)
{
    // The three setters below would each derive m_sslLib from a half-changed combination, so
    // deriving is off until they are done.
    m_derivando = false;
    switch (v) {
    case TSSLLib::libNone:
        SetSSLCryptLib(TSSLCryptLib::cryNone);
        SetSSLHttpLib(TSSLHttpLib::httpNone);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsNone);
        break;
    case TSSLLib::libOpenSSL:
        SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        break;
    case TSSLLib::libCapicom:
        SetSSLCryptLib(TSSLCryptLib::cryCapicom);
        SetSSLHttpLib(TSSLHttpLib::httpWinINet);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
        break;
    case TSSLLib::libCapicomDelphiSoap:
        SetSSLCryptLib(TSSLCryptLib::cryCapicom);
        SetSSLHttpLib(TSSLHttpLib::httpIndy);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
        break;
    case TSSLLib::libWinCrypt:
        SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        break;
    case TSSLLib::libCustom:
        break;
    }
    m_derivando = true;
    m_sslLib = v;
}

// Passes the value on, stores it and then derives m_sslLib again, so the preset agrees with the
// three libraries after a single change.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib v)
{
    if (TDFeSSL *ssl = SSL())
        ssl->SSLCryptLib = v;
    m_sslCryptLib = v;
    DerivarSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib v)
{
    if (TDFeSSL *ssl = SSL())
        ssl->SSLHttpLib = v;
    m_sslHttpLib = v;
    DerivarSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib v)
{
    if (TDFeSSL *ssl = SSL())
        ssl->SSLXmlSignLib = v;
    m_sslXmlSignLib = v;
    DerivarSSLLib();
}

// Works out the preset that matches the three libraries; a mix without a preset, such as OpenSSL
// for cryptography with WinHttp for transport, becomes libCustom. The combinations must match
// those in SetSSLLib, or a preset would turn into another value after the next single change.
void TGeralConf::DerivarSSLLib()
{
    if (!m_derivando)
        return;
    using C = TSSLCryptLib;
    using H = TSSLHttpLib;
    using X = TSSLXmlSignLib;
    const auto e = [this](C c, H h, X x) { return m_sslCryptLib == c && m_sslHttpLib == h && m_sslXmlSignLib == x; };
    if (e(C::cryNone, H::httpNone, X::xsNone))
        m_sslLib = TSSLLib::libNone;
    else if (e(C::cryOpenSSL, H::httpOpenSSL, X::xsLibXml2))
        m_sslLib = TSSLLib::libOpenSSL;
    else if (e(C::cryCapicom, H::httpWinINet, X::xsMsXmlCapicom))
        m_sslLib = TSSLLib::libCapicom;
    else if (e(C::cryCapicom, H::httpIndy, X::xsMsXmlCapicom))
        m_sslLib = TSSLLib::libCapicomDelphiSoap;
    else if (e(C::cryWinCrypt, H::httpWinHttp, X::xsLibXml2))
        m_sslLib = TSSLLib::libWinCrypt;
    else
        m_sslLib = TSSLLib::libCustom;
}

void TGeralConf::Assign(const TGeralConf &De)
{
    // For libCustom this call copies none of the libraries, so they are also copied one by one;
    // the last of these setters leaves m_sslLib derived from the final three.
    SetSSLLib(De.SSLLib());
    SetSSLCryptLib(De.SSLCryptLib());
    SetSSLHttpLib(De.SSLHttpLib());
    SetSSLXmlSignLib(De.SSLXmlSignLib());
    m_formaEmissao = De.m_formaEmissao;
    m_salvar = De.m_salvar;
    m_exibirErroSchema = De.m_exibirErroSchema;
    m_formatoAlerta = De.m_formatoAlerta;
    m_retirarAcentos = De.m_retirarAcentos;
    m_retirarEspacos = De.m_retirarEspacos;
    m_identarXML = De.m_identarXML;
    m_validarDigest = De.m_validarDigest;
}

void TGeralConf::GravarIni(TVUZoCustomIni &AIni) const
{
    // Enumerations are stored as ordinals, so reordering their values would change the meaning of
    // INI files already written.
    AIni.WriteInteger(kDFe, QStringLiteral("SSLCryptLib"), static_cast<int>(m_sslCryptLib));
    AIni.WriteInteger(kDFe, QStringLiteral("SSLHttpLib"), static_cast<int>(m_sslHttpLib));
    AIni.WriteInteger(kDFe, QStringLiteral("SSLXmlSignLib"), static_cast<int>(m_sslXmlSignLib));
    const QString s = Sessao();
    if (s.isEmpty())
        return;
    AIni.WriteInteger(s, QStringLiteral("FormaEmissao"), static_cast<int>(m_formaEmissao));
    AIni.WriteBool(s, QStringLiteral("SalvarGer"), m_salvar);
    AIni.WriteBool(s, QStringLiteral("ExibirErroSchema"), m_exibirErroSchema);
    // Writes the format in effect, so an unset or unusable one is stored as the default text.
    AIni.WriteString(s, QStringLiteral("FormatoAlerta"), FormatoAlerta());
    AIni.WriteBool(s, QStringLiteral("RetirarAcentos"), m_retirarAcentos);
    AIni.WriteBool(s, QStringLiteral("RetirarEspacos"), m_retirarEspacos);
    AIni.WriteBool(s, QStringLiteral("IdentarXML"), m_identarXML);
    AIni.WriteBool(s, QStringLiteral("ValidarDigest"), m_validarDigest);
}

void TGeralConf::LerIni(const TVUZoCustomIni &AIni)
{
    // Goes through the setters so that the SSL service and m_sslLib follow what was read. The last
    // argument is the count of valid ordinals: with 4, a stored 7 keeps the current library.
    SetSSLCryptLib(lerEnum(AIni, kDFe, QStringLiteral("SSLCryptLib"), m_sslCryptLib, 4));
    SetSSLHttpLib(lerEnum(AIni, kDFe, QStringLiteral("SSLHttpLib"), m_sslHttpLib, 5));
    SetSSLXmlSignLib(lerEnum(AIni, kDFe, QStringLiteral("SSLXmlSignLib"), m_sslXmlSignLib, 5));
    const QString s = Sessao();
    if (s.isEmpty())
        return;
    m_formaEmissao = lerEnum(AIni, s, QStringLiteral("FormaEmissao"), m_formaEmissao, TVUZoTipoEmissaoCount);
    m_salvar = AIni.ReadBool(s, QStringLiteral("SalvarGer"), m_salvar);
    m_exibirErroSchema = AIni.ReadBool(s, QStringLiteral("ExibirErroSchema"), m_exibirErroSchema);
    m_formatoAlerta = AIni.ReadString(s, QStringLiteral("FormatoAlerta"), FormatoAlerta());
    m_retirarAcentos = AIni.ReadBool(s, QStringLiteral("RetirarAcentos"), m_retirarAcentos);
    m_retirarEspacos = AIni.ReadBool(s, QStringLiteral("RetirarEspacos"), m_retirarEspacos);
    m_identarXML = AIni.ReadBool(s, QStringLiteral("IdentarXML"), m_identarXML);
    m_validarDigest = AIni.ReadBool(s, QStringLiteral("ValidarDigest"), m_validarDigest);
}

// ---------------------------------------------------------------------------

TWebServicesConf::TWebServicesConf(TConfiguracoes *AConfiguracoes) : TGrupoConf(AConfiguracoes) {}

// The comparison is exact, so the caller must pass the state trimmed and in upper case, as SetUF
// does.
int TWebServicesConf::CodigoUF(const QString &uf)
{
    for (const UFInfo &u : kUFs)
        if (uf == QLatin1String(u.sigla))
            return u.codigo;
    return 0;
}

void TWebServicesConf::SetUF(const QString &v)
{
    // A lower-case state from a settings table is still that state: ignoring
    // it would send the documents to another state's authority.
    const QString uf = v.trimmed().toUpper();
    // " sp " is normalized to "SP" with the code 35. For an unknown state neither field changes,
    // so m_uf and m_ufCodigo keep describing the same state.
    const int codigo = CodigoUF(uf);
    if (codigo == 0) {
        if (TVUZoDFe *dono = Dono()) {
            bool tratado = false;
            // The answer of the hook is ignored: an unknown state is reported but raises no error.
            dono->FazerLog(QStringLiteral("UF \"%1\" desconhecida; mantida a UF %2").arg(v, m_uf), tratado);
        }
        return;
    }
    m_uf = uf;
    m_ufCodigo = codigo;
}

int TWebServicesConf::AmbienteCodigo() const { return TpAmbToStr(m_ambiente).toInt(); }

// An equal value returns early and does not touch the SSL service. The proxy setters and those for
// the certificate's address, file and data work the same way.
void TWebServicesConf::SetTimeOut(int v)
{
    if (v == m_timeOut)
        return;
    m_timeOut = v;
    if (TDFeSSL *ssl = SSL())
        ssl->TimeOut = v;
}

void TWebServicesConf::SetTimeOutPorThread(bool v)
{
    if (v == m_timeOutPorThread)
        return;
    m_timeOutPorThread = v;
    if (TDFeSSL *ssl = SSL())
        ssl->TimeOutPorThread = v;
}

void TWebServicesConf::SetSSLType(TSSLType v)
{
    if (v == m_sslType)
        return;
    m_sslType = v;
    if (TDFeSSL *ssl = SSL())
        ssl->SSLType = v;
}

void TWebServicesConf::SetProxyHost(const QString &v)
{
    if (v == m_proxyHost)
        return;
    m_proxyHost = v;
    if (TDFeSSL *ssl = SSL())
        ssl->ProxyHost = v;
}

void TWebServicesConf::SetProxyPort(const QString &v)
{
    if (v == m_proxyPort)
        return;
    m_proxyPort = v;
    if (TDFeSSL *ssl = SSL())
        ssl->ProxyPort = v;
}

void TWebServicesConf::SetProxyUser(const QString &v)
{
    if (v == m_proxyUser)
        return;
    m_proxyUser = v;
    if (TDFeSSL *ssl = SSL())
        ssl->ProxyUser = v;
}

void TWebServicesConf::SetProxyPass(const QString &v)
{
    if (v == m_proxyPass)
        return;
    m_proxyPass = v;
    if (TDFeSSL *ssl = SSL())
        ssl->ProxyPass = v;
}

// A missing path, a path that is not a file and a file that cannot be opened all give an empty
// result, which makes LerParams use the built-in table.
QByteArray TWebServicesConf::LerParamsIniServicos() const
{
    const QString arquivo = fpConfiguracoes ? fpConfiguracoes->Arquivos().IniServicos().trimmed() : QString();
    if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile())
        return QByteArray();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray TWebServicesConf::LerParamsInterno() const { return RecursoInterno(m_resourceName); }

void TWebServicesConf::LerParams()
{
    QByteArray texto = LerParamsIniServicos();
    if (texto.isEmpty())
        texto = LerParamsInterno();
    // A table saved on Windows comes in Windows-1252; the built-in one and
    // files written here are UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when the result is turned into a QString, so hasError has a
    // meaning only after this line. A Windows-1252 "é" (byte E9) followed by a plain letter is
    // invalid UTF-8 and leads to the second decoding.
    QString t = utf8.decode(texto);
    if (utf8.hasError())
        t = win1252::decode(texto);
    // Without this, lines from a Windows file would keep a carriage return at the end of their
    // values.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_params = t.split(u'\n');
}

// Values that the SSL service also holds go through their setters, so the service of this object's
// owner follows; the others are copied straight to the fields.
void TWebServicesConf::Assign(const TWebServicesConf &De)
{
    SetUF(De.m_uf);
    m_ambiente = De.m_ambiente;
    m_visualizar = De.m_visualizar;
    m_salvar = De.m_salvar;
    SetTimeOut(De.m_timeOut);
    SetTimeOutPorThread(De.m_timeOutPorThread);
    m_aguardarConsultaRet = De.m_aguardarConsultaRet;
    m_ajustaAguardaConsultaRet = De.m_ajustaAguardaConsultaRet;
    SetTentativas(De.m_tentativas);
    SetIntervaloTentativas(De.m_intervaloTentativas);
    SetSSLType(De.m_sslType);
    m_quebradeLinha = De.m_quebradeLinha;
    SetProxyHost(De.m_proxyHost);
    SetProxyPort(De.m_proxyPort);
    SetProxyUser(De.m_proxyUser);
    SetProxyPass(De.m_proxyPass);
    m_timeZoneConf.Assign(De.m_timeZoneConf);
    // The owner's service table is not rebuilt here. If it was already loaded, it keeps the old
    // addresses until LerParamsIni(false) is called.
    m_params = De.m_params;
    m_resourceName = De.m_resourceName;
}

void TWebServicesConf::GravarIni(TVUZoCustomIni &AIni) const
{
    AIni.WriteString(kDFe, QStringLiteral("UF"), m_uf);
    AIni.WriteInteger(kDFe, QStringLiteral("TimeZone.Modo"), static_cast<int>(m_timeZoneConf.ModoDeteccao));
    AIni.WriteString(kDFe, QStringLiteral("TimeZone.Str"), m_timeZoneConf.TimeZoneStr);

    AIni.WriteString(kProxy, QStringLiteral("Servidor"), m_proxyHost);
    AIni.WriteString(kProxy, QStringLiteral("Porta"), m_proxyPort);
    AIni.WriteString(kProxy, QStringLiteral("Usuario"), m_proxyUser);
    // A key made up of blanks counts as missing, and the proxy host then serves as the key. LerIni
    // repeats the same choice, and the two must agree for the password to come back.
    QByteArray chave = fpConfiguracoes ? fpConfiguracoes->ChaveCryptINI() : QByteArray();
    if (chave.trimmed().isEmpty())
        chave = win1252::encode(m_proxyHost);
    AIni.WriteString(kProxy, QStringLiteral("Senha"),
                     QString::fromLatin1(senhaParaIni(win1252::encode(m_proxyPass), chave)));

    const QString s = Sessao();
    if (s.isEmpty())
        return;
    AIni.WriteInteger(s, QStringLiteral("Ambiente"), static_cast<int>(m_ambiente));
    AIni.WriteBool(s, QStringLiteral("Visualizar"), m_visualizar);
    AIni.WriteBool(s, QStringLiteral("SalvarWS"), m_salvar);
    AIni.WriteInteger(s, QStringLiteral("Timeout"), m_timeOut);
    AIni.WriteBool(s, QStringLiteral("TimeoutPorThread"), m_timeOutPorThread);
    AIni.WriteInteger(s, QStringLiteral("AguardarConsultaRet"), static_cast<int>(m_aguardarConsultaRet));
    AIni.WriteBool(s, QStringLiteral("AjustaAguardaConsultaRet"), m_ajustaAguardaConsultaRet);
    AIni.WriteInteger(s, QStringLiteral("Tentativas"), m_tentativas);
    AIni.WriteInteger(s, QStringLiteral("IntervaloTentativas"), static_cast<int>(m_intervaloTentativas));
    AIni.WriteInteger(s, QStringLiteral("SSLType"), static_cast<int>(m_sslType));
    AIni.WriteString(s, QStringLiteral("QuebradeLinha"), m_quebradeLinha);
}

void TWebServicesConf::LerIni(const TVUZoCustomIni &AIni)
{
    SetUF(AIni.ReadString(kDFe, QStringLiteral("UF"), m_uf));
    m_timeZoneConf.ModoDeteccao =
        lerEnum(AIni, kDFe, QStringLiteral("TimeZone.Modo"), m_timeZoneConf.ModoDeteccao, 3);
    m_timeZoneConf.TimeZoneStr = AIni.ReadString(kDFe, QStringLiteral("TimeZone.Str"), m_timeZoneConf.TimeZoneStr);

    // The host is read before the password because it may be the key that decodes it.
    SetProxyHost(AIni.ReadString(kProxy, QStringLiteral("Servidor"), m_proxyHost));
    SetProxyPort(AIni.ReadString(kProxy, QStringLiteral("Porta"), m_proxyPort));
    SetProxyUser(AIni.ReadString(kProxy, QStringLiteral("Usuario"), m_proxyUser));
    QByteArray chave = fpConfiguracoes ? fpConfiguracoes->ChaveCryptINI() : QByteArray();
    if (chave.trimmed().isEmpty())
        chave = win1252::encode(m_proxyHost);
    // The default is an empty text and not the current value, so an INI without this key clears
    // the proxy password.
    SetProxyPass(win1252::decode(senhaDoIni(AIni.ReadString(kProxy, QStringLiteral("Senha"), QString()), chave)));

    const QString s = Sessao();
    if (s.isEmpty())
        return;
    m_ambiente = lerEnum(AIni, s, QStringLiteral("Ambiente"), m_ambiente, TVUZoTipoAmbienteCount);
    m_visualizar = AIni.ReadBool(s, QStringLiteral("Visualizar"), m_visualizar);
    m_salvar = AIni.ReadBool(s, QStringLiteral("SalvarWS"), m_salvar);
    SetTimeOut(AIni.ReadInteger(s, QStringLiteral("Timeout"), m_timeOut));
    SetTimeOutPorThread(AIni.ReadBool(s, QStringLiteral("TimeoutPorThread"), m_timeOutPorThread));
    const int aguardar = AIni.ReadInteger(s, QStringLiteral("AguardarConsultaRet"), static_cast<int>(m_aguardarConsultaRet));
    // Negative numbers become 0; a direct cast would turn -1 into a huge unsigned wait, 4294967295
    // with 32 bits. The retry interval below gets the same treatment.
    m_aguardarConsultaRet = aguardar < 0 ? 0u : static_cast<unsigned>(aguardar);
    m_ajustaAguardaConsultaRet = AIni.ReadBool(s, QStringLiteral("AjustaAguardaConsultaRet"), m_ajustaAguardaConsultaRet);
    SetTentativas(AIni.ReadInteger(s, QStringLiteral("Tentativas"), m_tentativas));
    const int intervalo = AIni.ReadInteger(s, QStringLiteral("IntervaloTentativas"), static_cast<int>(m_intervaloTentativas));
    SetIntervaloTentativas(intervalo < 0 ? 0u : static_cast<unsigned>(intervalo));
    SetSSLType(lerEnum(AIni, s, QStringLiteral("SSLType"), m_sslType, 8));
    m_quebradeLinha = AIni.ReadString(s, QStringLiteral("QuebradeLinha"), m_quebradeLinha);
}

// ---------------------------------------------------------------------------

void TCertificadosConf::SetURLPFX(const QString &v)
{
    if (v == m_urlPFX)
        return;
    m_urlPFX = v;
    if (TDFeSSL *ssl = SSL())
        ssl->URLPFX = v;
}

void TCertificadosConf::SetArquivoPFX(const QString &v)
{
    if (v == m_arquivoPFX)
        return;
    m_arquivoPFX = v;
    if (TDFeSSL *ssl = SSL())
        ssl->ArquivoPFX = v;
}

void TCertificadosConf::SetDadosPFX(const QByteArray &v)
{
    if (v == m_dadosPFX)
        return;
    m_dadosPFX = v;
    if (TDFeSSL *ssl = SSL())
        ssl->DadosPFX = v;
}

// Stores the serial number without spaces and in upper case, so "12 ab 3f" becomes "12AB3F", and
// the SSL service gets that same form. The first test compares the raw text, so another spelling
// of the same number passes through again with the same result.
void TCertificadosConf::SetNumeroSerie(const QString &v)
{
    if (v == m_numeroSerie)
        return;
    QString n = v;
    n.remove(u' ');
    m_numeroSerie = n.toUpper().trimmed();
    if (TDFeSSL *ssl = SSL())
        ssl->NumeroSerie = m_numeroSerie;
}

// m_senha holds the encoded form; this decodes it with the key kept beside it.
QByteArray TCertificadosConf::Senha() const { return EncodeDecodeSenha(m_senha, m_chaveSenha); }

void TCertificadosConf::SetSenha(const QByteArray &v)
{
    // The new password is encoded with the current key and compared with the stored bytes, so an
    // unchanged one neither renews the key nor touches the SSL service. Before the first call
    // there is no key, and even an empty password goes on.
    if (!m_chaveSenha.isEmpty() && EncodeDecodeSenha(v, m_chaveSenha) == m_senha)
        return;
    // The key is made of nine digits from the time of day. It changes together with m_senha, since
    // the stored bytes can be decoded only with the key that encoded them.
    m_chaveSenha = QTime::currentTime().toString(QStringLiteral("hhmmsszzz")).toLatin1();
    m_senha = EncodeDecodeSenha(v, m_chaveSenha);
    if (TDFeSSL *ssl = SSL())
        ssl->Senha = v;
}

void TCertificadosConf::Assign(const TCertificadosConf &De)
{
    SetURLPFX(De.m_urlPFX);
    SetArquivoPFX(De.m_arquivoPFX);
    SetDadosPFX(De.m_dadosPFX);
    SetNumeroSerie(De.m_numeroSerie);
    // Copies the decoded password, because this object encodes it under a key of its own.
    SetSenha(De.Senha());
    m_verificarValidade = De.m_verificarValidade;
}

void TCertificadosConf::GravarIni(TVUZoCustomIni &AIni) const
{
    const QByteArray chave = fpConfiguracoes ? fpConfiguracoes->ChaveCryptINI() : QByteArray();
    AIni.WriteString(kDFe, QStringLiteral("URLPFX"), m_urlPFX);
    AIni.WriteString(kDFe, QStringLiteral("ArquivoPFX"), m_arquivoPFX);
    // The certificate data is binary, so it is stored as base64 text.
    AIni.WriteString(kDFe, QStringLiteral("DadosPFX"), QString::fromLatin1(m_dadosPFX.toBase64()));
    AIni.WriteString(kDFe, QStringLiteral("NumeroSerie"), m_numeroSerie);
    // Senha() first removes the in-memory encoding; the value is then encoded again with the INI
    // key, which does not change from one run to the next as the in-memory one does.
    AIni.WriteString(kDFe, QStringLiteral("Senha"), QString::fromLatin1(senhaParaIni(Senha(), chave)));
    AIni.WriteBool(kDFe, QStringLiteral("VerificarValidade"), m_verificarValidade);
}

void TCertificadosConf::LerIni(const TVUZoCustomIni &AIni)
{
    const QByteArray chave = fpConfiguracoes ? fpConfiguracoes->ChaveCryptINI() : QByteArray();
    SetURLPFX(AIni.ReadString(kDFe, QStringLiteral("URLPFX"), m_urlPFX));
    SetArquivoPFX(AIni.ReadString(kDFe, QStringLiteral("ArquivoPFX"), m_arquivoPFX));
    // A missing DadosPFX or Senha key is read as empty and clears the current value, while the
    // other entries of this section keep theirs.
    SetDadosPFX(QByteArray::fromBase64(AIni.ReadString(kDFe, QStringLiteral("DadosPFX"), QString()).toLatin1()));
    SetNumeroSerie(AIni.ReadString(kDFe, QStringLiteral("NumeroSerie"), m_numeroSerie));
    SetSenha(senhaDoIni(AIni.ReadString(kDFe, QStringLiteral("Senha"), QString()), chave));
    m_verificarValidade = AIni.ReadBool(kDFe, QStringLiteral("VerificarValidade"), m_verificarValidade);
}

// ---------------------------------------------------------------------------

QString TArquivosConf::PathSalvar() const
{
    // The default folder is filled in on the first read and stays in the field, so this const
    // getter changes its object. Without an owner a blank path stays blank. PathSchemas works the
    // same way.
    if (m_pathSalvar.trimmed().isEmpty() && Dono())
        m_pathSalvar = AppPaths::programFolder() + QStringLiteral("/Docs");
    m_pathSalvar = comBarra(m_pathSalvar);
    return m_pathSalvar;
}

QString TArquivosConf::PathSchemas() const
{
    if (m_pathSchemas.trimmed().isEmpty() && Dono())
        m_pathSchemas = AppPaths::programFolder() + QStringLiteral("/Schemas");
    m_pathSchemas = comBarra(m_pathSchemas);
    return m_pathSchemas;
}

// The default name comes from ResourceName at the first call and is kept, so a later change of
// ResourceName does not alter it.
QString TArquivosConf::IniServicos() const
{
    if (m_iniServicos.trimmed().isEmpty() && Dono() && fpConfiguracoes)
        m_iniServicos = AppPaths::programFolder() + u'/' + fpConfiguracoes->WebServices().ResourceName() +
                        QStringLiteral(".ini");
    return m_iniServicos;
}

// Discards an order that GetPath built from the flags, so that the next call builds it anew. While
// m_ordenacaoAutomatica is false, an order filled in from outside survives changes of the flags.
void TArquivosConf::FlagsMudaram()
{
    if (m_ordenacaoAutomatica)
        m_ordenacaoPath.Clear();
}

void TArquivosConf::SetAdicionarLiteral(bool v) { m_adicionarLiteral = v; FlagsMudaram(); }
void TArquivosConf::SetSepararPorCNPJ(bool v) { m_separarPorCNPJ = v; FlagsMudaram(); }
void TArquivosConf::SetSepararPorIE(bool v) { m_separarPorIE = v; FlagsMudaram(); }
void TArquivosConf::SetSepararPorModelo(bool v) { m_separarPorModelo = v; FlagsMudaram(); }
void TArquivosConf::SetSepararPorAno(bool v) { m_separarPorAno = v; FlagsMudaram(); }

// A day folder needs a month folder above it: turning the month off turns the day off too, and
// SetSepararPorDia(true) turns the month on.
void TArquivosConf::SetSepararPorMes(bool v)
{
    m_separarPorMes = v;
    if (!v)
        m_separarPorDia = false;
    FlagsMudaram();
}

void TArquivosConf::SetSepararPorDia(bool v)
{
    m_separarPorDia = v;
    if (v)
        m_separarPorMes = true;
    FlagsMudaram();
}

// Builds the folder for a document, creates it on disk and returns it with a trailing slash. The
// levels follow m_ordenacaoPath, and a CNPJ, IE or literal that is empty adds no level. Raises
// when the folder cannot be created.
QString TArquivosConf::GetPath(const QString &APath, const QString &ALiteral, const QString &CNPJ,
                               const QString &IE, const QDateTime &Data, const QString &ModeloDescr)
{
    QString dir = APath.trimmed().isEmpty() ? PathSalvar() : APath.trimmed();

    // An order that is already filled is used as it stands. Otherwise the flags give a fixed
    // sequence: CNPJ, IE, model, date, literal.
    if (m_ordenacaoPath.Count() == 0) {
        const auto add = [this](TTagOrdenacaoPath t) { m_ordenacaoPath.Add().Item = t; };
        if (m_separarPorCNPJ)
            add(TTagOrdenacaoPath::opCNPJ);
        if (m_separarPorIE)
            add(TTagOrdenacaoPath::opIE);
        if (m_separarPorModelo)
            add(TTagOrdenacaoPath::opModelo);
        // The three date flags share one item; the opData case below decides which levels it
        // makes.
        if (m_separarPorAno || m_separarPorMes || m_separarPorDia)
            add(TTagOrdenacaoPath::opData);
        if (m_adicionarLiteral)
            add(TTagOrdenacaoPath::opLiteral);
        m_ordenacaoAutomatica = true;
    }

    for (int i = 0; i < m_ordenacaoPath.Count(); ++i) {
        switch (m_ordenacaoPath.Items(i).Item) {
        case TTagOrdenacaoPath::opCNPJ: {
            QString doc = somenteDigitos(CNPJ);
            if (doc.isEmpty()) {
                // With no CNPJ given, the one in the certificate is used, if there is an SSL
                // service to ask.
                if (TDFeSSL *ssl = SSL()) {
                    try {
                        doc = somenteDigitos(ssl->CertCNPJ());
                    } catch (const EVUZoDFeException &) {
                        doc.clear(); // no readable certificate: no CNPJ folder
                    }
                }
            }
            if (!doc.isEmpty())
                acrescentar(dir, doc);
            break;
        }
        case TTagOrdenacaoPath::opIE: {
            const QString ie = somenteDigitos(IE);
            if (!ie.isEmpty())
                acrescentar(dir, ie);
            break;
        }
        case TTagOrdenacaoPath::opModelo: {
            TVUZoDFe *dono = Dono();
            // An empty description falls back to the model name of the owner; without an owner it
            // stays empty.
            acrescentar(dir, (!ModeloDescr.isEmpty() || !dono) ? ModeloDescr : dono->GetNomeModeloDFe());
            break;
        }
        case TTagOrdenacaoPath::opData: {
            // An invalid date, such as a default QDateTime, means the current day.
            const QDate d = Data.isValid() ? Data.date() : QDate::currentDate();
            const QString ano = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            const QString mes = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
            if (m_separarPorAno)
                acrescentar(dir, ano);
            if (m_separarPorMes) {
                // Without a year folder the month carries the year, so the same month of different
                // years stays apart: year 2024 and month 3 give "2024/03" with both flags and
                // "202403" with the month alone.
                acrescentar(dir, m_separarPorAno ? mes : ano + mes);
                if (m_separarPorDia)
                    acrescentar(dir, QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')));
            }
            break;
        }
        case TTagOrdenacaoPath::opLiteral: {
            // The final slash is dropped for the comparison, so a base that already ends in the
            // literal, in upper or lower case, does not get it twice.
            const QString semBarra = dir.endsWith(u'/') ? dir.left(dir.size() - 1) : dir;
            if (!ALiteral.isEmpty() && !semBarra.endsWith(ALiteral, Qt::CaseInsensitive))
                acrescentar(dir, ALiteral);
            break;
        }
        case TTagOrdenacaoPath::opNenhum:
            break;
        }
    }

    dir = comBarra(dir);
    criarPasta(dir);
    return dir;
}

QString TArquivosConf::GetPathDownload(const QString &xNome, const QString &CNPJ, const QString &IE,
                                       const QDateTime &Data)
{
    // The default is stored in the setting itself, so GravarIni will write it from then on. A
    // change of PathSalvar made later no longer moves the downloads.
    if (m_downloadDFe.PathDownload.trimmed().isEmpty())
        m_downloadDFe.PathDownload = PathSalvar();
    QString base = m_downloadDFe.PathDownload;
    if (m_downloadDFe.SepararPorNome && !xNome.isEmpty()) {
        // Dropping spaces and punctuation keeps the name to a single folder level: "A/B Ltda."
        // becomes "ABLtda". A name with no letters or digits adds no folder.
        QString nome;
        for (QChar c : xNome)
            if (c.isLetterOrNumber())
                nome += c;
        if (!nome.isEmpty())
            acrescentar(base, nome);
    }
    // The empty model description makes GetPath use the model name of the owner.
    return GetPath(base, QStringLiteral("Down"), CNPJ, IE, Data, QString());
}

QString TArquivosConf::GetPathDownloadEvento(TVUZoTipoEvento tipoEvento, const QString &xNome, const QString &CNPJ,
                                             const QString &IE, const QDateTime &Data)
{
    if (m_downloadDFe.PathDownload.trimmed().isEmpty())
        m_downloadDFe.PathDownload = PathSalvar();
    QString base = m_downloadDFe.PathDownload;
    if (m_downloadDFe.SepararPorNome && !xNome.isEmpty()) {
        QString nome;
        for (QChar c : xNome)
            if (c.isLetterOrNumber())
                nome += c;
        if (!nome.isEmpty())
            acrescentar(base, nome);
    }
    QString dir = GetPath(base, QStringLiteral("Evento"), CNPJ, IE, Data, QString());
    // The folder named after the event type goes below the "Evento" literal, so it depends on the
    // same flag. GetPath returned a path ending in a slash and created just that far, which is why
    // the extra level is created here.
    if (m_adicionarLiteral) {
        const QString nomeEvento = TpEventoToNome(tipoEvento);
        if (!nomeEvento.isEmpty()) {
            dir = comBarra(dir + nomeEvento);
            criarPasta(dir);
        }
    }
    return dir;
}

void TArquivosConf::Assign(const TArquivosConf &De)
{
    // Copies the raw fields and not the getters, so a blank path in De stays blank here and gets
    // its default on first use.
    m_pathSalvar = De.m_pathSalvar;
    m_pathSchemas = De.m_pathSchemas;
    m_iniServicos = De.m_iniServicos;
    m_salvar = De.m_salvar;
    m_adicionarLiteral = De.m_adicionarLiteral;
    m_separarPorCNPJ = De.m_separarPorCNPJ;
    m_separarPorIE = De.m_separarPorIE;
    m_separarPorModelo = De.m_separarPorModelo;
    m_separarPorAno = De.m_separarPorAno;
    SetSepararPorMes(De.m_separarPorMes);
    SetSepararPorDia(De.m_separarPorDia);
    // The order is copied after the flag setters because they may clear it; done earlier, the
    // copied items could be lost.
    m_ordenacaoPath.Clear();
    for (int i = 0; i < De.m_ordenacaoPath.Count(); ++i)
        m_ordenacaoPath.Add().Assign(De.m_ordenacaoPath.Items(i));
    m_ordenacaoAutomatica = De.m_ordenacaoAutomatica;
    m_downloadDFe.Assign(De.m_downloadDFe);
}

void TArquivosConf::GravarIni(TVUZoCustomIni &AIni) const
{
    const QString s = Sessao();
    if (s.isEmpty())
        return;
    // The getters fill in missing defaults, so the INI receives the complete paths in use.
    AIni.WriteString(s, QStringLiteral("PathSalvar"), PathSalvar());
    AIni.WriteString(s, QStringLiteral("PathSchemas"), PathSchemas());
    AIni.WriteString(s, QStringLiteral("IniServicos"), IniServicos());
    AIni.WriteBool(s, QStringLiteral("SalvarArq"), m_salvar);
    AIni.WriteBool(s, QStringLiteral("AdicionarLiteral"), m_adicionarLiteral);
    AIni.WriteBool(s, QStringLiteral("SepararPorCNPJ"), m_separarPorCNPJ);
    AIni.WriteBool(s, QStringLiteral("SepararPorIE"), m_separarPorIE);
    AIni.WriteBool(s, QStringLiteral("SepararPorModelo"), m_separarPorModelo);
    AIni.WriteBool(s, QStringLiteral("SepararPorAno"), m_separarPorAno);
    AIni.WriteBool(s, QStringLiteral("SepararPorMes"), m_separarPorMes);
    AIni.WriteBool(s, QStringLiteral("SepararPorDia"), m_separarPorDia);
    AIni.WriteString(s, QStringLiteral("Download.PathDownload"), m_downloadDFe.PathDownload);
    AIni.WriteBool(s, QStringLiteral("Download.SepararPorNome"), m_downloadDFe.SepararPorNome);
}

void TArquivosConf::LerIni(const TVUZoCustomIni &AIni)
{
    const QString s = Sessao();
    if (s.isEmpty())
        return;
    m_pathSalvar = AIni.ReadString(s, QStringLiteral("PathSalvar"), PathSalvar());
    m_pathSchemas = AIni.ReadString(s, QStringLiteral("PathSchemas"), PathSchemas());
    m_iniServicos = AIni.ReadString(s, QStringLiteral("IniServicos"), IniServicos());
    m_salvar = AIni.ReadBool(s, QStringLiteral("SalvarArq"), m_salvar);
    // Setting the flags through their setters drops an order built from the old ones, and the next
    // GetPath follows what was read.
    SetAdicionarLiteral(AIni.ReadBool(s, QStringLiteral("AdicionarLiteral"), m_adicionarLiteral));
    SetSepararPorCNPJ(AIni.ReadBool(s, QStringLiteral("SepararPorCNPJ"), m_separarPorCNPJ));
    SetSepararPorIE(AIni.ReadBool(s, QStringLiteral("SepararPorIE"), m_separarPorIE));
    SetSepararPorModelo(AIni.ReadBool(s, QStringLiteral("SepararPorModelo"), m_separarPorModelo));
    SetSepararPorAno(AIni.ReadBool(s, QStringLiteral("SepararPorAno"), m_separarPorAno));
    // The month is read before the day. If the INI has the month off and the day on, the second
    // setter turns the month on again, so the pair stays consistent.
    SetSepararPorMes(AIni.ReadBool(s, QStringLiteral("SepararPorMes"), m_separarPorMes));
    SetSepararPorDia(AIni.ReadBool(s, QStringLiteral("SepararPorDia"), m_separarPorDia));
    m_downloadDFe.PathDownload = AIni.ReadString(s, QStringLiteral("Download.PathDownload"), m_downloadDFe.PathDownload);
    m_downloadDFe.SepararPorNome =
        AIni.ReadBool(s, QStringLiteral("Download.SepararPorNome"), m_downloadDFe.SepararPorNome);
}

// ---------------------------------------------------------------------------

void TRespTecConf::Assign(const TRespTecConf &De)
{
    m_idCSRT = De.m_idCSRT;
    m_csrt = De.m_csrt;
}

void TRespTecConf::GravarIni(TVUZoCustomIni &AIni) const
{
    const QString s = Sessao();
    if (s.isEmpty())
        return;
    AIni.WriteInteger(s, QStringLiteral("IdCSRT"), m_idCSRT);
    AIni.WriteString(s, QStringLiteral("CSRT"), m_csrt);
}

void TRespTecConf::LerIni(const TVUZoCustomIni &AIni)
{
    const QString s = Sessao();
    if (s.isEmpty())
        return;
    // A missing key keeps the current value, as with the other session settings.
    m_idCSRT = AIni.ReadInteger(s, QStringLiteral("IdCSRT"), m_idCSRT);
    m_csrt = AIni.ReadString(s, QStringLiteral("CSRT"), m_csrt);
}

// ---------------------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TVUZoComponente *AOwner) : TConfiguracoes(AOwner, SemGrupos{})
{
    CriarGrupos();
}

// Accepts a null owner, in which case the groups work without an SSL service and without default
// folders. The groups are not created here: until CriarGrupos runs, Assign, GravarIni and LerIni
// have nothing to work on and must not be called.
TConfiguracoes::TConfiguracoes(TVUZoComponente *AOwner, SemGrupos)
{
    if (AOwner) {
        m_owner = dynamic_cast<TVUZoDFe *>(AOwner);
        if (!m_owner)
            throw EVUZoDFeException(QStringLiteral("Owner de TConfiguracoes deve ser do tipo TVUZoDFe"));
    }
}

TConfiguracoes::~TConfiguracoes() = default;

// Creates the groups through the factories, so a class with groups of its own supplies them there.
// At this point the owner normally has no SSL service yet, and values the groups set reach it
// later, through Inicializar.
void TConfiguracoes::CriarGrupos()
{
    m_geral = CreateGeralConf();
    m_webServices = CreateWebServicesConf();
    m_certificados = CreateCertificadosConf();
    m_arquivos = CreateArquivosConf();
    m_respTec = CreateRespTecConf();
}

std::unique_ptr<TGeralConf> TConfiguracoes::CreateGeralConf() { return std::make_unique<TGeralConf>(this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CreateWebServicesConf()
{
    return std::make_unique<TWebServicesConf>(this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CreateCertificadosConf()
{
    return std::make_unique<TCertificadosConf>(this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CreateArquivosConf() { return std::make_unique<TArquivosConf>(this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CreateRespTecConf() { return std::make_unique<TRespTecConf>(this); }

// Copies the contents group by group; the owner and the group objects of this configuration stay,
// so references to them remain valid.
void TConfiguracoes::Assign(const TConfiguracoes &De)
{
    m_geral->Assign(*De.m_geral);
    m_webServices->Assign(*De.m_webServices);
    m_certificados->Assign(*De.m_certificados);
    m_arquivos->Assign(*De.m_arquivos);
    m_respTec->Assign(*De.m_respTec);
}

void TConfiguracoes::GravarIni(TVUZoCustomIni &AIni) const
{
    m_geral->GravarIni(AIni);
    m_webServices->GravarIni(AIni);
    m_certificados->GravarIni(AIni);
    m_arquivos->GravarIni(AIni);
    m_respTec->GravarIni(AIni);
}

// Reading changes the settings but does not reload the service table: a new IniServicos path takes
// effect when TWebServicesConf::LerParams next runs.
void TConfiguracoes::LerIni(const TVUZoCustomIni &AIni)
{
    m_geral->LerIni(AIni);
    m_webServices->LerIni(AIni);
    m_certificados->LerIni(AIni);
    m_arquivos->LerIni(AIni);
    m_respTec->LerIni(AIni);
}
