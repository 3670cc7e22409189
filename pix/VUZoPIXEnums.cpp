/*
 * Converts between PIX enum values and their text forms, using one table of strings per enum. A
 * value cast to int is its position in the table, and position 0 stands for no value. Each pair of
 * public functions shares a table: the ParaTexto one indexes it through textOf, and the TextoPara
 * one searches it through lookup and casts the position back to the enum. So the order of a table
 * must follow the numbering of its enum, and neither direction reports an error.
 */
#include "pix/VUZoPIXEnums.h"

#include <iterator>

namespace {

// Index of the first text equal to the trimmed, upper-cased text; 0 when none.
template <std::size_t N>
int lookup(const char *const (&texts)[N], const QString &text)
{
    // Only the ends are trimmed and only case is levelled: accents, inner blanks and underscores
    // must match, so "NÃO_REALIZADO" does not find "NAO_REALIZADO".
    const QString key = text.trimmed().toUpper();
    if (key.isEmpty())
        return 0;
    // Starts at 1 because slot 0 is the empty placeholder. The table text is upper-cased too, or
    // the lower-case entries of kTipoCobranca would never equal the key.
    for (std::size_t i = 1; i < N; ++i)
        if (key == QLatin1String(texts[i]).toString().toUpper())
            return int(i);
    // An unknown text gives the same 0 as a blank one, so a caller that must tell them apart has
    // to look at the text itself.
    return 0;
}

// The reverse of lookup: the text at the position given by the value, in the table's own letter
// case. N is deduced from the array, so a table that grows needs no change here.
template <std::size_t N>
QString textOf(const char *const (&texts)[N], int value)
{
    // The sign is tested first, so the conversion to size_t only sees positive numbers. With the 4
    // slots of kModalidadeAgente, 1 to 3 have a text, while 0, -1 and 4 give a null string.
    if (value <= 0 || std::size_t(value) >= N)
        return QString();
    return QString::fromLatin1(texts[value]);
}

// In this and the tables below, adding a text anywhere but at the end shifts the positions after
// it, and the enum must be renumbered to match.
const char *const kStatusCobranca[] = {"", "ATIVA", "CONCLUIDA", "REMOVIDA_PELO_USUARIO_RECEBEDOR", "REMOVIDA_PELO_PSP"};
const char *const kModalidadeAgente[] = {"", "AGTEC", "AGTOT", "AGPSS"};
const char *const kStatusDevolucao[] = {"", "EM_PROCESSAMENTO", "DEVOLVIDO", "NAO_REALIZADO"};
const char *const kNaturezaDevolucao[] = {"", "ORIGINAL", "RETIRADA"};
// Lower case here is what textOf returns: "COBV" is read as 2 and written back as "cobv".
const char *const kTipoCobranca[] = {"", "cob", "cobv", "cobr"};
const char *const kPeriodicidade[] = {"", "SEMANAL", "MENSAL", "TRIMESTRAL", "SEMESTRAL", "ANUAL"};
const char *const kStatusRecorrencia[] = {"", "CRIADA", "APROVADA", "REJEITADA", "EXPIRADA", "CANCELADA"};
const char *const kRetentativa[] = {"", "NAO_PERMITE", "PERMITE_3R_7D"};
const char *const kCodRejeicao[] = {"", "AP13", "AP14"};
const char *const kCodCancelamento[] = {"", "ACCL", "CPCL", "DCSD", "ERSL", "FRUD", "PCFD", "SLCR", "SLDB"};
const char *const kTipoTentativaCobranca[] = {"", "AGND", "NTAG", "RIFL"};
const char *const kSolicitante[] = {"", "PSP_PAGADOR", "USUARIO_PAGADOR", "PSP_RECEBEDOR", "USUARIO_RECEBEDOR"};
const char *const kJornada[] = {"", "JORNADA_1", "JORNADA_2", "JORNADA_3", "JORNADA_4", "AGUARDANDO_DEFINICAO"};
// The status tables share words but not positions: "CANCELADA" is 7 here, 5 in kStatusRecorrencia,
// 6 in kStatusRegistroCobranca and 4 in kStatusTentativaCobranca. A number from one enum therefore
// means nothing in another.
const char *const kStatusSolicitacaoRecorrencia[] = {"", "CRIADA", "ENVIADA", "RECEBIDA", "REJEITADA", "ACEITA", "EXPIRADA", "CANCELADA"};
const char *const kStatusRegistroCobranca[] = {"", "CRIADA", "ATIVA", "CONCLUIDA", "EXPIRADA", "REJEITADA", "CANCELADA"};
const char *const kTipoConta[] = {"", "CORRENTE", "POUPANCA", "PAGAMENTO"};
const char *const kStatusTentativaCobranca[] = {"", "SOLICITADA", "AGENDADA", "PAGA", "CANCELADA", "REJEITADA", "EXPIRADA"};

} // namespace

QString StatusCobrancaParaTexto(TVUZoPIXStatusCobranca value) { return textOf(kStatusCobranca, int(value)); }
// The cast is unchecked, but lookup returns only 0 or a position inside the table.
TVUZoPIXStatusCobranca TextoParaStatusCobranca(const QString &text) { return TVUZoPIXStatusCobranca(lookup(kStatusCobranca, text)); }

QString ModalidadeAgenteParaTexto(TVUZoPIXModalidadeAgente value) { return textOf(kModalidadeAgente, int(value)); }
TVUZoPIXModalidadeAgente TextoParaModalidadeAgente(const QString &text) { return TVUZoPIXModalidadeAgente(lookup(kModalidadeAgente, text)); }

QString StatusDevolucaoParaTexto(TVUZoPIXStatusDevolucao value) { return textOf(kStatusDevolucao, int(value)); }
TVUZoPIXStatusDevolucao TextoParaStatusDevolucao(const QString &text) { return TVUZoPIXStatusDevolucao(lookup(kStatusDevolucao, text)); }

QString NaturezaDevolucaoParaTexto(TVUZoPIXNaturezaDevolucao value) { return textOf(kNaturezaDevolucao, int(value)); }
TVUZoPIXNaturezaDevolucao TextoParaNaturezaDevolucao(const QString &text) { return TVUZoPIXNaturezaDevolucao(lookup(kNaturezaDevolucao, text)); }

QString TipoCobrancaParaTexto(TVUZoPIXTipoCobranca value) { return textOf(kTipoCobranca, int(value)); }
TVUZoPIXTipoCobranca TextoParaTipoCobranca(const QString &text) { return TVUZoPIXTipoCobranca(lookup(kTipoCobranca, text)); }

QString PeriodicidadeParaTexto(TVUZoPIXPeriodicidade value) { return textOf(kPeriodicidade, int(value)); }
TVUZoPIXPeriodicidade TextoParaPeriodicidade(const QString &text) { return TVUZoPIXPeriodicidade(lookup(kPeriodicidade, text)); }

QString StatusRecorrenciaParaTexto(TVUZoPIXStatusRecorrencia value) { return textOf(kStatusRecorrencia, int(value)); }
TVUZoPIXStatusRecorrencia TextoParaStatusRecorrencia(const QString &text) { return TVUZoPIXStatusRecorrencia(lookup(kStatusRecorrencia, text)); }

QString RetentativaParaTexto(TVUZoPIXRetentativa value) { return textOf(kRetentativa, int(value)); }
TVUZoPIXRetentativa TextoParaRetentativa(const QString &text) { return TVUZoPIXRetentativa(lookup(kRetentativa, text)); }

QString CodRejeicaoParaTexto(TVUZoPIXCodRejeicao value) { return textOf(kCodRejeicao, int(value)); }
TVUZoPIXCodRejeicao TextoParaCodRejeicao(const QString &text) { return TVUZoPIXCodRejeicao(lookup(kCodRejeicao, text)); }

QString CodCancelamentoParaTexto(TVUZoPIXCodCancelamento value) { return textOf(kCodCancelamento, int(value)); }
TVUZoPIXCodCancelamento TextoParaCodCancelamento(const QString &text) { return TVUZoPIXCodCancelamento(lookup(kCodCancelamento, text)); }

QString TipoTentativaCobrancaParaTexto(TVUZoPIXTipoTentativaCobranca value) { return textOf(kTipoTentativaCobranca, int(value)); }
TVUZoPIXTipoTentativaCobranca TextoParaTipoTentativaCobranca(const QString &text) { return TVUZoPIXTipoTentativaCobranca(lookup(kTipoTentativaCobranca, text)); }

QString SolicitanteParaTexto(TVUZoPIXSolicitante value) { return textOf(kSolicitante, int(value)); }
TVUZoPIXSolicitante TextoParaSolicitante(const QString &text) { return TVUZoPIXSolicitante(lookup(kSolicitante, text)); }

QString JornadaParaTexto(TVUZoPIXJornada value) { return textOf(kJornada, int(value)); }
TVUZoPIXJornada TextoParaJornada(const QString &text) { return TVUZoPIXJornada(lookup(kJornada, text)); }

QString StatusSolicitacaoRecorrenciaParaTexto(TVUZoPIXStatusSolicitacaoRecorrencia value) { return textOf(kStatusSolicitacaoRecorrencia, int(value)); }
TVUZoPIXStatusSolicitacaoRecorrencia TextoParaStatusSolicitacaoRecorrencia(const QString &text) { return TVUZoPIXStatusSolicitacaoRecorrencia(lookup(kStatusSolicitacaoRecorrencia, text)); }

QString StatusRegistroCobrancaParaTexto(TVUZoPIXStatusRegistroCobranca value) { return textOf(kStatusRegistroCobranca, int(value)); }
TVUZoPIXStatusRegistroCobranca TextoParaStatusRegistroCobranca(const QString &text) { return TVUZoPIXStatusRegistroCobranca(lookup(kStatusRegistroCobranca, text)); }

QString TipoContaParaTexto(TVUZoPIXTipoConta value) { return textOf(kTipoConta, int(value)); }
TVUZoPIXTipoConta TextoParaTipoConta(const QString &text) { return TVUZoPIXTipoConta(lookup(kTipoConta, text)); }

QString StatusTentativaCobrancaParaTexto(TVUZoPIXStatusTentativaCobranca value) { return textOf(kStatusTentativaCobranca, int(value)); }
// A text read and written again comes back normalized: " paga " gives 3, then "PAGA". An
// unrecognized one comes back empty, so its original wording is lost.
TVUZoPIXStatusTentativaCobranca TextoParaStatusTentativaCobranca(const QString &text) { return TVUZoPIXStatusTentativaCobranca(lookup(kStatusTentativaCobranca, text)); }
