/*
 * Tests what happens between the fields of the edit dialog and the place where the edited record
 * is kept: a row of the register or an entry in the list of pending files. Typically a test opens
 * a register with one record through openWith, puts the record into ctx.work_data, changes some
 * EditFields and calls SaveEdit, then reads the row back with rowOf. FakeInteraction takes the
 * user's place, collecting messages and questions and giving prepared answers. Some tests run on
 * SQLite and on PostgreSQL, because the two treat a row changed by someone else differently. The
 * program also has a second role: started with --editor, it acts as one of two processes editing
 * the same row.
 */
#include "core/context.h"
#include "core/datetext.h"
#include "core/editrules.h"
#include "core/searchquery.h"
#include "db/document_table.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "support/engines.h"
#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using support::Engine;

// The edit dialog's rules without a window: loading and storing, the checks of 設定 in their
// order, and where the edited record goes.
class TestEditRules : public QObject {
    Q_OBJECT
    QTemporaryDir *tmp = nullptr;

    static den_data stored();
    static EditFields valid();
    bool openWith(ZepContext &ctx, den_data &rec, Engine engine = Engine::Sqlite);
    static den_data rowOf(ZepContext &ctx, qint64 sdid);

private slots:
    // Qt Test calls init and cleanup around each test function and each of its data rows, so every
    // row starts with an empty folder and a new register.
    void init();
    void cleanup();
    void loadAndStore();
    void listIndexNoneKeepsField();
    void checks_data();
    void checks();
    void reasonLayout_data();
    void reasonLayout();
    void saveStoredDocument_data();
    void saveStoredDocument();
    void editAfterAnotherSession_data();
    void editAfterAnotherSession();
    void twoProcessesEditOneRow();
    void editKeepsWhatAnotherProgramWrote();
    void failedUpdateKeepsEverything_data();
    void failedUpdateKeepsEverything();
    void savePendingFile_data();
    void savePendingFile();
    void storedDates_data();
    void storedDates();
    void typedAmountAndDateReachTheRow_data();
    void typedAmountAndDateReachTheRow();
    void refusedAmountKeepsTheRow_data();
    void refusedAmountKeepsTheRow();
};

void TestEditRules::init() { tmp = new QTemporaryDir; }

// Deleting the object removes the folder with the register in it.
void TestEditRules::cleanup() {
    delete tmp;
    tmp = nullptr;
}

// Almost all fields have a value that differs from the default, so a field lost on the way shows
// up. The SDID of 17 lasts only until the record is inserted: the register gives its own number, 1
// in a new one.
den_data TestEditRules::stored() {
    den_data rec;
    rec.SDID = 17;
    rec.STAT = 3;
    rec.FDTE = QStringLiteral("2024/03/05");
    rec.SFNA = QStringLiteral("20240305_12000_取引先A_17_invoice.pdf");
    rec.DATE = QStringLiteral("2024/03/01");
    rec.AITE = QStringLiteral("取引先A");
    rec.TITL = QStringLiteral("3月分");
    rec.USER = QStringLiteral("佐藤");
    rec.PRIC = 12000;
    rec.JITA = 1;
    rec.CDTE = QStringLiteral("2024/04/01");
    rec.FTSP = QStringLiteral("2024/03/05 9:00:00");
    rec.INVO = 1;
    rec.CHMM = QStringLiteral("重複");
    // The record counts as deleted, so a search finds it only with incDel set, and tests about
    // live rows have to clear this first.
    rec.FDEL = true;
    rec.mark = true;
    return rec;
}

// A starting point for tests that change single fields: both dates exist, 2024 being a leap year,
// and there is an amount and a counterparty.
EditFields TestEditRules::valid() {
    EditFields f;
    f.fdte = QStringLiteral("2024/03/05");
    f.date = QStringLiteral("2024/02/29");
    f.aite = QStringLiteral("取引先B");
    f.pric = QStringLiteral("500");
    return f;
}

// Shared by the tests that must hold on each engine: one row per engine, named after it.
void addEngineColumn() {
    QTest::addColumn<Engine>("engine");
    for (Engine e : support::kEngines)
        QTest::newRow(support::engineName(e)) << e;
}

// Opens a new register and puts rec into it; afterwards rec.SDID is the number of its row. For
// SQLite the file lies in the test's folder, for PostgreSQL a new database is made on the shared
// server. The context's ui must be a FakeInteraction, as the cast below doesn't check it.
bool TestEditRules::openWith(ZepContext &ctx, den_data &rec, Engine engine) {
    ctx.sys.db_path = tmp->path() + QLatin1Char('/');
    if (engine == Engine::Postgres)
        ctx.sys.db_server = support::sharedPgServer().freshDatabase();
    // The order matters: the insert is tried only once the register is open, and a failure of
    // either ends the setup.
    if (!OpenDatabase(ctx.sql, ctx.sys, *ctx.ui) || !InsertDocument(ctx.sql, rec))
        return false;
    const bool ok = UpdateDocument(ctx.sql, rec);             // CDTE, CHMM and FDEL as the record has them
    static_cast<FakeInteraction *>(ctx.ui)->messages.clear(); // the register's creation
    return ok;
}

// Reads a row by column position, so it relies on the order of the columns in SD, from SDID at 0
// to FDEL at 14. If the statement fails or doesn't give exactly one row, the record returned has
// its default values, and comparisons with real data fail.
den_data TestEditRules::rowOf(ZepContext &ctx, qint64 sdid) {
    ctx.sql.sql = QStringLiteral("SELECT * FROM SD WHERE SDID=%1;").arg(sdid);
    den_data rec;
    if (SqlExec(ctx.sql) && ctx.sql.row_count == 1) {
        rec.SDID = SqlInt(ctx.sql, 0, 0);
        rec.STAT = SqlInt(ctx.sql, 1, 0);
        rec.FDTE = SqlText(ctx.sql, 2, 0);
        rec.SFNA = SqlText(ctx.sql, 3, 0);
        rec.DATE = SqlText(ctx.sql, 4, 0);
        rec.AITE = SqlText(ctx.sql, 5, 0);
        rec.TITL = SqlText(ctx.sql, 6, 0);
        rec.USER = SqlText(ctx.sql, 7, 0);
        rec.PRIC = SqlInt(ctx.sql, 8, 0);
        rec.JITA = SqlInt(ctx.sql, 9, 0);
        rec.CDTE = SqlText(ctx.sql, 10, 0);
        rec.FTSP = SqlText(ctx.sql, 11, 0);
        rec.INVO = SqlInt(ctx.sql, 12, 0);
        rec.CHMM = SqlText(ctx.sql, 13, 0);
        rec.FDEL = SqlInt(ctx.sql, 14, 0) != 0;
    }
    return rec;
}

void TestEditRules::loadAndStore() {
    const den_data rec = stored();
    const EditFields f = EditFieldsOf(rec);
    // The amount becomes plain digits without separators, the form in which an untouched field is
    // read back.
    QCOMPARE(f.pric, QStringLiteral("12000"));
    QCOMPARE(f.stat, 3);
    QCOMPARE(f.chmm, rec.CHMM);

    EditFields changed = f;
    changed.fdte = QStringLiteral("2024/03/06");
    changed.jita = 0;
    changed.stat = 9;
    changed.date = QStringLiteral("2024/02/29");
    // Characters that tend to break on the way: a quote, the wildcards of LIKE, a bar, and an
    // emoji that takes two UTF-16 units.
    changed.aite = QStringLiteral("O'Brien 100%_|😀");
    changed.pric = QStringLiteral("-500");
    // 300 characters, to show that a long remark is kept whole.
    changed.titl = QString(300, QChar(0x5099));
    changed.user = QStringLiteral("新しい人");
    changed.invo = 0;
    changed.chmm = QStringLiteral("誤登録");
    // Stores into a copy of the full record, so the fields the dialog doesn't have can be compared
    // with the original below.
    den_data out = rec;
    StoreEditFields(changed, out);
    QCOMPARE(out.FDTE, changed.fdte);
    QCOMPARE(out.JITA, 0);
    QCOMPARE(out.STAT, 9);
    QCOMPARE(out.DATE, changed.date);
    QCOMPARE(out.AITE, changed.aite);
    QCOMPARE(out.PRIC, -500);
    QCOMPARE(out.TITL, changed.titl);
    QCOMPARE(out.USER, changed.user);
    QCOMPARE(out.INVO, 0);
    QCOMPARE(out.CHMM, changed.chmm);
    // What the dialog does not show stays.
    QCOMPARE(out.SDID, rec.SDID);
    QCOMPARE(out.SFNA, rec.SFNA);
    QCOMPARE(out.CDTE, rec.CDTE);
    QCOMPARE(out.FTSP, rec.FTSP);
    QCOMPARE(out.FDEL, rec.FDEL);
    QCOMPARE(out.mark, rec.mark);

    // Amounts as users type them (ReadAmount); an empty field is 0.
    const QList<QPair<const char *, int>> amounts = {{"1,000", 1000}, {"９９", 99}, {"", 0}, {"7 ", 7}, {" 7", 7}};
    for (const auto &[text, value] : amounts) {
        // The same record is used for all amounts, so the empty text has to turn the 99 before it
        // into 0, not just leave the field alone.
        changed.pric = QString::fromUtf8(text);
        StoreEditFields(changed, out);
        QVERIFY2(out.PRIC == value, text);
    }
}

void TestEditRules::listIndexNoneKeepsField() {
    den_data rec = stored();
    EditFields f = EditFieldsOf(rec);
    // -1 is the index of a list with nothing selected. It must not be stored as a value; the
    // record keeps its 1, 3 and 1.
    f.jita = f.stat = f.invo = -1;
    StoreEditFields(f, rec);
    QCOMPARE(rec.JITA, 1);
    QCOMPARE(rec.STAT, 3);
    QCOMPARE(rec.INVO, 1);
}

// In each row, answer is what the user would reply to the question about a missing amount, and
// asked tells whether that question may appear at all. An empty message means none is shown.
void TestEditRules::checks_data() {
    QTest::addColumn<QString>("fdte");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("aite");
    QTest::addColumn<QString>("pric");
    QTest::addColumn<bool>("fnarule");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("message");

    const QString good = QStringLiteral("2024/03/05");
    const QString none;
    QTest::newRow("all valid") << good << good << "甲"
                               << "1" << true << true << true << false << none;
    QTest::newRow("blank registration date") << "    /  /  " << good << "甲"
                                             << "1" << true << true << false << false << "処理日が有効ではありません";
    // Both dates, the counterparty and the amount are all missing or wrong, and only the first
    // fault is reported.
    QTest::newRow("registration date checked first")
        << "0000/01/01"
        << "    /  /  "
        << ""
        << "0" << true << true << false << false << "処理日が有効ではありません";
    // The last rule can be switched off with fnarule, but the dates are checked either way.
    QTest::newRow("slip date empty after the scan")
        << good << "    /  /  "
        << "甲"
        << "1" << false << true << false << false << "伝票日が有効ではありません";
    // 2023 is no leap year, so the day does not exist although its format is right.
    QTest::newRow("29 February of a common year")
        << good << "2023/02/29"
        << "甲"
        << "1" << false << true << false << false << "伝票日が有効ではありません";
    QTest::newRow("29 February of a leap year") << good << "2024/02/29"
                                                << "甲"
                                                << "1" << false << true << true << false << none;
    QTest::newRow("year 0") << good << "0000/01/01"
                            << "甲"
                            << "1" << false << true << false << false << "伝票日が有効ではありません";
    // With the rule off, neither a zero amount nor an empty counterparty matters, and nothing is
    // asked.
    QTest::newRow("rule off: no amount, no counterparty") << good << good << ""
                                                          << "0" << false << false << true << false << none;
    QTest::newRow("thousands comma is an amount: no question") << good << good << "甲"
                                                               << "1,000" << true << false << true << false << none;
    // Saying no to the question ends the checks without a message, so the empty counterparty isn't
    // mentioned.
    QTest::newRow("zero amount, cancelled: no message") << good << good << ""
                                                        << "0" << true << false << false << true << none;
    QTest::newRow("full-width digits are an amount") << good << good << "甲"
                                                     << "９９" << true << false << true << false << none;
    QTest::newRow("yen sign and 円") << good << good << "甲"
                                     << "¥12,000円" << true << false << true << false << none;
    const QString badAmount = QStringLiteral("金額が有効ではありません");
    // Text that can't be read as an amount must be refused: taken as 0 it would only lead to the
    // question about a missing amount, and a yes would store the wrong number.
    QTest::newRow("decimal amount refused, not taken as 0") << good << good << "甲"
                                                            << "12.5" << true << true << false << false << badAmount;
    QTest::newRow("amount refused with the rule off too") << good << good << "甲"
                                                          << "100円也" << false << true << false << false << badAmount;
    // 2,147,483,648 is one more than the largest 32-bit int, so the separators are fine but the
    // value doesn't fit.
    QTest::newRow("amount beyond 32 bits refused") << good << good << "甲"
                                                   << "2,147,483,648" << false << true << false << false << badAmount;
    QTest::newRow("amount refused before the question") << good << good << ""
                                                        << "abc" << true << true << false << false << badAmount;
    QTest::newRow("dates checked before the amount")
        << good << "2024/02/30"
        << "甲"
        << "abc" << true << true << false << false << "伝票日が有効ではありません";
    // Blanks in place of leading zeros are accepted here; storedDates shows how they are filled in
    // when the date is stored.
    QTest::newRow("slip date with blanks passes") << good << "2024/ 3/ 5"
                                                  << "甲"
                                                  << "1" << true << true << true << false << none;
    // An empty field counts as 0 and not as a bad amount, so it leads to the question.
    QTest::newRow("empty amount") << good << good << "甲"
                                  << "" << true << false << false << true << none;
    // Only 0 counts as missing; a credit of -500 raises no question.
    QTest::newRow("negative amount is an amount") << good << good << "甲"
                                                  << "-500" << true << false << true << false << none;
    // The user says yes to the zero amount, and then the next check finds the empty counterparty.
    // Both a question and a message appear.
    QTest::newRow("no counterparty after the question")
        << good << good << ""
        << "0" << true << true << false << true << "相手先を入力して下さい";
    // The amount of 10 needs no question, so the counterparty's message comes alone.
    QTest::newRow("no counterparty with an amount")
        << good << good << ""
        << "10" << true << true << false << false << "相手先を入力して下さい";
    // The counterparty is not checked for characters that file names can't hold; here it passes as
    // typed.
    QTest::newRow("characters Windows refuses in names") << good << good << "a\\b/c:d*e?f\"g<h>i|j"
                                                         << "10" << true << true << true << false << none;
}

void TestEditRules::checks() {
    QFETCH(QString, fdte);
    QFETCH(QString, date);
    QFETCH(QString, aite);
    QFETCH(QString, pric);
    QFETCH(bool, fnarule);
    QFETCH(bool, answer);
    QFETCH(bool, ok);
    QFETCH(bool, asked);
    QFETCH(QString, message);

    EditFields f;
    f.fdte = fdte;
    f.date = date;
    f.aite = aite;
    f.pric = pric;
    FakeInteraction ui;
    // Only one answer is prepared, as the checks ask at most one question.
    ui.confirmAnswers = {answer};
    const EditCheck check = CheckEditFields(f, fnarule, ui);
    QCOMPARE(check == EditCheck::Passed, ok);
    // Only a refused amount asks for the focus on the amount.
    QCOMPARE(check == EditCheck::AmountRefused, message == QStringLiteral("金額が有効ではありません"));
    QCOMPARE(ui.confirms, asked ? QStringList{QStringLiteral("金額を入力しなくて宜しいですか？")} : QStringList{});
    // The checks stop at the first fault, so there is never more than one message.
    QCOMPARE(ui.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(ui.messages[0].text, message);
        QCOMPARE(ui.messages[0].caption, QStringLiteral("データ編集"));
    }
}

// The reason layout needs both: a stored document, its SDID not 0, and the list of deleted
// documents. A pending file has no row yet, so it gets the normal layout whatever the list is set
// to.
void TestEditRules::reasonLayout_data() {
    QTest::addColumn<int>("sdid");
    QTest::addColumn<int>("delList");
    QTest::addColumn<bool>("reason");
    QTest::newRow("stored, live list") << 5 << 0 << false;
    QTest::newRow("stored, deleted list") << 5 << 1 << true;
    QTest::newRow("pending, live list") << 0 << 0 << false;
    QTest::newRow("pending while the deleted list is set") << 0 << 1 << false;
}

void TestEditRules::reasonLayout() {
    QFETCH(int, sdid);
    QFETCH(int, delList);
    QFETCH(bool, reason);
    den_data rec;
    rec.SDID = sdid;
    QCOMPARE(UsesReasonLayout(rec, delList), reason);
}

void TestEditRules::saveStoredDocument_data() { addEngineColumn(); }

void TestEditRules::saveStoredDocument() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    den_data rec = stored();
    QVERIFY(openWith(ctx, rec, engine));
    // SaveEdit works on ctx.work_data, the record as it was read, and finds out what changed by
    // comparing the fields with it.
    ctx.work_data = rec;

    EditFields f = EditFieldsOf(rec);
    f.aite = QStringLiteral("O'Brien & 100%_|😀");
    f.pric = QStringLiteral("-500");
    f.chmm = QStringLiteral("二重登録のため");
    QStringList log;
    // Logging is on only around SaveEdit, so the setup before it and the reading back after it
    // don't count as statements of the save.
    ctx.sql.log_sql = true;
    ctx.sql.log = [&log](const QString &line) { log << line; };
    QCOMPARE(SaveEdit(ctx, f), EditSave::Saved);
    ctx.sql.log_sql = false;
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(ctx.work_data.AITE, f.aite);
    // The one statement: on SQLite only the key in its WHERE; on a server every value read too.
    QCOMPARE(log.size(), 1);
    // Three fields were changed, so only three columns are set. The quote in the name is doubled
    // for SQL, while % and _ stay as they are, since this is a value and no pattern.
    const QString update =
        QStringLiteral("(SQL)UPDATE SD SET AITE='O''Brien & 100%_|😀',PRIC=-500,CHMM='二重登録のため' "
                       "WHERE SDID=1");
    // On the server the WHERE also compares the values read, so the update finds no row if someone
    // has changed it in between.
    if (engine == Engine::Sqlite)
        QCOMPARE(log[0], update + QLatin1Char(';'));
    else
        QVERIFY2(log[0].startsWith(update + QStringLiteral(" AND ")), qPrintable(log[0]));

    const den_data row = rowOf(ctx, rec.SDID);
    QCOMPARE(row.AITE, f.aite);
    QCOMPARE(row.PRIC, -500);
    QCOMPARE(row.CHMM, f.chmm);
    // The stamp, the change date and the deleted flag stay as they were.
    QCOMPARE(row.FTSP, rec.FTSP);
    QCOMPARE(row.CDTE, rec.CDTE);
    QCOMPARE(row.FDEL, rec.FDEL);
    QCOMPARE(row.SFNA, rec.SFNA);
}

void TestEditRules::editKeepsWhatAnotherProgramWrote() {
    FakeInteraction ui;
    ZepContext ctx(&ui);
    den_data rec = stored();
    QVERIFY(openWith(ctx, rec));
    // The row as another program left it: bytes that are no UTF-8, numbers stored as text, a
    // type outside the list, NULLs.
    ctx.sql.sql = QStringLiteral("UPDATE SD SET STAT='abc',SFNA=CAST(X'FF612E706466' AS TEXT),"
                                 "AITE=CAST(X'E6A0AAFE' AS TEXT),USER=NULL,PRIC=' 1500',JITA='1',CHMM=NULL "
                                 "WHERE SDID=%1;")
                      .arg(rec.SDID);
    QVERIFY(SqlExec(ctx.sql));
    // Takes the stored bytes as hex, without any conversion to text that could hide a difference.
    // typeof tells NULL from an empty text and the text '1' from the number 1. A failed query
    // gives an empty list, which the size check below catches.
    auto columns = [&ctx, &rec] {
        ctx.sql.sql = QStringLiteral("SELECT typeof(STAT)||hex(STAT),hex(FDTE),hex(SFNA),hex(DATE),hex(AITE),"
                                     "hex(TITL),typeof(USER),typeof(PRIC)||hex(PRIC),typeof(JITA)||hex(JITA),"
                                     "hex(CDTE),hex(FTSP),hex(INVO),typeof(CHMM),hex(FDEL) FROM SD WHERE SDID=%1;")
                          .arg(rec.SDID);
        QStringList values;
        if (SqlExec(ctx.sql))
            for (int c = 0; c < 14; ++c)
                values << SqlText(ctx.sql, c, 0);
        return values;
    };
    const QStringList before = columns();
    QCOMPARE(before.size(), 14);

    // The edit dialog is opened on the searched row and only the remark is changed.
    SearchConditions c;
    c.start = QStringLiteral("2000/01/01");
    c.end = QStringLiteral("2099/12/31");
    // The stored record is marked deleted, so the search would leave it out without this.
    c.incDel = rec.FDEL;
    QVERIFY(RunSearch(ctx.sql, c, ctx.result_list));
    QCOMPARE(ctx.result_list.size(), 1);
    // The record comes from the search, as in the program, so the odd values have already been
    // turned into plain text and numbers. Writing those back would change the row.
    ctx.work_data = ctx.result_list.at(0);
    EditFields f = EditFieldsOf(ctx.work_data);
    f.titl = QStringLiteral("新しい備考");
    QCOMPARE(SaveEdit(ctx, f), EditSave::Saved);

    QStringList expected = before;
    // Position 5 is TITL in the query above. SQLite's hex() gives capital letters, hence toUpper.
    // The other thirteen values must be exactly as before.
    expected[5] = QString::fromLatin1(f.titl.toUtf8().toHex().toUpper());
    QCOMPARE(columns(), expected);

    // Saving without a change writes nothing at all.
    ctx.work_data = ctx.result_list.at(0);
    // Changes the title directly in the row, so that the record in memory is out of date. A save
    // that wrote the unchanged fields anyway would put the old title back, so the x has to
    // survive.
    ctx.sql.sql = QStringLiteral("UPDATE SD SET TITL='x' WHERE SDID=%1;").arg(rec.SDID);
    QVERIFY(SqlExec(ctx.sql));
    QCOMPARE(SaveEdit(ctx, EditFieldsOf(ctx.work_data)), EditSave::Saved);
    QCOMPARE(rowOf(ctx, rec.SDID).TITL, QStringLiteral("x"));
}

void TestEditRules::editAfterAnotherSession_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("before");  // written before the row is read: how it reads
    QTest::addColumn<QString>("between"); // written by another session after the row was read
    QTest::addColumn<bool>("refusedOnServer");

    // Plain UTF-8 literals keep the table short; they become QString when the rows are added.
    struct Case {
        const char *name;
        const char *before;
        const char *between;
        bool refused;
    };
    // The last field says whether a server refuses the save. On SQLite all of these cases are
    // saved, since its WHERE holds only the key.
    const Case cases[] = {
        {"same row, the field being edited", "", "UPDATE SD SET AITE='他の人' WHERE SDID=%1;", true},
        {"same row, another field", "", "UPDATE SD SET TITL='他の人' WHERE SDID=%1;", true},
        {"same row deleted", "", "UPDATE SD SET FDEL=1,CDTE='2024/05/01' WHERE SDID=%1;", true},
        {"same row, released", "", "UPDATE SD SET FTSP='2024/05/01 9:00:00' WHERE SDID=%1;", true},
        {"another row", "", "UPDATE SD SET AITE='他の人' WHERE SDID=%2;", false},
        {"nothing", "", "", false},
        // Values that read back as something else still count as the values read.
        {"NULLs read as empty and 0", "UPDATE SD SET CHMM=NULL,CDTE=NULL,PRIC=NULL,INVO=NULL WHERE SDID=%1;", "",
         false},
        {"type beyond an int reads as 0", "UPDATE SD SET STAT=3000000000 WHERE SDID=%1;", "", false},
        {"deleted flag 2 reads as deleted", "UPDATE SD SET FDEL=2 WHERE SDID=%1;", "", false},
        {"quotes and backslashes", "UPDATE SD SET TITL='O''Brien \\ 100%_' WHERE SDID=%1;", "", false},
    };
    // Combines each engine with each case, naming the rows like "engine: case" so that a failure
    // shows both.
    for (Engine e : support::kEngines)
        for (const Case &c : cases)
            QTest::addRow("%s: %s", support::engineName(e), c.name)
                << e << QString::fromUtf8(c.before) << QString::fromUtf8(c.between) << c.refused;
}

// The edit dialog is opened on a row; another session (another PC) writes before 設定.
void TestEditRules::editAfterAnotherSession() {
    QFETCH(Engine, engine);
    QFETCH(QString, before);
    QFETCH(QString, between);
    QFETCH(bool, refusedOnServer);
    ZEP_NEED_ENGINE(engine);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    den_data rec = stored();
    // The row starts as a live one, so that its deletion by the other session is a real change.
    rec.FDEL = false;
    QVERIFY(openWith(ctx, rec, engine));
    // A second row, to show that a write to another row neither blocks this save nor is touched by
    // it.
    den_data second = stored();
    QVERIFY(InsertDocument(ctx.sql, second));
    QCOMPARE(second.SDID, rec.SDID + 1);
    // %1 stands for the edited row, %2 for the other one.
    const auto statement = [&rec, &second](QString text) {
        // replace does nothing where a marker is absent, while QString::arg would warn, and some
        // statements name only one of the rows. The text is taken by value, so the table's string
        // stays as it was.
        return text.replace(QLatin1String("%1"), QString::number(rec.SDID))
            .replace(QLatin1String("%2"), QString::number(second.SDID));
    };
    ctx.sql.sql = statement(before);
    // An empty text means there is nothing to prepare, so no statement is run.
    QVERIFY(before.isEmpty() || SqlExec(ctx.sql));

    // The row as the list reads it.
    ctx.sql.sql = QStringLiteral("SELECT * FROM SD WHERE SDID=%1;").arg(rec.SDID);
    // Fills the list from the rows themselves, because the list also has to know the values as the
    // database gave them. NULL and 3000000000 read as an empty text and 0, and must still match
    // the row when it is saved.
    QVERIFY(SqlSelect(ctx.sql, [&ctx](const SqlRow &row) { ctx.result_list.appendRow(row); }));
    QCOMPARE(ctx.result_list.size(), 1);
    ctx.work_data = ctx.result_list.at(0);

    sql_data other; // another PC
    // A failing QVERIFY returns from the function at once; the guard closes the second connection
    // on that way out too.
    const auto closeOther = qScopeGuard([&other] { SqlClose(other); });
    QVERIFY(OpenDatabase(other, ctx.sys, ui));
    other.sql = statement(between);
    QVERIFY(between.isEmpty() || SqlExec(other));
    // The row as the other session left it. After a refusal it has to look exactly like this.
    const den_data afterOther = rowOf(ctx, rec.SDID);

    // The edit always touches the counterparty. In the first case that is also the field the other
    // session changed.
    const EditFields f = [&] {
        EditFields fields = EditFieldsOf(ctx.work_data);
        fields.aite = QStringLiteral("この端末");
        return fields;
    }();
    // A copy from before the save, since SaveEdit may change ctx.work_data.
    const den_data read = ctx.work_data;
    // SQLite never refuses here: the same write by another session is followed by a normal save.
    const bool refused = refusedOnServer && engine == Engine::Postgres;
    // Opening the second connection may have left messages; only those of the save should count.
    ui.messages.clear();
    QCOMPARE(SaveEdit(ctx, f), refused ? EditSave::ChangedElsewhere : EditSave::Saved);
    if (refused) {
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].text, QStringLiteral("他の端末で変更されています"));
        QCOMPARE(ui.messages[0].caption, QStringLiteral("データ編集"));
        // The dialog keeps the record as read, and the row keeps what the other session wrote.
        QCOMPARE(ctx.work_data.AITE, read.AITE);
        const den_data row = rowOf(ctx, rec.SDID);
        QCOMPARE(row.AITE, afterOther.AITE);
        QCOMPARE(row.TITL, afterOther.TITL);
        QCOMPARE(row.FDEL, afterOther.FDEL);
        QCOMPARE(row.FTSP, afterOther.FTSP);
    } else {
        QVERIFY(ui.messages.isEmpty());
        // On SQLite this holds even where the other session changed the same field: the later save
        // wins.
        QCOMPARE(rowOf(ctx, rec.SDID).AITE, f.aite);
    }
    // The other row is never touched by this edit.
    QCOMPARE(rowOf(ctx, second.SDID).AITE,
             between.contains(QLatin1String("SDID=%2")) ? QStringLiteral("他の人") : second.AITE);
}

namespace {

// One editor of the two-process test, run as a process of its own: reads row `sdid` of the
// register on `server`, says "read" and waits for a line on its input, then saves its own
// counterparty. Exit code 0 when saved, 3 when refused as changed elsewhere, 2 on any other fault.
int editor(const QString &server, qint64 sdid, const QString &aite) {
    // Uses a FakeInteraction as well, since a process run by a test has nobody to answer a dialog.
    FakeInteraction ui;
    ZepContext ctx(&ui);
    ctx.sys.db_server = server;
    if (!OpenDatabase(ctx.sql, ctx.sys, ui))
        return 2;
    ctx.sql.sql = QStringLiteral("SELECT * FROM SD WHERE SDID=") + QString::number(sdid) + QLatin1Char(';');
    SqlSelect(ctx.sql, [&ctx](const SqlRow &row) { ctx.result_list.appendRow(row); });
    // The result of the select isn't looked at by itself: an error leaves the list empty, and that
    // ends here too.
    if (ctx.result_list.size() != 1)
        return 2;
    ctx.work_data = ctx.result_list.at(0);
    // Qt::endl flushes the output. Without that the word could stay in the buffer while this
    // process waits for its input, and the parent would wait for it in vain.
    QTextStream(stdout) << "read" << Qt::endl;
    // Blocks here with the row already read, until the parent has seen that both editors got this
    // far.
    QTextStream(stdin).readLine();
    EditFields f = EditFieldsOf(ctx.work_data);
    f.aite = aite;
    switch (SaveEdit(ctx, f)) {
    case EditSave::Saved:
        return 0;
    case EditSave::ChangedElsewhere:
        // A refusal counts only if the record in memory still has the counterparty that was read;
        // if the new one had slipped into it, the code is 2.
        return f.aite == aite && ctx.work_data.AITE != aite ? 3 : 2;
    default:
        return 2;
    }
}

} // namespace

// Two PCs edit the same row at once: both have read it before either saves. One saves, the
// other is refused, and the row holds the one saved edit whole.
void TestEditRules::twoProcessesEditOneRow() {
    // Needs a server, since only there is the second save refused.
    ZEP_NEED_ENGINE(Engine::Postgres);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    den_data rec = stored();
    QVERIFY(openWith(ctx, rec, Engine::Postgres));

    const QStringList names = {QStringLiteral("端末A"), QStringLiteral("端末B")};
    QList<QProcess *> editors;
    for (const QString &name : names) {
        auto *process = new QProcess(this);
        // Keeps error output out of the channel read below, where a stray warning would be taken
        // for the answer "read".
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setReadChannel(QProcess::StandardOutput);
        // Starts this same program again. With its own name the arguments come to five, which is
        // what main looks for.
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--editor"), ctx.sys.db_server, QString::number(rec.SDID), name});
        editors << process;
    }
    // Both have read the row before either may save.
    for (QProcess *process : std::as_const(editors)) {
        // Some bytes arriving doesn't mean a whole line is there, so this waits until one is. It
        // also ends when the process has died; the line is then empty and the comparison below
        // fails.
        while (!process->canReadLine() && process->state() != QProcess::NotRunning)
            process->waitForReadyRead(60000);
        QCOMPARE(process->readLine().trimmed(), QByteArray("read"));
    }
    for (QProcess *process : std::as_const(editors)) {
        // The go is given only in this second loop. Sent in the first one, it could let one editor
        // save before the other had read, and then nothing would conflict.
        process->write("go\n");
        process->closeWriteChannel();
    }
    QList<int> codes;
    for (QProcess *process : std::as_const(editors)) {
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        codes << process->exitCode();
    }
    qDeleteAll(editors);
    // Either process may win the race, so the codes are put in order before they are compared: one
    // 0 for saved and one 3 for refused.
    std::sort(codes.begin(), codes.end());
    QCOMPARE(codes, (QList<int>{0, 3}));

    const den_data row = rowOf(ctx, rec.SDID);
    // Which name it is depends on the winner, but it must be one of the two, whole, with the other
    // columns as they were.
    QVERIFY2(names.contains(row.AITE), qPrintable(row.AITE));
    QCOMPARE(row.TITL, rec.TITL);
    QCOMPARE(row.PRIC, rec.PRIC);
    // One change of the counterparty in the history: from the value both read to the one saved.
    ctx.sql.sql = QStringLiteral("SELECT BVAL,AVAL FROM SD_HISTORY WHERE SDID=") + QString::number(rec.SDID) +
                  QStringLiteral(" AND COLN='AITE';");
    QVERIFY(SqlExec(ctx.sql));
    // A second entry would mean that the refused save had left a trace in the history.
    QCOMPARE(ctx.sql.row_count, 1);
    QCOMPARE(SqlText(ctx.sql, 0, 0), rec.AITE);
    QCOMPARE(SqlText(ctx.sql, 1, 0), row.AITE);
}

void TestEditRules::failedUpdateKeepsEverything_data() {
    // The two rows fail in different ways: a locked register is refused by SQLite with a reason,
    // while a closed one never gets as far as SQLite and has none to give.
    QTest::addColumn<bool>("locked");
    QTest::newRow("register locked by another program") << true;
    QTest::newRow("register closed") << false;
}

void TestEditRules::failedUpdateKeepsEverything() {
    QFETCH(bool, locked);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    den_data rec = stored();
    QVERIFY(openWith(ctx, rec));
    ctx.work_data = rec;

    sqlite3 *other = nullptr;
    if (locked) {
        const QByteArray path = QFile::encodeName(tmp->filePath(kDatabaseFile));
        QCOMPARE(sqlite3_open(path.constData(), &other), SQLITE_OK);
        // Holds the whole file until the rollback below, so the save on the first connection can't
        // write.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
        QVERIFY(SqlClose(ctx.sql));
    }

    EditFields f = EditFieldsOf(rec);
    f.aite = QStringLiteral("変更後");
    QCOMPARE(SaveEdit(ctx, f), EditSave::UpdateFailed);
    QCOMPARE(ui.messages.size(), 1);
    // SQLite's reason follows when SQLite refused the statement.
    QCOMPARE(ui.messages[0].text, locked ? QStringLiteral("データを更新できませんでした\ndatabase is locked (5)")
                                         : QStringLiteral("データを更新できませんでした"));
    QCOMPARE(ui.messages[0].caption, QStringLiteral("データ編集"));
    // The record in memory must not run ahead of the row, or the next save would take the change
    // as already stored.
    QCOMPARE(ctx.work_data.AITE, rec.AITE);

    // The lock has to go, or the register has to be opened again, before the row can be read to
    // show that it is unchanged.
    if (other) {
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    } else {
        QVERIFY(SqlOpen(ctx.sql));
    }
    QCOMPARE(rowOf(ctx, rec.SDID).AITE, rec.AITE);
}

// changedIndex is the entry expected to take the edit, or -1 if none may. The list has three
// entries, so 3 is the first index past its end.
void TestEditRules::savePendingFile_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("changedIndex");
    QTest::newRow("current row") << 1 << 1;
    QTest::newRow("first row") << 0 << 0;
    QTest::newRow("index past the end") << 3 << -1;
    QTest::newRow("no current row") << -1 << -1;
}

void TestEditRules::savePendingFile() {
    QFETCH(int, index);
    QFETCH(int, changedIndex);
    FakeInteraction ui;
    ZepContext ctx(&ui); // no register: a pending file never touches it
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"}) {
        den_data rec;
        rec.SFNA = QString::fromLatin1(name);
        rec.FDTE = QStringLiteral("2024/03/05");
        ctx.pending_list.append(rec);
    }
    // A copy from before the save; the file names are compared with it afterwards.
    const QList<den_data> before = ctx.pending_list;
    ctx.pending_index = index;
    // qBound keeps the lookup inside the list, so the rows with index 3 and -1 still have a record
    // to edit: the last and the first.
    ctx.work_data = ctx.pending_list.value(qBound(0, index, 2));
    // An SDID of 0 is what marks the record as a pending file and keeps the save away from the
    // register.
    ctx.work_data.SDID = 0;

    EditFields f = EditFieldsOf(ctx.work_data);
    f.date = QStringLiteral("2024/02/29");
    f.aite = QStringLiteral("取引先A");
    // An index outside the list is no error: the save succeeds and no entry changes.
    QCOMPARE(SaveEdit(ctx, f), EditSave::Saved);
    QVERIFY(ui.messages.isEmpty());
    for (int i = 0; i < ctx.pending_list.size(); ++i) {
        const den_data &rec = ctx.pending_list[i];
        QCOMPARE(rec.SFNA, before[i].SFNA);
        // The entry that took the edit is also marked; the others keep their empty fields and stay
        // unmarked.
        QCOMPARE(rec.mark, i == changedIndex);
        QCOMPARE(rec.AITE, i == changedIndex ? f.aite : QString());
        QCOMPARE(rec.DATE, i == changedIndex ? f.date : QString());
    }
}

void TestEditRules::storedDates_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("as it should be") << "2024/03/05"
                                     << "2024/03/05";
    QTest::newRow("blank in the month") << "2024/ 3/05"
                                        << "2024/03/05";
    QTest::newRow("blanks in month and day") << "2024/ 3/ 5"
                                             << "2024/03/05";
    // Blanks at the front of the year become zeros too: 24 is stored as 0024 and not completed to
    // 2024.
    QTest::newRow("short year") << "  24/03/05"
                                << "0024/03/05";
    QTest::newRow("year 1") << "   1/ 1/ 1"
                            << "0001/01/01";
    // A text that is no date is kept as typed; the checks of 設定 refuse it.
    QTest::newRow("no date") << "2024/02/30"
                             << "2024/02/30";
    QTest::newRow("empty mask") << "    /  /  "
                                << "    /  /  ";
}

void TestEditRules::storedDates() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // The two ways treat a text that is no date differently: CheckedDateText gives an empty
    // string, while storing keeps what was typed.
    QCOMPARE(CheckedDateText(typed), CheckDateText(typed) ? stored : QString());
    EditFields f = valid();
    // The same text goes into both date fields, as both are stored by the same rule.
    f.fdte = f.date = typed;
    den_data rec;
    StoreEditFields(f, rec);
    QCOMPARE(rec.FDTE, stored);
    QCOMPARE(rec.DATE, stored);
}

void TestEditRules::typedAmountAndDateReachTheRow_data() { addEngineColumn(); }

void TestEditRules::typedAmountAndDateReachTheRow() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    den_data rec = stored();
    rec.PRIC = 100;
    QVERIFY(openWith(ctx, rec, engine));
    ctx.work_data = rec;
    EditFields f = EditFieldsOf(rec);
    // The yen sign, the digits and the comma are all full-width and must arrive as the number
    // 12000.
    f.pric = QStringLiteral("￥１２，０００");
    f.date = QStringLiteral("2024/ 3/ 5");
    QCOMPARE(SaveEdit(ctx, f), EditSave::Saved);
    const den_data row = rowOf(ctx, rec.SDID);
    QCOMPARE(row.PRIC, 12000);
    QCOMPARE(row.DATE, QStringLiteral("2024/03/05"));
    // The record in memory gets the date in its stored form too, so it matches the row for the
    // next edit.
    QCOMPARE(ctx.work_data.DATE, QStringLiteral("2024/03/05"));

    // A search of that one day finds the row.
    SearchConditions c;
    // Start and end are the same day, so the row is found only if its date was stored in the full
    // form, with zeros for the blanks.
    c.start = c.end = QStringLiteral("2024/03/05");
    c.incDel = rec.FDEL;
    QVERIFY(RunSearch(ctx.sql, c, ctx.result_list));
    QCOMPARE(ctx.result_list.size(), 1);
}

// An SDID other than 0 sends the save towards the register, and 0 towards the pending list. The
// amount must be refused before either is touched.
void TestEditRules::refusedAmountKeepsTheRow_data() {
    QTest::addColumn<qint64>("sdid");
    QTest::newRow("stored document") << qint64(17);
    QTest::newRow("pending file") << qint64(0);
}

void TestEditRules::refusedAmountKeepsTheRow() {
    QFETCH(qint64, sdid);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    den_data rec = stored();
    rec.PRIC = 100;
    QVERIFY(openWith(ctx, rec));
    // The same record is put in both places, so whichever way the save goes, a change that got
    // through would be seen.
    ctx.pending_list.append(rec);
    // stored() sets the mark, and it has to be off here, because a saved pending entry is
    // recognised by it.
    ctx.pending_list[0].mark = false;
    ctx.pending_index = 0;
    ctx.work_data = rec;
    ctx.work_data.SDID = sdid;
    EditFields f = EditFieldsOf(ctx.work_data);
    f.pric = QStringLiteral("100.5");
    // A valid change beside the bad amount: it must not be stored on its own either.
    f.aite = QStringLiteral("変更後");
    ui.confirms.clear(); // the register's creation
    QCOMPARE(SaveEdit(ctx, f), EditSave::AmountRefused);
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].text, QStringLiteral("金額が有効ではありません"));
    QCOMPARE(ui.messages[0].caption, QStringLiteral("データ編集"));
    // A refused amount is not taken as 0, so the question about a missing amount doesn't come up.
    QVERIFY(ui.confirms.isEmpty());
    QCOMPARE(ctx.work_data.PRIC, 100);
    QCOMPARE(ctx.work_data.AITE, rec.AITE);
    // Row, record and pending entry are all checked, as a refusal must leave each of them at 100.
    QCOMPARE(rowOf(ctx, rec.SDID).PRIC, 100);
    QCOMPARE(rowOf(ctx, rec.SDID).AITE, rec.AITE);
    QVERIFY(!ctx.pending_list[0].mark);
    QCOMPARE(ctx.pending_list[0].PRIC, 100);
}

int main(int argc, char **argv) {
    // Created before the roles part, as the editor process needs the application object too.
    QCoreApplication app(argc, argv);
    // The five arguments are the program, the switch, the server, the row and the counterparty.
    // This has to come before qExec, which would take them for options of its own.
    if (argc == 5 && qstrcmp(argv[1], "--editor") == 0)
        return editor(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong(),
                      QString::fromLocal8Bit(argv[4]));
    TestEditRules test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_editrules.moc"
