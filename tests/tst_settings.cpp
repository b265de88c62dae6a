#include "core/windowplace.h"
#include "fakeinteraction.h"
#include "platform/cp932.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "settings/windowplacement.h"
#include "support/files.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

namespace {

// CP932 bytes of the folder names used by the default settings.
const QByteArray kMishori("\x96\xa2\x8f\x88\x97\x9d"); // 未処理
const QByteArray kHozon("\x95\xdb\x91\xb6");           // 保存
const QByteArray kSakujo("\x8d\xed\x8f\x9c");          // 削除
const QByteArray kTeishutsu("\x92\xf1\x8f\x6f");       // 提出

// A byte string that may hold NUL bytes.
template <std::size_t N> QByteArray bytes(const char (&text)[N]) { return QByteArray(text, int(N - 1)); }

void writeBytes(const QString &path, const QByteArray &bytes) { QVERIFY(support::writeFile(path, bytes)); }

const std::array<QString, 10> kFirstTypeNames = {"請求書", "領収書", "見積書", "納品書", "注文書",
                                                 "契約書", "その他", "",       "",       ""};
const std::array<QString, 10> kNoNames;

using support::CurrentFolder;
using support::readFile;

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString iniPath() const { return dir->filePath("ZEP_SET.ini"); }
    system_data freshSystem() const {
        system_data sys;
        sys.exe_dir = dir->path() + "/";
        return sys;
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup() { dir.reset(); }

    void defaultsWithoutFile() {
        system_data sys = freshSystem();
        QCOMPARE(SettingsPath(sys), iniPath());
        const MainPlacement placement = LoadSettings(sys);
        QCOMPARE(placement.top, 0);
        QCOMPARE(placement.left, 0);
        QCOMPARE(placement.height, 680);
        QCOMPARE(placement.width, 900);
        for (int width : placement.columnWidths)
            QCOMPARE(width, 64);
        QVERIFY(!sys.debug && !sys.jita && !sys.fnarule && !sys.seldir);
        QCOMPARE(sys.non_path, QString(".\\Data\\未処理\\"));
        QCOMPARE(sys.data_path, QString(".\\Data\\保存\\"));
        QCOMPARE(sys.db_path, QString(".\\"));
        QCOMPARE(sys.del_path, QString(".\\Data\\削除\\"));
        QCOMPARE(sys.csv_path, QString(".\\Data\\CSV\\"));
        QCOMPARE(sys.copy_path, QString(".\\Data\\提出\\"));
        QCOMPARE(sys.corp, QString());
        QCOMPARE(sys.kolmt, 100);
        QCOMPARE(sys.ofsx, 100);
        QCOMPARE(sys.ofsy, 100);
        // A first start offers the usual document types and writes them at once.
        QCOMPARE(sys.stat_name, kFirstTypeNames);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(sys.user_name[i], QString());
        QVERIFY(QFile::exists(iniPath()));
        system_data reread = freshSystem();
        LoadSettingsFrom(reread, iniPath());
        QCOMPARE(reread.stat_name, kFirstTypeNames);
    }

    void existingFileKeepsItsNames_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("no section STAT") << QByteArray("[SYS]\r\nCORP=x\r\n");
        QTest::newRow("empty names") << QByteArray("[STAT]\r\n0=\r\n1=\r\n");
        QTest::newRow("one name") << QByteArray("[STAT]\r\n3=x\r\n");
    }
    void existingFileKeepsItsNames() {
        QFETCH(QByteArray, file);
        writeBytes(iniPath(), file);
        system_data sys = freshSystem();
        LoadSettings(sys);
        for (size_t i = 0; i < 10; ++i)
            QCOMPARE(sys.stat_name[i], QString(file.contains("3=x") && i == 3 ? "x" : ""));
        QCOMPARE(readFile(iniPath()), file); // nothing written at the start
    }

    void readingAnotherFileCreatesNothing() {
        // The audit tool reads the settings without making a file or inventing names.
        system_data sys = freshSystem();
        LoadSettingsFrom(sys, iniPath());
        QCOMPARE(sys.stat_name, kNoNames);
        QVERIFY(!QFile::exists(iniPath()));
    }

    void whoWritesWhichKey_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("atExit");
        QTest::addColumn<bool>("byDialog");
        const auto row = [](const char *section, const char *key, bool atExit, bool byDialog) {
            QTest::addRow("%s %s", section, key) << section << key << atExit << byDialog;
        };
        row("SYS", "DEBUG", false, false);
        row("SYS", "DBPATH", false, false);
        row("SYS", "NONPATH", true, false);
        row("SYS", "COPYPATH", true, false);
        row("SYS", "JITA", true, true);
        row("SYS", "FNARULE", true, true);
        row("SYS", "SELDIR", true, true);
        row("SYS", "CORP", false, true);
        row("SYS", "KOLMT", false, true);
        row("PRINT", "OFSX", false, true);
        row("PRINT", "OFSY", false, true);
        row("SYS", "BACKUPPATH", false, true);
        row("SYS", "BACKUPKEEP", false, true);
        row("SYS", "DBSERVER", false, true);
        row("SYS", "NTAPATH", false, false);
        row("SYS", "NTAAPPID", false, false);
        row("STAT", "9", true, false);
        row("USER", "0", true, false);
    }
    void whoWritesWhichKey() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, atExit);
        QFETCH(bool, byDialog);
        const QString path = iniPath();
        system_data sys = freshSystem();
        QVERIFY(SaveSettings(sys, MainPlacement()));
        QCOMPARE(IniFile(path).readString(section, key, "missing") != "missing", atExit);
        QVERIFY(QFile::remove(path));
        QVERIFY(SaveEnvSettings(sys));
        QCOMPARE(IniFile(path).readString(section, key, "missing") != "missing", byDialog);
    }

    void loadReadsEveryKey() {
        writeBytes(iniPath(), "[FORM]\r\nTOP=10\r\nLEFT=20\r\nHEIGHT=300\r\nWIDTH=400\r\n"
                              "[SYS]\r\nDEBUG=5\r\nNONPATH=n\\\r\nDATAPATH=d\\\r\nDBPATH=b\\\r\nDELPATH=x\\\r\n"
                              "CSVPATH=c\\\r\nCOPYPATH=p\\\r\nJITA=1\r\nFNARULE=1\r\nCORP=ACME\r\nKOLMT=7\r\n"
                              "SELDIR=1\r\n[PRINT]\r\nOFSX=-5\r\nOFSY=8\r\n"
                              "[STAT]\r\n0=s0\r\n9=s9\r\n[USER]\r\n3=u3\r\n[SGL]\r\nCW0=11\r\nCW9=99\r\n");
        system_data sys = freshSystem();
        const MainPlacement placement = LoadSettings(sys);
        QCOMPARE(placement.top, 10);
        QCOMPARE(placement.left, 20);
        QCOMPARE(placement.height, 300);
        QCOMPARE(placement.width, 400);
        QCOMPARE(placement.columnWidths[0], 11);
        QCOMPARE(placement.columnWidths[5], 64);
        QCOMPARE(placement.columnWidths[9], 99);
        QVERIFY(sys.debug && sys.jita && sys.fnarule && sys.seldir);
        QCOMPARE(sys.non_path, QString("n\\"));
        QCOMPARE(sys.data_path, QString("d\\"));
        QCOMPARE(sys.db_path, QString("b\\"));
        QCOMPARE(sys.del_path, QString("x\\"));
        QCOMPARE(sys.csv_path, QString("c\\"));
        QCOMPARE(sys.copy_path, QString("p\\"));
        QCOMPARE(sys.corp, QString("ACME"));
        QCOMPARE(sys.kolmt, 7);
        QCOMPARE(sys.ofsx, -5);
        QCOMPARE(sys.ofsy, 8);
        QCOMPARE(sys.stat_name[0], QString("s0"));
        QCOMPARE(sys.stat_name[9], QString("s9"));
        QCOMPARE(sys.stat_name[1], QString());
        QCOMPARE(sys.user_name[3], QString("u3"));
    }

    static void readRow(const char *tag, const QByteArray &file, const QString &section, const QString &key,
                        const QString &expected) {
        QTest::newRow(tag) << file << section << key << expected;
    }

    void readString_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        readRow("names ignore letter case", "[sys]\r\nNonPath=x\r\n", "SYS", "NONPATH", "x");
        readRow("blanks around names and value", "  [ SYS ]  \r\n\t KEY \t=  a b  \r\n", "SYS", "KEY", "a b");
        readRow("first of duplicate sections", "[A]\r\nK=1\r\n[a]\r\nK=2\r\n", "A", "K", "1");
        readRow("key only in second duplicate section", "[A]\r\nK=1\r\n[A]\r\nL=2\r\n", "A", "L", "def");
        readRow("first of duplicate keys", "[A]\r\nk=1\r\nK=2\r\n", "A", "K", "1");
        readRow("line without equals is no key", "[A]\r\nK\r\nK=2\r\n", "A", "K", "2");
        readRow("line without equals only", "[A]\r\nK\r\n", "A", "K", "def");
        readRow("missing section", "[A]\r\nK=1\r\n", "B", "K", "def");
        readRow("missing key", "[A]\r\nK=1\r\n", "A", "L", "def");
        readRow("key of the next section", "[A]\r\n[B]\r\nK=1\r\n", "A", "K", "def");
        readRow("empty value is not missing", "[A]\r\nK=\r\n", "A", "K", "");
        readRow("equals inside value", "[A]\r\nK=a=b\r\n", "A", "K", "a=b");
        readRow("quotes dropped", "[A]\r\nK=\" q \"\r\n", "A", "K", " q ");
        readRow("LF line ends", "[A]\nK=v\n", "A", "K", "v");
        readRow("no final line end", "[A]\r\nK=v", "A", "K", "v");
        readRow("bracket without close is no section", "[A]\r\n[B\r\nK=1\r\n", "A", "K", "1");
        readRow("second byte 0x5C in value", "[A]\r\nK=\x95\x5c\r\n", "A", "K", "表");
        readRow("second byte compared exactly", "[\x83\x61]\r\nK=1\r\n[\x83\x41]\r\nK=2\r\n", "ア", "K", "2");
    }
    void readString() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = dir->filePath("t.ini");
        writeBytes(path, file);
        QCOMPARE(IniFile(path).readString(section, key, "def"), expected);
    }

    void readInteger_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QByteArray("5") << 5;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        QTest::newRow("plus sign") << QByteArray("+4") << 4;
        QTest::newRow("blanks") << QByteArray("  7  ") << 7;
        QTest::newRow("letters") << QByteArray("abc") << 100;
        QTest::newRow("number then letters") << QByteArray("12abc") << 100;
        QTest::newRow("empty") << QByteArray("") << 100;
        QTest::newRow("beyond 32 bits") << QByteArray("2147483648") << 100;
        QTest::newRow("fraction") << QByteArray("1.5") << 100;
    }
    void readInteger() {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        writeBytes(iniPath(), "[SYS]\r\nKOLMT=" + value + "\r\n");
        system_data sys = freshSystem();
        LoadSettings(sys);
        QCOMPARE(sys.kolmt, expected);
    }

    void debugAndDbPathNeverWritten() {
        const QByteArray before = "[SYS]\r\nDEBUG=5\r\nDBPATH=.\\db\\\r\n";
        writeBytes(iniPath(), before);
        system_data sys = freshSystem();
        const MainPlacement placement = LoadSettings(sys);
        QVERIFY(sys.debug);
        sys.debug = false;
        sys.db_path = "other\\";
        QVERIFY(SaveSettings(sys, placement));
        const QByteArray after = readFile(iniPath());
        QVERIFY(after.contains(before));
        QCOMPARE(after.count("DEBUG"), 1);
        QCOMPARE(after.count("DBPATH"), 1);
    }

    void firstStartFile() {
        // Made by the start itself; the first exit writes the same again.
        system_data sys = freshSystem();
        const MainPlacement placement = LoadSettings(sys);
        QByteArrayList lines = {"[FORM]",
                                "TOP=0",
                                "LEFT=0",
                                "HEIGHT=680",
                                "WIDTH=900",
                                "[SYS]",
                                "NONPATH=.\\Data\\" + kMishori + "\\",
                                "DATAPATH=.\\Data\\" + kHozon + "\\",
                                "DELPATH=.\\Data\\" + kSakujo + "\\",
                                "CSVPATH=.\\Data\\CSV\\",
                                "COPYPATH=.\\Data\\" + kTeishutsu + "\\",
                                "JITA=0",
                                "FNARULE=0",
                                "SELDIR=0",
                                "[STAT]"};
        for (int i = 0; i < 10; ++i)
            lines << QByteArray::number(i) + "=" + platform::toCp932(kFirstTypeNames[size_t(i)]);
        lines << "[USER]";
        for (int i = 0; i < 10; ++i)
            lines << QByteArray::number(i) + "=";
        lines << "[SGL]";
        for (int i = 0; i < 10; ++i)
            lines << "CW" + QByteArray::number(i) + "=64";
        const QByteArray expected = lines.join("\r\n") + "\r\n";
        QCOMPARE(readFile(iniPath()), expected);
        QVERIFY(SaveSettings(sys, placement));
        QCOMPARE(readFile(iniPath()), expected);

        // Saving again what was read changes nothing.
        system_data again = freshSystem();
        QVERIFY(SaveSettings(again, LoadSettings(again)));
        QCOMPARE(readFile(iniPath()), expected);
    }

    void writeKeepsOtherLines() {
        const QString path = dir->filePath("t.ini");
        writeBytes(path, bytes("; comment\r\n"
                               "[form]\r\n"
                               "  top = 5  \r\n"
                               "Other=keep  \r\n"
                               "junk \x81\xff\x00 line\r\n"
                               "\r\n"
                               "; about B\r\n"
                               "[B]\r\n"
                               "K=1\r\n"
                               "\r\n"));
        IniFile ini(path);
        ini.writeInteger("FORM", "TOP", 12);
        ini.writeInteger("FORM", "LEFT", 3);
        ini.writeString("NEW", "X", "y");
        ini.writeString("b", "L", "");
        QVERIFY(ini.save());
        QCOMPARE(readFile(path), bytes("; comment\r\n"
                                       "[form]\r\n"
                                       "  top = 12\r\n"
                                       "Other=keep  \r\n"
                                       "LEFT=3\r\n"
                                       "junk \x81\xff\x00 line\r\n"
                                       "\r\n"
                                       "; about B\r\n"
                                       "[B]\r\n"
                                       "K=1\r\n"
                                       "L=\r\n"
                                       "\r\n"
                                       "[NEW]\r\n"
                                       "X=y\r\n"));
        QCOMPARE(IniFile(path).readInteger("Form", "Top", 0), 12);
    }

    void writeLineEnds_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("LF file stays LF") << QByteArray("[A]\nK=1\n") << QByteArray("[A]\nK=2\nL=v\n[N]\nM=v\n");
        QTest::newRow("no final line end")
            << QByteArray("[A]\r\nK=1\r\n[Z]\r\nz") << QByteArray("[A]\r\nK=2\r\nL=v\r\n[Z]\r\nz\r\n[N]\r\nM=v\r\n");
        QTest::newRow("key line without line end")
            << QByteArray("[A]\r\nK=1") << QByteArray("[A]\r\nK=2\r\nL=v\r\n[N]\r\nM=v\r\n");
        QTest::newRow("empty file") << QByteArray() << QByteArray("[A]\r\nK=2\r\nL=v\r\n[N]\r\nM=v\r\n");
    }
    void writeLineEnds() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString path = dir->filePath("t.ini");
        writeBytes(path, before);
        IniFile ini(path);
        ini.writeInteger("A", "K", 2);
        ini.writeString("A", "L", "v");
        ini.writeString("N", "M", "v");
        QVERIFY(ini.save());
        QCOMPARE(readFile(path), after);
    }

    void lineBreakInValueStaysOneLine() {
        const QString path = dir->filePath("t.ini");
        IniFile ini(path);
        ini.writeString("SYS", "CORP", "a\r\n[SYS]\nDBPATH=/x");
        QVERIFY(ini.save());
        const IniFile reread(path);
        QCOMPARE(reread.readString("SYS", "DBPATH", "def"), QString("def"));
        QCOMPARE(reread.readString("SYS", "CORP", ""), QString("a  [SYS] DBPATH=/x"));
    }

    void japaneseValueIsCp932OnDisk() {
        system_data sys = freshSystem();
        MainPlacement placement = LoadSettings(sys);
        sys.stat_name[0] = "請求書～";
        QVERIFY(SaveSettings(sys, placement));
        // 請求書 and the wave dash as Windows writes them.
        QVERIFY(readFile(iniPath()).contains("[STAT]\r\n0=\x90\xbf\x8b\x81\x8f\x91\x81\x60\r\n"));
        system_data reread = freshSystem();
        LoadSettings(reread);
        QCOMPARE(reread.stat_name[0], QString("請求書～"));
    }

    void unreadableFileGivesDefaults_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << bytes("\x00\xff\xfe\x81\r\r\n[\x00]=\x9f\n\x00\x00\x81");
        QTest::newRow("UTF-8 text") << QByteArray("[SYS]\r\nCORP=株式会社\r\nKOLMT=abc\r\n");
    }
    void unreadableFileGivesDefaults() {
        QFETCH(QByteArray, file);
        writeBytes(iniPath(), file);
        system_data sys = freshSystem();
        const MainPlacement placement = LoadSettings(sys);
        QCOMPARE(placement.width, 900);
        QCOMPARE(sys.kolmt, 100);
        QCOMPARE(sys.non_path, QString(".\\Data\\未処理\\"));
        QVERIFY(SaveSettings(sys, placement));
        QVERIFY(readFile(iniPath()).startsWith(file));
        system_data reread = freshSystem();
        QCOMPARE(LoadSettings(reread).width, 900);
        QCOMPARE(reread.non_path, sys.non_path);
    }

    void saveIntoMissingFolderFails() {
        system_data sys = freshSystem();
        sys.exe_dir = dir->filePath("missing") + "/";
        QVERIFY(!SaveSettings(sys, LoadSettings(sys)));
    }

    void makeFoldersCreatesNestedFolders() {
        CurrentFolder current(dir->path());
        system_data sys = freshSystem();
        LoadSettings(sys);
        sys.db_path = ".\\db\\here\\";
        FakeInteraction ui;
        MakeFolders(sys, ui);
        QVERIFY(ui.messages.isEmpty());
        for (const char *name : {"Data/未処理", "Data/保存", "Data/削除", "Data/CSV", "Data/提出"})
            QVERIFY2(QFileInfo(dir->filePath(QString::fromUtf8(name))).isDir(), name);
        QVERIFY(!QFileInfo::exists(dir->filePath("db")));
        // Existing folders are left alone and not reported.
        MakeFolders(sys, ui);
        QVERIFY(ui.messages.isEmpty());
    }

    void makeFoldersReportsBlockedFolder_data() {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("saved folder") << "Data/保存" << QStringList{"保存フォルダを作成できません"};
        QTest::newRow("deleted folder") << "Data/削除" << QStringList{"削除フォルダを作成できません"};
        QTest::newRow("all below Data") << "Data"
                                        << QStringList{"保存フォルダを作成できません", "未処理フォルダを作成できません",
                                                       "削除フォルダを作成できません", "提出フォルダを作成できません",
                                                       "CSVフォルダを作成できません"};
    }
    void makeFoldersReportsBlockedFolder() {
        QFETCH(QString, blocker);
        QFETCH(QStringList, messages);
        CurrentFolder current(dir->path());
        if (blocker.contains('/'))
            QVERIFY(QDir(dir->path()).mkpath("Data"));
        writeBytes(dir->filePath(blocker), "plain file");
        system_data sys = freshSystem();
        LoadSettings(sys);
        FakeInteraction ui;
        MakeFolders(sys, ui);
        QStringList texts;
        for (const FakeInteraction::Message &message : ui.messages) {
            texts << message.text;
            QCOMPARE(message.caption, QString("エラー"));
            QCOMPARE(message.icon, Interaction::Icon::None);
        }
        QCOMPARE(texts, messages);
        // The other folders are still made.
        const bool dataBlocked = messages.size() == 5;
        QCOMPARE(QFileInfo(dir->filePath("Data/CSV")).isDir(), !dataBlocked);
        QVERIFY(QFileInfo(dir->filePath(blocker)).isFile());
    }

    void utf8FileIsReadAsWritten_data() {
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("without byte order mark") << QByteArray();
        QTest::newRow("with byte order mark") << QByteArray("\xEF\xBB\xBF");
    }
    void utf8FileIsReadAsWritten() {
        // Saved by a text editor in UTF-8: "ソ" ends in 0x5C in CP932, and a UTF-8 byte pair read
        // as CP932 would swallow the folder's final backslash.
        QFETCH(QByteArray, prefix);
        writeBytes(iniPath(), prefix + QStringLiteral("[SYS]\r\nDATAPATH=D:\\ソフト\\保存\\\r\n"
                                                      "CORP=株式会社ミルテア～\r\n[STAT]\r\n0=請求書\r\n")
                                           .toUtf8());
        system_data sys = freshSystem();
        LoadSettings(sys);
        QCOMPARE(sys.data_path, QStringLiteral("D:\\ソフト\\保存\\"));
        QCOMPARE(sys.corp, QStringLiteral("株式会社ミルテア～"));
        QCOMPARE(sys.stat_name[0], QStringLiteral("請求書"));
        // Written back as CP932, the values intact.
        QVERIFY(SaveSettings(sys, MainPlacement()));
        const QByteArray saved = readFile(iniPath());
        QVERIFY(!saved.startsWith("\xEF\xBB\xBF"));
        QVERIFY(saved.contains(platform::toCp932(QStringLiteral("CORP=株式会社ミルテア～\r\n"))));
        system_data again = freshSystem();
        LoadSettings(again);
        QCOMPARE(again.data_path, sys.data_path);
        QCOMPARE(again.corp, sys.corp);
    }

    void cp932FileStaysCp932() {
        // Bytes that happen to be valid UTF-8 too are read as CP932 when they are valid CP932.
        writeBytes(iniPath(), "[SYS]\r\nCORP=" + platform::toCp932(QStringLiteral("ミルテア商事")) + "\r\n");
        system_data sys = freshSystem();
        LoadSettings(sys);
        QCOMPARE(sys.corp, QStringLiteral("ミルテア商事"));
    }

    void fullDiskKeepsOldFile() {
        const QByteArray old = "[FORM]\r\nWIDTH=777\r\n; the user's own notes\r\n" + QByteArray(200, ';') + "\r\n";
        writeBytes(iniPath(), old);
        system_data sys = freshSystem();
        const MainPlacement placement = LoadSettings(sys);
        QCOMPARE(placement.width, 777);
        {
            support::FileSizeLimit full(64); // the new file cannot be written whole
            QVERIFY(full.active());
            QVERIFY(!SaveSettings(sys, placement));
        }
        QCOMPARE(readFile(iniPath()), old);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ZEP_SET.ini"});
    }

    void windowPlacementRead_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        QTest::newRow("nothing saved") << QByteArray() << false << QPoint() << QSize(400, 300);
        QTest::newRow("both saved") << QByteArray("[LIST]\r\nLEFT=-20\r\nTOP=30\r\nWIDTH=500\r\n") << true
                                    << QPoint(-20, 30) << QSize(500, 300);
        QTest::newRow("LEFT only") << QByteArray("[LIST]\r\nLEFT=20\r\n") << false << QPoint() << QSize(400, 300);
        QTest::newRow("TOP no number") << QByteArray("[LIST]\r\nLEFT=20\r\nTOP=abc\r\n") << false << QPoint()
                                       << QSize(400, 300);
        QTest::newRow("other section") << QByteArray("[EDIT]\r\nLEFT=20\r\nTOP=30\r\n") << false << QPoint()
                                       << QSize(400, 300);
    }
    void windowPlacementRead() {
        QFETCH(QByteArray, file);
        QFETCH(bool, saved);
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        writeBytes(iniPath(), file);
        const system_data sys = freshSystem();
        const WindowPlacement p = LoadWindowPlacement(sys, "LIST", QSize(400, 300));
        QCOMPARE(p.position.has_value(), saved);
        if (saved)
            QCOMPARE(*p.position, position);
        QCOMPARE(p.size, size);
        // A window of fixed size reads no size.
        QVERIFY(!LoadWindowPlacement(sys, "LIST", QSize()).size.isValid());
    }

    void windowPlacementWritten() {
        const system_data sys = freshSystem();
        QVERIFY(SaveWindowPlacement(sys, "EDIT", QPoint(5, -7), QSize()));
        QVERIFY(SaveWindowPlacement(sys, "LIST", QPoint(1, 2), QSize(300, 200)));
        QCOMPARE(readFile(iniPath()), QByteArray("[EDIT]\r\nLEFT=5\r\nTOP=-7\r\n"
                                                 "[LIST]\r\nLEFT=1\r\nTOP=2\r\nWIDTH=300\r\nHEIGHT=200\r\n"));
    }

    // Where a window goes: a saved position brought on screen, or centred over the main window.
    void placeWindow_data() {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QPoint>("expected");
        const QRect left(0, 0, 1280, 1000);
        const QRect right(1280, 0, 1920, 1080);
        const QSize window(400, 300); // the size the rows place
        const QList<QRect> one{left};
        const QList<QRect> two{left, right};
        QTest::newRow("saved, on screen") << one << true << QPoint(100, 50) << QRect() << QPoint(100, 50);
        QTest::newRow("saved, title strip reachable")
            << one << true << QPoint(1100, 900) << QRect() << QPoint(1100, 900);
        QTest::newRow("saved, on a monitor gone") << one << true << QPoint(3000, 200) << QRect() << QPoint(880, 200);
        QTest::newRow("saved, above the screen") << one << true << QPoint(100, -500) << QRect() << QPoint(100, 0);
        QTest::newRow("saved, on the second monitor")
            << two << true << QPoint(2000, 300) << QRect(0, 0, 900, 680) << QPoint(2000, 300);
        QTest::newRow("saved wins over the owner")
            << one << true << QPoint(0, 0) << QRect(200, 200, 900, 680) << QPoint(0, 0);
        QTest::newRow("centred over the main window")
            << one << false << QPoint() << QRect(0, 0, 900, 680) << QPoint(250, 190);
        QTest::newRow("main window at the right edge, kept on screen")
            << one << false << QPoint() << QRect(1100, 600, 900, 680) << QPoint(880, 700);
        QTest::newRow("main window on the second monitor")
            << two << false << QPoint() << QRect(1500, 100, 900, 680) << QPoint(1750, 290);
        QTest::newRow("no main window: centred on the primary screen")
            << two << false << QPoint() << QRect() << QPoint(440, 350);
        QTest::newRow("no screens") << QList<QRect>() << false << QPoint() << QRect(0, 0, 900, 680) << QPoint(250, 190);
        QTest::newRow("screen smaller than the window")
            << QList<QRect>{QRect(0, 0, 300, 200)} << false << QPoint() << QRect(0, 0, 900, 680) << QPoint(0, 0);
    }
    void placeWindow() {
        QFETCH(QList<QRect>, screens);
        QFETCH(bool, saved);
        QFETCH(QPoint, position);
        QFETCH(QRect, owner);
        QFETCH(QPoint, expected);
        const std::optional<QPoint> savedPosition = saved ? std::optional<QPoint>(position) : std::nullopt;
        QCOMPARE(PlaceWindow(savedPosition, QSize(400, 300), owner, screens), expected);
    }

    // Where a window without a saved position opens, by its kind of first place.
    void firstPlace_data() {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<int>("first");
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QPoint>("expected");
        const QRect left(0, 0, 1280, 1000);
        const QRect right(1280, 0, 1920, 1080);
        const QList<QRect> one{left};
        const QList<QRect> two{left, right};
        const int middle = int(FirstPlace::ScreenMiddle);
        const int beside = int(FirstPlace::BesideOwner);
        // The window is 400 × 300.
        QTest::newRow("middle of the screen, not over the main window")
            << one << middle << QRect(0, 0, 900, 680) << QPoint(440, 350);
        QTest::newRow("middle of the main window's screen")
            << two << middle << QRect(1500, 100, 900, 680) << QPoint(2040, 390);
        QTest::newRow("middle without a main window") << two << middle << QRect() << QPoint(440, 350);
        QTest::newRow("middle of a screen smaller than the window")
            << QList<QRect>{QRect(0, 20, 300, 200)} << middle << QRect() << QPoint(0, 20);
        QTest::newRow("beside, room at the right") << one << beside << QRect(0, 40, 800, 600) << QPoint(800, 40);
        QTest::newRow("beside, room at the left only") << one << beside << QRect(500, 40, 780, 600) << QPoint(100, 40);
        QTest::newRow("beside, no room: over the right half")
            << one << beside << QRect(0, 0, 1000, 680) << QPoint(500, 0);
        QTest::newRow("over the right half, kept on screen")
            << one << beside << QRect(390, 0, 1200, 680) << QPoint(880, 0);
        QTest::newRow("beside, kept below the screen's top")
            << QList<QRect>{QRect(0, 30, 1280, 970)} << beside << QRect(0, 0, 800, 600) << QPoint(800, 30);
        QTest::newRow("beside, a main window low on the screen")
            << one << beside << QRect(0, 900, 800, 100) << QPoint(800, 700);
        QTest::newRow("beside, on the second monitor") << two << beside << QRect(1280, 0, 900, 680) << QPoint(2180, 0);
        QTest::newRow("beside without a main window") << one << beside << QRect() << QPoint(440, 350);
    }
    void firstPlace() {
        QFETCH(QList<QRect>, screens);
        QFETCH(int, first);
        QFETCH(QRect, owner);
        QFETCH(QPoint, expected);
        QCOMPARE(PlaceWindow(std::nullopt, QSize(400, 300), owner, screens, FirstPlace(first)), expected);
    }

    void fifoIsNeitherReadNorWritten() {
        QVERIFY(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600) == 0);
        system_data sys = freshSystem();
        QVERIFY(!SettingsFileUsable(sys));
        QVERIFY(SettingsFileUnusableText(sys).contains(iniPath()));
        const MainPlacement placement = LoadSettings(sys); // must not hang
        QCOMPARE(placement.width, MainPlacement().width);
        QCOMPARE(sys.data_path, QString(".\\Data\\保存\\"));
        QCOMPARE(sys.stat_name, kNoNames);      // an existing file, though unusable
        QVERIFY(!SaveSettings(sys, placement)); // must not hang nor replace it
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(iniPath()).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        // A missing file is usable: it is made at the first save.
        QVERIFY(QFile::remove(iniPath()));
        QVERIFY(SettingsFileUsable(sys));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
