/*
 * Exercises the audit trail of a document register from end to end: the history that triggers
 * write, the recorded sizes and SHA-256 hashes, and the verify, export, history and hash-recording
 * commands. A test typically registers documents through a temporary working folder, damages files
 * or rows behind the program's back, runs one command and compares its status, problem lines and
 * summary word for word. The first tests work on an SQLite file that is rebuilt for each run; the
 * later ones repeat the commands on either database engine through a fixture of their own. Locks,
 * time zones and file size limits are changed for the process and put back before the checks that
 * follow.
 */
#include "audit/audit.h"
#include "backup/openregister.h"
#include "core/changecheck.h"
#include "core/contenthash.h"
#include "core/context.h"
#include "db/audit_records.h"
#include "db/audit_schema.h"
#include "db/dialect.h"
#include "db/document_table.h"
#include "db/move_journal.h"
#include "db/session.h"
#include "db/transaction.h"
#include "fakeinteraction.h"
#include "platform/cp932.h"
#include "support/auditoutput.h"
#include "support/engines.h"
#include "support/files.h"
#include "support/registerfolder.h"
#include "support/sdtable.h"
#include "support/unprivileged.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <ctime>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Collected = support::CollectedOutput;
using support::kCreateSd;
using support::rewriteKeepingTime;
using support::writeFile;

// Gives the expected hash in the lower-case hex that toHex produces. verifyProblemLines depends on
// the case, because there an upper-case copy of the same digest has to count as a difference.
QString sha256(const QByteArray &content) {
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

} // namespace

// Qt Test runs init and cleanup around every test function, and once for each row of a function
// that has a matching _data slot. The tests therefore share no register and may damage theirs
// freely.
class TestAudit : public QObject {
    Q_OBJECT
    support::RegisterFolder *working = nullptr;
    // This pointer and ctx point into the object held by working, so they are valid between init
    // and cleanup and must not be deleted on their own.
    QTemporaryDir *tmp = nullptr; // the working folder's
    ZepContext *ctx = nullptr;    // its register and settings

    // The path ends with a separator: the tests append file names to it directly, and
    // verifyFolderSettings chops that last character off.
    QString saved() const { return working->saved(); }
    QString deleted() const { return working->deleted(); }
    // Registers a document as the registration run does: file into the saved folder, row, hash.
    qint64 addDocument(const QString &name, const QByteArray &content) { return working->addDocument(name, content); }
    // Returns the newest record first, so the registration of a document is the last element and
    // the latest change the first.
    QList<history_row> history(qint64 sdid) { return ReadHistory(ctx->sql, sdid); }
    // Puts a register written before the audit trail existed in place of the test's one: table
    // SD alone, then `rows`. `old` is left open on it.
    bool layOutOlderRegister(sql_data &old, const QString &rows) {
        // The register has to be closed before its file is removed, and ctx->sql stays closed
        // afterwards. A test that needs it again must reopen it, as olderRegisterGainsTheTrail and
        // verifyWithoutAuditTables do.
        SqlClose(ctx->sql);
        old.db_dir = ctx->sys.db_path;
        old.db_file = kDatabaseFile;
        old.sql = kCreateSd + rows;
        // The order matters: the file goes first, so that SqlOpen starts on an empty database. On
        // the existing file the statement that creates SD would meet a table that is already
        // there.
        return QFile::remove(tmp->filePath(kDatabaseFile)) && SqlOpen(old) && SqlExec(old);
    }
    bool exec(const QString &sql) { return working->exec(sql); }

private slots:
    void init();
    void cleanup();

    void historyOfStatements_data();
    void historyOfStatements();
    void refusedStatements_data();
    void refusedStatements();
    void olderRegisterGainsTheTrail();
    void triggersRunOnOldSql();

    void digest_data();
    void digest();
    void changeCheckSeesSize();
    void releaseRecordsTheNewHash();

    void verifyCleanRegister();
    void verifyFindsProblems();
    void verifyProblemLines();
    void verifyReportsRewrittenRecords();
    void verifyListsOnlyFilesAsOrphans();
    void verifyNamesCutOffRegistrations();
    void verifyNamesSpelledOtherwise();
    void verifyFolderSettings_data();
    void verifyFolderSettings();
    void verifyManyBlocksInOrder();
    void verifyWithoutAuditTables();
    void verifyFindsEmptiedHistory();
    void recordHashesOfOlderRegister();
    void historyCommand();
    void lockedRegister();
    void missingRegisterSaysWhereToRun();

    void lockedCommands_data();
    void lockedCommands();
    void transactionModes_data();
    void transactionModes();

    void exportChecksOut();
    void exportReportsRewrittenFiles();
    void exportRefusesNonEmptyFolder();
    void exportFailureLeavesNothing();

    void commandsOnEitherEngine_data();
    void commandsOnEitherEngine();
    void serverRegisterFaults();
    void serverWriterWaitIsBounded();
    void serverTriggerDisabled();
    void verifyInAnotherTimeZone_data();
    void verifyInAnotherTimeZone();
    void fileTableGainsOffsets_data();
    void fileTableGainsOffsets();
};

// Builds a fresh folder and register for the coming run. The name given to stat_name[0] is the one
// exportChecksOut expects in the second column of register.csv.
void TestAudit::init() {
    working = new support::RegisterFolder;
    tmp = &working->tmp;
    ctx = &working->ctx;
    ctx->sys.stat_name[0] = QStringLiteral("請求書");
    QVERIFY(working->open());
}

// Runs after a failed check too, since QVERIFY and QCOMPARE merely return from the test function.
// Deleting the folder object takes the register and settings behind tmp and ctx with it.
void TestAudit::cleanup() { delete working; }

// The rows show that the order of the records within one statement does not follow its SET list.
// The deletion sets FDEL, CDTE, CHMM, but read from oldest to newest its records are CDTE, CHMM,
// FDEL. An empty old value leaves two spaces in a row, as in "削除 CHMM  重複".
void TestAudit::historyOfStatements_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows"); // "action column before after", newest first

    QTest::newRow("correction") << "UPDATE SD SET AITE='Rock''n商会', PRIC=6000 WHERE SDID=1;"
                                << QStringList{"更新 PRIC 5500 6000", "更新 AITE テスト商事 Rock'n商会"};
    // Setting FDEL from 0 to 1 gives the whole statement the action 削除, so the date and the reason
    // written with it carry that action as well.
    QTest::newRow("deletion") << "UPDATE SD SET FDEL=1, CDTE='2024/06/01', CHMM='重複' WHERE SDID=1;"
                              << QStringList{"削除 FDEL 0 1", "削除 CHMM  重複", "削除 CDTE  2024/06/01"};
    QTest::newRow("release") << "UPDATE SD SET FTSP='2024/06/01 9:00:00', CDTE='2024/06/01' WHERE SDID=1;"
                             << QStringList{"変更解除 FTSP 2024/04/30 10:15:02 2024/06/01 9:00:00",
                                            "変更解除 CDTE  2024/06/01"};
    // Going from an empty text to NULL is recorded as a change, so a comparison that takes the two
    // for equal would fail here.
    QTest::newRow("to NULL counts") << "UPDATE SD SET TITL=NULL WHERE SDID=1;" << QStringList{"更新 TITL  (null)"};
    // Columns that are assigned the value they already hold leave no record, whether copied from
    // themselves or written out as 5500.
    QTest::newRow("nothing changed") << "UPDATE SD SET AITE=AITE, PRIC=5500 WHERE SDID=1;" << QStringList{};
    // Only the step from 0 to 1 is recorded as 削除; the way back from 1 to 0 is an ordinary 更新. The
    // two statements run in one call, and the later one comes first in the result.
    QTest::newRow("undelete is a correction") << "UPDATE SD SET FDEL=1 WHERE SDID=1; UPDATE SD SET FDEL=0 WHERE SDID=1;"
                                              << QStringList{"更新 FDEL 1 0", "削除 FDEL 0 1"};
}

// Inserts one row by plain SQL, so that the records come from the triggers alone, then runs the
// statement under test and compares the records it added.
void TestAudit::historyOfStatements() {
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);
    QVERIFY(exec(QStringLiteral("INSERT INTO SD VALUES(1,0,'2024/05/01','1_a.pdf','2024/04/30','テスト商事','',"
                                "'経理',5500,0,'','2024/04/30 10:15:02',0,'',0);")));
    // An insertion leaves a single record that stands for the whole row: it names the file in SFNA
    // and has NULL as its old value, since there was no row before.
    const QList<history_row> first = history(1);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].ACTN, QStringLiteral("登録"));
    QCOMPARE(first[0].COLN, QStringLiteral("SFNA"));
    QVERIFY(first[0].beforeNull);
    QCOMPARE(first[0].AVAL, QStringLiteral("1_a.pdf"));

    QVERIFY(exec(sql));
    // Flattens each record to "action column before after". Only the new value shows whether it is
    // NULL; a NULL and an empty old value would read the same here.
    QStringList got;
    for (const history_row &h : history(1))
        got << h.ACTN + QLatin1Char(' ') + h.COLN + QLatin1Char(' ') + h.BVAL + QLatin1Char(' ') +
                   (h.afterNull ? QStringLiteral("(null)") : h.AVAL);
    // The registration is the oldest record and the list runs from newest to oldest, so dropping
    // the last entry leaves what the statement itself caused.
    got.removeLast(); // 登録
    QCOMPARE(got, rows);
}

// These statements would remove or overwrite evidence, either openly or through a conflict clause,
// and the register itself has to reject them.
void TestAudit::refusedStatements_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("delete a row") << "DELETE FROM SD WHERE SDID=1;";
    QTest::newRow("delete all") << "DELETE FROM SD;";
    // REPLACE removes the row in the way without a DELETE statement. SQLite fires delete triggers
    // for that removal only when recursive triggers are switched on, so this route needs a refusal
    // of its own.
    QTest::newRow("replace a row") << "INSERT OR REPLACE INTO SD(SDID,SFNA) VALUES(1,'x.pdf');";
    // Moving number 1 onto the occupied number 2 would silently drop document 2, which is why two
    // documents are registered before the statement runs.
    QTest::newRow("renumber onto another") << "UPDATE OR REPLACE SD SET SDID=2 WHERE SDID=1;";
    QTest::newRow("edit history") << "UPDATE SD_HISTORY SET AVAL='x';";
    QTest::newRow("empty history") << "DELETE FROM SD_HISTORY;";
    QTest::newRow("drop a hash") << "DELETE FROM SD_FILE;";
}

// Registers two documents so that SD, SD_FILE and SD_HISTORY all hold rows. SQLite triggers run
// per row, so a DELETE on an empty table would succeed without meeting one and the test would
// prove nothing.
void TestAudit::refusedStatements() {
    QFETCH(QString, sql);
    QVERIFY(addDocument(QStringLiteral("1_a.pdf"), "one") == 1);
    QVERIFY(addDocument(QStringLiteral("2_b.pdf"), "two") == 2);
    exec(QStringLiteral("SELECT COUNT(*) FROM SD_HISTORY;"));
    // SqlInt and SqlText take the column first and the row second. The count is read now because
    // the next statement run on this session replaces the result.
    const int before = SqlInt(ctx->sql, 0, 0);
    QVERIFY(!exec(sql));
    exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM SD),(SELECT COUNT(*) FROM SD_FILE),"
                        "(SELECT COUNT(*) FROM SD_HISTORY),(SELECT SFNA FROM SD WHERE SDID=1);"));
    // Both documents, both file records and the history must be as they were. The name in row 1 is
    // compared too, since a replaced row would leave the count at 2.
    QCOMPARE(SqlInt(ctx->sql, 0, 0), 2);
    QCOMPARE(SqlInt(ctx->sql, 1, 0), 2);
    QCOMPARE(SqlInt(ctx->sql, 2, 0), before);
    QCOMPARE(SqlText(ctx->sql, 3, 0), QStringLiteral("1_a.pdf"));
}

// Follows an old register through its first opening by the program: everything of the audit trail
// is missing, then present, with table SD and its past left alone.
void TestAudit::olderRegisterGainsTheTrail() {
    // A register written before the trail existed: table SD alone, with rows.
    sql_data old;
    QVERIFY(layOutOlderRegister(old, QStringLiteral("INSERT INTO SD(SDID,SFNA) VALUES(1,'1_a.pdf');")));
    // The number of missing objects equals all audit tables plus all audit triggers, which shows
    // that the laid-out register really starts without a trail.
    QCOMPARE(MissingAuditObjects(old).size(), audit::TableNames().size() + audit::TriggerNames().size());
    SqlClose(old);

    // Opening through the program, unlike the openRegister call for reading in
    // verifyWithoutAuditTables, is what creates the missing tables and triggers.
    QVERIFY(OpenDatabase(ctx->sql, ctx->sys, working->ui));
    QVERIFY(MissingAuditObjects(ctx->sql).isEmpty());
    QVERIFY(history(1).isEmpty()); // nothing is made up for the past
    // SD itself is exactly as it was defined.
    exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='SD';"));
    // SQLite keeps the CREATE statement without its closing semicolon, so one is added before
    // comparing with the text the table was made from.
    QCOMPARE(SqlText(ctx->sql, 0, 0) + QLatin1Char(';'), kCreateSd);
    // Opening again changes nothing.
    QVERIFY(CreateAuditObjects(ctx->sql));
    // The new triggers cover rows that are older than they are: the first change of the old
    // document leaves exactly one record, with no registration before it.
    QVERIFY(exec(QStringLiteral("UPDATE SD SET AITE='x' WHERE SDID=1;")));
    QCOMPARE(history(1).size(), 1);
}

// Guards the promise that any program writing to SD keeps the history, even one that knows nothing
// of this code. It checks the schema text first and then a bare SQLite connection.
void TestAudit::triggersRunOnOldSql() {
    // Nothing newer than plain SQL: the trigger text uses no JSON, no upsert, no functions of ours.
    for (const QString &statement : AuditSchemaStatements()) {
        QVERIFY2(!statement.contains(QLatin1String("json"), Qt::CaseInsensitive), qPrintable(statement));
        QVERIFY2(!statement.contains(QLatin1String("ON CONFLICT")), qPrintable(statement));
    }
    // Another program's connection, with nothing of ours registered, writes SD and keeps the trail.
    sqlite3 *other = nullptr;
    // A raw connection has none of the functions this program might register on its own. A trigger
    // that called one would make the statements below fail with an error.
    QVERIFY(sqlite3_open(QFile::encodeName(tmp->filePath(kDatabaseFile)).constData(), &other) == SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "INSERT INTO SD(SDID,SFNA) VALUES(7,'x.pdf'); UPDATE SD SET USER='b' WHERE SDID=7;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(other);
    // One record for the insertion and one for the changed USER column.
    QCOMPARE(history(7).size(), 2);
}

// Covers the sizes around the edge of a 256 KiB block, where a reading loop easily drops or
// repeats data, and the ways in which a path may yield no content.
void TestAudit::digest_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("file") << "file" << int(FileDigest::Status::Ok);
    QTest::newRow("empty file") << "empty" << int(FileDigest::Status::Ok);
    QTest::newRow("larger than a block") << "large" << int(FileDigest::Status::Ok);
    QTest::newRow("exactly one block") << "block" << int(FileDigest::Status::Ok);
    QTest::newRow("one block and a byte") << "block+1" << int(FileDigest::Status::Ok);
    QTest::newRow("missing") << "missing" << int(FileDigest::Status::Missing);
    QTest::newRow("folder in its place") << "folder" << int(FileDigest::Status::NotAFile);
    QTest::newRow("unreadable") << "unreadable" << int(FileDigest::Status::Unreadable);
}

// Puts the wanted kind of file, or none, at the path and compares the digest with one computed in
// memory from the same bytes.
void TestAudit::digest() {
    QFETCH(QString, kind);
    QFETCH(int, status);
    // Quotes and a line break in the name make sure that the path reaches the file system
    // unaltered.
    const QString path = saved() + QStringLiteral("f \"'\n.pdf");
    QByteArray content = "%PDF-1.4 content";
    if (kind == QLatin1String("empty"))
        content.clear();
    // 3 MiB and 17 bytes make twelve full blocks of 256 KiB and a short last one.
    if (kind == QLatin1String("large"))
        content = QByteArray(3 * 1024 * 1024 + 17, 'x');
    // "block" gives 262144 bytes and "block+1" gives 262145, so the second needs one more read for
    // a single byte.
    if (kind.startsWith(QLatin1String("block")))
        content = QByteArray(256 * 1024 + (kind.endsWith(QLatin1String("+1")) ? 1 : 0), 'b');
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind != QLatin1String("missing"))
        QVERIFY(writeFile(path, content));
    // Root may read a file whatever its permission bits say, so the digest is taken as another
    // user and just its status comes back as a number. The checks further down need the content
    // and are skipped.
    if (kind == QLatin1String("unreadable")) {
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // Read by a user without root's rights, who can reach the folder but not the file.
        QVERIFY(support::letOthersThrough(tmp->path(), path));
        QCOMPARE(support::runUnprivileged([&] { return int(DigestFile(path).status); }), status);
        return;
    }
    // A missing file and a folder pass through here too; their test ends with the status, since
    // there is no content to compare.
    const FileDigest d = DigestFile(path);
    QCOMPARE(int(d.status), status);
    if (d.ok()) {
        QCOMPARE(d.size, content.size());
        QCOMPARE(d.sha256(), QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
        // With false as second argument the file is looked at but not read: size and stamp are
        // filled in and the hash stays empty. That is cheaper wherever a changed size or stamp is
        // enough to know.
        const FileDigest looked = DigestFile(path, false);
        QCOMPARE(looked.size, content.size());
        QCOMPARE(looked.sha256(), QByteArray()); // not read
        QCOMPARE(looked.stamp.toString(), d.stamp.toString());
    }
}

// Both rewrites keep the modification time, so the stamps give nothing away and the recorded size
// is the only clue the quick check has.
void TestAudit::changeCheckSeesSize() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    QCOMPARE(addDocument(QStringLiteral("3_c.pdf"), "333"), 3);
    // Grows from 3 bytes to 11, which the comparison with the recorded size catches.
    QVERIFY(rewriteKeepingTime(saved() + QStringLiteral("1_a.pdf"), "one, longer")); // size differs
    // Stays at 3 bytes, so neither stamp nor size differs and the quick check has to miss it.
    QVERIFY(rewriteKeepingTime(saved() + QStringLiteral("2_b.pdf"), "TWO"));         // same size
    ResultList list;
    QVERIFY(backup::readAllDocuments(ctx->sql, list));
    const QHash<qint64, qint64> sizes = RecordedSizesOf(ctx->sql, list);
    QCOMPARE(sizes.size(), 3);
    // The sizes are looked up by document number, while changed() takes the position in the list:
    // position 0 is document 1.
    CheckTimeStamps(list, saved(), sizes, {});
    QVERIFY(list.changed(0));
    QVERIFY(!list.changed(1)); // only the hash can tell
    QVERIFY(!list.changed(2));
    // Without recorded sizes the stamp alone decides, as before.
    CheckTimeStamps(list, saved(), {});
    // Document 1 was marked by the first call and is unmarked now, so the check sets each mark
    // afresh instead of adding to earlier ones.
    QVERIFY(!list.changed(0));
}

// Releasing a changed document accepts its present content: size and hash are recorded again and
// the history names the update.
void TestAudit::releaseRecordsTheNewHash() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QVERIFY(writeFile(saved() + QStringLiteral("1_a.pdf"), "changed content"));
    QVERIFY(backup::readAllDocuments(ctx->sql, ctx->result_list));
    // The mark is set by hand, so the test does not depend on the file's stamp having moved on
    // since the registration a moment ago.
    ctx->result_list.setChanged(0, true);
    QVERIFY(ReleaseChange(*ctx, 0, false));
    const file_record rec = ReadFileRecords(ctx->sql).value(1);
    // "changed content" has 15 bytes, where the content registered first had 3.
    QCOMPARE(rec.FSIZ, 15);
    QCOMPARE(rec.HASH, sha256("changed content"));
    // LATE marks a record made after the fact by RecordMissingHashes; a release is not one of
    // those.
    QVERIFY(!rec.LATE);
    QCOMPARE(history(1).first().ACTN, QStringLiteral("ハッシュ更新"));
}

// A register in good order, with one live and one deleted document, gives status kOk and no lines.
void TestAudit::verifyCleanRegister() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    // A deleted document lies in the deleted folder.
    QVERIFY(QFile::rename(saved() + QStringLiteral("2_b.pdf"), deleted() + QStringLiteral("2_b.pdf")));
    // The file has been moved and the row has to be flagged as well. With just one of the two,
    // verify looks for the document in the wrong folder, as document 5 in verifyFindsProblems
    // shows.
    QVERIFY(exec(QStringLiteral("UPDATE SD SET FDEL=1 WHERE SDID=2;")));
    Collected c;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, true, c.output()), int(audit::kOk));
    QCOMPARE(c.problems, QStringList());
    // Both hashes are compared, so a deleted document's file is read like a live one's.
    QVERIFY2(c.summary.startsWith(QStringLiteral("検査 2 件 (削除 1 件)、SHA-256 照合 2 件")), qPrintable(c.summary));
}

// Damages four of five documents in different ways and adds a stray file. Document 4, with quotes
// and a line break in its name, stays intact and must not be reported.
void TestAudit::verifyFindsProblems() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    QCOMPARE(addDocument(QStringLiteral("3_c.pdf"), "333"), 3);
    QCOMPARE(addDocument(QStringLiteral("4 \"q\"\n.pdf"), "four"), 4);
    QCOMPARE(addDocument(QStringLiteral("5_e.pdf"), "five"), 5);
    QVERIFY(rewriteKeepingTime(saved() + QStringLiteral("1_a.pdf"), "ONE")); // content only
    QVERIFY(QFile::remove(saved() + QStringLiteral("2_b.pdf")));             // gone
    QVERIFY(QFile::remove(saved() + QStringLiteral("3_c.pdf")) && QDir().mkdir(saved() + QStringLiteral("3_c.pdf")));
    QVERIFY(
        QFile::rename(saved() + QStringLiteral("5_e.pdf"), deleted() + QStringLiteral("5_e.pdf"))); // moved, row live
    QVERIFY(writeFile(saved() + QStringLiteral("stray.pdf"), "x"));

    // Without hashing, four problems show: the missing file, the folder in a file's place, the
    // file in the wrong folder and the stray. The rewritten document 1 kept its size and time.
    Collected quick;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, false, quick.output()), int(audit::kProblems));
    Collected full;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, true, full.output()), int(audit::kProblems));
    // Hashing adds exactly one line, the one for document 1, which makes five in all.
    QCOMPARE(full.problems.size(), quick.problems.size() + 1);
    const QString all = full.problems.join(QLatin1Char('\n'));
    // The space after the number in the filter keeps "管理No 1 " from matching a longer number that
    // begins with the same digit.
    QVERIFY2(full.problems.filter(QStringLiteral("管理No 1 ")).first().contains(QStringLiteral("SHA-256 が違います")),
             qPrintable(all));
    QVERIFY(full.problems.filter(QStringLiteral("管理No 2 ")).first().contains(QStringLiteral("ファイルがありません")));
    QVERIFY(full.problems.filter(QStringLiteral("管理No 3 "))
                .first()
                .contains(QStringLiteral("通常のファイルではありません")));
    QVERIFY(
        full.problems.filter(QStringLiteral("管理No 5 ")).first().contains(QStringLiteral("削除フォルダにあります")));
    // Files without a row are listed after the documents, so the stray comes last.
    QVERIFY(full.problems.last().startsWith(QStringLiteral("台帳にないファイル: ")));
    QVERIFY(full.problems.last().endsWith(QStringLiteral("stray.pdf")));
    // Every problem is one line, the odd name included.
    for (const QString &line : full.problems)
        QVERIFY(!line.contains(QLatin1Char('\n')));
    QVERIFY(full.summary.endsWith(QStringLiteral("台帳にないファイル 1 件、問題 5 件")));
}

// Pins the exact wording and order of the lines. Each file's content is its own name, so the
// recorded size of "2_b.pdf" is 7.
void TestAudit::verifyProblemLines() {
    for (const char *name : {"1_a.pdf", "2_b.pdf", "3_c.pdf", "4_d.pdf", "5_e.pdf"})
        QVERIFY(addDocument(QLatin1String(name), name) > 0);
    const QString sha = sha256("2_b.pdf");
    // Read from the file before the row's stamp is overwritten; the expected line shows both the
    // false stamp and the real one.
    const QString fileStamp = StoredFileStamp(saved(), QStringLiteral("1_a.pdf"));
    QVERIFY(exec(QStringLiteral("UPDATE SD SET FTSP='2001/01/01 0:00:00' WHERE SDID=1;")));
    // The longer content has 15 bytes against the recorded 7. Size and hash are reported on
    // separate lines, so document 2 appears twice.
    QVERIFY(rewriteKeepingTime(saved() + QStringLiteral("2_b.pdf"), "2_b.pdf, longer"));
    // Changing only the case of the digest is a problem in two ways: the history shows that the
    // record was edited, and the comparison is case-sensitive.
    QVERIFY(exec(QStringLiteral("UPDATE SD_FILE SET HASH=upper(HASH) WHERE SDID=3;")));
    // Texts that read the same as the file's, as the program reads them, are no problem.
    QVERIFY(exec(QStringLiteral("UPDATE SD_FILE SET HASH=char(65279)||HASH WHERE SDID=4;"
                                "UPDATE SD SET FTSP=char(65279)||FTSP WHERE SDID=5;")));
    // The expected line for document 3 shows the edited upper-case record against the lower-case
    // digest of the file.
    const QString upper = sha256("3_c.pdf").toUpper();

    Collected c;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, true, c.output()), int(audit::kProblems));
    // The records rewritten by hand come first, with the history's time.
    QCOMPARE(c.problems.size(), 6);
    // These two lines contain a time that differs from run to run, so their beginnings are checked
    // and they are taken out before the exact comparison. Document 4's edited hash reads the same
    // as the file's, which leaves it with this one line.
    QVERIFY(c.problems.takeFirst().startsWith(QStringLiteral("管理No 3: ファイルの記録が書き換えられています (")));
    QVERIFY(c.problems.takeFirst().startsWith(QStringLiteral("管理No 4: ファイルの記録が書き換えられています (")));
    QCOMPARE(c.problems,
             (QStringList{
                 QStringLiteral("管理No 1 (1_a.pdf): タイムスタンプが違います: 記録 2001/01/01 0:00:00 / ファイル ") +
                     fileStamp,
                 QStringLiteral("管理No 2 (2_b.pdf): サイズが違います: 記録 7 / ファイル 15"),
                 QStringLiteral("管理No 2 (2_b.pdf): SHA-256 が違います: 記録 ") + sha +
                     QStringLiteral(" / ファイル ") + sha256("2_b.pdf, longer"),
                 QStringLiteral("管理No 3 (3_c.pdf): SHA-256 が違います: 記録 ") + upper +
                     QStringLiteral(" / ファイル ") + upper.toLower(),
             }));
    // Six problems from three documents: one for document 1, two for document 2, two for document
    // 3 and one for document 4.
    QCOMPARE(c.summary, QStringLiteral("検査 5 件 (削除 0 件)、SHA-256 照合 5 件、ハッシュ未記録 0 件、"
                                       "台帳にないファイル 0 件、問題 6 件"));
}

// A file rewritten together with its record (size and hash updated by hand) passes the hash
// check, but the history tells: verify reports every record change that no change release made,
// and a renumbering of a register from before it was refused.
void TestAudit::verifyReportsRewrittenRecords() {
    // Document 1 takes the permitted way, document 2 is forged together with its record, and
    // document 3 gets another number. The last two must be found through the history.
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    QCOMPARE(addDocument(QStringLiteral("3_c.pdf"), "333"), 3);
    // Released through the program: its record follows the file, and that is no problem.
    QVERIFY(writeFile(saved() + QStringLiteral("1_a.pdf"), "one, changed"));
    QFile changed(saved() + QStringLiteral("1_a.pdf"));
    QVERIFY(changed.open(QIODevice::ReadWrite));
    // A fixed time makes the stamp differ from the one at registration for certain, however
    // quickly the test runs. The file must be open for its time to be set.
    QVERIFY(changed.setFileTime(QDateTime(QDate(2024, 6, 1), QTime(9, 0)), QFileDevice::FileModificationTime));
    changed.close();
    QVERIFY(backup::readAllDocuments(ctx->sql, ctx->result_list));
    ctx->result_list.setChanged(0, true);
    working->ui.confirmAnswers = {true};
    QVERIFY(ReleaseChange(*ctx, 0, false));
    // Rewritten by hand, file and record alike.
    QVERIFY(writeFile(saved() + QStringLiteral("2_b.pdf"), "forged"));
    // Size 6 and the hash belong to "forged", so comparing the file with its record finds nothing
    // wrong. Three columns are set, and each gives a line of its own below.
    QVERIFY(exec(QStringLiteral("UPDATE SD_FILE SET FSIZ=6,HASH='") + sha256("forged") +
                 QStringLiteral("',RTIM='2000/01/01 00:00:00' WHERE SDID=2;")));
    // A renumbering, as a register from before the guard may hold it.
    QVERIFY(exec(QStringLiteral("DROP TRIGGER SD_NUMBER_FIXED; UPDATE SD SET SDID=9,SFNA='9_c.pdf' WHERE SDID=3;")));
    // The file follows its new number and name; otherwise document 9 would also be reported as
    // missing its file.
    QVERIFY(QFile::rename(saved() + QStringLiteral("3_c.pdf"), saved() + QStringLiteral("9_c.pdf")));
    // The file record is renumbered as well, which is a second change to report: document 9 ends
    // up with one line for SD and one for SD_FILE.
    QVERIFY(exec(QStringLiteral("UPDATE SD_FILE SET SDID=9 WHERE SDID=3;")));

    Collected c;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, true, c.output()), int(audit::kProblems));
    QStringList kinds;
    // Keeps the lines in which a colon follows the number directly. Comparison lines have the file
    // name there, as in "管理No 2 (2_b.pdf): ", and are left out, because whether the rewrite moved
    // document 2's stamp is a matter of timing.
    for (const QString &line : c.problems.filter(QRegularExpression(QStringLiteral("^管理No \\d+: "))))
        kinds << line.section(QLatin1String(" ("), 0, 0) + QLatin1Char(' ') +
                     line.section(QLatin1String(" ("), 1).section(QLatin1Char(' '), 2, 2); // the column
    // The order in which the changes are reported is not under test here, so the lines are sorted
    // before comparing.
    kinds.sort();
    QCOMPARE(kinds, (QStringList{"管理No 2: ファイルの記録が書き換えられています FSIZ",
                                 "管理No 2: ファイルの記録が書き換えられています HASH",
                                 "管理No 2: ファイルの記録が書き換えられています RTIM",
                                 "管理No 9: ファイルの記録が書き換えられています SDID",
                                 "管理No 9: 管理Noが書き換えられています SDID"}));
}

// Fills the folder with the sorts of entries a file system can hold and expects verify to list the
// same ones as QDir does for files.
void TestAudit::verifyListsOnlyFilesAsOrphans() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QVERIFY(QDir().mkdir(saved() + QStringLiteral("sub")));
    // A link to a folder counts as a folder and is not listed, unlike the link to a file two lines
    // on.
    QVERIFY(QFile::link(saved() + QStringLiteral("sub"), saved() + QStringLiteral("to-sub")));
    QVERIFY(QFile::link(saved() + QStringLiteral("1_a.pdf"), saved() + QStringLiteral("to-file")));
    // The target does not exist. Such a link is neither file nor folder, and it gets into the
    // expected list through QDir::System, like the pipe below.
    QVERIFY(QFile::link(tmp->filePath(QStringLiteral("nowhere")), saved() + QStringLiteral("dangling")));
    QCOMPARE(::mkfifo(QFile::encodeName(saved() + QStringLiteral("pipe")).constData(), 0600), 0);
    QVERIFY(writeFile(saved() + QStringLiteral(".hidden"), "h"));
    QVERIFY(writeFile(saved() + QStringLiteral("stray.pdf"), "s"));

    // What QDir lists as files, hidden and system entries included, less the live rows' names.
    QStringList expected;
    for (const QString &name : QDir(saved()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
        if (name != QLatin1String("1_a.pdf"))
            expected << QStringLiteral("台帳にないファイル: ") + saved() + name;
    // The lines for unknown files come sorted by name, while the folder was read in no particular
    // order.
    std::sort(expected.begin(), expected.end());
    // The five are to-file, dangling, pipe, .hidden and stray.pdf; sub and to-sub are folders. The
    // count guards against a listing that leaves some out and would weaken the comparison.
    QCOMPARE(expected.size(), 5);

    Collected c;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, false, c.output()), int(audit::kProblems));
    QCOMPARE(c.problems, expected);
}

// A file that a registration run moved into the saved folder before it was cut off (its move is
// on the journal, its row never written) is named as such, not as a stranger.
void TestAudit::verifyNamesCutOffRegistrations() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QVERIFY(CreateMoveJournal(ctx->sql));
    JournalledMove move;
    move.sdid = 2;
    move.source = QStringLiteral("b.pdf");
    move.stored = QStringLiteral("2_b.pdf");
    // The state of a run that stopped halfway is built from its parts: a journal entry for number
    // 2 and the file in place, but no row in SD.
    QVERIFY(JournalMove(ctx->sql, move));
    QVERIFY(writeFile(saved() + move.stored, "two"));
    QVERIFY(writeFile(saved() + QStringLiteral("stray.pdf"), "s"));

    Collected c;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, false, c.output()), int(audit::kProblems));
    // Both files lack a row, and the journal alone decides which wording each one gets. The two
    // are still counted as problems.
    QCOMPARE(c.problems,
             (QStringList{QStringLiteral("登録の途中で終了したファイル(次の起動で未処理フォルダに戻します): ") +
                              saved() + move.stored,
                          QStringLiteral("台帳にないファイル: ") + saved() + QStringLiteral("stray.pdf")}));
}

// The register's bytes and the name on disk differ here, so a verify that compared raw bytes would
// report missing files and strangers alike.
void TestAudit::verifyNamesSpelledOtherwise() {
    // Register bytes that are no UTF-8, and a name after a byte-order mark: the program reads them
    // as "f\uFFFD.pdf" and "bom.pdf", and those are the files it looks for.
    const QString replaced = QStringLiteral("f") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".pdf");
    // The files are created under the names as the program reads them, and their stamps are taken
    // from there for the rows below.
    QVERIFY(writeFile(saved() + replaced, "f"));
    QVERIFY(writeFile(saved() + QStringLiteral("bom.pdf"), "b"));
    // The cast puts the bytes into a text column without any check of their encoding. The rows go
    // into SD alone, so these documents have no recorded hash.
    QVERIFY(exec(QStringLiteral("INSERT INTO SD(SDID,SFNA,FTSP) VALUES(1,CAST(X'66FF2E706466' AS TEXT),") +
                 SqlQuote(StoredFileStamp(saved(), replaced)) +
                 QStringLiteral("); INSERT INTO SD(SDID,SFNA,FTSP) VALUES(2,CAST(X'EFBBBF626F6D2E706466' AS TEXT),") +
                 SqlQuote(StoredFileStamp(saved(), QStringLiteral("bom.pdf"))) + QStringLiteral(");")));
    Collected c;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, true, c.output()), int(audit::kOk));
    QCOMPARE(c.problems, QStringList());
    // Two documents without a recorded hash are counted in the summary but are no problem, so the
    // status stays kOk.
    QCOMPARE(c.summary, QStringLiteral("検査 2 件 (削除 0 件)、SHA-256 照合 0 件、ハッシュ未記録 2 件、"
                                       "台帳にないファイル 0 件、問題 0 件"));
}

void TestAudit::verifyFolderSettings_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("status");
    QTest::newRow("slashes") << "/" << int(audit::kOk);
    QTest::newRow("Windows form") << "\\" << int(audit::kOk);
    // The setting is joined to the name as it is: without a separator the name is no file in it.
    QTest::newRow("no separator at the end") << "" << int(audit::kProblems);
}

// Rewrites the folder setting in the given form and runs verify on an otherwise intact register.
void TestAudit::verifyFolderSettings() {
    QFETCH(QString, form);
    QFETCH(int, status);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QString setting = saved();
    // With "/a/b/" as the folder, chopping leaves "/a/b". The slash form gives "/a/b/" again, the
    // Windows form "\a\b\", and the empty form stays at "/a/b".
    setting.chop(1);
    if (!form.isEmpty())
        setting = setting.replace(QLatin1Char('/'), form) + form;
    ctx->sys.data_path = setting;
    Collected c;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, true, c.output()), status);
    if (status == audit::kOk)
        return;
    QCOMPARE(c.problems.size(), 1);
    // Without the separator the name is glued to the folder's, as in "/a/b1_a.pdf", and the line
    // shows the path that was really tried.
    QVERIFY2(c.problems[0].endsWith(QStringLiteral(": ファイルがありません: ") + saved().chopped(1) +
                                    QStringLiteral("1_a.pdf")),
             qPrintable(c.problems[0]));
}

// More documents than one block of files checked together: the lines and the progress still
// come in SDID order.
void TestAudit::verifyManyBlocksInOrder() {
    const int n = 1300;
    // One transaction around the registrations spares a commit for each of the 1300 documents.
    QVERIFY(exec(QStringLiteral("BEGIN;")));
    for (int i = 1; i <= n; ++i)
        QCOMPARE(addDocument(QString::number(i) + QStringLiteral(".pdf"), QByteArray::number(i)), i);
    QVERIFY(exec(QStringLiteral("COMMIT;")));
    QVERIFY(QFile::remove(saved() + QStringLiteral("3.pdf")));
    // "changed" has 7 bytes where "700" has 3, so this document gives a size line and a hash line.
    // With the removed files near both ends that makes four problems.
    QVERIFY(rewriteKeepingTime(saved() + QStringLiteral("700.pdf"), "changed"));
    QVERIFY(QFile::remove(saved() + QStringLiteral("1299.pdf")));

    Collected c;
    audit::Output out = c.output();
    QList<qint64> steps;
    // Progress is reported as a count from 1 to the total. The steps are collected here and
    // compared one by one at the end, so one that is skipped, repeated or out of order fails the
    // test.
    out.progress = [&steps](qint64 i, qint64 total) {
        QCOMPARE(total, qint64(n));
        steps << i;
    };
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, true, out), int(audit::kProblems));
    QCOMPARE(c.problems.size(), 4);
    QVERIFY(c.problems[0].startsWith(QStringLiteral("管理No 3 (3.pdf): ファイルがありません")));
    QVERIFY(c.problems[1].startsWith(QStringLiteral("管理No 700 (700.pdf): サイズが違います")));
    QVERIFY(c.problems[2].startsWith(QStringLiteral("管理No 700 (700.pdf): SHA-256 が違います")));
    QVERIFY(c.problems[3].startsWith(QStringLiteral("管理No 1299 (1299.pdf): ファイルがありません")));
    QCOMPARE(steps.size(), n);
    for (int i = 0; i < n; ++i)
        QCOMPARE(steps[i], qint64(i + 1));
}

// Checks a register from before the trail with a tool that may only read: the lack of the audit
// objects is reported, and the register is left as it was.
void TestAudit::verifyWithoutAuditTables() {
    // The file has to exist before the row is written, because the row's stamp is read from it.
    // With a matching stamp, the missing audit objects are the only problem left.
    QVERIFY(writeFile(saved() + QStringLiteral("1_a.pdf"), "one"));
    sql_data old;
    QVERIFY(layOutOlderRegister(old, QStringLiteral("INSERT INTO SD(SDID,SFNA,FTSP) VALUES(1,'1_a.pdf',") +
                                         SqlQuote(StoredFileStamp(saved(), QStringLiteral("1_a.pdf"))) +
                                         QStringLiteral(");")));
    SqlClose(old);

    QString error;
    // The third argument tells whether the register is opened for writing. With false the missing
    // tables and triggers are not created.
    QVERIFY(backup::openRegister(ctx->sql, ctx->sys, false, &error));
    Collected c;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, true, c.output()), int(audit::kProblems));
    // All missing objects share one line, however many there are.
    QCOMPARE(c.problems.size(), 1);
    QVERIFY(c.problems[0].startsWith(QStringLiteral("監査用の表・トリガーがありません: SD_FILE, SD_HISTORY")));
    QVERIFY(c.summary.contains(QStringLiteral("ハッシュ未記録 1 件")));
    // The tool opened it read-only: nothing was added.
    QCOMPARE(MissingAuditObjects(ctx->sql).size(), audit::TableNames().size() + audit::TriggerNames().size());
}

void TestAudit::verifyFindsEmptiedHistory() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    // Someone with write access drops the guard, empties the history and puts the guard back.
    QVERIFY(exec(QStringLiteral("DROP TRIGGER SD_HISTORY_NO_DELETE; DELETE FROM SD_HISTORY WHERE SDID=1;")));
    // With the trigger back in place, a look at the schema alone finds nothing amiss; the loss has
    // to show in the history itself.
    QVERIFY(CreateAuditObjects(ctx->sql));
    Collected c;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, false, c.output()), int(audit::kProblems));
    QCOMPARE(c.problems.size(), 2);
    // Registering one document leaves three history records, and all three of document 1 were
    // deleted. The gap is reported once as a number, and once for the document that has no history
    // left.
    QVERIFY(c.problems[0].startsWith(QStringLiteral("変更履歴から 3 行が取り除かれています")));
    QVERIFY(c.problems[1].contains(QStringLiteral("管理No 1 ")) &&
            c.problems[1].endsWith(QStringLiteral("変更履歴がありません")));
}

// Sets up the three cases of a document without a hash: live, deleted, and with its file gone. The
// rows are inserted into SD directly, so no file record exists yet.
void TestAudit::recordHashesOfOlderRegister() {
    QVERIFY(writeFile(saved() + QStringLiteral("1_a.pdf"), "one"));
    QVERIFY(writeFile(deleted() + QStringLiteral("2_b.pdf"), "two"));
    QVERIFY(exec(QStringLiteral("INSERT INTO SD(SDID,SFNA) VALUES(1,'1_a.pdf'); INSERT INTO SD(SDID,SFNA,FDEL) "
                                "VALUES(2,'2_b.pdf',1); INSERT INTO SD(SDID,SFNA) VALUES(3,'gone.pdf');")));
    Collected c;
    // The missing file makes the status kProblems but does not stop the run: the other two
    // documents are recorded.
    QCOMPARE(audit::RecordMissingHashes(ctx->sql, ctx->sys, c.output()), int(audit::kProblems));
    QCOMPARE(c.problems.size(), 1);
    QVERIFY(c.problems[0].startsWith(QStringLiteral("管理No 3 (gone.pdf): ファイルがありません")));
    const QHash<qint64, file_record> records = ReadFileRecords(ctx->sql);
    QCOMPARE(records.size(), 2);
    // Records made after the fact are marked LATE. They prove what the file was on that day, not
    // what it was at registration.
    QVERIFY(records[1].LATE && records[2].LATE);
    QCOMPARE(records[2].FSIZ, 3);
    // A second run finds nothing left to record but the missing file.
    Collected again;
    QCOMPARE(audit::RecordMissingHashes(ctx->sql, ctx->sys, again.output()), int(audit::kProblems));
    QVERIFY(again.summary.startsWith(QStringLiteral("ハッシュを記録しました: 0 件 (記録済み 2 件")));
    // The rows were inserted without AITE and FTSP, so all three still having them empty shows
    // that recording hashes writes nothing into SD.
    exec(QStringLiteral("SELECT COUNT(*) FROM SD WHERE SFNA<>'' AND AITE='' AND FTSP='';"));
    QCOMPARE(SqlInt(ctx->sql, 0, 0), 3); // SD untouched
}

// The history command prints one line per record, newest first, and the lines arrive in the same
// list as problems do.
void TestAudit::historyCommand() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QVERIFY(exec(QStringLiteral("UPDATE SD SET TITL='line1\nline2' WHERE SDID=1;")));
    Collected c;
    QCOMPARE(audit::History(ctx->sql, 1, c.output()), int(audit::kOk));
    // Three records from the registration and one for the changed TITL.
    QCOMPARE(c.problems.size(), 4);
    // The line break in the value is shown as an escape, so a record cannot spread over two lines
    // of output.
    QVERIFY(c.problems[0].endsWith(QStringLiteral("\t更新\tTITL\t\"\" → \"line1\\nline2\"")));
    // A bare dash stands for NULL, while an empty text is shown as a pair of quotes.
    QVERIFY(c.problems[3].endsWith(QStringLiteral("\t登録\tSFNA\t- → \"1_a.pdf\"")));
    QCOMPARE(c.summary, QStringLiteral("管理No 1: 変更履歴 4 件"));
    Collected none;
    // A number without a history ends in kProblems, apart from kFailed, which the locked register
    // gives.
    QCOMPARE(audit::History(ctx->sql, 99, none.output()), int(audit::kProblems));
}

// Opening a register that another program holds must fail with the message for that case, and work
// again once it is let go.
void TestAudit::lockedRegister() {
    sqlite3 *other = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(tmp->filePath(kDatabaseFile)).constData(), &other) == SQLITE_OK);
    // An exclusive transaction keeps readers out as well, so even opening for reading fails.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    sql_data s;
    QString error;
    // The last argument is the time to wait for a lock, in milliseconds; 1 keeps the test from
    // sitting out the normal wait.
    QVERIFY(!backup::openRegister(s, ctx->sys, false, &error, 1));
    QCOMPARE(error, backup::lockedMessage());
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY(backup::openRegister(s, ctx->sys, false, &error, 1));
    SqlClose(s);
    // A missing register is never created.
    ctx->sys.db_path = tmp->path() + QStringLiteral("/nowhere/");
    // Opening for writing is the case in which SQLite could create the file, so the refusal is
    // checked with that mode.
    QVERIFY(!backup::openRegister(s, ctx->sys, true, &error, 1));
    QVERIFY(error.startsWith(QStringLiteral("台帳がありません")));
}

void TestAudit::missingRegisterSaysWhereToRun() {
    // The default DBPATH is found from where the tool runs; run beside the program, it finds none.
    ctx->sys.db_path = QStringLiteral(".\\nowhere\\");
    sql_data s;
    QString error;
    QVERIFY(!backup::openRegister(s, ctx->sys, false, &error));
    // The message gives the relative setting twice: resolved against the current folder with
    // forward slashes, so the user sees where it looked, and as it is written in the settings.
    QCOMPARE(error, QStringLiteral("台帳がありません: ") +
                        QDir::current().absoluteFilePath(QStringLiteral("nowhere/")) + kDatabaseFile +
                        QStringLiteral(" (設定の DBPATH .\\nowhere\\ は実行したフォルダから探します。台帳のある作業"
                                       "フォルダ、プログラムを起動するフォルダで実行してください)"));
    // An absolute DBPATH needs no such word.
    ctx->sys.db_path = tmp->path() + QStringLiteral("/nowhere/");
    QVERIFY(!backup::openRegister(s, ctx->sys, false, &error));
    QCOMPARE(error, QStringLiteral("台帳がありません: ") + tmp->path() + QStringLiteral("/nowhere/") + kDatabaseFile);
}

// Exports a register with awkward names, a deleted document and a reason containing a comma, then
// has the result checked by sha256sum and reads the CSV back.
void TestAudit::exportChecksOut() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2 \"q\",x\n.pdf"), "two"), 2);
    QCOMPARE(addDocument(QStringLiteral("3_c.pdf"), "three"), 3);
    QVERIFY(QFile::rename(saved() + QStringLiteral("3_c.pdf"), deleted() + QStringLiteral("3_c.pdf")));
    QVERIFY(exec(QStringLiteral("UPDATE SD SET FDEL=1, CHMM='重複, 再送' WHERE SDID=3;")));
    // A time well in the past shows that the copy keeps the modification time; a copy that got a
    // new one would carry today's.
    const QDateTime written(QDate(2023, 1, 2), QTime(3, 4, 6));
    QFile f(saved() + QStringLiteral("1_a.pdf"));
    QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(written, QFileDevice::FileModificationTime));
    f.close();

    const QString dir = tmp->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(dir)); // an empty folder may be the target
    Collected c;
    QCOMPARE(audit::Export(ctx->sql, ctx->sys, dir, c.output()), int(audit::kOk));
    QCOMPARE(c.problems, QStringList());
    QVERIFY(QFile::exists(dir + QStringLiteral("/files/deleted/3_c.pdf")));
    QCOMPARE(QFileInfo(dir + QStringLiteral("/files/saved/1_a.pdf")).lastModified(), written);
    // Only the export is left beside it.
    QCOMPARE(QDir(tmp->path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                 .filter(QStringLiteral("partial")),
             QStringList());

    const support::Sha256sumCheck check = support::checkSums(dir);
    if (!check.started)
        QSKIP("sha256sum is not installed");
    QVERIFY(check.finished);
    QVERIFY2(check.exitCode == 0, check.report.constData());
    // The three documents account for three of the five lines; the others are further files of the
    // export. The name with a line break has to be written in the list so that sha256sum reads it
    // back.
    QCOMPARE(check.report.count(": OK\n"), 5);

    QFile csv(dir + QStringLiteral("/register.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The CSV is encoded in CP932, not UTF-8, so it has to be converted before it is compared with
    // the texts here.
    const QString text = platform::fromCp932(csv.readAll());
    QVERIFY(text.startsWith(QStringLiteral("No,発行,種別,日付,相手先,金額,備考,処理者,登録日,変更日,ファイル名,削除,"
                                           "削除理由,サイズ,SHA-256,ファイルのサイズ,ファイルのSHA-256,照合\r\n")));
    QVERIFY(text.contains(QStringLiteral("\r\n1,他社,請求書,2024/04/30,テスト商事,5500,,,2024/05/01,,1_a.pdf,0,,3,") +
                          sha256("one") + QStringLiteral(",3,") + sha256("one") + QStringLiteral(",一致\r\n")));
    // The usual CSV rules apply: the field is quoted, quotes inside are doubled, and the line
    // break stays as it is within the quotes.
    QVERIFY(text.contains(QStringLiteral(",\"2 \"\"q\"\",x\n.pdf\",0,,3,")));
    // The comma in the reason forces the quotes; the 5 after it is the recorded size of "three".
    QVERIFY(text.contains(QStringLiteral(",3_c.pdf,1,\"重複, 再送\",5,")));
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    QVERIFY(QFile::exists(dir + QStringLiteral("/history.csv")));
}

void TestAudit::exportReportsRewrittenFiles() {
    // What register.csv ends with for each document: the recorded size and SHA-256, the
    // exported file's, and how they compare.
    struct Expected {
        const char *name;
        QByteArray recorded;
        // A null array, not merely an empty one, stands for "no such value" here and in recorded;
        // the code below tests isNull.
        QByteArray file; // empty: not exported
        const char *comparison;
    };
    const QList<Expected> expected = {
        {"1_a.pdf", "one", "one", "一致"},
        {"2_b.pdf", "two", "TWO", "相違"},             // same size, other content, time kept
        {"3_c.pdf", "three", "three, longer", "相違"}, // other size too
        {"4_d.pdf", QByteArray(), "four", "未記録"},   // from before the audit trail
        {"5_e.pdf", "five", QByteArray(), ""},         // gone
    };
    for (const Expected &e : expected) {
        const QString name = QLatin1String(e.name);
        if (!e.recorded.isNull()) {
            QVERIFY(addDocument(name, e.recorded) > 0);
            continue;
        }
        // Document 4 gets its file and its SD row with a matching stamp but no file record, which
        // is how a document from before the trail looks.
        QVERIFY(writeFile(saved() + name, e.file));
        QVERIFY(exec(QStringLiteral("INSERT INTO SD(SDID,SFNA,FTSP) VALUES(4,'4_d.pdf',") +
                     SqlQuote(StoredFileStamp(saved(), name)) + QStringLiteral(");")));
    }
    // The files are changed after their registration, so the recorded values still describe the
    // old content.
    QVERIFY(rewriteKeepingTime(saved() + QStringLiteral("2_b.pdf"), "TWO"));
    QVERIFY(rewriteKeepingTime(saved() + QStringLiteral("3_c.pdf"), "three, longer"));
    QVERIFY(QFile::remove(saved() + QStringLiteral("5_e.pdf")));

    Collected verify;
    QCOMPARE(audit::Verify(ctx->sql, ctx->sys, true, verify.output()), int(audit::kProblems));
    const QString dir = tmp->filePath(QStringLiteral("out"));
    Collected c;
    QCOMPARE(audit::Export(ctx->sql, ctx->sys, dir, c.output()), int(audit::kProblems));
    // The export reports the files as verify --hash does.
    QCOMPARE(c.problems, verify.problems);
    // One line for document 2, two for document 3 whose size differs as well, and one for the
    // missing document 5. The unrecorded document 4 is no problem.
    QCOMPARE(c.problems.size(), 4);
    QVERIFY2(c.summary.endsWith(QStringLiteral("問題 4 件)")), qPrintable(c.summary));

    QFile csv(dir + QStringLiteral("/register.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // None of the names or values in this test contains a line break, so splitting yields one
    // element for each document.
    const QStringList lines = platform::fromCp932(csv.readAll()).split(QStringLiteral("\r\n"));
    QFile sums(dir + QStringLiteral("/SHA256SUMS"));
    QVERIFY(sums.open(QIODevice::ReadOnly));
    const QByteArray sumsText = sums.readAll();
    for (int i = 0; i < expected.size(); ++i) {
        const Expected &e = expected[i];
        const auto sizeOf = [](const QByteArray &data) {
            return data.isNull() ? QString() : QString::number(data.size());
        };
        const auto hashOf = [](const QByteArray &data) { return data.isNull() ? QString() : sha256(data); };
        // For document 3 this is "3_c.pdf,0,,5,", the recorded hash, ",13,", the file's hash and
        // ",相違". The 0 and the empty field after it are the deletion mark and its reason.
        const QString tail = QLatin1String(e.name) + QStringLiteral(",0,,") + sizeOf(e.recorded) + QLatin1Char(',') +
                             hashOf(e.recorded) + QLatin1Char(',') + sizeOf(e.file) + QLatin1Char(',') +
                             hashOf(e.file) + QLatin1Char(',') + QString::fromUtf8(e.comparison);
        QVERIFY2(lines.at(i + 1).endsWith(tail), qPrintable(lines.at(i + 1) + QStringLiteral("\n") + tail));
        // The file's SHA-256 is the one SHA256SUMS lists.
        if (!e.file.isNull())
            QVERIFY(sumsText.contains(hashOf(e.file).toLatin1() + "  files/saved/" + e.name + '\n'));
    }
}

// Pairs each command with the lock another program holds. BEGIN IMMEDIATE reserves the right to
// write but lets readers go on, while BEGIN EXCLUSIVE shuts out both.
void TestAudit::lockedCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("lock"); // what another program holds
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("summary"); // its beginning

    const QByteArray writing = "BEGIN IMMEDIATE;";
    const QByteArray held = "BEGIN EXCLUSIVE;";
    const QString locked = backup::lockedMessage();
    // Recording hashes has to write, so even a mere writer elsewhere is enough to make it fail.
    QTest::newRow("record-hashes, another program writing")
        << "record-hashes" << writing << int(audit::kFailed) << locked;
    QTest::newRow("record-hashes, register held") << "record-hashes" << held << int(audit::kFailed) << locked;
    // Reading waits for no writer that has not committed yet.
    QTest::newRow("export, another program writing") << "export" << writing << int(audit::kOk) << "書き出しました";
    // The export says first that nothing was left behind and then gives the same reason as the
    // other commands.
    QTest::newRow("export, register held") << "export" << held << int(audit::kFailed)
                                           << QStringLiteral("書き出しに失敗しました (何も残していません): ") + locked;
    QTest::newRow("verify, another program writing") << "verify" << writing << int(audit::kOk) << "検査 1 件";
    QTest::newRow("verify, register held") << "verify" << held << int(audit::kFailed) << locked;
    QTest::newRow("history, register held") << "history" << held << int(audit::kFailed) << locked;
}

void TestAudit::lockedCommands() {
    QFETCH(QString, command);
    QFETCH(QByteArray, lock);
    QFETCH(int, status);
    QFETCH(QString, summary);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    sql_data s;
    QString error;
    // Opened before the lock is taken, because openRegister would itself fail on a held register,
    // as lockedRegister shows. Here the command has to meet the lock. Only record-hashes asks for
    // write access.
    QVERIFY(backup::openRegister(s, ctx->sys, command == QLatin1String("record-hashes"), &error, 1));
    sqlite3 *other = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(tmp->filePath(kDatabaseFile)).constData(), &other) == SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, lock.constData(), nullptr, nullptr, nullptr), SQLITE_OK);

    Collected c;
    int got = audit::kFailed;
    if (command == QLatin1String("record-hashes"))
        got = audit::RecordMissingHashes(s, ctx->sys, c.output());
    else if (command == QLatin1String("export"))
        got = audit::Export(s, ctx->sys, tmp->filePath(QStringLiteral("out")), c.output());
    else if (command == QLatin1String("verify"))
        got = audit::Verify(s, ctx->sys, true, c.output());
    else
        got = audit::History(s, 1, c.output());
    // The other program's lock is dropped and both connections are closed before the checks, since
    // a failing check returns at once and would skip this.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    SqlClose(s);
    QCOMPARE(got, status);
    QVERIFY2(c.summary.startsWith(summary), qPrintable(c.summary));
}

// States for each mode which statement opens the transaction, whether that succeeds, whether a
// read inside it works, and whether the session reports a lock afterwards.
void TestAudit::transactionModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("lock"); // what another program holds
    QTest::addColumn<QString>("begin");   // the statement the debug log shows
    QTest::addColumn<bool>("begins");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("locked"); // SqlLocked once the transaction is over

    const int write = int(SqlTransaction::Mode::Write);
    const int read = int(SqlTransaction::Mode::Read);
    // Taking the write lock at the start makes a writer fail before it has done anything, instead
    // of halfway through its work.
    const QString immediate = QStringLiteral("BEGIN IMMEDIATE;");
    // A plain BEGIN takes no lock in SQLite. It succeeds even while the register is held, and the
    // first read is what fails.
    const QString deferred = QStringLiteral("BEGIN;");
    QTest::newRow("write, free") << write << QByteArray() << immediate << true << true << false;
    QTest::newRow("write, another program writing")
        << write << QByteArray("BEGIN IMMEDIATE;") << immediate << false << false << true;
    QTest::newRow("read, free") << read << QByteArray() << deferred << true << true << false;
    QTest::newRow("read, another program writing")
        << read << QByteArray("BEGIN IMMEDIATE;") << deferred << true << true << false;
    // The rollback at the end does not hide why the read failed.
    QTest::newRow("read, register held") << read << QByteArray("BEGIN EXCLUSIVE;") << deferred << true << false << true;
}

void TestAudit::transactionModes() {
    QFETCH(int, mode);
    QFETCH(QByteArray, lock);
    QFETCH(QString, begin);
    QFETCH(bool, begins);
    QFETCH(bool, reads);
    QFETCH(bool, locked);
    sql_data &s = ctx->sql;
    QStringList log;
    s.log_sql = true;
    // The log collects each statement that is run, which is how the test learns what the
    // transaction opened with.
    s.log = [&log](const QString &line) { log << line; };
    sqlite3 *other = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(tmp->filePath(kDatabaseFile)).constData(), &other) == SQLITE_OK);
    if (!lock.isEmpty())
        QCOMPARE(sqlite3_exec(other, lock.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    {
        // The inner block ends the transaction, so that the checks below see the state after its
        // destructor has run.
        SqlTransaction transaction(s, SqlTransaction::Mode(mode));
        QCOMPARE(transaction.active(), begins);
        if (transaction.active()) {
            s.sql = QStringLiteral("SELECT COUNT(*) FROM SD;");
            QCOMPARE(SqlExec(s), reads);
        }
    }
    // If the transaction began but its read was refused, the rollback that follows succeeds, and
    // it must not replace the recorded reason with its own success.
    QCOMPARE(SqlLocked(s), locked);
    QCOMPARE(s.ok, !locked);
    QCOMPARE(log.value(0), QStringLiteral("(SQL)") + begin);
    // SQLite returns to autocommit once no transaction is open, so a nonzero value shows that the
    // destructor ended what was begun.
    QVERIFY(sqlite3_get_autocommit(s.db)); // nothing left open
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

void TestAudit::exportRefusesNonEmptyFolder() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    const QString dir = tmp->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(dir));
    // A hidden file is enough to make the folder count as not empty; a plain listing would
    // overlook it.
    QVERIFY(writeFile(dir + QStringLiteral("/.keep"), "mine"));
    Collected c;
    QCOMPARE(audit::Export(ctx->sql, ctx->sys, dir, c.output()), int(audit::kFailed));
    // A refused export leaves the folder exactly as it was, with the user's file in it and nothing
    // added.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{".keep"});
    QVERIFY(c.summary.startsWith(QStringLiteral("空でないフォルダには書き出しません")));
}

// Makes the copy fail halfway and checks that neither the target nor an unfinished folder stays
// behind.
void TestAudit::exportFailureLeavesNothing() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "small"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), QByteArray(64 * 1024, 'x')), 2);
    // The file system fills up under the second file: writes past the size limit fail.
    const sighandler_t previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again afterwards. At 16 KiB the first
    // document with its 5 bytes still fits, while the second with 64 KiB does not.
    small.rlim_cur = 16 * 1024;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const QString dir = tmp->filePath(QStringLiteral("out"));
    Collected c;
    const int status = audit::Export(ctx->sql, ctx->sys, dir, c.output());
    // Limit and signal are restored before the first check, because a failing check returns at
    // once and would leave the limit in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    QCOMPARE(status, int(audit::kFailed));
    QVERIFY(c.summary.contains(QStringLiteral("2_b.pdf")));
    QVERIFY(!QFileInfo::exists(dir));
    // What remains is what the working folder held before, hidden entries included.
    QCOMPARE(QDir(tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"Data", "ZEP_DB.SDB"}));
}

namespace {

// A register on `engine` with the folders of its own test folder: documents 1 and 2 registered
// with their hashes (2 deleted), document 3 from before the hashes.
struct EngineFixture {
    support::EngineRegister reg;
    // Refers to the settings inside reg, so it has to be declared after reg, which must exist
    // before the reference is bound.
    system_data &sys = reg.ctx.sys;
    explicit EngineFixture(support::Engine engine) : reg(engine) {
        sys.data_path = reg.dir.path() + QStringLiteral("/保存/");
        sys.del_path = reg.dir.path() + QStringLiteral("/削除/");
        sys.stat_name[0] = QStringLiteral("請求書");
    }
    // Returns false at the first step that fails, so that a test checks the whole setup with a
    // single QVERIFY.
    bool fill() {
        if (!reg.opened || !QDir().mkpath(sys.data_path) || !QDir().mkpath(sys.del_path))
            return false;
        for (const auto &[name, content] : {std::pair{"1_a.pdf", "one"}, {"2_b.pdf", "two"}, {"3_c.pdf", "three"}}) {
            const QString file = QString::fromUtf8(name);
            den_data rec;
            rec.FDTE = QStringLiteral("2024/05/01");
            rec.DATE = QStringLiteral("2024/04/30");
            rec.SFNA = file;
            rec.AITE = QStringLiteral("テスト商事");
            if (!writeFile(sys.data_path + file, content))
                return false;
            // The stamp is read from the stored file, so the file has to be written first.
            rec.FTSP = StoredFileStamp(sys.data_path, file);
            // InsertDocument fills in SDID. The register is new and numbers from 1, so the
            // condition gives documents 1 and 2 a hash and leaves document 3 without one.
            if (!InsertDocument(reg.s, rec) ||
                (rec.SDID < 3 && !RecordStoredFileHash(reg.s, rec.SDID, sys.data_path, file)))
                return false;
        }
        // Moving the file and flagging the row belong together for a deleted document. The title
        // with a line break is set in the same statement, for the history check in
        // commandsOnEitherEngine.
        return QFile::rename(sys.data_path + QStringLiteral("2_b.pdf"), sys.del_path + QStringLiteral("2_b.pdf")) &&
               reg.run(QStringLiteral("UPDATE SD SET FDEL=1, TITL='a\nb' WHERE SDID=2;"));
    }
    // Opens a further session on the same register, as a command line tool would, besides the
    // program's own in reg.s.
    bool open(sql_data &s, bool write, int busyMs = backup::kBusyTimeoutMs) {
        QString error;
        return backup::openRegister(s, sys, write, &error, busyMs);
    }
};

} // namespace

void TestAudit::commandsOnEitherEngine_data() {
    QTest::addColumn<support::Engine>("engine");
    for (const support::Engine engine : support::kEngines)
        QTest::newRow(support::engineName(engine)) << engine;
}

// Runs the commands in turn on one filled register. The expected texts are the same for both
// engines, so any difference between them fails the test.
void TestAudit::commandsOnEitherEngine() {
    QFETCH(support::Engine, engine);
    ZEP_NEED_ENGINE(engine);
    EngineFixture f(engine);
    QVERIFY(f.fill());
    sql_data s;
    QVERIFY(f.open(s, false));

    Collected verified;
    QCOMPARE(audit::Verify(s, f.sys, true, verified.output()), int(audit::kOk));
    QCOMPARE(verified.problems, QStringList());
    QVERIFY2(
        verified.summary.startsWith(QStringLiteral("検査 3 件 (削除 1 件)、SHA-256 照合 2 件、ハッシュ未記録 1 件")),
        qPrintable(verified.summary));

    // NULL shows as "-", an empty text as "".
    Collected history;
    QCOMPARE(audit::History(s, 2, history.output()), int(audit::kOk));
    // The title was set in the statement that deleted the document, so its record has the action
    // 削除 and not 更新.
    const auto titleChanged = [](const QString &line) {
        return line.endsWith(QStringLiteral("\t削除\tTITL\t\"\" → \"a\\nb\""));
    };
    // Searches for the record instead of fixing its position among those of the same statement.
    QVERIFY2(std::any_of(history.problems.cbegin(), history.problems.cend(), titleChanged),
             qPrintable(history.problems.join(QLatin1Char('\n'))));
    QVERIFY(history.problems.constLast().endsWith(QStringLiteral("\t登録\tSFNA\t- → \"2_b.pdf\"")));

    const QString out = f.reg.dir.filePath(QStringLiteral("export"));
    Collected exported;
    QCOMPARE(audit::Export(s, f.sys, out, exported.output()), int(audit::kOk));
    // Document 2 is marked as deleted and has no reason, hence "1,," ahead of its size of 3 bytes.
    QVERIFY(platform::fromCp932(support::readFile(out + QStringLiteral("/register.csv")))
                .contains(QStringLiteral(",2_b.pdf,1,,3,") + sha256("two")));

    Collected kept;
    QCOMPARE(audit::Retention(s, 7, kept.output()), int(audit::kOk));
    SqlClose(s);

    // Recording hashes needs a session opened for writing; the one used so far was for reading and
    // is closed.
    sql_data writer;
    QVERIFY(f.open(writer, true));
    Collected recorded;
    QCOMPARE(audit::RecordMissingHashes(writer, f.sys, recorded.output()), int(audit::kOk));
    QVERIFY2(recorded.summary.startsWith(QStringLiteral("ハッシュを記録しました: 1 件 (記録済み 2 件")),
             qPrintable(recorded.summary));
    // Document 3 was the one without a hash, and its new record is marked as made after the fact.
    QVERIFY(ReadFileRecords(writer).value(3).LATE);
    SqlClose(writer);
}

// Covers the two ways in which a server setting can be wrong: no server to reach, and a database
// that has no register.
void TestAudit::serverRegisterFaults() {
    system_data sys;
    // libpq takes a host that begins with a slash as the folder of a local socket. That folder
    // does not exist, so the connection fails without touching a network.
    sys.db_server = QStringLiteral("host=") + tmp->filePath(QStringLiteral("no-server")) + QStringLiteral(" dbname=x");
    sql_data s;
    QString error;
    QVERIFY(!backup::openRegister(s, sys, false, &error));
    // libpq's reason follows.
    QVERIFY2(error.startsWith(QStringLiteral("データベースサーバーに接続できません: ")) &&
                 error.size() > QStringLiteral("データベースサーバーに接続できません: ").size() + 10,
             qPrintable(error));
    // A failed opening must not leave a session half open, here and after the next attempt.
    QVERIFY(!SqlIsOpen(s));

    // The part above needs no running server, so it comes before this requirement.
    ZEP_NEED_ENGINE(support::Engine::Postgres);
    sys.db_server = support::sharedPgServer().freshDatabase();
    QVERIFY(!backup::openRegister(s, sys, false, &error));
    QVERIFY2(error.startsWith(QStringLiteral("データベースに表 SD がありません: ")), qPrintable(error));
    QVERIFY(!SqlIsOpen(s));
}

// A writer that finds the lock taken gives up after its wait with the usual message, and a reader
// is not held up at all.
void TestAudit::serverWriterWaitIsBounded() {
    ZEP_NEED_ENGINE(support::Engine::Postgres);
    EngineFixture f(support::Engine::Postgres);
    QVERIFY(f.fill());
    // Another PC in the middle of a registration holds the writers' lock.
    sql_data other;
    other.server = f.sys.db_server;
    QVERIFY(SqlOpen(other));
    // The program's own statement for starting to write is used, so the lock is the very one that
    // RecordMissingHashes has to ask for. It stays held until this session is closed.
    other.sql = SqlDialect::postgres().beginWrite();
    QVERIFY(SqlExec(other));

    sql_data s;
    QVERIFY(f.open(s, true, 1));
    // Readers never wait.
    Collected verified;
    QCOMPARE(audit::Verify(s, f.sys, false, verified.output()), int(audit::kOk));
    Collected recorded;
    QCOMPARE(audit::RecordMissingHashes(s, f.sys, recorded.output()), int(audit::kFailed));
    QCOMPARE(recorded.summary, backup::lockedMessage());
    // The refused run must not have recorded anything for document 3, the one that lacks a hash.
    QVERIFY(!ReadFileRecords(s).contains(3));
    SqlClose(other);
    SqlClose(s);
}

// A trigger that is present but switched off protects nothing, so verify has to look beyond its
// mere existence.
void TestAudit::serverTriggerDisabled() {
    ZEP_NEED_ENGINE(support::Engine::Postgres);
    EngineFixture f(support::Engine::Postgres);
    QVERIFY(f.fill());
    // The owner can switch a refusal off; verify says so.
    QVERIFY(f.reg.run(QStringLiteral("ALTER TABLE SD_HISTORY DISABLE TRIGGER SD_HISTORY_NO_DELETE;")));
    sql_data s;
    QVERIFY(f.open(s, false));
    Collected c;
    QCOMPARE(audit::Verify(s, f.sys, false, c.output()), int(audit::kProblems));
    // A disabled trigger is reported in the same words as a missing one, by name.
    QCOMPARE(c.problems, QStringList{QStringLiteral("監査用の表・トリガーがありません: SD_HISTORY_NO_DELETE")});
    SqlClose(s);
}

namespace {

// Puts the process into another time zone until it goes.
class TimeZone {
public:
    // The old value is saved before the new one is set, since members are initialised ahead of the
    // constructor's body.
    explicit TimeZone(const char *zone) : before_(qgetenv("TZ")) { set(zone); }
    // A variable that was not set gives a null array, and it is removed again rather than set to
    // an empty text.
    ~TimeZone() { set(before_.isNull() ? nullptr : before_.constData()); }
    // A copy would put the old zone back a second time, at the end of its own life and perhaps in
    // the middle of another's.
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    // Changing the variable alone is not enough: tzset makes the C library read it again. A null
    // pointer removes the variable.
    static void set(const char *zone) {
        if (zone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    QByteArray before_;
};

// "SDID:TZOF" of every row of SD_FILE, NULL as "-".
QStringList offsets(support::EngineRegister &reg) {
    // A failed query yields the entry "unreadable", so a comparison fails with that word instead
    // of seeing an empty table.
    if (!reg.run(QStringLiteral("SELECT SDID,COALESCE(CAST(TZOF AS TEXT),'-') FROM SD_FILE ORDER BY SDID;")))
        return {QStringLiteral("unreadable")};
    QStringList rows;
    for (int r = 0; r < reg.s.row_count; ++r)
        rows << SqlText(reg.s, 0, r) + QLatin1Char(':') + SqlText(reg.s, 1, r);
    return rows;
}

} // namespace

void TestAudit::verifyInAnotherTimeZone_data() { commandsOnEitherEngine_data(); }

// Shows that a stamp recorded with its offset from UTC can be compared in any zone, while one
// without is read in the zone of the running process.
void TestAudit::verifyInAnotherTimeZone() {
    QFETCH(support::Engine, engine);
    ZEP_NEED_ENGINE(engine);
    EngineFixture f(engine);
    QVERIFY(f.fill()); // registered in Tokyo's time (the tests' zone): 1 and 2 with their offset
    // Document 3's record is made after the fact: with its offset only where the stamp shows
    // which it was made in (not one made in another zone, or by hand).
    QVERIFY(f.reg.run(QStringLiteral("UPDATE SD SET FTSP='2001/01/01 0:00:00' WHERE SDID=3;")));
    // The late record for document 3 is made while its stamp of 2001 does not fit the file, so the
    // offset it was made in cannot be told and stays empty.
    sql_data writer;
    QVERIFY(f.open(writer, true));
    Collected recorded;
    QCOMPARE(audit::RecordMissingHashes(writer, f.sys, recorded.output()), int(audit::kOk));
    SqlClose(writer);
    // Nine hours of 3600 seconds give 32400 for the two documents registered in Tokyo's time.
    QCOMPARE(offsets(f.reg),
             (QStringList{QStringLiteral("1:32400"), QStringLiteral("2:32400"), QStringLiteral("3:-")}));
    // Its stamp set right again, it is compared in this process's zone, as every stamp was.
    QVERIFY(f.reg.run(QStringLiteral("UPDATE SD SET FTSP=") +
                      SqlQuote(StoredFileStamp(f.sys.data_path, QStringLiteral("3_c.pdf"))) +
                      QStringLiteral(" WHERE SDID=3;")));

    // Opened once and used in both zones, so the second run differs from the first in nothing but
    // the process's time zone.
    sql_data s;
    QVERIFY(f.open(s, false));
    {
        // The zone lasts until the end of this block, so the verification after it runs in the
        // original one again.
        const TimeZone newYork("America/New_York");
        Collected c;
        QCOMPARE(audit::Verify(s, f.sys, true, c.output()), int(audit::kProblems));
        // The stamps recorded with their offset still match; the one without keeps the old rule.
        QCOMPARE(c.problems.size(), 1);
        // New York is 13 or 14 hours behind Tokyo, so the stamp worked out there for document 3
        // differs from the recorded one although the file is untouched.
        QVERIFY2(c.problems[0].startsWith(QStringLiteral("管理No 3 (3_c.pdf): タイムスタンプが違います")),
                 qPrintable(c.problems[0]));
    }
    // Back in the zone the stamps were made in, the same register has no problem.
    Collected home;
    QCOMPARE(audit::Verify(s, f.sys, true, home.output()), int(audit::kOk));
    SqlClose(s);
}

void TestAudit::fileTableGainsOffsets_data() { commandsOnEitherEngine_data(); }

// Takes the offset column away, then checks that a reading tool copes without it and that the
// program adds it.
void TestAudit::fileTableGainsOffsets() {
    QFETCH(support::Engine, engine);
    ZEP_NEED_ENGINE(engine);
    EngineFixture f(engine);
    QVERIFY(f.fill());
    // The file table as it was before offsets were kept.
    QVERIFY(f.reg.run(QStringLiteral("DROP INDEX SD_FILE_HASH; ALTER TABLE SD_FILE DROP COLUMN TZOF;")));
    QVERIFY(!ReadFileTableAdditions(f.reg.s).offsets);
    // Closed so that OpenDatabase below can open the same session afresh, which is when the column
    // and the index are added.
    QVERIFY(SqlClose(f.reg.s));

    // A tool that only reads leaves it so, and verify compares as before.
    sql_data s;
    QVERIFY(f.open(s, false));
    Collected c;
    // The missing column is not counted as a problem, and the stamps are compared in this
    // process's zone, where they were made.
    QCOMPARE(audit::Verify(s, f.sys, true, c.output()), int(audit::kOk));
    SqlClose(s);

    // Opened by the program, it gains the column (old rows without an offset) and the index.
    QVERIFY(OpenDatabase(f.reg.s, f.sys, f.reg.ui));
    // The session also notes in file_offsets that the column is there, besides what the table
    // itself shows.
    const FileTableAdditions added = ReadFileTableAdditions(f.reg.s);
    QVERIFY(added.offsets && added.hashIndex && f.reg.s.file_offsets);
    // Nothing is made up for the old records: their offset stays NULL. Document 3 has no line, as
    // it has no file record yet.
    QCOMPARE(offsets(f.reg), (QStringList{QStringLiteral("1:-"), QStringLiteral("2:-")}));
    // A record made now has its offset, also one made after the fact whose stamp shows it.
    Collected recorded;
    QCOMPARE(audit::RecordMissingHashes(f.reg.s, f.sys, recorded.output()), int(audit::kOk));
    // Unlike in verifyInAnotherTimeZone, document 3's stamp fits its file in this zone, so the
    // offset is known and recorded.
    QCOMPARE(offsets(f.reg).last(), QStringLiteral("3:32400"));
    // Opening again adds nothing more.
    QVERIFY(CreateAuditObjects(f.reg.s));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAudit)
#include "tst_audit.moc"
