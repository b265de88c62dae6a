/*
 * Checks the change history of a document from the menu action that opens it to the cells, colours
 * and heading it shows. One test drives the main form once per database engine: it registers a
 * document, changes it by SQL, lists it, opens the history from the row menu, then checks both the
 * grid's model and the rows ReadHistory returns. The other hands the window a session that was
 * never opened and expects a placeholder row. Both run in a temporary folder that is made current
 * before the test body starts.
 */
#include "core/context.h"
#include "db/audit_records.h"
#include "db/document_table.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "history/fmhistory.h"
#include "history/historymodel.h"
#include "mainwin/mainform.h"
#include "support/clock.h"
#include "support/engines.h"
#include "support/files.h"
#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using support::Engine;

class HistoryWindowTest : public QObject {
    Q_OBJECT
    FakeInteraction ui_;
    QTemporaryDir *dir_ = nullptr;

private slots:
    // Qt Test runs init() and cleanup() around each data row, not once per function, so every
    // engine starts in an empty folder and dir_ is replaced before its next use.
    void init() {
        dir_ = new QTemporaryDir;
        QVERIFY(QDir::setCurrent(dir_->path()));
    }
    void cleanup() { delete dir_; }

    void openedFromTheRowMenu_data() { support::addEngineColumn(); }
    void openedFromTheRowMenu();
    void emptyHistory();
};

void HistoryWindowTest::openedFromTheRowMenu() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    if (engine == Engine::Postgres) // the settings file beside the program names the server
        QVERIFY(support::writeFile(dir_->filePath(QStringLiteral("ZEP_SET.ini")),
                                   "[SYS]\r\nDBSERVER=" + support::sharedPgServer().freshDatabase().toUtf8() + "\r\n"));
    // The search's default period ends today: the document's dates and "today" come from one clock.
    const support::FixedNow now(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59)));
    TMainForm form(ui_, {dir_->path(), {}});
    form.show();
    QTRY_VERIFY(form.initialised());
    ZepContext &ctx = form.context();
    QCOMPARE(SqlIsOpen(ctx.sql), true);
    QCOMPARE(ctx.sql.pg != nullptr, engine == Engine::Postgres);
    den_data rec;
    rec.FDTE = rec.DATE = datetext::today();
    rec.SFNA = QStringLiteral("1_a.pdf");
    rec.AITE = QStringLiteral("テスト商事");
    QVERIFY(InsertDocument(ctx.sql, rec));
    // The doubled quote is SQL's escape for a single one, so the stored name is Rock'n商会, as the
    // check on column 4 expects. SDID=1 is the document just inserted, the first in a new
    // database.
    ctx.sql.sql = QStringLiteral("UPDATE SD SET AITE='Rock''n商会' WHERE SDID=1;");
    QVERIFY(SqlExec(ctx.sql));
    form.pbtPdfListClick();
    QCOMPARE(ctx.result_list.size(), 1);

    QCOMPARE(form.PopupMenu->actions().size(), 4);
    QCOMPARE(form.N4->text(), QStringLiteral("変更履歴"));
    form.N4->trigger();
    TfmHistory *window = form.historyWindow();
    QTRY_VERIFY(window->isVisible());
    HistoryModel *model = window->historyModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The insert accounts for one row and the update for one more, since it changed a single
    // column.
    QCOMPARE(model->rowCount(), 2);
    // Newest first.
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("更新"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("AITE"));
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("テスト商事"));
    QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("Rock'n商会"));
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("登録"));
    QCOMPARE(model->index(1, 4).data().toString(), QStringLiteral("1_a.pdf"));
    // What the grid shows empty is told apart: a value before registration is none at all.
    bool read = false;
    // The flag is separate from the list, so a failed read cannot pass for a document without
    // history.
    const QList<history_row> rows = ReadHistory(ctx.sql, 1, &read);
    QVERIFY(read);
    QCOMPARE(rows.size(), 2);
    QVERIFY(!rows[0].beforeNull && !rows[0].afterNull);
    QVERIFY(rows[1].beforeNull);
    QVERIFY(!rows[1].afterNull);
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("日時"));
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(0x3A, 0x57, 0x75));
    QCOMPARE(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xFF, 0xC0));
    QCOMPARE(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFB, 0xF0));
    // The green 0xC0FFC0 follows the current row: row 0 had it at first, while row 1 had 0xFFFBF0.
    // Making column 2 of row 1 current must also recolour that row's column 0.
    window->grid()->setCurrentIndex(model->index(1, 2));
    QCOMPARE(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xFF, 0xC0));
    QVERIFY(window->heading()->text().contains(QStringLiteral("管理No 1")));
    window->pbtCloseClick();
    QVERIFY(!window->isVisible());
    form.pbtCloseClick();
}

void HistoryWindowTest::emptyHistory() {
    sql_data s; // never opened: the history cannot be read
    TfmHistory window(s);
    window.showDocument(5, QStringLiteral("5_x.pdf"));
    QAbstractItemModelTester tester(window.historyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A row count of 1 does not by itself mean that there is history; the grey background and the
    // heading's text tell the placeholder from a real entry.
    QCOMPARE(window.historyModel()->rowCount(), 1); // the blank grey row
    QCOMPARE(window.historyModel()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 128, 128));
    QVERIFY(window.heading()->text().contains(QStringLiteral("変更履歴がありません")));
}

QTEST_MAIN(HistoryWindowTest)
#include "tst_historywindow.moc"
