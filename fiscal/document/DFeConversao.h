#pragma once
// Converters between the DFe enumerations and their codes in XML documents,
// service answers, file names and printed texts.
//
// The generic lookups work on two parallel lists (codes, values). Value to
// code: the later of two positions holding the value wins; a value at no
// position gives "". Code to value: whole-text match ignoring letter case, the
// later match wins, ok says whether anything matched, and a miss gives the
// value at the first position of the list.

#include <functional>
#include <initializer_list>
#include <QList>
#include <QString>
#include <QStringList>

#include "fiscal/document/DFeEnums.h"

QString EnumeradoToStr(int valor, const QStringList &codigos, const QList<int> &valores);
int StrToEnumerado(bool &ok, const QString &s, const QStringList &codigos, const QList<int> &valores);
// The code at the value's ordinal; the caller keeps the ordinal inside the list.
QString EnumeradoIndiceToStr(int valor, const QStringList &codigos);

// One fixed pair of lists of a converter. Built once, kept as a constant.
template <typename E>
struct TListaCodigos {
    QStringList codigos;
    QList<int> valores;
    TListaCodigos(std::initializer_list<std::pair<const char *, int>> pares)
    {
        for (const auto &[codigo, valor] : pares) {
            codigos << QString::fromUtf8(codigo);
            valores << valor;
        }
    }
    QString toStr(E v) const { return EnumeradoToStr(static_cast<int>(v), codigos, valores); }
    E fromStr(bool &ok, const QString &s) const
    {
        return static_cast<E>(StrToEnumerado(ok, s, codigos, valores));
    }
};

QString TpImpToStr(TVUZoTipoImpressao v);
TVUZoTipoImpressao StrToTpImp(bool &ok, const QString &s);
QString TpEmisToStr(TVUZoTipoEmissao v);
TVUZoTipoEmissao StrToTpEmis(bool &ok, const QString &s);
QString TpAmbToStr(TVUZoTipoAmbiente v);
// "produção (tpAmb 1)", "homologação (tpAmb 2)": the environment in a message.
QString AmbienteDescrito(TVUZoTipoAmbiente v);
TVUZoTipoAmbiente StrToTpAmb(bool &ok, const QString &s);
QString ProcEmiToStr(TVUZoProcessoEmissao v);
TVUZoProcessoEmissao StrToProcEmi(bool &ok, const QString &s);
QString OrigToStr(TOrigemMercadoria v);
TOrigemMercadoria StrToOrig(bool &ok, const QString &s);
QString CSOSNIcmsToStr(TCSOSNIcms v);
TCSOSNIcms StrToCSOSNIcms(bool &ok, const QString &s);
// Cover cstVazio..cst61 only. Reading takes "91" for the other-state 90 and
// the suffixed "10part", "90part", "41rep", "60rep" composed by the reader.
QString CSTICMSToStr(TCSTIcms v);
TCSTIcms StrToCSTICMS(bool &ok, const QString &s);
TCSTPis StrToCSTPIS(bool &ok, const QString &s);
TCSTCofins StrToCSTCOFINS(bool &ok, const QString &s);
TRegTribISSQN StrToRegTribISSQN(bool &ok, const QString &s);
TindIEDest StrToindIEDest(bool &ok, const QString &s);
TindIncentivo StrToindIncentivo(bool &ok, const QString &s);
TSituacaoDFe StrToSituacaoDFe(bool &ok, const QString &s);
TModal StrToModal(bool &ok, const QString &s);
TtpIntegra StrTotpIntegra(bool &ok, const QString &s);
TIndicadorEx StrToIndicadorEx(bool &ok, const QString &s);
QString TpNFToStr(TTipoNFe v);
TTipoNFe StrToTpNF(bool &ok, const QString &s);

// IBGE state code to abbreviation; "" for a code outside the table.
QString CodigoUFToUF(int codigo);

// Event-type code ("110111") of a value; codes repeat across document kinds.
QString TpEventoToStr(TVUZoTipoEvento v);
// Folder name of saved event files; "" for the types without one.
QString TpEventoToNome(TVUZoTipoEvento v);
// Name of an enumeration value as written in code ("teCancelamento").
QString TipoEventoNome(TVUZoTipoEvento v);

// Schema attribute of a distributed docZip ("resNFe_v1.01.xsd") to its kind.
// An unknown name raises std::runtime_error.
TSchemaDFe StrToSchemaDFe(const QString &s);
QString SchemaDFeNome(TSchemaDFe v);

using TStrToTpEvento = std::function<TVUZoTipoEvento(bool &ok, const QString &s)>;

struct TStrToTpEventoDFe {
    TStrToTpEvento StrToTpEventoMethod;
    QString NomeDFe; // always upper case
};

// Reads an event-type code with the converter registered for the document
// kind ("NFe", any letter case). No converter: teNaoMapeado, ok false.
TVUZoTipoEvento StrToTpEventoDFe(bool &ok, const QString &s, const QString &nomeDFe);
// The first registration for a kind stays in force.
void RegistrarStrToTpEventoDFe(const TStrToTpEvento &metodo, const QString &nomeDFe);
