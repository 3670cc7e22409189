// Filling of the event and number-voiding datasets.

#include "fiscal/danfe/NFeFRClass.h"
#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/EventoNFe.h"
#include "fiscal/document/InutNFe.h"
#include "fiscal/services/DANFeFormatos.h"
#include "fiscal/services/DANFeReport.h"

namespace {

using T = TTipoCampoDANFe;

// Carriage return put in at the line breaks of the usage terms and the correction text below.
const QString kCR = QStringLiteral("\r");

// Only taProducao gives the production text. Any other value falls through to the "no fiscal
// value" wording, so an unset or unexpected environment is not printed as production.
QString Ambiente(TVUZoTipoAmbiente a)
{
    return a == TVUZoTipoAmbiente::taProducao ? QStringLiteral("PRODUÇÃO")
                                              : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL");
}

// A TDateTime of 0 stands for "no date". It becomes a QVariant holding an invalid QDateTime, so
// the column gets an empty date-time rather than the day that zero would convert to.
QVariant DataHora(TDateTime d) { return d == 0 ? QVariant(QDateTime()) : QVariant(ToQDateTime(d)); }

} // namespace

// Fills "Eventos" with at most one row: the event currently selected for individual printing, not
// the whole batch. Key-derived columns are cut from the access key, the protocol columns come from
// RetInfEvento, and the long texts depend on the event type.
void TVUZoNFeFRClass::CarregaDadosEventos()
{
    TDanfeDataSet &d = DataSet(QStringLiteral("Eventos"));
    // Columns are matched by name string, so the compiler will not notice a mismatch: renaming one
    // here means changing its Definir call below as well. The long free texts are Blob with size
    // 0, while the String columns carry a width.
    d.DefinirCampos({{QStringLiteral("DescricaoTipoEvento"), T::String, 150},
                     {QStringLiteral("Modelo"), T::String, 2},
                     {QStringLiteral("Serie"), T::String, 3},
                     {QStringLiteral("Numero"), T::String, 9},
                     {QStringLiteral("MesAno"), T::String, 5},
                     {QStringLiteral("Barras"), T::String, 44},
                     {QStringLiteral("ChaveAcesso"), T::String, 60},
                     {QStringLiteral("cOrgao"), T::Integer, 0},
                     {QStringLiteral("tpAmb"), T::String, 100},
                     {QStringLiteral("dhEvento"), T::DateTime, 0},
                     {QStringLiteral("TipoEvento"), T::String, 6},
                     {QStringLiteral("DescEvento"), T::String, 100},
                     {QStringLiteral("nSeqEvento"), T::Integer, 0},
                     {QStringLiteral("versaoEvento"), T::String, 10},
                     {QStringLiteral("cStat"), T::Integer, 0},
                     {QStringLiteral("xMotivo"), T::String, 100},
                     {QStringLiteral("nProt"), T::String, 20},
                     {QStringLiteral("dhRegEvento"), T::DateTime, 0},
                     {QStringLiteral("xJust"), T::Blob, 0},
                     {QStringLiteral("xCondUso"), T::Blob, 0},
                     {QStringLiteral("xCorrecao"), T::Blob, 0}});
    // Done before the guard below, so the early return still comes after the columns are declared,
    // just with no row added.
    d.Recriar();
    // The owner's index counts from 1: a value of 1 selects Evento[0], while 0 gives -1 and leaves
    // the method without a row.
    const int indice = DANFEClassOwner().IndexImpressaoEventosIndividual - 1;
    if (!EventoNFe || indice < 0 || indice >= EventoNFe->Evento.Count())
        return;
    const TInfEventoCollectionItem &item = EventoNFe->Evento[indice];
    const TInfEvento &ev = item.InfEvento;
    const TRetInfEvento &ret = item.RetInfEvento;
    const TDetEvento &det = ev.detEvento;
    const QString chave = ev.chNFe;
    const QString quebra = DANFEClassOwner().CaractereQuebraDeLinha();

    d.Adicionar();
    d.Definir(QStringLiteral("DescricaoTipoEvento"), TInfEvento::DescricaoTipoEvento(ev.tpEvento));
    // Fixed positions in the 44-digit key, counted from 0: model at 20-21, series at 22-24, number
    // at 25-33. Leading zeros stay because the columns are text, so series 1 reads "001". On a key
    // that is too short, mid returns a shorter or empty string.
    d.Definir(QStringLiteral("Modelo"), chave.mid(20, 2));
    d.Definir(QStringLiteral("Serie"), chave.mid(22, 3));
    d.Definir(QStringLiteral("Numero"), chave.mid(25, 9));
    // The key stores year then month at positions 2-5, so the halves are swapped: "2403" becomes
    // "03/24".
    d.Definir(QStringLiteral("MesAno"), chave.mid(4, 2) + u'/' + chave.mid(2, 2));
    d.Definir(QStringLiteral("Barras"), chave);
    d.Definir(QStringLiteral("ChaveAcesso"), FormatarChaveAcesso(chave));
    d.Definir(QStringLiteral("cOrgao"), ev.cOrgao());
    d.Definir(QStringLiteral("tpAmb"), Ambiente(ev.tpAmb));
    d.Definir(QStringLiteral("dhEvento"), DataHora(ev.dhEvento));
    d.Definir(QStringLiteral("TipoEvento"), ev.TipoEvento());
    d.Definir(QStringLiteral("DescEvento"), ev.DescEvento());
    d.Definir(QStringLiteral("nSeqEvento"), ev.nSeqEvento);
    // An event read back carries its verEvento; one this program sent was
    // written with the batch's version and keeps no copy of it.
    d.Definir(QStringLiteral("versaoEvento"), ev.versaoEvento.isEmpty() ? EventoNFe->Versao : ev.versaoEvento);
    // The reply fields are copied whatever cStat holds, so the row exists for a refused event too,
    // with its reason in xMotivo.
    d.Definir(QStringLiteral("cStat"), ret.cStat);
    d.Definir(QStringLiteral("xMotivo"), ret.xMotivo);
    d.Definir(QStringLiteral("nProt"), ret.nProt);
    d.Definir(QStringLiteral("dhRegEvento"), DataHora(ret.dhRegEvento));

    // These two types fill xCondUso and xCorrecao; the others leave both unset and fill only
    // xJust.
    if (ev.tpEvento == TVUZoTipoEvento::teCCe || ev.tpEvento == TVUZoTipoEvento::teAtorInteressadoNFe) {
        QString condUso = det.xCondUso();
        // Breaks the terms after the colon and keeps the space: "com: I" becomes "com:", a
        // carriage return, then " I".
        condUso.replace(QStringLiteral("com: I"), QStringLiteral("com:") + kCR + QStringLiteral(" I"));
        QString correcao = det.xCorrecao;
        // QString::replace with an empty search string matches at every position, which would
        // scatter carriage returns between all characters, hence the check.
        if (!quebra.isEmpty()) {
            // The terms keep the marker and gain a return after it, whereas the correction has the
            // marker replaced. With ";" as marker, "a;b" becomes "a;", return, "b" in the terms
            // and "a", return, "b" in the correction.
            condUso.replace(quebra, quebra + kCR);
            correcao.replace(quebra, kCR);
        }
        d.Definir(QStringLiteral("xCondUso"), condUso);
        d.Definir(QStringLiteral("xCorrecao"), correcao);
        if (ev.tpEvento == TVUZoTipoEvento::teAtorInteressadoNFe) {
            QString just;
            // Only the first authorised party is printed, and the count check protects the access
            // to element 0.
            if (det.autXML.Count() > 0) {
                const QString doc = det.autXML[0].CNPJCPF;
                // The length picks the label: an 11-digit document gets "CPF: ", a 14-digit one
                // "CNPJ: ".
                just = (doc.size() >= 1 && doc.size() <= 13 ? QStringLiteral("CPF: ") : QStringLiteral("CNPJ: ")) + doc;
            }
            if (det.tpAutorizacao != TAutorizacao::taNaoInformar)
                just += QStringLiteral(" - Tipo Autorização: ") + AutorizacaoToStr(det.tpAutorizacao);
            d.Definir(QStringLiteral("xJust"), just);
        }
    } else {
        // The failed-delivery event keeps its reason in xJustMotivo, so both sources feed the same
        // xJust column.
        d.Definir(QStringLiteral("xJust"),
                  ev.tpEvento == TVUZoTipoEvento::teInsucessoEntregaNFe ? det.xJustMotivo : det.xJust);
    }
}

// The pointer refers to a member inside InutNFe: callers must not delete it or keep it beyond that
// object's life. It is null when no voiding document is set.
TRetInutNFe *TVUZoNFeFRClass::RetornoInutilizacao() const { return InutNFe ? &InutNFe->RetInutNFe : nullptr; }

// Fills "Inutilizacao" with one row from the voiding reply. CarregaParametros runs first, even
// when there turns out to be no reply to show.
void TVUZoNFeFRClass::CarregaDadosInutilizacao()
{
    CarregaParametros();
    TDanfeDataSet &d = DataSet(QStringLiteral("Inutilizacao"));
    // Modelo and Serie are integers here, unlike in "Eventos", so they carry no leading zeros.
    d.DefinirCampos({{QStringLiteral("ID"), T::String, 44},
                     {QStringLiteral("CNPJ"), T::String, 20},
                     {QStringLiteral("nProt"), T::String, 20},
                     {QStringLiteral("Modelo"), T::Integer, 0},
                     {QStringLiteral("Serie"), T::Integer, 0},
                     {QStringLiteral("Ano"), T::Integer, 0},
                     {QStringLiteral("nNFIni"), T::Integer, 0},
                     {QStringLiteral("nNFFin"), T::Integer, 0},
                     {QStringLiteral("xJust"), T::String, 50},
                     {QStringLiteral("versao"), T::String, 20},
                     {QStringLiteral("TpAmb"), T::String, 32},
                     {QStringLiteral("verAplic"), T::String, 20},
                     {QStringLiteral("cStat"), T::Integer, 0},
                     {QStringLiteral("xMotivo"), T::String, 50},
                     {QStringLiteral("cUF"), T::String, 2},
                     {QStringLiteral("dhRecbto"), T::DateTime, 0}});
    d.Recriar();
    const TRetInutNFe *r = RetornoInutilizacao();
    // Without a voiding document the columns are declared but no row is added.
    if (!r)
        return;
    d.Adicionar();
    d.Definir(QStringLiteral("ID"), ChaveDoId(r->Id));
    d.Definir(QStringLiteral("CNPJ"), FormatarCNPJ(r->CNPJ));
    d.Definir(QStringLiteral("nProt"), r->nProt);
    d.Definir(QStringLiteral("Modelo"), r->Modelo);
    d.Definir(QStringLiteral("Serie"), r->Serie);
    d.Definir(QStringLiteral("Ano"), r->ano);
    d.Definir(QStringLiteral("nNFIni"), r->nNFIni);
    d.Definir(QStringLiteral("nNFFin"), r->nNFFin);
    d.Definir(QStringLiteral("xJust"), r->xJust);
    d.Definir(QStringLiteral("versao"), r->versao);
    d.Definir(QStringLiteral("TpAmb"), Ambiente(r->tpAmb));
    d.Definir(QStringLiteral("verAplic"), r->verAplic);
    d.Definir(QStringLiteral("cStat"), r->cStat);
    d.Definir(QStringLiteral("xMotivo"), r->xMotivo);
    // The reply holds a state code, while the column is two characters of text, so it is converted
    // first.
    d.Definir(QStringLiteral("cUF"), CodigoUFToUF(r->cUF));
    d.Definir(QStringLiteral("dhRecbto"), DataHora(r->dhRecbto));
}
