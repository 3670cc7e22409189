/*
 * Sends text messages over HTTP through one of two services, and passes WhatsApp messages on to
 * dmWhatsapp. InsereSms checks that sending is switched on, normalises the number, checks the
 * connection, and then picks EnviaSmsGoip or EnviaSmsWeb by the content of URL_SEND_SMS. Its
 * outcomes come back as a text that begins with a code, and failures while talking to a service
 * are turned into such a text as well. Settings are read through LeColuna for each message, so a
 * changed parameter applies to the next one.
 */
#include "reports_messaging/udmSms.h"

#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"

#include <QUrl>

namespace {

// The default column reader, for the row of the current company. RetornaStringTabela takes the
// column before the table, the reverse of this function's own order. Without a DM the result is
// empty, which the callers treat as a setting that is not filled in.
QString LeColunaDM(const QString &tabela, const QString &coluna)
{
    if (!DM)
        return QString();
    return DM->RetornaStringTabela(coluna, tabela, QStringLiteral("COD_EMP"), iCodEmpresa);
}

const QString kCR = QStringLiteral("\r");

// Looks only at the scheme, not at the rest of the address. An empty parameter or a plain word
// fails, which leads the web path to its fallback address and the GOIP path to an error text.
bool EnderecoWeb(const QString &texto)
{
    const QString t = texto.trimmed();
    return t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// key=value lines posted form-encoded, in their order.
QByteArray Formulario(const QList<QPair<QString, QString>> &campos)
{
    QByteArray corpo;
    for (const auto &c : campos) {
        // The separator goes before every pair except the first, giving a=1&b=2 with none left
        // over at the end.
        if (!corpo.isEmpty())
            corpo += '&';
        // Names and values are both encoded, so an "&" or "=" typed into a message stays part of
        // its text instead of starting another field.
        corpo += pdv::net::urlEncode(c.first) + '=' + pdv::net::urlEncode(c.second);
    }
    return corpo;
}

} // namespace

// The reader and the internet check are function members, so they can be replaced without touching
// the sending code. The :: is needed in the lambda because the member has the same name as the
// global function and would hide it.
TdmSmsGateway::TdmSmsGateway() : LeColuna(LeColunaDM), VerificaInternet([] { return ::VerificaInternet(); })
{
    // Milliseconds: 15 seconds to connect and 30 in total. The requests are made in the calling
    // thread, so these limits also bound how long the caller can be held up.
    configuracaoHttp.connectTimeoutMs = 15000;
    configuracaoHttp.totalTimeoutMs = 30000;
}

TdmSmsGateway::~TdmSmsGateway()
{
    // The global is cleared only if it still refers to this object.
    if (dmSms == this)
        dmSms = nullptr;
}

// Values are trimmed, so a column holding only blanks counts as not set, and so does a missing
// reader.
QString TdmSmsGateway::Parametro(const QString &coluna) const
{
    return LeColuna ? LeColuna(QStringLiteral("PARAMETROS"), coluna).trimmed() : QString();
}

// Translates a code into the text returned to the caller. Codes -1 to -6 also quote the number;
// the others ignore it. An unknown code gives an empty text.
QString TdmSmsGateway::Resultado(int codigo, const QString &numero)
{
    const QString verifique = kCR + QStringLiteral("Verifique o numero informado [") + numero + QLatin1Char(']');
    switch (codigo) {
    case 1: return QStringLiteral("01 SMS Enviado Com Sucesso ao Servidor");
    case 99: return QStringLiteral("99 Envio de Sms Desativado, ") + kCR + QStringLiteral("Consulte o Suporte");
    case -1: return QStringLiteral("-1 Número de Tefone Fixo") + verifique;
    case -2: return QStringLiteral("-2 Número incorreto") + verifique;
    case -3: return QStringLiteral("-3 Número incorreto") + verifique;
    case -4: return QStringLiteral("-4 Número de Tefone Fixo") + verifique;
    case -5: return QStringLiteral("-5 Número incorreto") + verifique;
    case -6: return QStringLiteral("-6 Sms não Enviado") + verifique;
    case -7: return QStringLiteral("-7 Sms não Enviado") + kCR + QStringLiteral("Não conectou ao servidor");
    case -8: return QStringLiteral("-8 Sem Internet");
    }
    return QString();
}

const QSet<QString> &TdmSmsGateway::DddsNonoDigito()
{
    // A set, not a text searched for the code: "12 13" would otherwise
    // accept the "21"... of its neighbours' digits.
    static const QSet<QString> ddds = {
        QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15"),
        QStringLiteral("16"), QStringLiteral("17"), QStringLiteral("18"), QStringLiteral("19"), QStringLiteral("21"),
        QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("27"), QStringLiteral("28"), QStringLiteral("31"),
        QStringLiteral("32"), QStringLiteral("33"), QStringLiteral("34"), QStringLiteral("35"), QStringLiteral("37"),
        QStringLiteral("38"), QStringLiteral("41"), QStringLiteral("42"), QStringLiteral("43"), QStringLiteral("44"),
        QStringLiteral("45"), QStringLiteral("46"), QStringLiteral("47"), QStringLiteral("48"), QStringLiteral("49"),
        QStringLiteral("51"), QStringLiteral("53"), QStringLiteral("54"), QStringLiteral("55"), QStringLiteral("61"),
        QStringLiteral("62"), QStringLiteral("63"), QStringLiteral("64"), QStringLiteral("65"), QStringLiteral("66"),
        QStringLiteral("67"), QStringLiteral("68"), QStringLiteral("69"), QStringLiteral("71"), QStringLiteral("73"),
        QStringLiteral("74"), QStringLiteral("75"), QStringLiteral("77"), QStringLiteral("79"), QStringLiteral("81"),
        QStringLiteral("82"), QStringLiteral("83"), QStringLiteral("84"), QStringLiteral("85"), QStringLiteral("86"),
        QStringLiteral("87"), QStringLiteral("88"), QStringLiteral("89"), QStringLiteral("91"), QStringLiteral("92"),
        QStringLiteral("93"), QStringLiteral("94"), QStringLiteral("95"), QStringLiteral("96"), QStringLiteral("97"),
        QStringLiteral("98"), QStringLiteral("99")};
    // Built on the first call and then shared, so returning a reference is valid for the whole
    // run.
    return ddds;
}

// Gives a ten-digit number (area code plus eight digits) its ninth digit: 6281234567 becomes
// 62981234567. Numbers of another length come back unchanged. A ten-digit number that does not
// qualify gives an empty text, which ClassificaNumero recognises by its length.
QString TdmSmsGateway::AjustaNonoDigito(const QString &numero)
{
    if (numero.size() != 10)
        return numero;
    const QChar terceiro = numero.at(2);
    const int digito = terceiro.isDigit() ? terceiro.digitValue() : 0;
    // The third digit is the first one after the area code. Only 6 to 9 are taken as mobile, and
    // the area code must be in the set.
    if (digito > 5 && DddsNonoDigito().contains(numero.left(2)))
        return numero.left(2) + QLatin1Char('9') + numero.mid(2, 8);
    return QString();
}

// The five # signs separate the name from the message; without a name no separator is sent.
QString TdmSmsGateway::MontaMensagemSms(const QString &sMensagem, const QString &sNome)
{
    return sNome.isEmpty() ? sMensagem : sNome + QStringLiteral("#####") + sMensagem;
}

// Reduces what was typed to eleven digits: area code, 9 and eight more. With area code 62, the
// seven digits 9123456 become 6299123456 and then 62999123456. A refused number gives an empty
// result and, if erro is not null, the reason in it.
QString TdmSmsGateway::ClassificaNumero(const QString &sNumer, QString *erro) const
{
    auto falha = [&](int codigo, const QString &numero) {
        if (erro)
            *erro = Resultado(codigo, numero);
        return QString();
    };
    QString numero = SomenteNumeros(sNumer);
    // Numbers typed without an area code take the shop's own.
    QString ddd = SomenteNumeros(Parametro(QStringLiteral("DDD")));
    // An area code that is missing or not exactly two digits long is replaced by 62.
    if (ddd.size() != 2)
        ddd = QStringLiteral("62");
    const int n = int(numero.size());
    if (n > 11)
        return falha(-3, sNumer);
    // With the upper limit before it, this leaves 7 to 11 digits, which is what makes reading
    // positions 0 and 2 below valid.
    if (n < 7)
        return falha(-2, sNumer);
    if (n == 7) {
        if (numero.at(0) != QLatin1Char('9'))
            return falha(-1, sNumer);
        numero = ddd + QLatin1Char('9') + numero;
    } else if (n == 8) {
        numero = ddd + numero;
    } else if (n == 11 && numero.at(0) == QLatin1Char('0')) {
        // Drops the leading zero of a number dialled with one, leaving ten digits.
        numero = numero.mid(1);
    }
    // By now the area code is in front, so position 2 is the first digit of the local number. 3
    // and 4 are refused as landlines: 32123456 becomes 6232123456 and ends here.
    if (numero.at(2) == QLatin1Char('3') || numero.at(2) == QLatin1Char('4'))
        return falha(-4, sNumer);
    const QString ajustado = AjustaNonoDigito(numero);
    // Only eleven digits go on. Ten-digit numbers that AjustaNonoDigito turned down arrive here
    // empty and are refused too.
    if (ajustado.size() != 11)
        return falha(-5, ajustado);
    return ajustado;
}

// Runs the checks from the cheapest to the most expensive and stops at the first that fails. The
// unnamed flag has no effect.
QString TdmSmsGateway::InsereSms(const QString &sNome, const QString &sNomeMensagem, const QString &sNumer,
                                 const QString &sMensagem, bool, int iPorta)
{
    // 0 and 7070 are both replaced by 7071; any other port is passed on as given.
    const int porta = (iPorta == 0 || iPorta == 7070) ? 7071 : iPorta;
    // Anything but a capital S counts as switched off, including an empty column or a missing
    // reader.
    if (!LeColuna || LeColuna(QStringLiteral("EMPRESA"), QStringLiteral("ENVIA_SMS")).trimmed() != QLatin1String("S"))
        return Resultado(99);
    // The number is checked before anything goes to the network (the
    // internet check included), and a message without a number goes
    // nowhere instead of to a built-in one.
    QString erro;
    const QString numero = ClassificaNumero(sNumer, &erro);
    if (numero.isEmpty())
        return erro;
    // If no check function is set, the message is sent without checking.
    if (VerificaInternet && !VerificaInternet())
        return Resultado(-8);
    // The added ending differs by service: EnviaSmsWeb trims the message, which removes the last
    // blank or carriage return, while EnviaSmsGoip sends it as built here.
    const QString texto = sSlogan.isEmpty() ? sMensagem + QLatin1Char(' ') : sMensagem + kCR + sSlogan + kCR;
    // The word may stand anywhere in the address, in upper or lower case, so the gateway's address
    // has to contain it.
    if (Parametro(QStringLiteral("URL_SEND_SMS")).contains(QLatin1String("GOIP"), Qt::CaseInsensitive))
        return EnviaSmsGoip(numero, sNome, porta, texto, sNomeMensagem);
    return EnviaSmsWeb(numero, sNome, porta, texto, sNomeMensagem);
}

void TdmSmsGateway::InsereSms(const QString &sNome, const QString &sNomeMensagem, const QString &sNumer,
                              const QString &sMensagem, bool bLote, int iPorta, QString &resposta)
{
    // The same sending, with the result delivered through the reference.
    resposta = InsereSms(sNome, sNomeMensagem, sNumer, sMensagem, bLote, iPorta);
}

QString TdmSmsGateway::EnviaSmsWeb(const QString &numero, const QString &sNome, int iPorta, const QString &mensagem,
                                   const QString &sNomeMensagem)
{
    const QString usuario = Parametro(QStringLiteral("ZUDAZEVOV_USUARIO"));
    // No account of the shop: nothing is sent (there are no built-in
    // credentials to fall back on).
    if (usuario.isEmpty())
        return QStringLiteral("-7 Sms não Enviado") + kCR
            + QStringLiteral("Usuário do serviço de SMS não configurado (PARAMETROS.ZUDAZEVOV_USUARIO)");
    QString endereco = Parametro(QStringLiteral("URL_SEND_SMS"));
    if (!EnderecoWeb(endereco))
        endereco = LeServico(QStringLiteral("EnvioSms"));
    if (!EnderecoWeb(endereco))
        return QStringLiteral("-7 Sms não Enviado") + kCR
            + QStringLiteral("Endereço do serviço de SMS não configurado (PARAMETROS.URL_SEND_SMS)");
    QUrl url(endereco.trimmed());
    QString caminho = url.path();
    if (!caminho.endsWith(QLatin1String("/EnvioSms.aspx"), Qt::CaseInsensitive)) {
        // Trailing slashes go before the page is appended, so "/sms/" becomes "/sms/EnvioSms.aspx"
        // with a single slash. A path that already ends in the page is left as it is.
        while (caminho.endsWith(QLatin1Char('/')))
            caminho.chop(1);
        url.setPath(caminho + QStringLiteral("/EnvioSms.aspx"));
    }
    const QByteArray corpo = Formulario({
        {QStringLiteral("usuario"), usuario},
        {QStringLiteral("senha"), Parametro(QStringLiteral("ZUDAZEVOV_SENHA"))},
        {QStringLiteral("destino"), numero},
        {QStringLiteral("nome"), sNome},
        {QStringLiteral("apelido"), sNomeMensagem.trimmed()},
        {QStringLiteral("mensagem"), mensagem.trimmed()},
        {QStringLiteral("provider"), QString::number(iPorta)},
    });
    try {
        pdv::net::HttpClient cliente(configuracaoHttp);
        const pdv::net::HttpResponse resp =
            cliente.post(url.toString(), corpo, "application/x-www-form-urlencoded");
        // Comes before the body is examined, so the page of a failed request is not read as the
        // service's answer.
        pdv::net::requireSuccess(resp, url.toString());
        // A successful request is not enough: the message counts as sent only if the reply
        // contains this marker. Otherwise the result is -6, while an exception gives -7.
        if (resp.text().contains(QLatin1String("TAVONDSMS_ENVIADO_OK")))
            return Resultado(1);
        return Resultado(-6, numero);
    } catch (...) {
        return Resultado(-7);
    }
}

// Finds the status word by position. In "SEND: 123456789 OK(1)" the text is cut 15 characters
// after the start of the marker, leaving " OK(1)"; what stands between the first blank and the
// parenthesis is "OK". Without the marker or the parenthesis the answer is false.
bool TdmSmsGateway::ConfirmacaoGoip(const QString &resposta)
{
    const int p = int(resposta.indexOf(QLatin1String("SEND: ")));
    if (p < 0)
        return false;
    const QString trecho = resposta.mid(p + 15, 50);
    const int branco = int(trecho.indexOf(QLatin1Char(' ')));
    // Without a blank the search starts at the beginning of the excerpt instead of at position -1.
    QString estado = trecho.mid(qMax(branco, 0), 20);
    const int parenteses = int(estado.indexOf(QLatin1Char('(')));
    estado = parenteses < 0 ? QString() : estado.left(parenteses);
    return estado.trimmed().toUpper() == QLatin1String("OK");
}

// Works in two steps: dosend.php takes the message and may answer with a message id, and
// resend.php is then called with that id. The confirmation is read from the last reply received.
QString TdmSmsGateway::EnviaSmsGoip(const QString &numero, const QString &sNome, int iPorta, const QString &mensagem,
                                    const QString &)
{
    // The gateway's base address is the selector itself ("http://10.0.0.5/goip/").
    QString base = Parametro(QStringLiteral("URL_SEND_SMS"));
    // Unlike the web path there is no fallback address here.
    if (!EnderecoWeb(base))
        return QStringLiteral("-7 Sms não Enviado") + kCR
            + QStringLiteral("Endereço do gateway de SMS não configurado (PARAMETROS.URL_SEND_SMS)");
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString usuario = Parametro(QStringLiteral("ZUDAZEVOV_USUARIO"));
    const QString senha = Parametro(QStringLiteral("ZUDAZEVOV_SENHA"));
    const QByteArray corpo = Formulario({
        {QStringLiteral("USERNAME"), usuario},
        {QStringLiteral("PASSWORD"), senha},
        {QStringLiteral("smsprovider"), QString::number(iPorta)},
        {QStringLiteral("method"), QStringLiteral("2")},
        {QStringLiteral("smsnum"), numero},
        {QStringLiteral("Memo"), MontaMensagemSms(mensagem, sNome)},
    });
    try {
        pdv::net::HttpClient cliente(configuracaoHttp);
        pdv::net::HttpResponse resp =
            cliente.post(base + QStringLiteral("dosend.php"), corpo, "application/x-www-form-urlencoded");
        pdv::net::requireSuccess(resp, base + QStringLiteral("dosend.php"));
        QString resposta = resp.text();
        const int p = int(resposta.indexOf(QLatin1String("messageid=")));
        // When the first reply has no id, it is itself checked for the confirmation.
        if (p >= 0) {
            // Skips the ten characters of "messageid=" and keeps the digits among the next ten:
            // "4821&USERN" gives 4821.
            const QString id = SomenteNumeros(resposta.mid(p + 10, 10));
            // The account goes into the query encoded: an "&" in the
            // password must not cut it.
            const QString url = base + QStringLiteral("resend.php?messageid=") + id + QStringLiteral("&USERNAME=")
                + QString::fromLatin1(pdv::net::urlEncode(usuario)) + QStringLiteral("&PASSWORD=")
                + QString::fromLatin1(pdv::net::urlEncode(senha));
            resp = cliente.get(url);
            // The address is given without its query, which contains the password.
            pdv::net::requireSuccess(resp, base + QStringLiteral("resend.php"));
            resposta = resp.text();
        }
        return ConfirmacaoGoip(resposta) ? Resultado(1) : Resultado(-6, numero);
    } catch (...) {
        return Resultado(-7);
    }
}

// Despite its name it writes to no database: it hands the message to dmWhatsapp and returns that
// module's answer. An empty result means nothing was handed over. The unnamed parameters are
// ignored.
QString TdmSmsGateway::InsereSmsMysql(const QString &sNome, const QString &, const QString &sNumer,
                                      const QString &sMensagem, int &, const QString &sArquivo, bool bTeste,
                                      const QDateTime &)
{
    const QString token = Parametro(QStringLiteral("ZUDAZEVOV_SENHA"));
    // This search is case-sensitive, unlike the one for GOIP: the setting must contain "API" in
    // capitals.
    if (!Parametro(QStringLiteral("WHATS_SERVER")).contains(QLatin1String("API")) || !dmWhatsapp)
        return QString();
    // A message without a number is not handed to the service.
    if (SomenteNumeros(sNumer).isEmpty())
        return QString();
    // The name is put in front only when it has more than five characters: "Marina" is included,
    // "Maria" is not. MontaMensagemSms, by contrast, accepts any name that is not empty.
    const QString texto = sNome.size() > 5 ? sNome + QStringLiteral("#####") + sMensagem : sMensagem;
    // With a file, the text travels along with it in one call; bTeste is passed on only for plain
    // text.
    if (!sArquivo.isEmpty())
        return dmWhatsapp->EnviarArquivo(token, sNumer, texto, sArquivo);
    return dmWhatsapp->EnviarTexto(token, sNumer, texto, false, bTeste);
}

void InstalaSms()
{
    // Created by the start-up at its place in the module order.
    FabricasDosModulos().sms = [] {
        MensagemDebug(QStringLiteral("sms0.1"));
        // The pointer is built as the base type because the lambda's return type is taken from
        // this expression and must fit the factory.
        return std::unique_ptr<TdmSms>(new TdmSmsGateway);
    };
}
