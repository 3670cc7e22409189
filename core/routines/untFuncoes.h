#pragma once
// Shared routine library: INI settings, text logs and audit rows, text,
// number, date and document helpers used by every screen.

#include <QString>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

// ---- INI files --------------------------------------------------------------

// Value of a key in one of the station's INI files; empty when missing. A
// missing key (other than DEBUG) is written back empty so the technician sees
// it in the file.
QString LeValorIni(const QString& arquivo, const QString& secao, const QString& chave);

// Writes a key, creating the file and the section when missing. Raises
// pdv::ini::IniError (with a Portuguese text) when the file cannot be written.
void GravaValorIni(const QString& arquivo, const QString& secao, const QString& chave,
                   const QString& valor);

// Name of the file actually used (per-user copy rule).
QString ResolveArquivoIni(const QString& arquivo);

// Completes a bare file name with the executable's folder.
QString CaminhoCompletoArquivo(const QString& arquivo);

// Login name of the process's user.
QString RetornaUsuarioWindows();

// The folder fixed at the first INI access of the run (empty before it).
QString PastaProgramaIni();

// Local path of the INI file a name stands for (after the per-user rule and
// the mapping of Windows folders).
QString CaminhoArquivoIni(const QString &arquivo);

// Tests: forget the program folder so the next INI access fixes it again,
// and give the user name the per-user rule takes (empty: the real one).
void ReiniciaPastaProgramaIni();
void DefineUsuarioWindows(const QString &usuario);

// One key of the settings inventory: the keys the system reads and writes.
struct ChaveIni {
    const char *arquivo;
    const char *secao;
    const char *chave;
};
// Every entry of the shared inventory, in file and section order.
const ChaveIni *InventarioChavesIni(int *quantidade);

// ---- Text and number helpers -----------------------------------------------

// A text that is not the number a routine needs ("'abc' não é um valor
// inteiro válido").
class ErroConversao : public std::runtime_error {
public:
    explicit ErroConversao(const QString &mensagem);
    QString mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

// Integer from user text: optional sign and decimal digits ("$" for hex),
// leading blanks skipped; anything else (trailing blank included) is invalid.
int StrParaInteiro(const QString &texto);          // invalid or empty: 0
int StrParaInteiroPositivo(const QString &texto);  // also 0 for a negative number
int StrParaInteiroPadrao(const QString &texto, int padrao);
// The same reading, throwing ErroConversao for an invalid text.
int StrParaInteiroEstrito(const QString &texto);

QString PontoParaVirgula(const QString &texto);
QString RemoveAcentos(const QString &texto);
QString RemoveEspacos(const QString &texto);
QString RemoveBrancos(const QString &texto);
QString RemoveCaracteresEspeciais(const QString &texto, bool bRemoveBrancos);
QString RepeteTexto(const QString &texto, int quantidade);
bool VerificaNumerico(const QString &texto);
QString SomenteNumeros(const QString &texto);
QString SomenteNumerosTelefones(const QString &texto);

template <typename T>
T IIf(bool condicao, const T &seVerdadeiro, const T &seFalso)
{
    return condicao ? seVerdadeiro : seFalso;
}
inline QVariant IIf(bool condicao, const QVariant &seVerdadeiro, const QVariant &seFalso)
{
    return condicao ? seVerdadeiro : seFalso;
}
inline QString IIf(bool condicao, const char *seVerdadeiro, const char *seFalso)
{
    return QString::fromUtf8(condicao ? seVerdadeiro : seFalso);
}

// Delimited-list parsing as the string lists do it: blanks also separate,
// double quotes group ("a b,c" -> a, b, c).
void SeparaTexto(QChar delimitador, const QString &texto, QStringList &lista);
QStringList SeparaTexto(QChar delimitador, const QString &texto);
QString SubstituiTexto(const QString &texto, const QString &antigo, const QString &novo);
QDateTime SomenteData(const QDateTime &dataHora);
bool ValidaEmail(const QString &texto);
QString RetornaTexto(const QString &texto);
void ProcedimentoVazio();
// Built-in version number: 1 the back-office program (5273), 2 this checkout (4795).
QString RetornaVersao(int programa, bool bIgnorado = false);

// ---- Text, date and amount utilities ---------------------------------------

// Quoted text with the description checks (message on a quote; '"' becomes
// "pol "). For display and file texts only: SQL always binds parameters.
QString ColocaAspas(const QString &texto);
QString DataSql(const QDate &data);
void ValorPorExtenso(double valor, QString &linha1, QString &linha2, QString &extenso);
QString ValorPorExtenso(double valor);
QString CentenaPorExtenso(const QString &centena);
int DiasNoMes(int ano, int mes);
bool AnoBissexto(int ano);
QString DiaDaSemana(bool bNome, const QDate &data);
// The width is decimal text; a width that is not a number throws ErroConversao.
QString PreencheEsquerda(const QString &texto, const QString &largura, const QString &preenchimento);
QString PreencheDireita(const QString &texto, const QString &largura, const QString &preenchimento);
QString RetiraSeparadores(const QString &texto);
QString RetiraMascara(const QString &texto);
QString SubstituiCaractere(const QString &caractere, const QString &substituto, const QString &texto);
QString CodificaTexto(const QString &texto);
QString DecodificaTexto(const QString &texto);

// ---- Document numbers --------------------------------------------------------

bool ValidaCPF(const QString &texto);
bool ValidaCNPJ(const QString &texto);
QString FormataCPF(const QString &texto);
QString FormataCNPJ(const QString &texto);
// Exempt inscriptions ("ISENTO", "ISENTA", "NAOCONTRIBUINTE") pass at once;
// the others go to the installed state-registration check (0 = valid).
// Without one the inscription is not verified: the error log says so once
// per run, no message is shown, and the callers accept it.
enum class SituacaoInscricao { Valida, Invalida, NaoVerificada };
SituacaoInscricao VerificaInscricaoEstadual(const QString &inscricao, const QString &uf);
// False only for an inscription the check refused.
bool ValidaInscricaoEstadual(const QString &inscricao, const QString &uf);
using VerificadorInscricaoEstadual = std::function<int(const QString &inscricao, const QString &uf)>;
// Installs (or, empty, removes) the check; the missing check is logged
// again after a change.
void DefineVerificadorInscricaoEstadual(VerificadorInscricaoEstadual verificador);
