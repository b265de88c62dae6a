// The registry of qualified invoice issuers: the check digit, a number's state on a date, the
// import of published files (order, replacement, removal, repetition, a cut-off run, bad input),
// and the audit tool's lookup and invoice check.
#include "audit/issuers.h"
#include "core/issuerimport.h"
#include "core/issuers.h"
#include "db/document_table.h"
#include "platform/cp932.h"
#include "support/auditoutput.h"
#include "support/clock.h"
#include "support/files.h"
#include "support/issuerrows.h"
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using support::issuerNumber;
using support::IssuerRow;
using Files = QList<QPair<QString, QByteArray>>;

// Both constants are complete registration numbers: a leading letter, the check digit and the
// twelve digits given here. For 100000000001 the weighted sum is 1×1 + 1×2 = 3, so the check digit
// is 9 - 3 = 6. By the same sum kB gets 5, so kB sorts before kA wherever rows are ordered by
// number.
const QString kA = issuerNumber(100000000001);
const QString kB = issuerNumber(100000000002);

// Fields not set here keep the defaults of IssuerRow. The tests count on those defaults: a row
// with a later update date is still expected to show 2023/10/01 as its registration date and 法人 as
// its kind.
IssuerRow row(qint64 seq, const QString &number, const QString &name, const QString &updated = "2023-10-01") {
    IssuerRow r;
    r.seq = seq;
    r.number = number;
    r.name = name;
    r.updated = updated;
    return r;
}

// Takes the row by value and gives back the changed copy, so a row can be built and given its
// process code in one expression. The codes used below are 02 for a change, 03 for expiry, 04 for
// cancellation and 99 for removal; 05 serves as one the import must refuse.
IssuerRow withProcess(IssuerRow r, const QString &process) {
    r.process = process;
    return r;
}

// Every answer of the registry but the order key, which tells only when a row came in.
QStringList registryContent(const QString &path) {
    QStringList out;
    sqlite3 *db = nullptr;
    // The file is opened read-only so that looking at the registry cannot create or change it.
    // SQLite may hand out a handle even when opening fails, which is why the error path closes it
    // too; closing a null handle does nothing.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    sqlite3_stmt *st = nullptr;
    // Sorting by number makes two results comparable line by line, whatever order the rows were
    // written in. If the statement cannot be prepared, st stays null, the loop is skipped and the
    // list comes back empty.
    sqlite3_prepare_v2(db,
                       "SELECT NUMBER, PROCESS, CORRECT, KIND, COUNTRY, LATEST, REGISTERED, UPDATED, CANCELLED,"
                       " EXPIRED, ADDRESS, KANA, NAME, TRADE_NAME, POPULAR_NAME FROM ISSUER ORDER BY NUMBER",
                       -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList fields;
        // A NULL column gives a null pointer, which fromUtf8 turns into an empty string, so NULL
        // and empty text look the same in the result.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            fields << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
        out << fields.join(QLatin1Char('|'));
    }
    // The statement has to go before the connection: sqlite3_close refuses to close while a
    // statement is still open. Finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. init and cleanup run around every single row, so each row starts with an
// empty folder and no registry.
class TestIssuers : public QObject {
    Q_OBJECT

    QTemporaryDir *tmp = nullptr;
    // The registry lies in the same folder as the files written by place, and the import's working
    // file is this path with ".part" added.
    QString registry() const { return tmp->filePath(QStringLiteral("ZEP_NTA.SDB")); }
    // Writes the files into the temporary folder (".zip" names as zip files of one CSV each
    // unless the content is already a list of members) and gives their paths.
    QStringList place(const Files &files);
    // Gives "status|display name" for one number on one date, the form in which the import tests
    // write their expected answers.
    QString lookupLine(const QString &number, const QDate &date);

private slots:
    void init();
    void cleanup();
    void checkDigit_data();
    void checkDigit();
    void statusOnDate_data();
    void statusOnDate();
    void notValidReason_data();
    void notValidReason();
    void namesCompared_data();
    void namesCompared();
    void importApplies_data();
    void importApplies();
    void importTwiceChangesNothing();
    void zipWithSeveralMembers();
    void cutImportLeavesRegistryWhole();
    void badInputLeavesRegistryWhole_data();
    void badInputLeavesRegistryWhole();
    void secondImportAtOnceRefused();
    void lookupCommand_data();
    void lookupCommand();
    void invoiceCheck_data();
    void invoiceCheck();
    void invoiceCheckReport();
    void registryFollowsSettings();
    void commandLine_data();
    void commandLine();
};

void TestIssuers::init() {
    tmp = new QTemporaryDir;
    QVERIFY(tmp->isValid());
}

void TestIssuers::cleanup() {
    // Deleting the object also removes the folder with the registry, the published files and a
    // leftover working file, so nothing carries over into the next row.
    delete tmp;
    tmp = nullptr;
}

// The paths come back in the order of the files given. importApplies needs that order when it
// imports each file in a run of its own.
QStringList TestIssuers::place(const Files &files) {
    QStringList paths;
    for (const auto &file : files) {
        const QString path = tmp->filePath(file.first);
        // The member is called data.csv whatever the zip is called, so the date of the data can
        // come only from the name of the zip itself.
        if (file.first.endsWith(QLatin1String(".zip")))
            support::writeZip(path, {{QStringLiteral("data.csv"), file.second}});
        else
            support::writeFile(path, file.second);
        paths << path;
    }
    return paths;
}

QString TestIssuers::lookupLine(const QString &number, const QDate &date) {
    // A new Registry is opened for each call, so the answer comes from the file as the last import
    // left it and not from a handle opened before that import.
    issuers::Registry reg;
    issuers::Issuer issuer;
    // An unknown number is not a failure here: lookup must succeed and leave the issuer marked as
    // not found. "cannot read" matches no expected answer, so a registry that cannot be opened
    // fails the comparison with a readable text.
    if (!reg.open(registry()) || !reg.lookup(number, issuer))
        return QStringLiteral("cannot read");
    return issuers::StatusText(issuers::StatusOn(issuer, date)) + QLatin1Char('|') + issuers::DisplayName(issuer);
}

// The first digit checks the other twelve. From the right these are weighted 1, 2, 1, 2 and so on,
// and the check digit is 9 minus the sum modulo 9. For 123456789012 the sum is 22 + 2×26 = 74, 74
// mod 9 is 2, and 9 - 2 gives the leading 7.
void TestIssuers::checkDigit_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("ok");
    QTest::newRow("valid") << "7123456789012" << true;
    QTest::newRow("valid too") << "3987654321098" << true;
    // With a sum of 0 the remainder is 0 and the check digit is 9. A check digit therefore lies
    // between 1 and 9 and is never 0.
    QTest::newRow("check digit 9 (sum a multiple of 9)") << "9000000000000" << true;
    // mid(1) drops the leading letter, since checkDigitOk takes the bare thirteen digits. The row
    // also proves that the numbers made up for the other tests pass the real check.
    QTest::newRow("made up by the tests") << issuerNumber(424242424242).mid(1) << true;
    QTest::newRow("one digit changed") << "7123456789013" << false;
    QTest::newRow("check digit changed") << "8123456789012" << false;
    // Neighbouring digits have different weights, so swapping them changes the sum: 1×2 + 2×1 = 4
    // becomes 2×2 + 1×1 = 5. The total goes from 74 to 75, which asks for check digit 6 and not 7.
    QTest::newRow("two digits swapped") << "7213456789012" << false;
    QTest::newRow("twelve digits") << "123456789012" << false;
    QTest::newRow("fourteen digits") << "71234567890120" << false;
    QTest::newRow("a letter") << "712345678901A" << false;
    // These are the digits of the first valid row in full width. QChar::isDigit accepts such
    // characters, so a check built on it alone would let them through; only ASCII digits may
    // count.
    QTest::newRow("full-width digits") << "７１２３４５６７８９０１２" << false;
}

void TestIssuers::checkDigit() {
    QFETCH(QString, digits);
    QTEST(issuers::checkDigitOk(digits), "ok");
}

// The registration date is the first valid day, while the expiry or cancellation date is already
// the first day that is not valid. The rows test the days on both sides of these borders.
void TestIssuers::statusOnDate_data() {
    QTest::addColumn<QString>("registered");
    QTest::addColumn<QString>("cancelled");
    QTest::addColumn<QString>("expired");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("status");
    QTest::newRow("on its first day") << "2023-10-01"
                                      << ""
                                      << ""
                                      << "2023-10-01"
                                      << "登録";
    QTest::newRow("the day before") << "2023-10-01"
                                    << ""
                                    << ""
                                    << "2023-09-30"
                                    << "未登録";
    QTest::newRow("the day before expiry") << "2023-10-01"
                                           << ""
                                           << "2024-04-01"
                                           << "2024-03-31"
                                           << "登録";
    // Expiry on 2024-04-01 means that 2024-03-31 is still registered, as in the row above, and
    // 2024-04-01 itself is not.
    QTest::newRow("on the expiry date") << "2023-10-01"
                                        << ""
                                        << "2024-04-01"
                                        << "2024-04-01"
                                        << "失効";
    QTest::newRow("after cancellation") << "2023-10-01"
                                        << "2024-02-01"
                                        << ""
                                        << "2024-05-01"
                                        << "取消";
    // When both end dates have passed, the earlier one names the state. Here cancellation on
    // 2024-02-01 comes before expiry on 2024-04-01; the next row turns the order round and expects
    // 失効.
    QTest::newRow("cancelled before it expired") << "2023-10-01"
                                                 << "2024-02-01"
                                                 << "2024-04-01"
                                                 << "2024-05-01"
                                                 << "取消";
    QTest::newRow("expired before a cancellation") << "2023-10-01"
                                                   << "2024-06-01"
                                                   << "2024-04-01"
                                                   << "2024-07-01"
                                                   << "失効";
    // A missing registration date must count as not registered, not as registered without a
    // beginning.
    QTest::newRow("no registration date") << ""
                                          << ""
                                          << ""
                                          << "2024-05-01"
                                          << "未登録";
}

void TestIssuers::statusOnDate() {
    QFETCH(QString, registered);
    QFETCH(QString, cancelled);
    QFETCH(QString, expired);
    QFETCH(QString, date);
    issuers::Issuer issuer;
    issuer.found = true;
    issuer.registered = issuers::DataDate(registered);
    issuer.cancelled = issuers::DataDate(cancelled);
    issuer.expired = issuers::DataDate(expired);
    QTEST(issuers::StatusText(issuers::StatusOn(issuer, issuers::DataDate(date))), "status");
    // Each row is asked a second time with the same dates but marked as not found. The mark has to
    // win over any dates still held in the issuer.
    issuer.found = false;
    QCOMPARE(issuers::StatusText(issuers::StatusOn(issuer, issuers::DataDate(date))), QString("公表データなし"));
}

void TestIssuers::notValidReason_data() {
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("cancelled");
    QTest::addColumn<QString>("expired");
    QTest::addColumn<QString>("reason");
    // An empty reason is how NotValidReason says that the number is valid on the date.
    QTest::newRow("valid") << true << ""
                           << ""
                           << "";
    QTest::newRow("expired") << true << ""
                             << "2024-03-31"
                             << "T7123456789012 は 2024/05/01 に有効ではありません(失効 2024/03/31)";
    QTest::newRow("cancelled") << true << "2024-02-01"
                               << ""
                               << "T7123456789012 は 2024/05/01 に有効ではありません(取消 2024/02/01)";
    // With nothing published there is no end date to name, so the brackets hold the state alone.
    QTest::newRow("unknown") << false << ""
                             << ""
                             << "T7123456789012 は 2024/05/01 に有効ではありません(公表データなし)";
}

void TestIssuers::notValidReason() {
    QFETCH(bool, found);
    QFETCH(QString, cancelled);
    QFETCH(QString, expired);
    issuers::Issuer issuer;
    issuer.number = QStringLiteral("T7123456789012");
    issuer.found = found;
    // The registration date lies before the tested 2024-05-01 in every row, so only the found mark
    // and the two end dates can change the outcome.
    issuer.registered = QDate(2023, 10, 1);
    issuer.cancelled = issuers::DataDate(cancelled);
    issuer.expired = issuers::DataDate(expired);
    QTEST(issuers::NotValidReason(issuer, QDate(2024, 5, 1)), "reason");
}

void TestIssuers::namesCompared_data() {
    QTest::addColumn<QString>("published");
    QTest::addColumn<QString>("tradeName");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<QString>("match");
    QTest::newRow("same") << "株式会社ミホン"
                          << ""
                          << "株式会社ミホン"
                          << "一致";
    QTest::newRow("short form") << "株式会社ミホン"
                                << ""
                                << "㈱ミホン"
                                << "一致";
    // Half-width kana, a blank and an abbreviated legal form at the other end of the name all have
    // to be evened out before the comparison.
    QTest::newRow("form behind, width and blanks") << "株式会社ミホン"
                                                   << ""
                                                   << "ﾐﾎﾝ (株)"
                                                   << "一致";
    // The legal form may be missing on one side altogether, and full-width lower case letters
    // equal plain capitals.
    QTest::newRow("latin case") << "ABC株式会社"
                                << ""
                                << "ａｂｃ"
                                << "一致";
    // A person's business often appears on slips under its trade name, so a match with either the
    // name or the trade name is enough.
    QTest::newRow("trade name of a person") << "見本 花子"
                                            << "見本商店"
                                            << "見本商店"
                                            << "一致";
    // The names are compared whole: a counterparty that merely begins with the published name is a
    // different company.
    QTest::newRow("another company") << "株式会社ミホン"
                                     << ""
                                     << "株式会社ミホン物産"
                                     << "相違";
    // A blank on either side gives 不明 and not 相違, since there is nothing to compare; the next row
    // shows the same for an issuer that is not published.
    QTest::newRow("no counterparty") << "株式会社ミホン"
                                     << ""
                                     << ""
                                     << "不明";
    QTest::newRow("not published") << ""
                                   << ""
                                   << "ミホン"
                                   << "不明";
}

void TestIssuers::namesCompared() {
    QFETCH(QString, published);
    QFETCH(QString, tradeName);
    QFETCH(QString, counterparty);
    issuers::Issuer issuer;
    // An empty published name stands for a number without published data, so the last row tests
    // the not-found case without a column of its own.
    issuer.found = !published.isEmpty();
    issuer.name = published;
    issuer.tradeName = tradeName;
    QTEST(issuers::NameMatchText(issuers::CompareName(issuer, counterparty)), "match");
}

void TestIssuers::importApplies_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<bool>("oneRunEach");     // each file in an import of its own, in the order given
    QTest::addColumn<QStringList>("answers"); // number|date|status|name

    // The starting state for most rows: both numbers registered from 2023-10-01, to be changed or
    // left alone by a later file.
    const QByteArray whole = support::csvOf({row(1, kA, "株式会社ミホン"), row(2, kB, "株式会社タメシ")});
    QTest::newRow("new numbers") << Files{{"zenken_20240331.zip", whole}} << false
                                 << QStringList{kA + "|2024-05-01|登録|株式会社ミホン",
                                                kA + "|2023-09-30|未登録|株式会社ミホン",
                                                kB + "|2024-05-01|登録|株式会社タメシ",
                                                issuerNumber(5) + "|2024-05-01|公表データなし|"};
    // Rows of a file apply by sequence number, whatever their place in the file.
    IssuerRow renamed = withProcess(row(2, kA, "株式会社ミホン新社", "2024-02-01"), "02");
    // Both rows carry the update date 2024-02-01 and stand in the file with sequence number 2
    // before 1. The new name must stay, although the row with the old name is read last.
    QTest::newRow("a later row of the same day wins")
        << Files{{"sabun_20240202.csv", support::csvOf({renamed, row(1, kA, "株式会社ミホン", "2024-02-01")})}} << false
        << QStringList{kA + "|2024-05-01|登録|株式会社ミホン新社"};
    IssuerRow expiry = withProcess(row(1, kA, "株式会社ミホン", "2024-04-10"), "03");
    expiry.expired = "2024-04-01";
    // The answers for 2024-03-31 and 2024-04-01 show that the row's expiry date counts, not its
    // update date of 2024-04-10. kB is not in the difference and has to stay as it was.
    QTest::newRow("expired by a difference")
        << Files{{"zenken_20240331.zip", whole}, {"sabun_20240415.csv", support::csvOf({expiry})}} << false
        << QStringList{kA + "|2024-03-31|登録|株式会社ミホン", kA + "|2024-04-01|失効|株式会社ミホン",
                       kB + "|2024-05-01|登録|株式会社タメシ"};
    IssuerRow cancel = withProcess(row(1, kB, "株式会社タメシ", "2024-04-10"), "04");
    cancel.cancelled = "2024-04-05";
    QTest::newRow("cancelled by a difference")
        << Files{{"zenken_20240331.zip", whole}, {"sabun_20240415.csv", support::csvOf({cancel})}} << false
        << QStringList{kB + "|2024-04-04|登録|株式会社タメシ", kB + "|2024-04-05|取消|株式会社タメシ"};
    // The removal row carries no name, only the number, its dates and process 99.
    const QByteArray removal = support::csvOf({withProcess(row(1, kA, "", "2024-04-20"), "99")});
    QTest::newRow("99 removes the number")
        << Files{{"zenken_20240331.zip", whole}, {"sabun_20240421.csv", removal}} << false
        << QStringList{kA + "|2024-05-01|公表データなし|", kB + "|2024-05-01|登録|株式会社タメシ"};
    // The removal arrives when the registry does not yet hold the number. It must be remembered
    // all the same, or the older full file imported afterwards would bring the number back.
    QTest::newRow("a removed number stays removed by an older file imported later")
        << Files{{"sabun_20240421.csv", removal}, {"zenken_20240331.zip", whole}} << true
        << QStringList{kA + "|2024-05-01|公表データなし|", kB + "|2024-05-01|登録|株式会社タメシ"};
    const QByteArray newer = support::csvOf({withProcess(row(7, kA, "株式会社ミホン新社", "2024-05-10"), "02")});
    const QByteArray older = support::csvOf({withProcess(row(3, kA, "株式会社ミホン旧社", "2024-04-20"), "02")});
    // The newer file is handed over first, so an import that kept the order of the arguments would
    // end with 旧社. The dates 20240421 and 20240531 in the names have to put the files right.
    QTest::newRow("files apply by the date in their names")
        << Files{{"zenken_20240531.csv", newer}, {"sabun_20240421.csv", older}} << false
        << QStringList{kA + "|2024-05-20|登録|株式会社ミホン新社"};
    // The same two files in separate runs: sorting within one run cannot help here, so the second
    // run has to compare its row with what the registry already holds.
    QTest::newRow("an older difference imported later changes nothing")
        << Files{{"zenken_20240531.csv", newer}, {"sabun_20240421.csv", older}} << true
        << QStringList{kA + "|2024-05-20|登録|株式会社ミホン新社"};
    IssuerRow person = row(1, issuerNumber(77), "見本 花子");
    person.kind = "1";
    person.tradeName = "見本商店";
    // The quotes belong to the name itself. They have to survive quoting in the CSV file, reading
    // and storing, and come out unchanged in the display name.
    person.popularName = "旧姓\"見本\"";
    QTest::newRow("a person with trade name and quotes")
        << Files{{"zenken_20240331.csv", support::csvOf({person})}} << false
        << QStringList{issuerNumber(77) + "|2024-05-01|登録|見本 花子 (見本商店 / 旧姓\"見本\")"};
    // The heading has just two columns, far fewer than a data row, so it must be skipped rather
    // than refused. It also follows the byte order mark directly, which must not hide that it is a
    // heading.
    QTest::newRow("byte order mark, CR LF and a heading line")
        << Files{{"zenken_20240331.csv", "\xEF\xBB\xBF一連番号,登録番号\r\n" +
                                             support::csvOf({row(1, kA, "株式会社ミホン")}).replace("\n", "\r\n")}}
        << false << QStringList{kA + "|2024-05-01|登録|株式会社ミホン"};
}

void TestIssuers::importApplies() {
    QFETCH(Files, files);
    QFETCH(bool, oneRunEach);
    QFETCH(QStringList, answers);
    const QStringList paths = place(files);
    if (oneRunEach) {
        for (const QString &path : paths) {
            const issuers::ImportResult result = issuers::ImportIssuers(registry(), {path});
            QVERIFY2(result.ok, qPrintable(result.error));
        }
    } else {
        // All files go into one call, so putting them in order is left to the import.
        const issuers::ImportResult result = issuers::ImportIssuers(registry(), paths);
        QVERIFY2(result.ok, qPrintable(result.error));
    }
    for (const QString &answer : answers) {
        // The first two parts are the question and the rest is joined again as the expected
        // "status|name". Splitting keeps empty parts, so an answer ending in "公表データなし|" keeps its
        // last bar and equals what lookupLine gives for an unknown number.
        const QStringList parts = answer.split(QLatin1Char('|'));
        QCOMPARE(lookupLine(parts[0], issuers::DataDate(parts[1])), parts.mid(2).join(QLatin1Char('|')));
    }
    // A finished import must not leave its working file beside the registry.
    QVERIFY(!QFile::exists(registry() + ".part"));
}

void TestIssuers::importTwiceChangesNothing() {
    IssuerRow expiry = withProcess(row(4, kA, "株式会社ミホン", "2024-04-10"), "03");
    expiry.expired = "2024-04-01";
    const QStringList paths =
        place({{"zenken_20240331.zip", support::csvOf({row(1, kA, "株式会社ミホン"), row(2, kB, "株式会社タメシ")})},
               {"sabun_20240415.csv", support::csvOf({expiry, withProcess(row(5, kB, "", "2024-04-12"), "99")})}});
    const issuers::ImportResult first = issuers::ImportIssuers(registry(), paths);
    QVERIFY2(first.ok, qPrintable(first.error));
    // The date of the data is the latest one among the file names: 2024-04-15 from the difference,
    // not 2024-03-31 from the full file.
    QCOMPARE(first.dataDate, QDate(2024, 4, 15));
    const QStringList content = registryContent(registry());
    // There are two rows although kB was removed with 99: a removed number keeps its row. The
    // count also makes sure that the comparisons below do not merely match one failed or empty
    // reading with another.
    QCOMPARE(content.size(), 2);
    // The repeats cover both files, either one alone and both in reverse order. The old full file
    // alone is the hardest case, as it still lists kA without an expiry and kB as registered.
    for (const QStringList &again :
         {paths, QStringList{paths[1]}, QStringList{paths[0]}, QStringList{paths[1], paths[0]}}) {
        const issuers::ImportResult result = issuers::ImportIssuers(registry(), again);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(registryContent(registry()), content);
    }
}

void TestIssuers::zipWithSeveralMembers() {
    const QString path = tmp->filePath("zenken_20240331.zip");
    // Members apply in name order; a member that is no CSV is left alone.
    QVERIFY(support::writeZip(path, {{"b.csv", support::csvOf({row(1, kB, "株式会社タメシ")})},
                                     {"readme.txt", "not data"},
                                     {"a.csv", support::csvOf({row(1, kA, "株式会社ミホン")})}}));
    const issuers::ImportResult result = issuers::ImportIssuers(registry(), {path});
    QVERIFY2(result.ok, qPrintable(result.error));
    // Just the rows of the two CSV members are counted. Both use sequence number 1, which must not
    // make one replace the other, since they belong to different registration numbers.
    QCOMPARE(result.rows, qint64(2));
    QCOMPARE(lookupLine(kA, QDate(2024, 5, 1)), QString("登録|株式会社ミホン"));
    QCOMPARE(lookupLine(kB, QDate(2024, 5, 1)), QString("登録|株式会社タメシ"));
}

void TestIssuers::cutImportLeavesRegistryWhole() {
    const QStringList whole = place({{"zenken_20240331.csv", support::csvOf({row(1, kA, "株式会社ミホン")})}});
    QVERIFY(issuers::ImportIssuers(registry(), whole).ok);
    // The comparison is made on the bytes of the file, so even a change that leaves all answers
    // the same would be noticed.
    const QByteArray before = support::readFile(registry());
    QList<IssuerRow> rows;
    // kA is the first of the 50 rows and the others are new numbers made from 1 to 49. A cut after
    // 20 rows therefore comes when the change of kA has already been read, and the lookup of kA
    // below would show it if it had reached the registry.
    for (int i = 0; i < 50; ++i)
        rows << withProcess(row(i + 1, i == 0 ? kA : issuerNumber(i), "株式会社キリカエ", "2024-04-10"), "02");
    const QStringList diff = place({{"sabun_20240415.csv", support::csvOf(rows)}});

    issuers::ImportOptions cut;
    // Stops the import partway through the 50 rows, standing in for a process that is killed while
    // it works.
    cut.stopAfterRows = 20;
    QVERIFY(!issuers::ImportIssuers(registry(), diff, cut).ok);
    QCOMPARE(support::readFile(registry()), before);
    QVERIFY(QFile::exists(registry() + ".part")); // what a killed import leaves
    QCOMPARE(lookupLine(kA, QDate(2024, 5, 1)), QString("登録|株式会社ミホン"));

    // The second run meets the leftover working file and has to start over from it without help. A
    // full result shows that neither the file nor its half-done content gets in the way.
    const issuers::ImportResult result = issuers::ImportIssuers(registry(), diff);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(!QFile::exists(registry() + ".part"));
    QCOMPARE(lookupLine(kA, QDate(2024, 5, 1)), QString("登録|株式会社キリカエ"));
    // One existing number replaced and 49 added make 50. More or fewer would mean doubled or lost
    // rows.
    QCOMPARE(registryContent(registry()).size(), 50);
}

void TestIssuers::badInputLeavesRegistryWhole_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    const QByteArray good = support::csvOf({row(1, kB, "株式会社タメシ")});
    QByteArray shortRow = support::csvOf({row(2, kB, "株式会社タメシ")});
    // Cutting at the last comma takes away the last column together with the line end, which is
    // why the row below adds the line end again. The message then counts 23 columns, one fewer
    // than a full row.
    shortRow.truncate(shortRow.lastIndexOf(','));
    QTest::newRow("too few columns") << "sabun.csv" << good + shortRow + "\n"
                                     << "2 行目: 列が 23 個です";
    IssuerRow badNumber = row(2, "T12345", "株式会社タメシ");
    QTest::newRow("no registration number") << "sabun.csv" << good + support::csvLine(badNumber) << "2 行目: 登録番号";
    IssuerRow badDate = row(2, kB, "株式会社タメシ");
    // The form of the date is right but the day does not exist, so checking the pattern alone
    // would not be enough.
    badDate.registered = "2023-02-30";
    QTest::newRow("no date") << "sabun.csv" << good + support::csvLine(badDate) << "2 行目: 日付";
    QTest::newRow("unknown process") << "sabun.csv" << good + support::csvLine(withProcess(row(2, kB, "x"), "05"))
                                     << "2 行目: 事業者処理区分";
    // The quote opened before the number swallows the rest of the file, so the error comes only at
    // the end of the input and the expected text names no line.
    QTest::newRow("unclosed quote") << "sabun.csv" << good + "2,\"" + kB.toUtf8() + ",01\n"
                                    << "引用符が閉じていません";
    QTest::newRow("not a zip file") << "sabun.zip" << QByteArray("PK no zip") << "zip ファイルを開けません";
    // An empty name tells the test to write no file and to import a path that does not exist.
    QTest::newRow("missing file") << "" << QByteArray() << "ファイルがありません";
}

void TestIssuers::badInputLeavesRegistryWhole() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QVERIFY(
        issuers::ImportIssuers(registry(), place({{"zenken.csv", support::csvOf({row(1, kA, "株式会社ミホン")})}})).ok);
    // The registry already holds one good import, so there is something to lose when the bad file
    // comes.
    const QByteArray before = support::readFile(registry());
    QString path = tmp->filePath(name.isEmpty() ? QStringLiteral("missing.csv") : name);
    // Written with writeFile and not with place, because place would wrap the content of sabun.zip
    // in a real zip file and the broken bytes would never be seen.
    if (!name.isEmpty())
        QVERIFY(support::writeFile(path, content));
    const issuers::ImportResult result = issuers::ImportIssuers(registry(), {path});
    QVERIFY(!result.ok);
    QFETCH(QString, error);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    QCOMPARE(support::readFile(registry()), before);
    // An import that ends with an error of its own clears its working file away, unlike the cut
    // run above, which leaves it.
    QVERIFY(!QFile::exists(registry() + ".part"));
}

void TestIssuers::secondImportAtOnceRefused() {
    const QStringList paths = place({{"zenken.csv", support::csvOf({row(1, kA, "株式会社ミホン")})}});
    // The test plays the other import by holding the lock on the working file. An flock lock
    // belongs to the opened file and not to the process, so a second open within this same process
    // is refused as well.
    const int fd = ::open(QFile::encodeName(registry() + ".part").constData(), O_RDWR | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0); // another import at work
    const issuers::ImportResult result = issuers::ImportIssuers(registry(), paths);
    ::close(fd);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains("実行中"), qPrintable(result.error));
    // The refused import must stop before it creates anything under the registry's own name.
    QVERIFY(!QFile::exists(registry()));
    // Closing the descriptor gave up the lock, but the working file was not deleted by the test.
    // The import succeeds now because the lock counts, not the mere presence of the file.
    QVERIFY(issuers::ImportIssuers(registry(), paths).ok);
}

// Each line holds number, state, name, kind, registration date, end date and date of the data,
// parted by tabs. The status is 0 when all numbers are valid on the date, 1 when at least one is
// not, and 2 when the input cannot be used.
void TestIssuers::lookupCommand_data() {
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");
    const QString b = issuerNumber(100000000002);
    // The published end shows whatever the date asked.
    QTest::newRow("registered") << QStringList{kA} << "2024/03/01" << 0
                                << QStringList{kA + "\t登録\t株式会社ミホン\t法人\t2023/10/01\t2024/04/01\t2024/04/15"};
    // One number that is not valid is enough for status 1, yet the valid one is listed too. Fields
    // without a value stay as empty columns, so the unknown number still shows the date of the
    // data in the last column.
    QTest::newRow("expired and unknown") << QStringList{kA, b, issuerNumber(9)} << "2024/05/01" << 1
                                         << QStringList{
                                                kA + "\t失効\t株式会社ミホン\t法人\t2023/10/01\t2024/04/01\t2024/04/15",
                                                b + "\t登録\t見本 花子 (見本商店)\t個人\t2023/10/01\t\t2024/04/15",
                                                issuerNumber(9) + "\t公表データなし\t\t\t\t\t2024/04/15"};
    QTest::newRow("not yet registered")
        << QStringList{kA} << "2023/09/30" << 1
        << QStringList{kA + "\t未登録\t株式会社ミホン\t法人\t2023/10/01\t2024/04/01\t2024/04/15"};
    // The leading letter is missing here, so the number is refused before any line is printed.
    QTest::newRow("no number") << QStringList{"7123456789012"} << "2024/05/01" << 2 << QStringList{};
}

void TestIssuers::lookupCommand() {
    QFETCH(QStringList, numbers);
    QFETCH(QString, date);
    IssuerRow person = row(2, kB, "見本 花子");
    person.kind = "1";
    person.tradeName = "見本商店";
    IssuerRow expiry = withProcess(row(3, kA, "株式会社ミホン", "2024-04-10"), "03");
    expiry.expired = "2024-04-01";
    // Both files go into one import, so the date of the data in every expected line is that of the
    // later one, 2024/04/15.
    QVERIFY(issuers::ImportIssuers(
                registry(), place({{"zenken_20240331.csv", support::csvOf({row(1, kA, "株式会社ミホン"), person})},
                                   {"sabun_20240415.csv", support::csvOf({expiry})}}))
                .ok);
    support::CollectedOutput out;
    // The date is written with slashes here and with hyphens in the published rows; DataDate has
    // to read both.
    QTEST(audit::IssuersLookup(registry(), numbers, issuers::DataDate(date), out.output()), "status");
    QTEST(out.problems, "lines");
}

void TestIssuers::invoiceCheck_data() {
    QTest::addColumn<QStringList>("documents"); // slip date|INVO|stored number|counterparty
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("problems");
    const QString a = kA;
    // The second document has neither the mark nor a stored number, so it does not count as a
    // qualified invoice and is passed over.
    QTest::newRow("all valid") << QStringList{"2024/03/01|1|" + a + "|㈱ミホン", "2024/03/02|0||他社"} << ""
                               << "" << 0 << 0;
    // The number expired on 2024/04/01, so this slip of 2024/05/01 is a problem even though INVO
    // is 0.
    QTest::newRow("a stored number counts without the mark") << QStringList{"2024/05/01|0|" + a + "|ミホン"} << ""
                                                             << "" << 1 << 1;
    // Only the May slip may be reported. The entry date 2024/05/20 and the fixed current date
    // 2024/06/01 both lie after the expiry, so using either of them would report the March slip as
    // well.
    QTest::newRow("expired on the slip date")
        << QStringList{"2024/03/01|1|" + a + "|ミホン", "2024/05/01|1|" + a + "|ミホン"} << ""
        << "" << 1 << 1;
    // An empty date leaves that end of the range open. The expired slip of 2024/05/01 lies beyond
    // the last day 2024/04/30 and drops out.
    QTest::newRow("outside the range") << QStringList{"2024/03/01|1|" + a + "|ミホン", "2024/05/01|1|" + a + "|ミホン"}
                                       << ""
                                       << "2024/04/30" << 0 << 0;
    QTest::newRow("from only") << QStringList{"2024/03/01|1|" + a + "|ミホン", "2024/05/01|1|" + a + "|ミホン"}
                               << "2024/04/01"
                               << "" << 1 << 1;
    QTest::newRow("marked without a number") << QStringList{"2024/03/01|1||ミホン"} << ""
                                             << "" << 1 << 1;
    QTest::newRow("not published") << QStringList{"2024/03/01|1|" + issuerNumber(9) + "|ミホン"} << ""
                                   << "" << 1 << 1;
    // Without a registry nothing can be judged, so the check ends with status 2 and lists no
    // problem, rather than calling every number unpublished.
    QTest::newRow("no registry") << QStringList{"2024/03/01|1|" + a + "|ミホン"} << ""
                                 << "" << 2 << 0;
}

void TestIssuers::invoiceCheck() {
    QFETCH(QStringList, documents);
    QFETCH(QString, from);
    QFETCH(QString, to);
    // The clock stays fixed as long as this object lives, so it is created first and kept to the
    // end of the test.
    support::FixedNow now(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    support::TempRegister reg;
    QVERIFY(reg.opened);
    // Sends the report into the temporary register's folder. The path ends with a slash because
    // the file name is put straight after it.
    reg.ctx.sys.csv_path = reg.dir.path() + QStringLiteral("/");
    QVERIFY(reg.run("CREATE TABLE IF NOT EXISTS SD_TEXT(SDID INTEGER PRIMARY KEY, REGNO TEXT NOT NULL DEFAULT '',"
                    " SOURCE TEXT NOT NULL DEFAULT 'text', BODY TEXT NOT NULL DEFAULT '');"));
    for (const QString &document : documents) {
        const QStringList f = document.split(QLatin1Char('|'));
        den_data rec;
        rec.FDTE = QStringLiteral("2024/05/20");
        rec.DATE = f[0];
        rec.INVO = f[1].toInt();
        rec.AITE = f[3];
        // Counting the rows already there gives every document its own file name, doc1.pdf,
        // doc2.pdf and so on.
        rec.SFNA = QStringLiteral("doc%1.pdf").arg(reg.rowCount() + 1);
        QVERIFY(InsertDocument(reg.s, rec));
        // The text row refers to the document by SDID, which the test takes from rec after
        // InsertDocument, so the document has to go in first. Without a number no text row is
        // written at all, so the check must also cope with a document that has none.
        if (!f[2].isEmpty())
            QVERIFY(
                reg.run(QStringLiteral("INSERT INTO SD_TEXT(SDID, REGNO, SOURCE, BODY) VALUES(%1, '%2', 'text', '');")
                            .arg(rec.SDID)
                            .arg(f[2])));
    }
    // The tag is wrapped in a QByteArray so that the texts are compared and not two pointers.
    if (QByteArray(QTest::currentDataTag()) != "no registry") {
        IssuerRow expiry = withProcess(row(3, kA, "株式会社ミホン", "2024-04-10"), "03");
        expiry.expired = "2024-04-01";
        const QString folder = reg.dir.filePath("nta");
        QVERIFY(QDir().mkpath(folder));
        // The path has to be set before RegistryPath is asked, so that the import writes to the
        // same place where InvoiceCheck will look.
        reg.ctx.sys.nta_path = folder + QStringLiteral("/");
        QVERIFY(issuers::ImportIssuers(issuers::RegistryPath(reg.ctx.sys),
                                       place({{"zenken_20240331.csv", support::csvOf({row(1, kA, "株式会社ミホン")})},
                                              {"sabun_20240415.csv", support::csvOf({expiry})}}))
                    .ok);
    }
    support::CollectedOutput out;
    QTEST(audit::InvoiceCheck(reg.s, reg.ctx.sys, issuers::DataDate(from), issuers::DataDate(to), out.output()),
          "status");
    QTEST(int(out.problems.size()), "problems");
}

void TestIssuers::invoiceCheckReport() {
    // The fixed time ends up in the name of the report: 2024-06-01 09:00:00 gives 240601090000.
    support::FixedNow now(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    support::TempRegister reg;
    QVERIFY(reg.opened);
    reg.ctx.sys.csv_path = reg.dir.path() + QStringLiteral("/");
    reg.ctx.sys.nta_path = reg.ctx.sys.db_path;
    QVERIFY(reg.run("CREATE TABLE IF NOT EXISTS SD_TEXT(SDID INTEGER PRIMARY KEY, REGNO TEXT NOT NULL DEFAULT '',"
                    " SOURCE TEXT NOT NULL DEFAULT 'text', BODY TEXT NOT NULL DEFAULT '');"));
    den_data rec;
    rec.FDTE = QStringLiteral("2024/05/20");
    rec.DATE = QStringLiteral("2024/05/01");
    rec.INVO = 1;
    // A counterparty that a spreadsheet would run as a formula. The report must put an apostrophe
    // before it and double its quotes, which turns =HYPERLINK("x") into "'=HYPERLINK(""x"")".
    rec.AITE = QStringLiteral("=HYPERLINK(\"x\")");
    rec.PRIC = 1100;
    rec.SFNA = QStringLiteral("a.pdf");
    QVERIFY(InsertDocument(reg.s, rec));
    // The text row is tied to document number 1, which holds because this is the first document of
    // a new register.
    QVERIFY(
        reg.run(QStringLiteral("INSERT INTO SD_TEXT(SDID, REGNO, SOURCE, BODY) VALUES(1, '%1', 'text', '');").arg(kA)));
    // The ～ in the name has to survive the way into CP932 and back. The number also comes in
    // through a cancellation alone, without an earlier registration row in the registry.
    IssuerRow cancel = withProcess(row(2, kA, "株式会社ミホン～本店", "2024-04-10"), "04");
    cancel.cancelled = "2024-04-05";
    QVERIFY(issuers::ImportIssuers(issuers::RegistryPath(reg.ctx.sys),
                                   place({{"sabun_20240415.csv", support::csvOf({cancel})}}))
                .ok);
    support::CollectedOutput out;
    // Two empty dates mean no limit at either end, so every document is checked.
    QCOMPARE(audit::InvoiceCheck(reg.s, reg.ctx.sys, {}, {}, out.output()), int(audit::kProblems));
    QCOMPARE(out.problems,
             QStringList{"管理No 1 (a.pdf): " + kA + " は 2024/05/01 に有効ではありません(取消 2024/04/05)"});
    const QString report = reg.dir.filePath("ZEP_INV_240601090000.csv");
    QVERIFY2(out.summary.contains(report), qPrintable(out.summary));
    // The whole file is compared, so the heading, the column order and the CR LF line ends are
    // fixed by this test. The name column says 相違 because the counterparty does not match the
    // published name.
    QCOMPARE(platform::fromCp932(support::readFile(report)),
             QString("管理No,伝票日,相手先,金額,登録番号,状態,公表名称,名称,公表データの日付\r\n"
                     "1,2024/05/01,\"'=HYPERLINK(\"\"x\"\")\",1100," +
                     kA + ",取消,株式会社ミホン～本店,相違,2024/04/15\r\n"));
}

void TestIssuers::registryFollowsSettings() {
    system_data sys;
    sys.db_path = QStringLiteral("/office/db/");
    QCOMPARE(issuers::RegistryPath(sys), QString("/office/db/ZEP_NTA.SDB"));
    // A folder of its own wins over the database folder, which serves only while nta_path is
    // empty. The path ends in a single backslash, which must come out as one slash and not be
    // doubled.
    sys.nta_path = QStringLiteral("/share/nta\\");
    QCOMPARE(issuers::RegistryPath(sys), QString("/share/nta/ZEP_NTA.SDB"));
}

// zep-audit's issuer commands as typed, on a registry the settings place in a folder of its own.
void TestIssuers::commandLine_data() {
    // Arguments starting with @ stand for files whose paths are known only once the temporary
    // folder exists; commandLine puts the real paths in.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // the start of standard output; empty: nothing there
    QTest::newRow("import") << QStringList{"issuers", "import", "@zip", "@diff"} << 0
                            << "zenken_20240331.zip: 1 行 (データの日付 2024/03/31)\nsabun_20240415.csv: 1 行";
    QTest::newRow("lookup on a date")
        << QStringList{"issuers", "lookup", kA, "--date", "2024/03/01"} << 0
        << kA + "\t登録\t株式会社ミホン\t法人\t2023/10/01\t2024/04/01\t2024/04/15\n2024/03/01 に有効: 1 / 1 件";
    // The option stands before the number here and after it in the row above, so both orders must
    // work. 2024/04/01 is the expiry date itself and therefore already not valid.
    QTest::newRow("lookup after expiry") << QStringList{"issuers", "lookup", "--date", "2024/04/01", kA} << 1
                                         << kA + "\t失効\t";
    // From here on the input is unusable in one way or another: status 2, nothing on standard
    // output and a message on standard error.
    QTest::newRow("no number") << QStringList{"issuers", "lookup", "7123456789012"} << 2 << "";
    QTest::newRow("no date") << QStringList{"issuers", "lookup", kA, "--date", "2024/02/30"} << 2 << "";
    QTest::newRow("no subcommand") << QStringList{"issuers", "list", kA} << 2 << "";
    QTest::newRow("import without files") << QStringList{"issuers", "import"} << 2 << "";
    QTest::newRow("import of a missing file") << QStringList{"issuers", "import", "@none"} << 2 << "";
    QTest::newRow("invoice-check, bad range") << QStringList{"invoice-check", "--from", "2024/13/01"} << 2 << "";
}

void TestIssuers::commandLine() {
    QFETCH(QStringList, args);
    IssuerRow expiry = withProcess(row(3, kA, "株式会社ミホン", "2024-04-10"), "03");
    expiry.expired = "2024-04-01";
    const QStringList files = place({{"zenken_20240331.zip", support::csvOf({row(1, kA, "株式会社ミホン")})},
                                     {"sabun_20240415.csv", support::csvOf({expiry})}});
    QVERIFY(QDir().mkpath(tmp->filePath("nta")));
    const QString settings = tmp->filePath("ZEP_SET.ini");
    // The settings file is what leads the tool to the nta folder, so the imported registry is
    // found only if the tool reads NTAPATH.
    QVERIFY(support::writeFile(settings, "[SYS]\r\nNTAPATH=" + QFile::encodeName(tmp->path()) + "/nta/\r\n"));
    // The import row must start without a registry, since the tool itself is to build it; all
    // other rows find one already filled.
    if (QTest::currentDataTag() != QByteArray("import"))
        QVERIFY(issuers::ImportIssuers(tmp->filePath("nta/ZEP_NTA.SDB"), files).ok);
    for (QString &arg : args) {
        if (arg == "@zip")
            arg = files[0];
        else if (arg == "@diff")
            arg = files[1];
        else if (arg == "@none")
            arg = tmp->filePath("none.zip");
    }
    QProcess tool;
    // The tool runs as a process of its own, so its reading of arguments, its exit code and its
    // two output streams are tested together. The settings come first, ahead of the command.
    tool.start(QStringLiteral(ZEP_AUDIT_TOOL), QStringList{"--settings", settings} + args);
    // This is also false when the tool could not be started, so a wrong tool path fails here and
    // not in the comparisons below.
    QVERIFY(tool.waitForFinished(60000));
    // An exit code means something only after a normal end, so a crash has to be ruled out before
    // the code is compared.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QTEST(tool.exitCode(), "status");
    QFETCH(QString, out);
    const QString stdOut = QString::fromUtf8(tool.readAllStandardOutput());
    // An empty expectation demands empty output. It needs a case of its own, because every text
    // starts with the empty string and startsWith alone would accept anything.
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    if (tool.exitCode() == 2)
        QVERIFY(!tool.readAllStandardError().isEmpty());
}

// Starts the tests with a core application and no GUI, so they run without a display.
QTEST_GUILESS_MAIN(TestIssuers)
#include "tst_issuers.moc"
