/*
 * Carries the reform taxes at two levels: TgIS and TIBSCBS hang from the Imposto of an item, while
 * TISTot and TIBSCBSTot belong to the document totals. The item side keeps rates, reductions and
 * amounts; the totals side has classes of its own, without rates. Small records such as TgDif and
 * TgRed are reused by value for state, municipal and CBS, so each tax has a separate copy. No
 * method moves figures from items to totals, so whoever fills the document keeps the two levels in
 * step.
 */
#pragma once
// Tax-reform groups: selective tax IS, IBS (state and municipal) and CBS per
// item, and their document totals. Amounts and rates are double here, unlike
// the Currency amounts of the classic taxes. Enumerations start at their
// "not given" value.

#include "platform/base/DateUtils.h"
#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/NFeConversao.h"

#include <QString>

// Selective tax of an item (Imposto.ISel).
class TgIS {
public:
    TCSTIS CSTIS{};
    QString cClassTribIS;
    double vBCIS{0};
    double pIS{0};
    double pISEspec{0};
    QString uTrib;
    double qTrib{0};
    double vIS{0};
};

class TgDif {
public:
    double pDif{0};
    double vDif{0};
};

class TgDevTrib {
public:
    double vDevTrib{0};
};

class TgRed {
public:
    double pRedAliq{0};
    // Stored, not derived: with a rate of 10 and pRedAliq 60, the caller itself works out and
    // stores 4 here.
    double pAliqEfet{0};
};

class TgIBSUF {
public:
    double pIBSUF{0};
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vIBSUF{0};
};

class TgIBSMun {
public:
    double pIBSMun{0};
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vIBSMun{0};
};

class TgCBS {
public:
    double pCBS{0};
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vCBS{0};
};

class TgTribRegular {
public:
    TCSTIBSCBS CSTReg{};
    QString cClassTribReg;
    double pAliqEfetRegIBSUF{0};
    double vTribRegIBSUF{0};
    double pAliqEfetRegIBSMun{0};
    double vTribRegIBSMun{0};
    double pAliqEfetRegCBS{0};
    double vTribRegCBS{0};
};

class TgTribCompraGov {
public:
    double pAliqIBSUF{0};
    double vTribIBSUF{0};
    double pAliqIBSMun{0};
    double vTribIBSMun{0};
    double pAliqCBS{0};
    double vTribCBS{0};
};

// Regular taxation.
class TgIBSCBS {
public:
    double vBC{0};
    // Not added up from the state and municipal amounts: with vIBSUF 1.00 and vIBSMun 0.50, it
    // stays 0 until the caller stores 1.50.
    double vIBS{0};
    TgIBSUF gIBSUF;
    TgIBSMun gIBSMun;
    TgCBS gCBS;
    TgTribRegular gTribRegular;
    TgTribCompraGov gTribCompraGov;
};

class TgMonoPadrao {
public:
    double qBCMono{0};
    double adRemIBS{0};
    double adRemCBS{0};
    double vIBSMono{0};
    double vCBSMono{0};
};

class TgMonoReten {
public:
    double qBCMonoReten{0};
    double adRemIBSReten{0};
    double vIBSMonoReten{0};
    double adRemCBSReten{0};
    double vCBSMonoReten{0};
};

class TgMonoRet {
public:
    double qBCMonoRet{0};
    double adRemIBSRet{0};
    double vIBSMonoRet{0};
    double adRemCBSRet{0};
    double vCBSMonoRet{0};
};

class TgMonoDif {
public:
    double pDifIBS{0};
    double vIBSMonoDif{0};
    double pDifCBS{0};
    double vCBSMonoDif{0};
};

// Single-phase taxation (fuels).
class TgIBSCBSMono {
public:
    // The four variants coexist in the item and none is marked as the one in use. vTotIBSMonoItem
    // and vTotCBSMonoItem are not summed from them.
    TgMonoPadrao gMonoPadrao;
    TgMonoReten gMonoReten;
    TgMonoRet gMonoRet;
    TgMonoDif gMonoDif;
    double vTotIBSMonoItem{0};
    double vTotCBSMonoItem{0};
};

class TgTransfCred {
public:
    double vIBS{0};
    double vCBS{0};
};

class TgAjusteCompet {
public:
    TDateTime competApur{0};
    double vIBS{0};
    double vCBS{0};
};

// Credit reversal; the item and the totals each hold their own.
class TgEstornoCred {
public:
    double vIBSEstCred{0};
    double vCBSEstCred{0};
};

// Used twice in TgCredPresOper, for IBS and for CBS; both share the single base vBCCredPres and
// code cCredPres there.
class TgIBSCBSCredPres {
public:
    double pCredPres{0};
    double vCredPres{0};
    double vCredPresCondSus{0};
};

class TgCredPresOper {
public:
    double vBCCredPres{0};
    TcCredPres cCredPres{};
    TgIBSCBSCredPres gIBSCredPres;
    TgIBSCBSCredPres gCBSCredPres;
};

class TCredPresIBSZFM {
public:
    TDateTime competApur{0};
    // Independent of the field with the same name in TProd; setting one does not set the other.
    TTpCredPresIBSZFM tpCredPresIBSZFM{};
    double vCredPresIBSZFM{0};
};

// IBS and CBS of an item (Imposto.IBSCBS).
class TIBSCBS {
public:
    TCSTIBSCBS CST{};
    QString cClassTrib;
    TIndicadorEx indDoacao{};
    // The regular and single-phase groups are both constructed, and the CST above neither enables
    // nor clears them. When an item changes from one to the other, the caller must empty the
    // values left in the first.
    TgIBSCBS gIBSCBS;
    TgIBSCBSMono gIBSCBSMono;
    TgTransfCred gTransfCred;
    TgAjusteCompet gAjusteCompet;
    TgEstornoCred gEstornoCred;
    TgCredPresOper gCredPresOper;
    TCredPresIBSZFM gCredPresIBSZFM;
};

// Document totals.
class TISTot {
public:
    double vIS{0};
};

// vDif and vDevTrib are direct members here, where the item side nests them as gDif.vDif and
// gDevTrib.vDevTrib.
class TgIBSUFTot {
public:
    double vDif{0};
    double vDevTrib{0};
    double vIBSUF{0};
};

class TgIBSMunTot {
public:
    double vDif{0};
    double vDevTrib{0};
    double vIBSMun{0};
};

class TgIBSTot {
public:
    TgIBSUFTot gIBSUFTot;
    TgIBSMunTot gIBSMunTot;
    double vIBS{0};
    double vCredPres{0};
    double vCredPresCondSus{0};
};

class TgCBSTot {
public:
    double vDif{0};
    double vDevTrib{0};
    double vCBS{0};
    double vCredPres{0};
    double vCredPresCondSus{0};
};

class TgMono {
public:
    double vIBSMono{0};
    double vCBSMono{0};
    double vIBSMonoReten{0};
    double vCBSMonoReten{0};
    double vIBSMonoRet{0};
    double vCBSMonoRet{0};
};

class TIBSCBSTot {
public:
    // Totals kept in double can drift while they are summed: adding 0.1 ten times gives slightly
    // less than 1, so round before comparing with a stored value.
    double vBCIBSCBS{0};
    TgIBSTot gIBS;
    TgCBSTot gCBS;
    TgMono gMono;
    TgEstornoCred gEstornoCred;
};
