/*
 * Creates the long-lived modules, publishes them through global pointers and frees them again. For
 * each pointer still null, cria takes the object from the area's registered factory or builds the
 * default class defined here, then notes it in a shared list that LiberaModulosPadrao unwinds from
 * the end. The default classes do no work: they write their calls to one shared record and answer
 * with a failure, zero or empty result. Factories are read at creation time, so they must be
 * registered before the creation routine that uses them.
 */
#include "core/data/Modulos.h"

#include "core/routines/dmPopUp.h"

#include <typeinfo>
#include <vector>

TdmMysql *dmMysql = nullptr;
TdmSistema *dmSistema = nullptr;
TdmPix *dmPix = nullptr;
TdmAPI *dmAPI = nullptr;
TdmWhatsapp *dmWhatsapp = nullptr;
TdmLeitorDigital *dmLeitorDigital = nullptr;
TdmRelatorios *dmRelatorios = nullptr;
TDMBoletos *DMBoletos = nullptr;
TdmSms *dmSms = nullptr;
TFrmDadosCliente *FrmDadosCliente = nullptr;
TdmPortabilidade *dmPortabilidade = nullptr;

// Arguments 3 and 1 to IniciaBoleta give "IniciaBoleta(3|1)", and a call without arguments gives
// "ImprimeBoletos()". A "|" inside an argument is not escaped, so message texts can make a line
// ambiguous to split.
void RegistroChamadas::registra(const QString &nome, const QStringList &args)
{
    chamadas << nome + QLatin1Char('(') + args.join(QLatin1Char('|')) + QLatin1Char(')');
}

RegistroChamadas &ChamadasModulos()
{
    static RegistroChamadas r;
    return r;
}

namespace {

QString B(bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); }

class RelatoriosPadrao : public TdmRelatorios {
public:
    void ImpressaoCupomNaoFiscal(int v, bool p) override
    {
        ChamadasModulos().registra(QStringLiteral("ImpressaoCupomNaoFiscal"), {QString::number(v), B(p)});
    }
    void ImpressaoCupomNaoFiscal4(int v, bool p) override
    {
        ChamadasModulos().registra(QStringLiteral("ImpressaoCupomNaoFiscal4"), {QString::number(v), B(p)});
    }
};

class SmsPadrao : public TdmSms {
public:
    void InsereSms(const QString &n, const QString &nm, const QString &num, const QString &m, bool lote, int porta,
                   QString &resposta) override
    {
        ChamadasModulos().registra(QStringLiteral("InsereSms"), {n, nm, num, m, B(lote), QString::number(porta)});
        // Callers read the outcome from this text, as the method returns nothing.
        resposta = QStringLiteral("99 Envio de Sms Desativado");
    }
    QString InsereSmsMysql(const QString &n, const QString &nm, const QString &num, const QString &m, int &,
                           const QString &arq, bool teste, const QDateTime &) override
    {
        // The batch number is left as the caller passed it, and neither it nor the send time is
        // recorded.
        ChamadasModulos().registra(QStringLiteral("InsereSmsMysql"), {n, nm, num, m, arq, B(teste)});
        return QString();
    }
};

class WhatsappPadrao : public TdmWhatsapp {
public:
    QString EnviarTexto(const QString &, const QString &num, const QString &t, bool s, bool teste) override
    {
        // The token is a credential: not recorded.
        ChamadasModulos().registra(QStringLiteral("EnviarTexto"), {num, t, B(s), B(teste)});
        return QStringLiteral("[TK] Token não informado");
    }
    QString Enviar(QString, const QString &nome, const QString &num, const QString &m, const QString &arq,
                   const QDateTime &, bool s) override
    {
        ChamadasModulos().registra(QStringLiteral("Enviar"), {nome, num, m, arq, B(s)});
        return QString();
    }
    QString EnviarArquivo(const QString &, const QString &num, const QString &t, const QString &arq) override
    {
        ChamadasModulos().registra(QStringLiteral("EnviarArquivo"), {num, t, arq});
        return QString();
    }
};

// Answers as a station where no finger can be checked: the queue never starts, no finger matches
// and an enrolment yields an empty template.
class LeitorPadrao : public TdmLeitorDigital {
public:
    bool AcionaFilaLeitor() override
    {
        ChamadasModulos().registra(QStringLiteral("AcionaFilaLeitor"));
        return false;
    }
    bool VerificaDigital(const QString &) override
    {
        ChamadasModulos().registra(QStringLiteral("VerificaDigital"));
        return false;
    }
    QString CapturaDigital() override
    {
        ChamadasModulos().registra(QStringLiteral("CapturaDigital"));
        return QString();
    }
};

class DadosClientePadrao : public TFrmDadosCliente {
public:
    int Mostra(int c) override
    {
        ChamadasModulos().registra(QStringLiteral("DadosCliente"), {QString::number(c)});
        return 0;
    }
};

// No boleto module: each call is recorded and no boleto is made.
class BoletosPadrao : public TDMBoletos {
public:
    bool IniciaBoleta(int iCodConta, int iPadraoImpressa) override
    {
        ChamadasModulos().registra(QStringLiteral("IniciaBoleta"),
                                   {QString::number(iCodConta), QString::number(iPadraoImpressa)});
        return false;
    }
    bool InsereBoleto(int iCodCtr, int iSeq, int iCodRemessa, bool, OcorrenciaBoleto ocorrencia, int, int) override
    {
        // Any occurrence other than RemessaBaixar is recorded as "Registrar". The booklet flag and
        // the instalment numbers are left out of the record.
        const QString oc = ocorrencia == OcorrenciaBoleto::RemessaBaixar ? QStringLiteral("Baixar")
                                                                         : QStringLiteral("Registrar");
        ChamadasModulos().registra(QStringLiteral("InsereBoleto"), {QString::number(iCodCtr), QString::number(iSeq),
                                                                    QString::number(iCodRemessa), oc});
        return false;
    }
    void ImprimeBoletos() override { ChamadasModulos().registra(QStringLiteral("ImprimeBoletos")); }
    QString GerarPdfBoletos() override
    {
        ChamadasModulos().registra(QStringLiteral("GerarPdfBoletos"));
        return {};
    }
    bool EnviaEmail() override
    {
        ChamadasModulos().registra(QStringLiteral("EnviaEmail"));
        return false;
    }
    int IniciaRemessa(int iCodConta) override
    {
        ChamadasModulos().registra(QStringLiteral("IniciaRemessa"), {QString::number(iCodConta)});
        return 0;
    }
    bool GerarRemessa(int iCodRemessa) override
    {
        ChamadasModulos().registra(QStringLiteral("GerarRemessa"), {QString::number(iCodRemessa)});
        return false;
    }
};

class PortabilidadePadrao : public TdmPortabilidade {
public:
    QString BuscaOperadora(const QString &t) override
    {
        ChamadasModulos().registra(QStringLiteral("BuscaOperadora"), {t});
        return QString();
    }
};

// Every module created here, in order of creation, with the global
// instance it went into.
struct Criado {
    // The list holds unrelated module types, so the pointer is kept as void and the deleter, a
    // plain function, knows the real type.
    std::unique_ptr<void, void (*)(void *)> modulo;
    std::function<void()> limpaInstancia;
};

std::vector<Criado> &criados()
{
    static std::vector<Criado> c;
    return c;
}

// Base is the type of the global pointer and Padrao the class built when no factory delivers.
// Modules without a default class of their own pass the same type twice.
template <typename Base, typename Padrao>
void cria(Base *&instancia, const FabricaModulo<Base> &fabrica = {})
{
    // An instance set from outside, or by an earlier call, is kept and not added to the list. This
    // makes the creation routines repeatable and leaves foreign objects to their owner.
    if (instancia)
        return;
    std::unique_ptr<Base> real = fabrica ? fabrica() : nullptr;
    // A factory that returns null falls back to the default class too, so the pointer is set
    // either way.
    Base *p = real ? real.release() : new Padrao;
    instancia = p;
    // The deleter must cast back to Base, the type the void pointer was made from; the virtual
    // destructor then reaches the derived class. The second entry captures the global by
    // reference, which is valid because those pointers live as long as the program.
    criados().push_back({std::unique_ptr<void, void (*)(void *)>(p, [](void *q) { delete static_cast<Base *>(q); }),
                         [&instancia, p] {
                             // If someone has since put another object in the global, that pointer
                             // is left as it is and only the module created here is freed.
                             if (instancia == p)
                                 instancia = nullptr;
                         }});
    // Real modules are recorded here as well. The text of typeid names depends on the compiler
    // (GCC gives "8TdmMysql"), so it is not a portable value to compare with.
    ChamadasModulos().registra(QStringLiteral("Cria"), {QString::fromLatin1(typeid(Base).name())});
}

} // namespace

// A local static is built on first use, so an area can register its factory even from a static
// initializer in another source file.
FabricasModulos &FabricasDosModulos()
{
    static FabricasModulos f;
    return f;
}

// The Pix, WhatsApp, fingerprint and SMS factories have to be in place before this runs; one
// registered later is ignored while the pointer is set.
void CriaModulosIniciais()
{
    const FabricasModulos &f = FabricasDosModulos();
    cria<TdmMysql, TdmMysql>(dmMysql);
    cria<TdmSistema, TdmSistema>(dmSistema);
    cria<TdmPix, TdmPix>(dmPix, f.pix);
    cria<TdmAPI, TdmAPI>(dmAPI);
    cria<TdmWhatsapp, WhatsappPadrao>(dmWhatsapp, f.whatsapp);
    cria<TdmLeitorDigital, LeitorPadrao>(dmLeitorDigital, f.leitorDigital);
    cria<TdmSms, SmsPadrao>(dmSms, f.sms);
}

void CriaModulosFinais()
{
    const FabricasModulos &f = FabricasDosModulos();
    cria<::TdmRelatorios, RelatoriosPadrao>(dmRelatorios, f.relatorios);
    cria<TDMBoletos, BoletosPadrao>(DMBoletos, f.boletos);
    // dmPopUp is not among the pointers defined above, but it goes through the same list and is
    // cleared and freed with the rest.
    cria<TdmPopUp, TdmPopUp>(dmPopUp);
    cria<TFrmDadosCliente, DadosClientePadrao>(FrmDadosCliente, f.dadosCliente);
    cria<TdmPortabilidade, PortabilidadePadrao>(dmPortabilidade, f.portabilidade);
}

void CriaModulosPadrao()
{
    CriaModulosIniciais();
    CriaModulosFinais();
}

// Going backwards frees a module before those created ahead of it, which it may still use while
// being destroyed.
void LiberaModulosPadrao()
{
    auto &c = criados();
    while (!c.empty()) {
        // The entry leaves the list before its module is destroyed, so the list stays consistent
        // if a destructor comes back here.
        Criado ultimo = std::move(c.back());
        c.pop_back();
        // The global is cleared before the delete, so code run by the destructor finds null there
        // instead of a half-destroyed object.
        ultimo.limpaInstancia();
        ultimo.modulo.reset();
    }
}
