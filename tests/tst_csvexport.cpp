/*
 * Tests the export of marked documents to a CSV file in CP932, from the single field up to the
 * file on disk. Field and line tests compare texts, while the export tests call ExportCsv() with a
 * fixed time and compare the bytes written, often with an expectation built from CsvHeading() and
 * CsvLine(), which are checked against literal texts separately. The shared settings in sys give
 * the target folder and the type names; init() resets both together with the folder tree, so a
 * test may change them freely. The later tests cover name clashes, characters that the code page
 * lacks, and failures that must leave no file behind.
 */
#include "core/csvexport.h"
#include "core/searchquery.h"
#include "platform/cp932.h"
#include "settings/system_data.h"
#include "support/engines.h"
#include "support/files.h"
#include "support/sdtable.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

using support::entries;
using support::readFile;

// The number goes into SDID and into the file name, so the lines of different documents can be
// told apart. Remark and change date stay empty.
den_data document(int sdid, bool marked = true) {
    den_data d;
    d.SDID = sdid;
    d.JITA = 0;
    d.STAT = 2;
    d.DATE = QStringLiteral("2024/03/15");
    d.AITE = QStringLiteral("取引先A");
    d.PRIC = 1234567;
    d.TITL = QString();
    d.USER = QStringLiteral("山田");
    d.FDTE = QStringLiteral("2024/03/16");
    d.CDTE = QString();
    d.SFNA = QStringLiteral("20240315_1234567_取引先A_%1_a.pdf").arg(sdid);
    d.mark = marked;
    return d;
}

// Ten names for the types 0 to 9; STAT is the index into them.
std::array<QString, 10> typeNames() {
    std::array<QString, 10> names;
    for (int i = 0; i < 10; ++i)
        names[static_cast<size_t>(i)] = QStringLiteral("種別%1").arg(i);
    return names;
}

// A fixed time, because the file name is made from it.
const QDateTime kNow(QDate(2024, 3, 15), QTime(14, 30, 5));

} // namespace

// The CSV file of the marked documents: its lines, its name and how it is written.
class TestCsvExport : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    system_data sys;

private slots:
    void init();

    void field_data();
    void field();
    void line_data();
    void line();
    void fileName();

    void writesMarkedRowsInListOrder();
    void exportOfASearch_data() { support::addEngineColumn(); }
    void exportOfASearch();
    void valuesOutsideTheCodePage();
    void closingMessage_data();
    void closingMessage();
    void messageOfAnExport();
    void neverReplacesAnEarlierExport();
    void folderWithoutSeparatorGluesName();
    void failureLeavesNoFile_data();
    void failureLeavesNoFile();
};

// Runs before each data row. The settings are built anew because some tests point csv_path
// elsewhere.
void TestCsvExport::init() {
    QDir(tmp.path()).removeRecursively();
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("Data/CSV"))));
    sys = system_data();
    // Backslashes as in a Windows setting; ExportCsv() has to turn them into a usable path and
    // still report the setting's own form in result.path.
    sys.csv_path = tmp.path() + QStringLiteral("\\Data\\CSV\\");
    sys.stat_name = typeNames();
}

void TestCsvExport::field_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain") << "取引先A"
                           << "取引先A";
    QTest::newRow("bar and blanks stay bare") << " a|b "
                                              << " a|b ";
    QTest::newRow("comma") << "A,B"
                           << "\"A,B\"";
    QTest::newRow("quote doubled") << "5\"盤"
                                   << "\"5\"\"盤\"";
    // The quote is doubled and the field then enclosed, which makes four.
    QTest::newRow("only a quote") << "\""
                                  << "\"\"\"\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb"
                                     << "\"a\rb\"";
    QTest::newRow("single quote bare") << "O'Neil"
                                       << "O'Neil";
    // What a spreadsheet would run as a formula gets a leading apostrophe; plain numbers do not.
    QTest::newRow("formula") << "=1+2"
                             << "'=1+2";
    QTest::newRow("plus") << "+81-3-1234-5678"
                          << "'+81-3-1234-5678";
    // Two rules meet here: the text starts with a minus but is no number, so it gets the
    // apostrophe, and its comma then puts quotes around the whole, apostrophe included.
    QTest::newRow("minus") << "-1,000円値引"
                           << "\"'-1,000円値引\"";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::newRow("tab") << "\t=1"
                         << "'\t=1";
    // The leading carriage return calls for the apostrophe and, being a line break character, for
    // the quotes as well.
    QTest::newRow("carriage return, quoted") << "\r=1"
                                             << "\"'\r=1\"";
    QTest::newRow("formula with a quote and a comma") << "=HYPERLINK(\"x\",1)"
                                                      << "\"'=HYPERLINK(\"\"x\"\",1)\"";
    // A sign without digits is not a number and gets the apostrophe.
    QTest::newRow("lone minus") << "-"
                                << "'-";
    QTest::newRow("negative number") << "-500"
                                     << "-500";
    QTest::newRow("signed decimal") << "+1.5"
                                    << "+1.5";
    // A number with correct groups of three gets no apostrophe, but its commas still need the
    // quotes.
    QTest::newRow("grouped negative number") << "-1,234,567"
                                             << "\"-1,234,567\"";
    // Groups of two digits are no valid grouping, so this counts as text and gets both the
    // apostrophe and the quotes.
    QTest::newRow("badly grouped") << "-12,34"
                                   << "\"'-12,34\"";
    QTest::newRow("sign and point alone") << "-."
                                          << "'-.";
    QTest::newRow("full-width digits are no number") << "-１２"
                                                     << "'-１２";
    QTest::newRow("formula later in the text") << "a=1+2"
                                               << "a=1+2";
    // Only the first character decides; a blank before the equals sign is enough to leave the text
    // alone.
    QTest::newRow("blank first") << " =1+2"
                                 << " =1+2";
}

void TestCsvExport::field() {
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(CsvField(value), field);
}

void TestCsvExport::line_data() {
    QTest::addColumn<den_data>("doc");
    QTest::addColumn<QString>("line");
    // What follows the remark. It starts with a comma, so after "1234567," the two commas enclose
    // the empty remark; the empty change date shows up the same way.
    const QString tail = QStringLiteral(",山田,2024/03/16,,20240315_1234567_取引先A_7_a.pdf\r\n");

    QTest::newRow("other company, type 2, empty remark")
        << document(7) << "7,他社,種別2,2024/03/15,取引先A,1234567," + tail;
    den_data own = document(7);
    own.JITA = 1;
    own.STAT = 0;
    QTest::newRow("own company") << own << "7,自社,種別0,2024/03/15,取引先A,1234567," + tail;
    den_data negative = document(7);
    negative.PRIC = -500;
    QTest::newRow("negative amount") << negative << "7,他社,種別2,2024/03/15,取引先A,-500," + tail;
    // The values just outside 0 to 9. They must give an empty field and not reach beyond the array
    // of names.
    for (int stat : {-1, 10}) {
        den_data odd = document(7);
        odd.STAT = stat;
        QTest::addRow("type %d gives an empty field", stat) << odd << "7,他社,,2024/03/15,取引先A,1234567," + tail;
    }
    // The line break stays inside the quoted remark, so this one record spans two lines of the
    // file.
    den_data comma = document(7);
    comma.AITE = QStringLiteral("山田,商店");
    comma.TITL = QStringLiteral("1行目\r\n2行目 \"至急\"");
    QTest::newRow("comma, line break and quotes quoted")
        << comma << "7,他社,種別2,2024/03/15,\"山田,商店\",1234567,\"1行目\r\n2行目 \"\"至急\"\"\"" + tail;
    den_data formula = document(7);
    formula.AITE = QStringLiteral("=1+2");
    formula.TITL = QStringLiteral("-値引");
    formula.USER = QStringLiteral("@山田");
    // The amount starts with a minus too, but as a number it is written without an apostrophe.
    formula.PRIC = -500;
    QTest::newRow("formulas get an apostrophe, the amount stays a number")
        << formula
        << "7,他社,種別2,2024/03/15,'=1+2,-500,'-値引,'@山田,2024/03/16,,20240315_1234567_取引先A_7_a.pdf\r\n";
    den_data changed = document(7);
    changed.CDTE = QStringLiteral("2024/04/01");
    QTest::newRow("change date")
        << changed
        << "7,他社,種別2,2024/03/15,取引先A,1234567,,山田,2024/03/16,2024/04/01,20240315_1234567_取引先A_7_a.pdf\r\n";
}

void TestCsvExport::line() {
    QFETCH(den_data, doc);
    QFETCH(QString, line);
    QCOMPARE(CsvLine(doc, typeNames()), line);
}

// Two digits each for year, month, day, hour, minute and second, so 2031-01-02 03:04:05 gives
// 310102030405. A second argument of 2 is appended as "_2".
void TestCsvExport::fileName() {
    QCOMPARE(CsvFileName(kNow), QStringLiteral("ZEP_240315143005.csv"));
    QCOMPARE(CsvFileName(kNow, 2), QStringLiteral("ZEP_240315143005_2.csv"));
    QCOMPARE(CsvFileName(QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5))), QStringLiteral("ZEP_310102030405.csv"));
}

void TestCsvExport::writesMarkedRowsInListOrder() {
    // Documents 4 and 2 are not marked and must be missing; the others keep the order of the list,
    // 5, 9, 3, and are not sorted by number.
    const ResultList list = {document(5), document(4, false), document(9), document(2, false), document(3)};
    const CsvExportResult result = ExportCsv(list, sys, kNow);
    QVERIFY(result.ok);
    QCOMPARE(result.path, sys.csv_path + QStringLiteral("ZEP_240315143005.csv"));
    QCOMPARE(result.fullPath, tmp.filePath(QStringLiteral("Data/CSV/ZEP_240315143005.csv")));
    QCOMPARE(result.replaced, 0);

    QCOMPARE(CsvHeading(), QStringLiteral("No,発行,種別,日付,相手先,金額,備考,処理者,登録日,変更日,ファイル名"));
    QByteArray expected = platform::toCp932(CsvHeading()) + "\r\n";
    for (int sdid : {5, 9, 3})
        expected += platform::toCp932(CsvLine(document(sdid), sys.stat_name));
    const QByteArray bytes = readFile(tmp.filePath(QStringLiteral("Data/CSV/ZEP_240315143005.csv")));
    QCOMPARE(bytes, expected);
    QVERIFY(bytes.startsWith("No,\x94\xad\x8d\x73,")); // 発行 in CP932, no byte-order mark
    // The heading and three rows. The equal count of plain line feeds below shows that none stands
    // without its carriage return.
    QCOMPARE(bytes.count("\r\n"), 4);
    QCOMPARE(bytes.count('\n'), 4);
    // Nothing else is left in the folder, such as a temporary file.
    QCOMPARE(entries(tmp.filePath(QStringLiteral("Data/CSV"))), QStringList{"ZEP_240315143005.csv"});
}

// What a search reads from either engine is written as the records it came from: texts that
// need quotes or an apostrophe, amounts beyond 32 bits, an unknown type, empty dates.
void TestCsvExport::exportOfASearch() {
    QFETCH(support::Engine, engine);
    ZEP_NEED_ENGINE(engine);
    support::EngineRegister r(engine);
    QVERIFY(r.opened);
    QList<den_data> docs{document(1), document(2), document(3), document(4)};
    docs[0].AITE = QStringLiteral("株式会社\"引用\", 本店");
    docs[0].TITL = QStringLiteral("一行目\r\n二行目");
    docs[1].AITE = QStringLiteral("=1+2");
    docs[1].PRIC = -500;
    docs[1].JITA = 1;
    // Beyond 32 bits, to show that the amount keeps its full width from the register to the file.
    docs[2].PRIC = Q_INT64_C(9999999999);
    // There is no type 42, so the field is expected to be empty.
    docs[2].STAT = 42;
    docs[2].USER = QStringLiteral("-山田");
    docs[3].DATE = QStringLiteral("2024/03/14");
    docs[3].FDTE.clear();
    docs[3].CDTE = QStringLiteral("2024/04/01");
    for (const den_data &doc : std::as_const(docs))
        QVERIFY(r.run(support::insertRowStatement(doc)));
    SearchConditions c;
    c.start = QStringLiteral("2024/01/01");
    c.end = QStringLiteral("2024/12/31");
    ResultList list;
    QVERIFY(RunSearch(r.s, c, list)); // newest slip date first, then the larger number
    QCOMPARE(list.size(), 4);

    sys.stat_name = typeNames();
    const CsvExportResult result = ExportCsv(list, sys, kNow);
    QVERIFY(result.ok);
    QByteArray expected = platform::toCp932(CsvHeading()) + "\r\n";
    // Documents 1 to 3 share the date 03/15 and come with the larger number first, 3, 2, 1;
    // document 4 is a day older and comes last. All four are expected although the test marks
    // none, so rows from a search arrive marked.
    for (int i : {2, 1, 0, 3})
        expected += platform::toCp932(CsvLine(docs[i], sys.stat_name));
    QCOMPARE(readFile(result.fullPath), expected);
}

void TestCsvExport::valuesOutsideTheCodePage() {
    den_data doc = document(1);
    // The 300 characters take two bytes each in CP932, so the field is also long enough to show
    // that it is not cut.
    doc.AITE = QStringLiteral("株式会社😀～") + QString(300, QChar(u'あ'));
    den_data other = document(2);
    other.TITL = QStringLiteral("髙橋様 ①🍣");
    const CsvExportResult result = ExportCsv({doc, other}, sys, kNow);
    QVERIFY(result.ok);
    // An emoji takes two UTF-16 units in a QString but counts as one replaced character.
    QCOMPARE(result.replaced, 2); // the two emoji; 髙 and ① are in the code page
    const QByteArray bytes = readFile(tmp.filePath(QStringLiteral("Data/CSV/ZEP_240315143005.csv")));
    // The emoji has no CP932 form and becomes "?"; the wave dash is 0x8160 as Windows writes it.
    const QByteArray aite =
        platform::toCp932(QStringLiteral("株式会社")) + "?\x81\x60" + platform::toCp932(QString(300, QChar(u'あ')));
    QVERIFY(bytes.contains("," + aite + ","));
}

void TestCsvExport::closingMessage_data() {
    // The three columns are fields of a hand-made result, so the wording is tested without writing
    // a file.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qsizetype>("replaced");
    QTest::addColumn<QString>("message");
    QTest::newRow("written") << true << qsizetype(0) << "/w/Data/CSV/ZEP_240315143005.csv を記録しました";
    // The count of replaced characters goes on a second line, which is absent when it is 0.
    QTest::newRow("written, characters replaced")
        << true << qsizetype(3)
        << "/w/Data/CSV/ZEP_240315143005.csv を記録しました\nShift-JISで表せない3文字を「?」にしました";
    // After a failure the second line gives the reason instead.
    QTest::newRow("failed") << false << qsizetype(0)
                            << "/w/Data/CSV/ZEP_240315143005.csv を記録できませんでした\nフォルダがありません";
}

void TestCsvExport::closingMessage() {
    QFETCH(bool, ok);
    QFETCH(qsizetype, replaced);
    QFETCH(QString, message);
    CsvExportResult result;
    result.ok = ok;
    // Differs from fullPath on purpose: the message must show the absolute path, not the one built
    // from the setting.
    result.path = QStringLiteral(".\\Data\\CSV\\ZEP_240315143005.csv");
    result.fullPath = QStringLiteral("/w/Data/CSV/ZEP_240315143005.csv");
    result.replaced = replaced;
    result.reason = ok ? QString() : QStringLiteral("フォルダがありません");
    QCOMPARE(CsvExportMessage(result), message);
}

// A relative folder setting gives the file's absolute path in the message.
void TestCsvExport::messageOfAnExport() {
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tmp.path()));
    sys.csv_path = QStringLiteral(".\\Data\\CSV\\");
    den_data doc = document(1);
    doc.AITE = QStringLiteral("😀商会");
    const CsvExportResult result = ExportCsv({doc}, sys, kNow);
    // Put back before the checks, since a failed QVERIFY would otherwise leave the process in the
    // temporary folder. The absolute path must therefore have been fixed during the export, as the
    // message is made only after the switch back.
    QDir::setCurrent(old);
    QVERIFY(result.ok);
    QCOMPARE(CsvExportMessage(result),
             tmp.filePath(QStringLiteral("Data/CSV/ZEP_240315143005.csv")) +
                 QStringLiteral(" を記録しました\nShift-JISで表せない1文字を「?」にしました"));
}

// Three exports with the same second in their name. Where the name is taken the next one gets _2,
// then _3, and the file that was there first keeps its content.
void TestCsvExport::neverReplacesAnEarlierExport() {
    const QString first = tmp.filePath(QStringLiteral("Data/CSV/ZEP_240315143005.csv"));
    QFile f(first);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("earlier export") > 0);
    f.close();

    const CsvExportResult second = ExportCsv({document(1)}, sys, kNow);
    QVERIFY(second.ok);
    QCOMPARE(second.path, sys.csv_path + QStringLiteral("ZEP_240315143005_2.csv"));
    const CsvExportResult third = ExportCsv({document(2)}, sys, kNow);
    QCOMPARE(third.path, sys.csv_path + QStringLiteral("ZEP_240315143005_3.csv"));

    QCOMPARE(readFile(first), QByteArray("earlier export"));
    // The line break before "1," belongs to the heading, so document 1 is the first row of the
    // second file, and likewise document 2 of the third.
    QVERIFY(readFile(tmp.filePath(QStringLiteral("Data/CSV/ZEP_240315143005_2.csv"))).contains("\r\n1,"));
    QVERIFY(readFile(tmp.filePath(QStringLiteral("Data/CSV/ZEP_240315143005_3.csv"))).contains("\r\n2,"));
    QCOMPARE(entries(tmp.filePath(QStringLiteral("Data/CSV"))).size(), 3);
}

// The setting is used as a plain prefix. Without a trailing separator the file lands in Data, with
// "CSV" as the start of its name.
void TestCsvExport::folderWithoutSeparatorGluesName() {
    sys.csv_path = tmp.path() + QStringLiteral("\\Data\\CSV");
    const CsvExportResult result = ExportCsv({document(1)}, sys, kNow);
    QVERIFY(result.ok);
    QCOMPARE(result.path, tmp.path() + QStringLiteral("\\Data\\CSVZEP_240315143005.csv"));
    QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("Data/CSVZEP_240315143005.csv"))));
}

// A missing folder, a folder that is a file, and a write that fails halfway (a full disk, here
// a file-size limit): a message reason, and neither the file nor a temporary file is left.
void TestCsvExport::failureLeavesNoFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "missing"
                                    << "フォルダがありません";
    QTest::newRow("folder is a file") << "file"
                                      << "フォルダがありません";
    QTest::newRow("write fails halfway") << "full"
                                         << "ファイルが大きすぎます";
}

void TestCsvExport::failureLeavesNoFile() {
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    ResultList list;
    // A line takes over 90 bytes, so 5000 of them come to more than 450000 bytes, far beyond the
    // limit of 100000 set below.
    for (int i = 1; i <= 5000; ++i)
        list.append(document(i));

    CsvExportResult result;
    if (fault == "missing") {
        sys.csv_path = tmp.path() + QStringLiteral("\\Data\\なし\\");
        result = ExportCsv(list, sys, kNow);
    } else if (fault == "file") {
        // A plain file takes the place of the folder; the expected reason is the same as for a
        // missing one.
        QFile f(tmp.filePath(QStringLiteral("Data/plain")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        sys.csv_path = tmp.path() + QStringLiteral("\\Data\\plain\\");
        result = ExportCsv(list, sys, kNow);
    } else {
        struct rlimit old;
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        struct rlimit limited = old;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // afterwards.
        limited.rlim_cur = 100000;
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with an error instead, and that is the case to test.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        result = ExportCsv(list, sys, kNow);
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Limit and handler apply to the whole process, so both are restored before the first
        // check that could leave the function.
        std::signal(SIGXFSZ, oldHandler);
    }
    QVERIFY(!result.ok);
    QCOMPARE(result.reason, reason);
    // The intended path is reported after a failure too, because the message names it.
    QCOMPARE(result.path, sys.csv_path + QStringLiteral("ZEP_240315143005.csv"));
    QCOMPARE(entries(tmp.filePath(QStringLiteral("Data/CSV"))), QStringList());
    // Looks one level higher as well, where a leftover from the wrong folder setting would appear;
    // "plain" is the file that the test itself made.
    QCOMPARE(entries(tmp.filePath(QStringLiteral("Data"))),
             fault == "file" ? QStringList({"CSV", "plain"}) : QStringList{"CSV"});
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
