/*
 * Keeps the NF-e settings, moves them to and from an INI section, and builds the folders for
 * document, voiding and event files. TConfiguracoesNFe is the container: it supplies the two NF-e
 * groups through its Create overrides and sets the INI section and service table. Both groups
 * follow one pattern in Assign, GravarIni and LerIni, where the base class handles its part first.
 * The folder methods hand a configured path, a folder literal and the taxpayer data to GetPath.
 */
#include "fiscal/services/VUZoNFeConfiguracoes.h"

#include <QDir>

#include "fiscal/document/DFeConversao.h"
#include "fiscal/services/VUZoDFe.h"
#include "fiscal/services/VUZoDFeException.h"

namespace {

// Accepts ordinals from 0 to quantos - 1. For ModeloDF quantos is 2, so a stored 1 is taken, while
// 2, -1 or plain text leaves atual. An enumeration that grows needs its count raised in LerIni, or
// the new ordinal is ignored.
template <typename E>
E lerEnum(const TVUZoCustomIni &ini, const QString &sec, const QString &chave, E atual, int quantos)
{
    const int v = ini.ReadInteger(sec, chave, static_cast<int>(atual));
    return (v >= 0 && v < quantos) ? static_cast<E>(v) : atual;
}

} // namespace

void TGeralConfNFe::SetModeloDF(TnfeModeloDF v)
{
    m_modeloDF = v;
    // The numeric code is derived here, so writing m_modeloDF without this setter would leave the
    // two fields in disagreement.
    m_modeloDFCodigo = ModeloDFToStr(v).toInt();
}

void TGeralConfNFe::SetIdCSC(const QString &v)
{
    // Passing the stored value changes nothing, so an id never set stays empty when LerIni hands
    // it back for a missing key. Otherwise "12" becomes "000012"; six is a minimum width, so a
    // longer number keeps its digits.
    if (v == m_idCSC)
        return;
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    m_idCSC = QStringLiteral("%1").arg(ok ? n : 0, 6, 10, QLatin1Char('0'));
}

void TGeralConfNFe::SetCSC(const QString &v)
{
    if (v == m_csc)
        return;
    m_csc = v.trimmed();
}

void TGeralConfNFe::Assign(const TGeralConf &De)
{
    TGeralConf::Assign(De);
    // A source of another type gives a null pointer here, and then the base part alone is copied.
    if (const auto *n = dynamic_cast<const TGeralConfNFe *>(&De)) {
        SetModeloDF(n->m_modeloDF);
        SetVersaoDF(n->m_versaoDF);
        SetIdCSC(n->m_idCSC);
        SetCSC(n->m_csc);
        m_atualizarXMLCancelado = n->m_atualizarXMLCancelado;
        m_versaoQRCode = n->m_versaoQRCode;
        m_camposFatObrigatorios = n->m_camposFatObrigatorios;
        m_forcar938 = n->m_forcar938;
        m_forcar906 = n->m_forcar906;
    }
}

void TGeralConfNFe::GravarIni(TVUZoCustomIni &AIni) const
{
    TGeralConf::GravarIni(AIni);
    const QString s = Sessao();
    if (s.isEmpty())
        return;
    AIni.WriteString(s, QStringLiteral("IdCSC"), m_idCSC);
    AIni.WriteString(s, QStringLiteral("CSC"), m_csc);
    // Enumerations are stored by ordinal, so reordering their enumerators changes the meaning of
    // INI files already written.
    AIni.WriteInteger(s, QStringLiteral("ModeloDF"), static_cast<int>(m_modeloDF));
    AIni.WriteInteger(s, QStringLiteral("VersaoDF"), static_cast<int>(m_versaoDF));
    AIni.WriteBool(s, QStringLiteral("AtualizarXMLCancelado"), m_atualizarXMLCancelado);
    AIni.WriteInteger(s, QStringLiteral("VersaoQRCode"), static_cast<int>(m_versaoQRCode));
    AIni.WriteBool(s, QStringLiteral("CamposFatObrigatorios"), m_camposFatObrigatorios);
    AIni.WriteInteger(s, QStringLiteral("TagNT2018005"), static_cast<int>(m_forcar938));
    AIni.WriteInteger(s, QStringLiteral("ForcarGerarTagRejeicao906"), static_cast<int>(m_forcar906));
}

void TGeralConfNFe::LerIni(const TVUZoCustomIni &AIni)
{
    TGeralConf::LerIni(AIni);
    const QString s = Sessao();
    // Without a section name the NF-e fields keep their values, though the base part has already
    // run.
    if (s.isEmpty())
        return;
    // The current values serve as defaults, so a key absent from the INI leaves its setting alone.
    // Going through the setters pads the id and keeps the model's numeric code in step.
    SetIdCSC(AIni.ReadString(s, QStringLiteral("IdCSC"), m_idCSC));
    SetCSC(AIni.ReadString(s, QStringLiteral("CSC"), m_csc));
    SetModeloDF(lerEnum(AIni, s, QStringLiteral("ModeloDF"), m_modeloDF, 2));
    SetVersaoDF(lerEnum(AIni, s, QStringLiteral("VersaoDF"), m_versaoDF, 4));
    m_atualizarXMLCancelado = AIni.ReadBool(s, QStringLiteral("AtualizarXMLCancelado"), m_atualizarXMLCancelado);
    m_versaoQRCode = lerEnum(AIni, s, QStringLiteral("VersaoQRCode"), m_versaoQRCode, 4);
    m_camposFatObrigatorios = AIni.ReadBool(s, QStringLiteral("CamposFatObrigatorios"), m_camposFatObrigatorios);
    m_forcar938 = lerEnum(AIni, s, QStringLiteral("TagNT2018005"), m_forcar938, 4);
    m_forcar906 = lerEnum(AIni, s, QStringLiteral("ForcarGerarTagRejeicao906"), m_forcar906, 4);
}

// ---------------------------------------------------------------------------

QString TArquivosConfNFe::GetPathNFe(const QDateTime &Data, const QString &CNPJ, const QString &IE, int Modelo)
{
    // The folder text modelo and the number Modelo differ in letter case alone.
    QString modelo;
    if (Modelo == 55)
        modelo = QStringLiteral("NFe");
    else if (Modelo == 65)
        modelo = QStringLiteral("NFCe");
    else if (Modelo == 0) {
        TVUZoDFe *dono = Dono();
        modelo = dono ? dono->GetNomeModeloDFe() : QString();
        if (modelo.isEmpty())
            modelo = QStringLiteral("NFe");
    }
    return GetPath(m_pathNFe, modelo, CNPJ, IE, Data, modelo);
}

QString TArquivosConfNFe::GetPathInu(const QString &CNPJ, const QString &IE, const QString &AModelo)
{
    // This method takes no date, so GetPath receives a null QDateTime.
    return GetPath(m_pathInu, QStringLiteral("Inu"), CNPJ, IE, QDateTime(), AModelo);
}

QString TArquivosConfNFe::GetPathEvento(TVUZoTipoEvento tipoEvento, const QString &CNPJ, const QString &IE,
                                        const QDateTime &Data)
{
    QString dir = GetPath(m_pathEvento, QStringLiteral("Evento"), CNPJ, IE, Data, QString());
    if (AdicionarLiteral()) {
        const QString nome = TpEventoToNome(tipoEvento);
        if (!nome.isEmpty()) {
            // The name is joined with no separator in front, so this counts on GetPath ending its
            // path with one: "x/Evento/" becomes "x/Evento/Cancelamento/". An event type without a
            // name stays in the general folder.
            dir += nome + u'/';
            if (!QDir().mkpath(dir))
                throw EVUZoDFeException(QStringLiteral("Não foi possível criar a pasta: ") + dir);
        }
    }
    return dir;
}

void TArquivosConfNFe::Assign(const TArquivosConf &De)
{
    TArquivosConf::Assign(De);
    if (const auto *n = dynamic_cast<const TArquivosConfNFe *>(&De)) {
        m_emissaoPathNFe = n->m_emissaoPathNFe;
        m_salvarEvento = n->m_salvarEvento;
        m_salvarApenasNFeProcessadas = n->m_salvarApenasNFeProcessadas;
        m_normatizarMunicipios = n->m_normatizarMunicipios;
        m_pathNFe = n->m_pathNFe;
        m_pathInu = n->m_pathInu;
        m_pathEvento = n->m_pathEvento;
        m_pathArquivoMunicipios = n->m_pathArquivoMunicipios;
    }
}

void TArquivosConfNFe::GravarIni(TVUZoCustomIni &AIni) const
{
    TArquivosConf::GravarIni(AIni);
    const QString s = Sessao();
    if (s.isEmpty())
        return;
    AIni.WriteBool(s, QStringLiteral("SalvarEvento"), m_salvarEvento);
    AIni.WriteBool(s, QStringLiteral("SalvarApenasNFeProcessadas"), m_salvarApenasNFeProcessadas);
    AIni.WriteBool(s, QStringLiteral("EmissaoPathNFe"), m_emissaoPathNFe);
    AIni.WriteBool(s, QStringLiteral("NormatizarMunicipios"), m_normatizarMunicipios);
    AIni.WriteString(s, QStringLiteral("PathNFe"), m_pathNFe);
    AIni.WriteString(s, QStringLiteral("PathInu"), m_pathInu);
    AIni.WriteString(s, QStringLiteral("PathEvento"), m_pathEvento);
    AIni.WriteString(s, QStringLiteral("PathArquivoMunicipios"), m_pathArquivoMunicipios);
}

void TArquivosConfNFe::LerIni(const TVUZoCustomIni &AIni)
{
    TArquivosConf::LerIni(AIni);
    const QString s = Sessao();
    if (s.isEmpty())
        return;
    m_salvarEvento = AIni.ReadBool(s, QStringLiteral("SalvarEvento"), m_salvarEvento);
    m_salvarApenasNFeProcessadas =
        AIni.ReadBool(s, QStringLiteral("SalvarApenasNFeProcessadas"), m_salvarApenasNFeProcessadas);
    m_emissaoPathNFe = AIni.ReadBool(s, QStringLiteral("EmissaoPathNFe"), m_emissaoPathNFe);
    m_normatizarMunicipios = AIni.ReadBool(s, QStringLiteral("NormatizarMunicipios"), m_normatizarMunicipios);
    // With an in-memory INI, a path key that is present but empty replaces the current path with
    // empty text; an absent key does not.
    m_pathNFe = AIni.ReadString(s, QStringLiteral("PathNFe"), m_pathNFe);
    m_pathInu = AIni.ReadString(s, QStringLiteral("PathInu"), m_pathInu);
    m_pathEvento = AIni.ReadString(s, QStringLiteral("PathEvento"), m_pathEvento);
    m_pathArquivoMunicipios = AIni.ReadString(s, QStringLiteral("PathArquivoMunicipios"), m_pathArquivoMunicipios);
}

// ---------------------------------------------------------------------------

TConfiguracoesNFe::TConfiguracoesNFe(TVUZoComponente *AOwner) : TConfiguracoes(AOwner, SemGrupos{})
{
    // Virtual calls made while the base constructor runs do not reach this class's overrides, so
    // the groups are created here, once the base part is complete.
    CriarGrupos();
    m_sessaoIni = QStringLiteral("NFe");
    WebServices().SetResourceName(QStringLiteral("VUZoNFeServicos"));
}

// Geral() in the header casts to TGeralConfNFe without a check, so this must return that class or
// one derived from it.
std::unique_ptr<TGeralConf> TConfiguracoesNFe::CreateGeralConf() { return std::make_unique<TGeralConfNFe>(this); }

std::unique_ptr<TArquivosConf> TConfiguracoesNFe::CreateArquivosConf()
{
    // Arquivos() makes the same unchecked cast, to TArquivosConfNFe, so the type returned here is
    // bound in the same way.
    return std::make_unique<TArquivosConfNFe>(this);
}
