/*
 * Tests ini access at two levels: the file class, which parses and rewrites text, and the named
 * routines, which first decide which file a name stands for. The fixture gives each test its own
 * program folder through PDV_HOME and a fixed Windows user, both needed to resolve names. The
 * checks compare raw bytes wherever spelling, line ends or encoding must survive a write. Reads
 * answer with an empty or default value on failure, while writes raise IniError.
 */
#include "core/routines/untFuncoes.h"
#include "platform/base/Win1252.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/ui/PromptService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns raw bytes so that line ends and encoding can be compared. A missing file gives the same
// result as an empty one.
QByteArray Le(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folders it needs and replaces what the file held. The file is closed on return, so
// its content is on disk for the code under test.
void Grava(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A program folder of its own, with the data root pointing at it.
class PastaPrograma : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        antes = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", dir.path().toLocal8Bit());
        // The program folder is kept from its first use, so it has to be forgotten after PDV_HOME
        // changes, not before.
        ReiniciaPastaProgramaIni();
        // The user name decides the suffix of personal copies: CAIXA1 leads to names ending in
        // _caixa1.ini.
        DefineUsuarioWindows(QStringLiteral("CAIXA1"));
    }
    void TearDown() override
    {
        DefineUsuarioWindows(QString());
        ReiniciaPastaProgramaIni();
        // A null value means the variable was not set at all, which differs from set but empty, so
        // it is removed instead of written back.
        if (antes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", antes);
    }
    QString Arq(const QString &nome) const { return dir.path() + QLatin1Char('/') + nome; }

    QTemporaryDir dir;
    QByteArray antes;
};

} // namespace

TEST_F(PastaPrograma, IniFileKeepsCommentsOrderAndOtherKeysOnWrite)
{
    const QString path = Arq(QStringLiteral("x.ini"));
    Grava(path, "; cabecalho\r\n[CONFIGURACOES]\r\nLogo=S\r\n; nota\r\nLOG = N \r\n\r\n[Outra]\r\nA=1\r\n");
    // Sections and keys match in any case, and the spelling already in the file stays: writing log
    // changes the LOG line and drops the blanks around its equals sign.
    pdv::ini::writeValue(path, QStringLiteral("Configuracoes"), QStringLiteral("log"), QStringLiteral("S"));
    pdv::ini::writeValue(path, QStringLiteral("configuracoes"), QStringLiteral("Nova"), QStringLiteral("ção"));
    pdv::ini::writeValue(path, QStringLiteral("Terceira"), QStringLiteral("K"), QStringLiteral("v"));
    // The new key goes after the last key of its section, ahead of the blank line, and the unknown
    // section is added at the end. Accented letters are written in Windows-1252, one byte each.
    EXPECT_EQ(Le(path), QByteArray("; cabecalho\r\n[CONFIGURACOES]\r\nLogo=S\r\n; nota\r\nLOG=S\r\nNova=\xE7\xE3o\r\n\r\n"
                                   "[Outra]\r\nA=1\r\n[Terceira]\r\nK=v\r\n"));
    const pdv::ini::IniFile ini(path);
    EXPECT_EQ(ini.value(QStringLiteral("CONFIGURACOES"), QStringLiteral("NOVA")), QStringLiteral("ção"));
    EXPECT_EQ(ini.value(QStringLiteral("outra"), QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(ini.value(QStringLiteral("outra"), QStringLiteral("falta"), QStringLiteral("d")), QStringLiteral("d"));
}

// Minimal input found by fuzzing: a file with CR-only line ends read as
// one line without keys. CR, LF and CR LF all end a line.
TEST_F(PastaPrograma, IniLinesEndWithCrLfOrCrLf)
{
    const QString path = Arq(QStringLiteral("x.ini"));
    // The run after M=3 is a CR followed by a CR LF, so it ends that line and adds one blank line,
    // which the rewritten file still has. The last line has no end at all.
    Grava(path, "[A]\rK=1\r[B]\nL=2\r\nM=3\r\r\n[C]\rN=4");
    pdv::ini::IniFile ini(path);
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(ini.value(QStringLiteral("A"), QStringLiteral("K")), QStringLiteral("1"));
    EXPECT_EQ(ini.value(QStringLiteral("B"), QStringLiteral("L")), QStringLiteral("2"));
    EXPECT_EQ(ini.value(QStringLiteral("B"), QStringLiteral("M")), QStringLiteral("3"));
    EXPECT_EQ(ini.value(QStringLiteral("C"), QStringLiteral("N")), QStringLiteral("4"));
    // A write keeps every key and writes CR LF.
    ini.setValue(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("9"));
    ini.save();
    EXPECT_EQ(Le(path), QByteArray("[A]\r\nK=9\r\n[B]\r\nL=2\r\nM=3\r\n\r\n[C]\r\nN=4\r\n"));
}

TEST_F(PastaPrograma, IniValueIsSingleLineAndQuotesAreDropped)
{
    const QString path = Arq(QStringLiteral("x.ini"));
    // Written as it stands, this value would open a second [S] section with a key B. The line
    // breaks must not reach the file, so the section still holds one key.
    pdv::ini::writeValue(path, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\r\n[S]\r\nB=2"));
    const pdv::ini::IniFile ini(path);
    EXPECT_FALSE(ini.hasKey(QStringLiteral("S"), QStringLiteral("B")));
    EXPECT_EQ(ini.keys(QStringLiteral("s")).size(), 1);
    Grava(path, "[S]\r\nQ=\"  com brancos  \"\n");
    // The quotes go but the blanks inside them stay, which is how a value can keep blanks at its
    // ends.
    EXPECT_EQ(pdv::ini::readValue(path, QStringLiteral("s"), QStringLiteral("q")), QStringLiteral("  com brancos  "));
}

TEST_F(PastaPrograma, ReadOnlyFileGivesPortugueseErrorAndKeepsItsKeys)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "como root: root writes any file, so a read-only file cannot be shown refused";
    const QString path = Arq(QStringLiteral("ro.ini"));
    Grava(path, "[A]\r\nX=1\r\n");
    // Takes the write permission away from the owner, the user running the test, so the refusal
    // comes from the file itself.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    try {
        pdv::ini::writeValue(path, QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("2"));
        FAIL() << "a read-only file was written";
    } catch (const pdv::ini::IniError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("somente leitura"))) << e.message().toStdString();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The refused write must leave the old bytes whole, not an emptied or half-written file.
    EXPECT_EQ(Le(path), QByteArray("[A]\r\nX=1\r\n"));
    // A read of a missing key in it still answers, without raising.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_EQ(pdv::ini::readValue(path, QStringLiteral("A"), QStringLiteral("X")), QStringLiteral("1"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(PastaPrograma, WriteLeavesNoTemporaryFileBehind)
{
    const QString path = Arq(QStringLiteral("a.ini"));
    for (int i = 0; i < 3; ++i)
        pdv::ini::writeValue(path, QStringLiteral("S"), QStringLiteral("K%1").arg(i), QString::number(i));
    // Three saves leave one name in the folder; a leftover from any of them would appear beside
    // it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.ini")});
}

TEST_F(PastaPrograma, MissingKeyIsWrittenBackButDebugIsNot)
{
    EXPECT_EQ(LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("Caixa")), QString());
    // Reading a key that does not exist creates it with an empty value, and the file too if
    // needed, so an administrator finds the entry ready to fill in.
    EXPECT_EQ(Le(Arq(QStringLiteral("VidOdo.ini"))), QByteArray("[ConfiguracaoLocal]\r\nCaixa=\r\n"));
    // DEBUG is the exception: it is read but not added to the file. The name in capitals still
    // leads to the same file.
    EXPECT_EQ(LeValorIni(QStringLiteral("VIDODO.INI"), QStringLiteral("configuracaolocal"), QStringLiteral("DEBUG")), QString());
    EXPECT_EQ(Le(Arq(QStringLiteral("VidOdo.ini"))), QByteArray("[ConfiguracaoLocal]\r\nCaixa=\r\n"));
    GravaValorIni(QStringLiteral("vidodo.ini"), QStringLiteral("CONFIGURACAOLOCAL"), QStringLiteral("CAIXA"), QStringLiteral("3"));
    EXPECT_EQ(LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("Caixa")), QStringLiteral("3"));
    // Names were given in three spellings, yet one file exists, in the known spelling. On a
    // case-sensitive file system they would otherwise become separate files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("VidOdo.ini")});
}

TEST_F(PastaPrograma, VersionFileIsReadUnderTheBrandNameWithoutWriteBack)
{
    // This name is redirected to the branded version file, and the missing key is not written
    // back, so the read creates nothing.
    EXPECT_EQ(LeValorIni(QStringLiteral("versao.ini"), QStringLiteral("V"), QStringLiteral("Numero")), QString());
    EXPECT_FALSE(QFile::exists(Arq(QStringLiteral("ZelkorSoftVersao.ini"))));
    Grava(Arq(QStringLiteral("ZelkorSoftVersao.ini")), "[V]\r\nNumero=7\r\n");
    EXPECT_EQ(LeValorIni(QStringLiteral("Versao.ini"), QStringLiteral("v"), QStringLiteral("numero")), QStringLiteral("7"));
}

TEST_F(PastaPrograma, PersonalCopyIsMadeFromTheBackupOnce)
{
    // The backup and the shared file hold different names, so the value read shows which one the
    // personal copy was made from.
    Grava(Arq(QStringLiteral("derereririv.bak")), "[ConfiguracaoLocal]\r\nNomeComputador=CX\r\n");
    Grava(Arq(QStringLiteral("derereririv.ini")), "[ConfiguracaoLocal]\r\nNomeComputador=COMPARTILHADO\r\n");
    // The result has the known spelling of the file plus the user name in lower case, whatever
    // case the caller used.
    EXPECT_EQ(ResolveArquivoIni(QStringLiteral("DERERERIRIV.INI")), QStringLiteral("derereririv_caixa1.ini"));
    EXPECT_EQ(LeValorIni(QStringLiteral("derEreririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("NomeComputador")),
              QStringLiteral("CX"));
    // Writes follow the same name resolution as reads, so this lands in the personal copy and the
    // shared file keeps its content.
    GravaValorIni(QStringLiteral("DERERERIRIV.INI"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("IP"), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(pdv::ini::readValue(Arq(QStringLiteral("derereririv_caixa1.ini")), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("IP")),
              QStringLiteral("1.2.3.4"));
    // Later edits of the backup do not reach an existing personal copy.
    Grava(Arq(QStringLiteral("derereririv.bak")), "[ConfiguracaoLocal]\r\nNomeComputador=NOVO\r\n");
    EXPECT_EQ(LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("NomeComputador")),
              QStringLiteral("CX"));
    // The shared file is untouched.
    EXPECT_EQ(Le(Arq(QStringLiteral("derereririv.ini"))), QByteArray("[ConfiguracaoLocal]\r\nNomeComputador=COMPARTILHADO\r\n"));
}

TEST_F(PastaPrograma, WithoutBackupTheSharedFileIsUsedAndIpIniNeverGetsACopy)
{
    // A personal file is present, but there is no backup. The backup is what switches personal
    // copies on, so this old file is passed over.
    Grava(Arq(QStringLiteral("paf_ecf_caixa1.ini")), "[CONFIGURACOES]\r\nLogo=VELHO\r\n");
    Grava(Arq(QStringLiteral("Paf_Ecf.ini")), "[CONFIGURACOES]\r\nLogo=S\r\n");
    EXPECT_EQ(LeValorIni(QStringLiteral("PAF_ECF.ini"), QStringLiteral("Configuracoes"), QStringLiteral("logo")), QStringLiteral("S"));
    // A backup is not enough for ip.ini: it stays shared by all users, and the value 9 must not be
    // read.
    Grava(Arq(QStringLiteral("ip.bak")), "[IP]\r\nIP=9\r\n");
    EXPECT_EQ(ResolveArquivoIni(QStringLiteral("ip.ini")), QStringLiteral("ip.ini"));
    EXPECT_EQ(LeValorIni(QStringLiteral("ip.ini"), QStringLiteral("IP"), QStringLiteral("IP")), QString());
    EXPECT_FALSE(QFile::exists(Arq(QStringLiteral("ip_caixa1.ini"))));
}

TEST_F(PastaPrograma, FullPathKeepsItsFolderAndGetsTheCopyThere)
{
    // The backup lies in the program folder, while the requested file is in another one. The copy
    // is made beside the requested file, not beside the backup.
    Grava(Arq(QStringLiteral("derereririv.bak")), "[Pix]\r\nToken=T\r\n");
    // The resolved name keeps its Windows form; the mapping to a real folder comes later, when the
    // file is opened.
    EXPECT_EQ(ResolveArquivoIni(QStringLiteral("D:\\Dados\\derereririv.ini")), QStringLiteral("D:\\Dados\\derereririv_caixa1.ini"));
    EXPECT_EQ(LeValorIni(QStringLiteral("D:\\Dados\\derereririv.ini"), QStringLiteral("pix"), QStringLiteral("token")), QStringLiteral("T"));
    EXPECT_TRUE(QFile::exists(Arq(QStringLiteral("Dados/derereririv_caixa1.ini"))));
    EXPECT_FALSE(QFile::exists(Arq(QStringLiteral("derereririv_caixa1.ini"))));
}

TEST_F(PastaPrograma, ProgramFolderIsFixedAtTheFirstAccess)
{
    GravaValorIni(QStringLiteral("ip.ini"), QStringLiteral("IP"), QStringLiteral("IP"), QStringLiteral("a"));
    QTemporaryDir outra;
    // Changing the variable after the first access has no effect until ReiniciaPastaProgramaIni is
    // called, so one run cannot mix files from two folders.
    qputenv("PDV_HOME", outra.path().toLocal8Bit());
    EXPECT_EQ(LeValorIni(QStringLiteral("ip.ini"), QStringLiteral("IP"), QStringLiteral("IP")), QStringLiteral("a"));
    EXPECT_EQ(PastaProgramaIni(), QDir(dir.path()).absolutePath());
}

TEST_F(PastaPrograma, InventoryNamesEveryFileOnceInKnownSpelling)
{
    int n = 0;
    const ChaveIni *c = InventarioChavesIni(&n);
    ASSERT_GT(n, 60);
    QStringList arquivos;
    // Keeps the first appearance of each file name. A second spelling of the same file would count
    // as a new name and fail the comparison.
    for (int i = 0; i < n; ++i)
        if (!arquivos.contains(QLatin1String(c[i].arquivo)))
            arquivos << QLatin1String(c[i].arquivo);
    EXPECT_EQ(arquivos, (QStringList{QStringLiteral("VidOdo.ini"), QStringLiteral("Paf_Ecf.ini"),
                                     QStringLiteral("derereririv.ini"), QStringLiteral("ip.ini")}));
}

TEST_F(PastaPrograma, WindowsPathsMapUnderTheRootCaseInsensitively)
{
    // These folders exist so that the mapping can find their spelling: c:\zelkorsoft\sub becomes
    // ZelkorSoft/Sub. Parts not found on disk, such as temp\Log, keep the letters given.
    QDir(dir.path()).mkpath(QStringLiteral("ZelkorSoft/Sub"));
    const QString raiz = QDir(dir.path()).absolutePath();
    // The drive letter is dropped, a network name goes under unc, and .. steps stop at the root,
    // so the fourth path still ends inside the data folder. An empty path stays empty and does not
    // become the root.
    struct Caso {
        const char *entrada;
        QString esperado;
    } casos[] = {
        {"c:\\temp\\Log\\", raiz + QStringLiteral("/temp/Log/")},
        {"C:\\zelkorsoft\\sub\\x.csv", raiz + QStringLiteral("/ZelkorSoft/Sub/x.csv")},
        {"c:/ZELKORSOFT", raiz + QStringLiteral("/ZelkorSoft")},
        {"C:\\..\\..\\etc\\passwd", raiz + QStringLiteral("/etc/passwd")},
        {"\\\\localhost\\PRINTER", raiz + QStringLiteral("/unc/localhost/PRINTER")},
        {"\\PAF_ZELKOR.QXT", raiz + QStringLiteral("/PAF_ZELKOR.QXT")},
        {"", QString()},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(pdv::paths::mapPath(QString::fromUtf8(c.entrada)), c.esperado) << c.entrada;
    // A relative path starts from the folder passed in, and its parts are matched to the existing
    // spelling in the same way.
    EXPECT_EQ(pdv::paths::mapPath(QStringLiteral("sub\\a.txt"), raiz + QStringLiteral("/ZelkorSoft")),
              raiz + QStringLiteral("/ZelkorSoft/Sub/a.txt"));
}

TEST_F(PastaPrograma, CaminhoCompletoArquivoCompletesBareNamesOnly)
{
    EXPECT_EQ(CaminhoCompletoArquivo(QStringLiteral("   ")), QString());
    // A bare name is trimmed and placed in a folder. The two paths below already have one, so the
    // first stays unchanged and the second is just mapped under the root.
    EXPECT_TRUE(CaminhoCompletoArquivo(QStringLiteral(" cert.pfx ")).endsWith(QStringLiteral("/cert.pfx")));
    EXPECT_EQ(CaminhoCompletoArquivo(QStringLiteral("/srv/cert.pfx")), QStringLiteral("/srv/cert.pfx"));
    EXPECT_EQ(CaminhoCompletoArquivo(QStringLiteral("c:\\Temp\\Certificados\\a.pfx")),
              QDir(dir.path()).absolutePath() + QStringLiteral("/Temp/Certificados/a.pfx"));
}

TEST_F(PastaPrograma, UnwritablePlaceRaisesPortugueseErrorButReadsGoOn)
{
    // A file where the folder should be: no user, root included, can write there.
    Grava(Arq(QStringLiteral("bloqueio")), "x");
    const QString path = Arq(QStringLiteral("bloqueio/c.ini"));
    try {
        pdv::ini::writeValue(path, QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("2"));
        FAIL() << "no error";
    } catch (const pdv::ini::IniError &e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Não foi possível"))) << e.message().toStdString();
    }
    // The missing key cannot be written back here either, but a read swallows that failure and
    // answers empty. The direct write below raises it.
    EXPECT_EQ(LeValorIni(QStringLiteral("c:\\bloqueio\\c.ini"), QStringLiteral("A"), QStringLiteral("Y")), QString());
    EXPECT_THROW(GravaValorIni(QStringLiteral("c:\\bloqueio\\c.ini"), QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("1")),
                 pdv::ini::IniError);
    // The blocking file must still be a file with its content, not replaced by a folder.
    EXPECT_EQ(Le(Arq(QStringLiteral("bloqueio"))), QByteArray("x"));
}

TEST_F(PastaPrograma, RelativeFolderIsTakenFromTheProgramFolder)
{
    // The folder does not exist yet, so the write has to create it.
    GravaValorIni(QStringLiteral("Config\\x.ini"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1"));
    EXPECT_EQ(Le(Arq(QStringLiteral("Config/x.ini"))), QByteArray("[A]\r\nB=1\r\n"));
    // Folder and file names both differ in case from those on disk, and still reach the same file.
    EXPECT_EQ(LeValorIni(QStringLiteral("config/X.INI"), QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("1"));
}

// Notepad's "UTF-8" (with a byte-order mark) and "Unicode" files are read,
// and a write keeps the file in its encoding.
TEST_F(PastaPrograma, FilesWithAByteOrderMarkAreReadAndKeepTheirEncoding)
{
    const QString utf8 = Arq(QStringLiteral("utf8.ini"));
    // If the mark were taken as text, the first line would not start with a bracket and its
    // section would be lost.
    Grava(utf8, "\xEF\xBB\xBF[ConfiguracaoLocal]\r\nCaixa=3\r\nNome=Ação\r\n");
    pdv::ini::IniFile a(utf8);
    EXPECT_TRUE(a.isText());
    EXPECT_EQ(a.value(QStringLiteral("ConfiguracaoLocal"), QStringLiteral("Caixa")), QStringLiteral("3"));
    EXPECT_EQ(a.value(QStringLiteral("ConfiguracaoLocal"), QStringLiteral("Nome")), QString::fromUtf8("Ação"));
    pdv::ini::writeValue(utf8, QStringLiteral("ConfiguracaoLocal"), QStringLiteral("Empresa"), QString::fromUtf8("é"));
    // The new é is added in UTF-8, matching the rest of the file. In Windows-1252 it would be one
    // byte and would break the encoding.
    EXPECT_EQ(Le(utf8), QByteArray("\xEF\xBB\xBF[ConfiguracaoLocal]\r\nCaixa=3\r\nNome=Ação\r\nEmpresa=é\r\n"));

    const QString utf16 = Arq(QStringLiteral("utf16.ini"));
    const QString texto = QString::fromUtf8("[ConfiguracaoLocal]\r\nCaixa=4\r\n");
    // Two bytes per character, copied as they lie in memory, which matches the FF FE mark on a
    // little-endian machine.
    Grava(utf16, QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(texto.utf16()), texto.size() * 2));
    EXPECT_EQ(pdv::ini::readValue(utf16, QStringLiteral("configuracaolocal"), QStringLiteral("CAIXA")),
              QStringLiteral("4"));
    pdv::ini::writeValue(utf16, QStringLiteral("ConfiguracaoLocal"), QStringLiteral("Caixa"), QStringLiteral("5"));
    EXPECT_TRUE(Le(utf16).startsWith("\xFF\xFE[\0C\0"));
    EXPECT_EQ(pdv::ini::readValue(utf16, QStringLiteral("ConfiguracaoLocal"), QStringLiteral("Caixa")),
              QStringLiteral("5"));
}

// A damaged file (random bytes) reads as empty, is told once naming the
// file, and is never written over.
TEST_F(PastaPrograma, DamagedFileIsToldOnceAndNeverWrittenOver)
{
    // Collects the attention messages in place of real windows, so they can be counted.
    ScriptedPromptService prompt;
    QByteArray lixo;
    for (int i = 0; i < 512; ++i)
        lixo.append(char((i * 7919 + 13) % 256));
    Grava(Arq(QStringLiteral("VidOdo.ini")), lixo);
    EXPECT_FALSE(pdv::ini::IniFile(Arq(QStringLiteral("VidOdo.ini"))).isText());

    EXPECT_EQ(LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("Caixa")),
              QString());
    // A second key of the same file: the damage is found again, but the user has already been
    // told.
    EXPECT_EQ(LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("Empresa")),
              QString());
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    // One message for two reads; it gives the full path, so the user knows which file to restore.
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(Arq(QStringLiteral("VidOdo.ini")))) << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("danificado"))) << avisos[0].toStdString();
    // The missing keys are not added to it, and a write is refused.
    EXPECT_EQ(Le(Arq(QStringLiteral("VidOdo.ini"))), lixo);
    EXPECT_THROW(GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("VENDAS"), QStringLiteral("SELCLI"),
                               QStringLiteral("S")),
                 pdv::ini::IniError);
    EXPECT_EQ(Le(Arq(QStringLiteral("VidOdo.ini"))), lixo);
}

// A value with a control character would make the next read take the whole
// file for damaged: the write is refused and every key stays readable.
TEST_F(PastaPrograma, ControlCharacterInAValueIsRefusedAndNoKeyIsLost)
{
    ScriptedPromptService prompt;
    // Kept to compare the whole file after each refused write, not just the key that was written
    // to.
    const QByteArray antes("[ConfiguracaoLocal]\r\nCaminhoBancoPAF=C:\\PDV\\PDV.FDB\r\nCaixa=3\r\nEmpresa=1\r\n");
    Grava(Arq(QStringLiteral("VidOdo.ini")), antes);
    const QString S = QStringLiteral("ConfiguracaoLocal");
    // A control character is refused in any of the three parts, since a key or section name would
    // spoil the file as surely as a value. The rows cover existing and new keys.
    const struct {
        QString secao, chave, valor;
    } casos[] = {
        {S, QStringLiteral("Caixa"), QStringLiteral("4") + QChar(0x01)},
        {S, QStringLiteral("Novo"), QStringLiteral("a") + QChar(0x00) + QStringLiteral("b")},
        {S, QStringLiteral("Novo"), QString(QChar(0x1B)) + QStringLiteral("[0m")},
        {S, QStringLiteral("No") + QChar(0x07) + QStringLiteral("vo"), QStringLiteral("1")},
        {QStringLiteral("Se") + QChar(0x02) + QStringLiteral("cao"), QStringLiteral("K"), QStringLiteral("1")},
    };
    for (const auto &c : casos) {
        try {
            GravaValorIni(QStringLiteral("VidOdo.ini"), c.secao, c.chave, c.valor);
            // Notes the failure and carries on, so the remaining rows are still tried.
            ADD_FAILURE() << "written: " << c.valor.toStdString();
        } catch (const pdv::ini::IniError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("caractere de controle"))) << e.message().toStdString();
        }
        EXPECT_EQ(Le(Arq(QStringLiteral("VidOdo.ini"))), antes);
    }
    EXPECT_EQ(LeValorIni(QStringLiteral("VidOdo.ini"), S, QStringLiteral("Caixa")), QStringLiteral("3"));
    EXPECT_EQ(LeValorIni(QStringLiteral("VidOdo.ini"), S, QStringLiteral("CaminhoBancoPAF")),
              QStringLiteral("C:\\PDV\\PDV.FDB"));
    // The refusal reaches the caller as an exception alone. A message here would mean that a later
    // read had found the file damaged.
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty());
    // A tab is text: written and read back.
    GravaValorIni(QStringLiteral("VidOdo.ini"), S, QStringLiteral("Obs"), QStringLiteral("a\tb"));
    EXPECT_EQ(LeValorIni(QStringLiteral("VidOdo.ini"), S, QStringLiteral("Obs")), QStringLiteral("a\tb"));
    EXPECT_EQ(LeValorIni(QStringLiteral("VidOdo.ini"), S, QStringLiteral("Empresa")), QStringLiteral("1"));
}
