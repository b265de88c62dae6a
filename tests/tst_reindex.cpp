/*
 * Runs audit::Reindex on a small register in a temporary folder and compares its return code,
 * summary, problem list and the rows it leaves in SD_TEXT. init() opens a new register with four
 * documents before each test, and cleanup() takes it down again. Statements and their results
 * share the one session ctx->sql, so a result has to be read before the next run() replaces it.
 * Two of the tests call reindex() twice, because what a second run skips or picks up depends on
 * the rows the first one left.
 */
#include "audit/reindex.h"
#include "core/context.h"
#include "core/textrecord.h"
#include "db/document_table.h"
#include "db/sd_columns.h"
#include "db/session.h"
#include "db/text_table.h"
#include "fakeinteraction.h"
#include "support/auditoutput.h"
#include "support/docdraw.h"
#include "support/files.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// zep-audit reindex: the stored documents' text read into the register.
class TestReindex : public QObject {
    Q_OBJECT
    QTemporaryDir *tmp = nullptr;
    FakeInteraction ui;
    // Its database file lies inside tmp, so it is created after tmp and deleted before it.
    ZepContext *ctx = nullptr;

    QString saved() const { return tmp->filePath(QStringLiteral("保存")); }
    QString deleted() const { return tmp->filePath(QStringLiteral("削除")); }
    bool run(const QString &statement) {
        ctx->sql.sql = statement;
        return SqlExec(ctx->sql);
    }
    // Writes the SD row alone and makes no file, which lets a test register a document whose file
    // does not exist.
    bool addDocument(qint64 sdid, const QString &name, bool fdel = false) {
        return run(QStringLiteral("INSERT INTO SD(SDID,SFNA,FDEL) VALUES(%1,%2,%3);")
                       .arg(sdid)
                       .arg(SqlQuote(name))
                       .arg(fdel ? 1 : 0));
    }
    // The Output is built from the caller's object, so problems and summary can be read there
    // after the run. An empty progress function is the default; a test passes one to act in the
    // middle of a run.
    int reindex(support::CollectedOutput &collected, const audit::ReindexOptions &options = {},
                const std::function<void(qint64, qint64)> &progress = {}) {
        audit::Output out = collected.output();
        out.progress = progress;
        return audit::Reindex(ctx->sql, ctx->sys, options, out);
    }
    // Gives one text per row, such as "3||text|" and the version for a row without a number.
    // SqlText takes the column first and the row second. A failed SELECT gives "<failed>" instead
    // of an empty list, so it is not mistaken for a table without rows.
    QStringList textRows() {
        QStringList rows;
        if (!run(QStringLiteral("SELECT SDID,REGNO,SOURCE,VERS FROM SD_TEXT ORDER BY SDID;")))
            return {QStringLiteral("<failed>")};
        for (int r = 0; r < ctx->sql.row_count; ++r)
            rows << QStringList{SqlText(ctx->sql, 0, r), SqlText(ctx->sql, 1, r), SqlText(ctx->sql, 2, r),
                                SqlText(ctx->sql, 3, r)}
                        .join(QLatin1Char('|'));
        return rows;
    }

private slots:
    void init();
    void cleanup();
    void readsEveryDocumentWithoutText();
    void secondRunReadsOnlyWhatIsLeft();
    void stoppedRunGoesOnNextTime();
    void registerWithoutAuditTables();
};

void TestReindex::init() {
    tmp = new QTemporaryDir;
    QVERIFY(tmp->isValid());
    QVERIFY(QDir().mkpath(saved()));
    QVERIFY(QDir().mkpath(deleted()));
    ctx = new ZepContext(&ui);
    // The paths in sys end in a slash, while saved() and deleted() have none; the order matters
    // too, as OpenDatabase is handed sys and needs db_path set.
    ctx->sys.data_path = saved() + QLatin1Char('/');
    ctx->sys.del_path = deleted() + QLatin1Char('/');
    ctx->sys.db_path = tmp->path() + QLatin1Char('/');
    QVERIFY(OpenDatabase(ctx->sql, ctx->sys, ui));
    // 1: an invoice; 2: a deleted one (its file in the deleted folder); 3: no document; 4: its
    // file is gone.
    QVERIFY(support::drawPdf(saved() + QStringLiteral("/1_a.pdf"), {support::reiwaInvoicePage()}));
    // Two pages, the first with its own title, so that a test can tell this document from the
    // first and check that reading goes past page one.
    QVERIFY(
        support::drawPdf(deleted() + QStringLiteral("/2_b.pdf"), {support::reiwaInvoicePage(QStringLiteral("見積書")),
                                                                  {{QStringLiteral("二頁目の備考"), {50, 50}, 10}}}));
    QVERIFY(support::makeFile(saved() + QStringLiteral("/3_c.txt"), "plain text"));
    QVERIFY(addDocument(1, QStringLiteral("1_a.pdf")));
    QVERIFY(addDocument(2, QStringLiteral("2_b.pdf"), true));
    QVERIFY(addDocument(3, QStringLiteral("3_c.txt")));
    QVERIFY(addDocument(4, QStringLiteral("4_d.pdf")));
}

void TestReindex::cleanup() {
    delete ctx;
    delete tmp;
}

void TestReindex::readsEveryDocumentWithoutText() {
    support::CollectedOutput out;
    // Document 4 alone turns the result into kProblems; the other three are still recorded, as the
    // rows below and the count of 3 in the summary show.
    QCOMPARE(reindex(out), int(audit::kProblems));
    QCOMPARE(out.problems.size(), 1);
    QVERIFY2(out.problems[0].startsWith(QStringLiteral("管理No 4 (4_d.pdf): 読めません")), qPrintable(out.problems[0]));
    const QString version = QString::number(kTextReaderVersion);
    QCOMPARE(textRows(), (QStringList{"1|T7123456789012|text|" + version, "2|T7123456789012|text|" + version,
                                      "3||text|" + version}));
    const TextRow first = ReadTextRow(ctx->sql, 1);
    QVERIFY2(first.body.contains(QStringLiteral("請求書")), qPrintable(first.body));
    QVERIFY(first.body.contains(QLatin1Char('\n')));
    // Compared as one string, so the order of the addr, tel and zip parts counts as well as their
    // values.
    QCOMPARE(first.issuer, QStringLiteral("addr:1000001/1-1 tel:0300000000 zip:1000001"));
    // Every page, each after a form feed.
    QVERIFY(ReadTextRow(ctx->sql, 2).body.contains(QStringLiteral("\f二頁目の備考")));
    // The file holds "plain text", yet the body stays empty. The document has its row all the same
    // and is one of the three in the summary.
    QVERIFY(ReadTextRow(ctx->sql, 3).body.isEmpty());
    QVERIFY2(out.summary.startsWith(QStringLiteral("本文を記録しました: 3 件")), qPrintable(out.summary));
}

void TestReindex::secondRunReadsOnlyWhatIsLeft() {
    support::CollectedOutput first;
    reindex(first);
    // A typed number, a row of an older reader and one written by hand with four columns.
    QVERIFY(WriteTypedRegistration(ctx->sql, 1, QStringLiteral("T1111111111111")));
    // Version 0 makes rows 1 and 2 due for reading again, and the old body shows afterwards
    // whether that happened. Row 3 keeps the current version and is left alone, which gives the 2
    // in the second summary.
    QVERIFY(run(QStringLiteral("UPDATE SD_TEXT SET VERS=0,BODY='古い' WHERE SDID IN (1,2);")));
    QVERIFY(addDocument(5, QStringLiteral("5_e.pdf")));
    QVERIFY(run(QStringLiteral("INSERT INTO SD_TEXT(SDID,REGNO,SOURCE,BODY) VALUES(5,'','text','ＡＢＣ');")));
    QVERIFY(run(QStringLiteral("UPDATE SD_TEXT SET VERS=") + QString::number(kTextReaderVersion) +
                QStringLiteral(" WHERE SDID=5;")));

    support::CollectedOutput second;
    QCOMPARE(reindex(second), int(audit::kProblems)); // 4 is still missing
    QVERIFY2(second.summary.startsWith(QStringLiteral("本文を記録しました: 2 件")), qPrintable(second.summary));
    // Document 1 is read again, but a typed number outranks the T7123456789012 printed in its
    // file.
    QCOMPARE(ReadTextRow(ctx->sql, 1).regno, QStringLiteral("T1111111111111"));
    QCOMPARE(ReadTextRow(ctx->sql, 1).source, QStringLiteral("typed"));
    QVERIFY(ReadTextRow(ctx->sql, 2).body.contains(QStringLiteral("見積書")));
    // The INSERT named no fold. It reads back with the full-width capitals as plain small letters,
    // followed by two line feeds.
    QCOMPARE(ReadTextRow(ctx->sql, 5).fold, QStringLiteral("abc\n\n"));
}

// A run stopped half-way (as by a kill between two commits) keeps what it wrote; the next goes
// on with the rest.
void TestReindex::stoppedRunGoesOnNextTime() {
    std::atomic<bool> cancel{false};
    audit::ReindexOptions options;
    // With one thread, few documents can be under way when the flag is set, so the run stops
    // before all three are written.
    options.threads = 1;
    options.cancel = &cancel;
    support::CollectedOutput first;
    // The first progress call sets the flag. The options hold its address, so cancel has to live
    // as long as the run.
    reindex(first, options, [&cancel](qint64, qint64) { cancel = true; });
    const qsizetype kept = textRows().size();
    QVERIFY(kept >= 1);
    QVERIFY2(kept < 3, qPrintable(first.summary));
    support::CollectedOutput second;
    QCOMPARE(reindex(second), int(audit::kProblems));
    QCOMPARE(textRows().size(), 3);
    // The two runs together record three documents: if the first kept 1, the second reports 2.
    QVERIFY(second.summary.startsWith(QStringLiteral("本文を記録しました: ") + QString::number(3 - kept)));
}

// A register another program laid out (SD alone) gains the audit and text tables first.
void TestReindex::registerWithoutAuditTables() {
    // The session has to be closed before its file is removed. SqlOpen then starts on an empty
    // file, where the SD statement creates the one table.
    SqlClose(ctx->sql);
    QVERIFY(QFile::remove(tmp->filePath(QString(kDatabaseFile))));
    ctx->sql.db_dir = ctx->sys.db_path;
    ctx->sql.db_file = kDatabaseFile;
    QVERIFY(SqlOpen(ctx->sql));
    QVERIFY(run(sd::createTableStatement()));
    QVERIFY(addDocument(1, QStringLiteral("1_a.pdf")));
    support::CollectedOutput out;
    // kOk, since the single document registered here has its file; the missing one from init()
    // went with the old database.
    QCOMPARE(reindex(out), int(audit::kOk));
    QCOMPARE(textRows().size(), 1);
    // A number corrected afterwards is in the history.
    QVERIFY(WriteTypedRegistration(ctx->sql, 1, QStringLiteral("T1111111111111")));
    // Exactly one entry: the typed correction is counted, and the number the run stored itself
    // adds none.
    QVERIFY(run(QStringLiteral("SELECT COUNT(*) FROM SD_HISTORY WHERE COLN='REGNO';")));
    QCOMPARE(SqlText(ctx->sql, 0, 0), QStringLiteral("1"));
}

QTEST_MAIN(TestReindex)
#include "tst_reindex.moc"
