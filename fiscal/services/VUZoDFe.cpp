/*
 * Resolves web-service addresses from a table of INI sections and handles the files, mail and
 * errors around them. Inicializar has to run first, because lookups and saves go through the
 * configuration it creates. A lookup enters at LerServicoDeParams, which loads the table on first
 * use, follows "Usar" links from section to section and then asks LocalizarSchema about the layout
 * version. The table and the schema list are cached in members, so a changed configuration reaches
 * them only through LerParamsIni(false) or a different schema folder. Gravar writes through
 * gravarAtomico, and its failures go to the log hook, which decides whether an exception leaves.
 */
#include "fiscal/services/VUZoDFe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Win1252.h"

namespace {

const QString kQuebra = QStringLiteral("\n");

QString aspas(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString textoDe(const std::exception &e)
{
    // The component's own exceptions carry a QString message; for others what() is read as UTF-8,
    // the encoding of the texts that gravarAtomico throws.
    if (const auto *v = dynamic_cast<const EVUZoException *>(&e))
        return v->message();
    return QString::fromUtf8(e.what());
}

// Index just past a leading "<?xml ... ?>" (after blanks or a byte-order
// mark), or -1 when the text has none.
qsizetype fimDaDeclaracao(const QByteArray &xml)
{
    qsizetype i = 0;
    if (xml.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < xml.size() && (xml.at(i) == ' ' || xml.at(i) == '\t' || xml.at(i) == '\r' || xml.at(i) == '\n'))
        ++i;
    // Lower-casing the five bytes lets "<?XML" pass as a declaration too.
    if (xml.mid(i, 5).toLower() != "<?xml")
        return -1;
    const qsizetype fim = xml.indexOf("?>", i);
    // An unterminated declaration counts as none. In "<?xml?><a/>" the mark "?>" sits at 5, so the
    // result is 7, where "<a/>" begins.
    return fim < 0 ? -1 : fim + 2;
}

QByteArray semDeclaracao(const QByteArray &xml)
{
    const qsizetype fim = fimDaDeclaracao(xml);
    return fim < 0 ? xml : xml.mid(fim);
}

bool declaraUTF8(const QByteArray &xml)
{
    // Only the first 50 bytes are searched, so the same words deeper in the document are not taken
    // for a declaration. In <?xml version="1.0" encoding="UTF-8"?>, 38 bytes long, "encoding" is
    // found at 20 and "utf-8" at 30, which gives true.
    const QByteArray inicio = xml.left(50).toLower();
    const qsizetype enc = inicio.indexOf("encoding");
    return enc >= 0 && inicio.indexOf("utf-8", enc) > enc;
}

// Writes through a temporary file in the same folder and a rename, so the
// target is either the old file or the whole new one, whatever moment the
// program stops at. No synchronous write: what a sale must keep across a
// crash is committed to its database row in the same step, and these files
// are copies of it (a copy the database already holds needs none).
void gravarAtomico(const QString &arquivo, const QByteArray &dados)
{
    const QByteArray destino = QFile::encodeName(arquivo);
    // mkstemp overwrites the six X characters in place, so the template must be a writable buffer
    // of its own; afterwards modelo holds the real temporary name used by the calls below.
    QByteArray modelo = destino + ".tmp-XXXXXX";
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0)
        throw std::runtime_error(std::string("Não foi possível criar o arquivo ") + destino.constData() + ": " +
                                 std::strerror(errno));
    const char *p = dados.constData();
    qsizetype falta = dados.size();
    // write may accept fewer bytes than asked, so the loop advances by what was taken. An
    // interruption by a signal (EINTR) is retried and does not count as a failure.
    while (falta > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(falta));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // errno is copied first because close and unlink may overwrite it before the message
            // is built.
            const int erro = errno;
            ::close(fd);
            ::unlink(modelo.constData());
            throw std::runtime_error(std::string("Falha de escrita em ") + destino.constData() + ": " +
                                     std::strerror(erro));
        }
        p += n;
        falta -= n;
    }
    // Some write errors are reported only on close, so a failure here also discards the temporary
    // file and leaves the target untouched.
    if (::close(fd) != 0) {
        const int erro = errno;
        ::unlink(modelo.constData());
        throw std::runtime_error(std::string("Falha de escrita em ") + destino.constData() + ": " +
                                 std::strerror(erro));
    }
    ::chmod(modelo.constData(), 0644);
    // mkstemp creates the file with access for its owner alone; the chmod comes before the rename
    // so that the target has its final mode from the moment it appears.
    if (::rename(modelo.constData(), destino.constData()) != 0) {
        const int erro = errno;
        ::unlink(modelo.constData());
        throw std::runtime_error(std::string("Não foi possível gravar ") + destino.constData() + ": " +
                                 std::strerror(erro));
    }
}

} // namespace

// While this constructor runs, virtual calls stop at this class: the factories and GetNameSpaceURI
// are the base ones, even when the object being built is of a derived class.
TVUZoDFe::TVUZoDFe() { Inicializar(); }

TVUZoDFe::~TVUZoDFe()
{
    // Goes through the setters so that the notifications registered with the mail and integrator
    // components are withdrawn before this object disappears.
    SetMAIL(nullptr);
    SetIntegrador(nullptr);
}

// Builds the configuration first and the SSL service second, then copies the settings across. The
// setters of the configuration groups skip the SSL service while it is null, so this copy is what
// brings over values set before it existed. Running it again destroys the former objects, and
// references obtained from Configuracoes() or SSL() become invalid.
void TVUZoDFe::Inicializar()
{
    m_separadorVersao = QStringLiteral("_v");
    m_configuracoes = CreateConfiguracoes();
    m_ssl = CreateSSL();
    m_schemas.clear();
    m_pastaSchemas.clear();

    const TConfiguracoes &c = *m_configuracoes;
    TDFeSSL &ssl = *m_ssl;
    ssl.URLPFX = c.Certificados().URLPFX();
    ssl.ArquivoPFX = c.Certificados().ArquivoPFX();
    ssl.DadosPFX = c.Certificados().DadosPFX();
    ssl.NameSpaceURI = GetNameSpaceURI();
    ssl.NumeroSerie = c.Certificados().NumeroSerie();
    ssl.Senha = c.Certificados().Senha();
    ssl.ProxyHost = c.WebServices().ProxyHost();
    ssl.ProxyPort = c.WebServices().ProxyPort();
    ssl.ProxyUser = c.WebServices().ProxyUser();
    ssl.ProxyPass = c.WebServices().ProxyPass();
    ssl.TimeOut = c.WebServices().TimeOut();
    ssl.TimeOutPorThread = c.WebServices().TimeOutPorThread();
    ssl.SSLType = c.WebServices().SSLType();
    ssl.SSLCryptLib = c.Geral().SSLCryptLib();
    ssl.SSLHttpLib = c.Geral().SSLHttpLib();
    ssl.SSLXmlSignLib = c.Geral().SSLXmlSignLib();

    OnTransmit = nullptr;
    OnTransmitError = nullptr;
    OnTransmitted = nullptr;
    OnStatusChange = nullptr;
    OnGerarLog = nullptr;
    // The table and its flag are reset together; a flag left true over an empty table would make
    // LerParamsIni(true) skip the load.
    m_tabelaServicos.Clear();
    m_tabelaLida = false;
}

std::unique_ptr<TConfiguracoes> TVUZoDFe::CreateConfiguracoes() { return std::make_unique<TConfiguracoes>(this); }

std::unique_ptr<TDFeSSL> TVUZoDFe::CreateSSL() { return CriarDFeSSL(); }

// Keeps a pointer without taking ownership. The old component is unregistered before the new one
// is registered, and setting the same one again changes nothing, so registrations stay paired.
void TVUZoDFe::SetMAIL(TVUZoMailBase *AValue)
{
    if (AValue == m_mail)
        return;
    if (m_mail)
        RemoveFreeNotification(m_mail);
    m_mail = AValue;
    if (m_mail)
        FreeNotification(m_mail);
}

void TVUZoDFe::SetIntegrador(TVUZoComponente *AValue)
{
    if (AValue == m_integrador)
        return;
    if (m_integrador)
        RemoveFreeNotification(m_integrador);
    m_integrador = AValue;
    if (m_integrador)
        FreeNotification(m_integrador);
}

// Drops the pointer to a component that is going away, so that EnviarEmail finds null and raises
// its own error instead of using a dead object. The fields are cleared directly, without the
// setters, which would call RemoveFreeNotification on that component.
void TVUZoDFe::Notification(TVUZoComponente *AComponent)
{
    if (m_mail && static_cast<TVUZoComponente *>(m_mail) == AComponent)
        m_mail = nullptr;
    if (m_integrador == AComponent)
        m_integrador = nullptr;
}

QString TVUZoDFe::GetNomeModeloDFe() const { return QString(); }
QString TVUZoDFe::GetNameSpaceURI() const { return QString(); }
QString TVUZoDFe::NomeServicoToNomeSchema(const QString &) const { return QString(); }

QString TVUZoDFe::NomeSchemaToVersao(const QString &NomeArquivo) const
{
    // The last separator counts, so a base name may contain "_v" itself: "a_vb_v4.00.xsd" gives
    // "4.00".
    const qsizetype pos = NomeArquivo.lastIndexOf(m_separadorVersao, -1, Qt::CaseInsensitive);
    if (pos < 0)
        return QString();
    QString v = NomeArquivo.mid(pos + m_separadorVersao.size());
    const qsizetype ext = v.lastIndexOf(QStringLiteral(".xsd"), -1, Qt::CaseInsensitive);
    if (ext >= 0)
        v = v.left(ext);
    return v;
}

QString TVUZoDFe::VersaoSchemaFloatToStr(double Versao) const
{
    if (Versao <= 0)
        return QString();
    return QString::number(Versao, 'f', 2);
}

double TVUZoDFe::VersaoSchemaStrToFloat(const QString &Versao) const
{
    QString t = Versao.trimmed();
    // Accepts a decimal comma as well: "4,00" becomes 4.0.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

// An exact name wins; otherwise the highest version not above the wanted one is taken. Wanting
// 4.00 with only _v2.00 and _v3.10 present finds 3.10 and puts it in Versao; with nothing suitable
// Versao becomes 0. A wanted version of 0 looks for Nome.xsd alone, with no fallback.
QString TVUZoDFe::LocalizarSchema(const QString &Nome, double &Versao)
{
    if (Nome.isEmpty())
        return QString();
    const QString pasta = m_configuracoes->Arquivos().PathSchemas();
    // The listing is kept for one folder. Files added to that folder later are not seen until
    // PathSchemas changes, except that an empty listing is read again on the next call.
    if (pasta != m_pastaSchemas) {
        m_schemas.clear();
        m_pastaSchemas = pasta;
    }
    if (m_schemas.isEmpty()) {
        const QDir dir(pasta);
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files))
            if (fi.suffix().compare(QStringLiteral("xsd"), Qt::CaseInsensitive) == 0)
                m_schemas << fi.fileName();
        m_schemas.sort(Qt::CaseInsensitive);
        if (m_schemas.isEmpty())
            throw EVUZoDFeException(QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: ") + kQuebra + pasta);
    }

    const QString exato = Versao != 0 ? Nome + m_separadorVersao + VersaoSchemaFloatToStr(Versao) + QStringLiteral(".xsd")
                                      : Nome + QStringLiteral(".xsd");
    QString achado;
    for (const QString &s : m_schemas)
        if (s.compare(exato, Qt::CaseInsensitive) == 0) {
            achado = s;
            break;
        }

    if (achado.isEmpty() && Versao > 0) {
        const QString prefixo = Nome + m_separadorVersao;
        double melhor = 0;
        for (const QString &s : m_schemas) {
            if (!s.startsWith(prefixo, Qt::CaseInsensitive))
                continue;
            // A file whose ending is not a number scores 0 and cannot beat melhor, which starts at
            // 0.
            const double v = VersaoSchemaStrToFloat(NomeSchemaToVersao(s));
            if (v > melhor && v <= Versao) {
                melhor = v;
                achado = s;
            }
        }
        Versao = melhor;
    }
    // Plain concatenation works because PathSchemas returns its folder with a trailing slash.
    return achado.isEmpty() ? QString() : pasta + achado;
}

void TVUZoDFe::LerParamsIni(bool ApenasSeNaoLido)
{
    if (ApenasSeNaoLido && m_tabelaLida)
        return;
    TWebServicesConf &ws = m_configuracoes->WebServices();
    // Params that are already loaded are reused even when ApenasSeNaoLido is false; the table is
    // then rebuilt from them without reading the file again.
    if (ws.Params().isEmpty())
        ws.LerParams();
    m_tabelaServicos.SetStrings(ws.Params());
    m_tabelaLida = true;
}

// Versao is changed only when the section exists. A versioned key puts its own version there;
// falling back to the bare name puts 0, which LerServicoDeParams takes as no version found.
void TVUZoDFe::LerServicoChaveDeParams(const QString &NomeSessao, const QString &NomeServico, double &Versao,
                                       QString &URL)
{
    URL.clear();
    const double desejada = Versao;
    LerParamsIni(true);
    if (!m_tabelaServicos.SectionExists(NomeSessao))
        return;

    const QString prefixo = NomeServico.toUpper() + u'_';
    QString chave;
    double achada = 0;
    const QString exata = prefixo + QString::number(desejada, 'f', 2);
    if (!m_tabelaServicos.ReadString(NomeSessao, exata, QString()).isEmpty()) {
        achada = desejada;
        chave = exata;
    } else {
        // Keys that do not end in a number count as 0 and are passed over. With 4.00 wanted and
        // the keys ending in _3.10 and _5.00, the first is chosen and 3.10 goes back to the
        // caller.
        for (const QString &k : m_tabelaServicos.ReadSection(NomeSessao)) {
            if (!k.toUpper().startsWith(prefixo))
                continue;
            bool ok = false;
            double v = k.mid(prefixo.size()).trimmed().toDouble(&ok);
            if (!ok)
                v = 0;
            if (v > achada && v <= desejada) {
                achada = v;
                chave = k;
            }
        }
    }
    Versao = achada;
    URL = achada > 0 ? m_tabelaServicos.ReadString(NomeSessao, chave, QString())
                     : m_tabelaServicos.ReadString(NomeSessao, NomeServico, QString());
}

void TVUZoDFe::LerDeParams(const QString &NomeSessao, const QString &NomeServico, double &Versao, QString &Servico)
{
    LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TVUZoDFe::LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TVUZoTipoAmbiente TipoAmbiente,
                                  const QString &NomeServico, double &Versao, QString &URL, QString &Servico,
                                  QString &SoapAction)
{
    if (ModeloDFe.isEmpty())
        throw EVUZoDFeException(QStringLiteral("ModeloDFe não pode ser vazio"));
    if (UF.isEmpty())
        throw EVUZoDFeException(QStringLiteral("UF não pode ser vazia"));

    LerParamsIni(true);
    const QString recurso = m_configuracoes->WebServices().ResourceName();
    // Model "NFe", state "SP" and production give the section "NFe_SP_P".
    QString sessao = ModeloDFe + u'_' + UF + u'_' +
                     (TipoAmbiente == TVUZoTipoAmbiente::taProducao ? QStringLiteral("P") : QStringLiteral("H"));
    double w = Versao;

    // w runs through the three lookups: the version found for the URL is the upper limit for
    // Servico, and what that finds limits SoapAction. After a bare-name match w is 0, and from
    // there only bare names can match.
    const auto consultar = [&]() {
        LerServicoChaveDeParams(sessao, NomeServico, w, URL);
        Servico.clear();
        SoapAction.clear();
        const QString secWSDL = m_tabelaServicos.ReadString(sessao, QStringLiteral("WSDL"), QString());
        if (!secWSDL.isEmpty())
            LerServicoChaveDeParams(secWSDL, NomeServico, w, Servico);
        const QString secSoap = m_tabelaServicos.ReadString(sessao, QStringLiteral("SoapAction"), QString());
        if (!secSoap.isEmpty())
            LerServicoChaveDeParams(secSoap, NomeServico, w, SoapAction);
    };

    consultar();
    QStringList visitadas;
    // Each pass raises an error or moves to the section named by "Usar". Remembering the visited
    // sections, compared without regard to case, ends a chain such as A to B to A with an error
    // instead of an endless loop.
    while (URL.isEmpty()) {
        for (const QString &v : visitadas)
            if (v.compare(sessao, Qt::CaseInsensitive) == 0)
                throw EVUZoDFeException(QStringLiteral("Redirecionamento circular detectado: Sessão ") + aspas(sessao) +
                                        QStringLiteral(" no arquivo ") + aspas(recurso));
        visitadas << sessao;
        if (!m_tabelaServicos.SectionExists(sessao))
            throw EVUZoDFeException(QStringLiteral("Sessão ") + aspas(sessao) +
                                    QStringLiteral(", não encontrada no arquivo ") + aspas(recurso));
        const QString usar = m_tabelaServicos.ReadString(sessao, QStringLiteral("Usar"), QString());
        if (usar.isEmpty())
            throw EVUZoDFeException(QStringLiteral("URL para o serviço ") + aspas(NomeServico) +
                                    QStringLiteral(" não encontrada na sessão ") + aspas(sessao) +
                                    QStringLiteral(" no arquivo ") + aspas(recurso));
        sessao = usar;
        // The lookup just made may have lowered w, so the next section starts again from the
        // version the caller wanted.
        w = Versao;
        consultar();
    }

    // The path returned by LocalizarSchema is not used here, just the version: one found among the
    // schema files overrides the version of the URL key. The base class gives no schema name, so
    // this step works only for classes that override NomeServicoToNomeSchema.
    const QString schema = NomeServicoToNomeSchema(NomeServico);
    if (!schema.isEmpty()) {
        double v = Versao;
        LocalizarSchema(schema, v);
        if (v > 0)
            w = v;
    }
    // With nothing versioned found, the caller's wanted version stays as it was.
    if (w > 0)
        Versao = w;
}

void TVUZoDFe::LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TVUZoTipoAmbiente TipoAmbiente,
                                  const QString &NomeServico, double &Versao, QString &URL)
{
    QString servico, soapAction;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double TVUZoDFe::LerVersaoDeParams(const QString &ModeloDFe, const QString &UF, TVUZoTipoAmbiente TipoAmbiente,
                                   const QString &NomeServico, double VersaoBase)
{
    double versao = VersaoBase;
    QString url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, versao, url);
    return versao;
}

QString TVUZoDFe::LerURLDeParams(const QString &ModeloDFe, const QString &UF, TVUZoTipoAmbiente TipoAmbiente,
                                 const QString &NomeServico, double VersaoBase)
{
    // The lookup writes into its version argument, so it gets a local copy; the version found is
    // dropped here, and LerVersaoDeParams is the call that returns it.
    double versao = VersaoBase;
    QString url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, versao, url);
    return url;
}

bool TVUZoDFe::Gravar(const QString &NomeArquivo, const QString &ConteudoXML, const QString &aPath)
{
    return Gravar(NomeArquivo, ConteudoXML.toUtf8(), aPath, true);
}

// Returns false only when the log hook marked the error as handled; otherwise a failure leaves as
// an exception. Empty content is logged and returns true with no file written.
bool TVUZoDFe::Gravar(const QString &NomeArquivo, const QByteArray &ConteudoXML, const QString &aPath,
                      bool ConteudoEhUTF8)
{
    try {
        const QFileInfo info(NomeArquivo);
        if (info.fileName().isEmpty())
            throw EVUZoDFeException(QStringLiteral("Nome de arquivo não informado"));

        QString pasta;
        // A slash in the name settles the folder, and aPath is then ignored.
        if (NomeArquivo.contains(u'/'))
            pasta = info.path();
        else if (!aPath.trimmed().isEmpty())
            pasta = aPath.trimmed();
        else
            pasta = m_configuracoes->Arquivos().PathSalvar();
        if (!pasta.endsWith(u'/'))
            pasta += u'/';

        QByteArray conteudo = ConteudoXML;
        conteudo.replace("<-><->", "");

        static const QByteArray declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        const bool utf8Declarado = declaraUTF8(conteudo);
        // Content that already declares UTF-8 is kept as it is, whatever ConteudoEhUTF8 says.
        // Without that declaration, non-UTF-8 bytes are decoded as Windows-1252, so "é" goes from
        // the byte E9 to C3 A9, and the old declaration is replaced.
        if (!ConteudoEhUTF8 || utf8Declarado) {
            if (!utf8Declarado)
                conteudo = declaracao + win1252::decode(semDeclaracao(conteudo)).toUtf8();
        } else {
            // A declaration of another encoding would make a second one in
            // front of it and an unreadable file.
            conteudo = declaracao + semDeclaracao(conteudo);
        }

        if (!QDir().mkpath(pasta))
            throw std::runtime_error("Não foi possível criar a pasta " + pasta.toStdString());
        // The test looks at the argument because conteudo holds at least the declaration by now,
        // even for an empty text.
        if (ConteudoXML.isEmpty()) {
            bool tratado = false;
            FazerLog(QStringLiteral("Conteúdo vazio; arquivo não gravado: ") + pasta + info.fileName(), tratado);
            return true;
        }
        gravarAtomico(pasta + info.fileName(), conteudo);
        return true;
    } catch (const EVUZoDFeException &e) {
        // This handler rethrows the original exception. The next one wraps other errors through
        // GerarException; what that throws is not caught again by this try, so the error is logged
        // once.
        bool tratado = false;
        FazerLog(QStringLiteral("ERRO: ") + e.message(), tratado);
        if (!tratado)
            throw;
        return false;
    } catch (const std::exception &e) {
        GerarException(QStringLiteral("Erro ao salvar."), &e);
        return false;
    }
}

void TVUZoDFe::FazerLog(const QString &Msg, bool &Tratado)
{
    // Starts from false, so without a hook or with an empty text an error counts as unhandled and
    // its caller raises it.
    Tratado = false;
    if (!Msg.isEmpty() && OnGerarLog)
        OnGerarLog(Msg, Tratado);
}

void TVUZoDFe::GerarException(const QString &Msg, const std::exception *E)
{
    QString texto = Msg;
    if (E)
        texto = Msg.isEmpty() ? textoDe(*E) : Msg + kQuebra + textoDe(*E);
    bool tratado = false;
    FazerLog(QStringLiteral("ERRO: ") + texto, tratado);
    if (!tratado)
        throw EVUZoDFeException::CreateDef(texto);
}

void TVUZoDFe::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                           const QStringList &sCC, const QStringList &Anexos, const QByteArray &StreamNFe,
                           const QString &NomeArq, const QStringList &sReplyTo, const QStringList &sBCC)
{
    if (!m_mail)
        throw EVUZoDFeException(QStringLiteral("Componente VUZoMail não associado"));
    TVUZoMailBase &mail = *m_mail;
    // The mail component belongs to someone else and may have served an earlier message, so it is
    // cleared before being filled.
    mail.Clear();
    mail.AddAddress(sPara);
    mail.SetSubject(sAssunto);
    if (!sMensagem.isEmpty()) {
        const QString corpo = sMensagem.join(QStringLiteral("\r\n"));
        mail.SetBody(corpo);
        static const QRegularExpression marcas(QStringLiteral("<[^>]*>"));
        // The plain-text alternative is the body without its tags: "<b>Oi</b>" becomes "Oi". The
        // removal works on a copy because remove changes the string in place.
        mail.SetAltBody(QString(corpo).remove(marcas));
    }
    mail.ClearAttachments();
    // StreamNFe is attached from memory under the name NomeArq, while the entries of Anexos are
    // paths of files.
    if (!StreamNFe.isEmpty())
        mail.AddAttachment(StreamNFe, NomeArq);
    for (const QString &a : Anexos)
        mail.AddAttachmentFile(a);
    for (const QString &a : sCC)
        mail.AddCC(a);
    for (const QString &a : sBCC)
        mail.AddBCC(a);
    for (const QString &a : sReplyTo)
        mail.AddReplyTo(a);
    mail.Send();
}
