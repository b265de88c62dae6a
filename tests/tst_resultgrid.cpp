/*
 * Drives a real TMainForm in a temporary working folder, through mouse events and direct calls of
 * its click handlers, and checks the grid model, the status bar, the result list and the messages
 * shown. addDocument() writes straight to the table, so a document reaches the grid only with the
 * next search. Results come newest first: row 0 is the document added last, and the row numbers in
 * the tests count back from there. The result list belongs to the form's context, and references
 * to it stay good from one search to the next.
 */
#include "core/changecheck.h"
#include "core/context.h"
#include "core/datetext.h"
#include "db/document_table.h"
#include "fakeinteraction.h"
#include "mainwin/mainform.h"
#include "mainwin/resultmodel.h"
#include "support/engines.h"
#include "support/files.h"
#include "support/modeltester.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTableView>
#include <QtTest>
#include <sqlite3.h>

// The main window's search, result grid and change check as a user drives them.
class ResultGridTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void searchFillsGrid();
    void colours();
    void outputMarks();
    void rowMenu();
    void openDocument_data();
    void openDocument();
    void emptyListReactsToNothing();
    void failedSearchKeepsList();
    void failedSearchIsReported_data();
    void failedSearchIsReported();
    void amountsShowWhole_data();
    void amountsShowWhole();
    void headerClickKeepsRow_data();
    void headerClickKeepsRow();
    void searchAgainKeepsRow();
    void changeCheckAndRelease();

private:
    den_data addDocument(int jita, int invo, const QString &aite, bool withFile = true);
    QPoint cellCentre(int row, int column) const;
    void search();
    void reopenWithServer(const QString &server);

    support::WorkFolder *dir_ = nullptr; // the working folder, current while a test runs
    FakeInteraction ui_;
    TMainForm *form_ = nullptr;
    // Watches form_->model, so it is released before the form that owns the model is deleted.
    std::unique_ptr<QAbstractItemModelTester> modelTester_;
};

void ResultGridTest::init() {
    dir_ = new support::WorkFolder;
    // One fixture object serves all test functions, so messages, confirmations and opened paths of
    // the previous test are wiped here. The form keeps using this same object.
    ui_ = FakeInteraction();
    QFile ini(QStringLiteral("ZEP_SET.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Names for the STAT values: documents here have STAT 1 and so show "B" in column 1. The file
    // has to be there before the form is made.
    ini.write("[STAT]\r\n0=A\r\n1=B\r\n");
    ini.close();
    form_ = new TMainForm(ui_, {dir_->path(), {}});
    modelTester_ = support::testModel(form_->model);
    form_->show();
    // Initialisation finishes in the event loop after show(). Messages are cleared after it, so
    // that tests count their own and not those of the start.
    QTRY_VERIFY(form_->initialised());
    ui_.messages.clear();
    ui_.confirms.clear();
}

// The order matters: the form closes first, then the model tester lets go of the model, then the
// form is deleted, and the folder with the register goes last.
void ResultGridTest::cleanup() {
    form_->pbtCloseClick();
    modelTester_.reset();
    delete form_;
    delete dir_;
}

// Stores a document dated today and returns its record, which tests use to update the row or to
// find it again by SDID. Errors end the program through qFatal, because QVERIFY returns without a
// value and cannot be used in a function that returns one.
den_data ResultGridTest::addDocument(int jita, int invo, const QString &aite, bool withFile) {
    ZepContext &ctx = form_->context();
    den_data rec;
    rec.STAT = 1;
    rec.DATE = rec.FDTE = datetext::today();
    rec.AITE = aite;
    rec.JITA = jita;
    rec.INVO = invo;
    rec.PRIC = 1234567;
    // Gives each document its own file name: with two documents stored, the third gets doc_3.pdf.
    rec.SFNA = QStringLiteral("doc_%1.pdf").arg(MaxSdid(ctx.sql) + 1);
    if (withFile) {
        QFile file(QStringLiteral("Data/保存/") + rec.SFNA);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the stored file");
        file.write("pdf");
        file.close();
        // The stamp is taken after close(), when the content is on disk; a later write would
        // change the time and make the document look altered.
        rec.FTSP = FileTimeStamp(file.fileName());
    } else {
        rec.FTSP = QStringLiteral("2024/01/01 9:00:00"); // recorded, but the file is gone
    }
    if (!InsertDocument(ctx.sql, rec))
        qFatal("insert failed");
    return rec;
}

// In viewport coordinates, which is why the tests send their clicks to sgL->viewport() and not to
// the view itself.
QPoint ResultGridTest::cellCentre(int row, int column) const {
    return form_->sgL->visualRect(form_->model->index(row, column)).center();
}

// Calls the button's handler directly; the search takes its conditions from the form's check boxes
// and fields as they stand.
void ResultGridTest::search() { form_->pbtPdfListClick(); }

void ResultGridTest::searchFillsGrid() {
    addDocument(0, 0, QStringLiteral("山田商事"));
    addDocument(1, 1, QStringLiteral("Rock'n商会"));
    addDocument(0, 0, QStringLiteral("佐藤"));
    search();
    QCOMPARE(form_->model->rowCount(), 3);
    QCOMPARE(form_->statusText(0), QStringLiteral("3件"));
    // Newest first; amounts with separators and a blank.
    QCOMPARE(form_->model->index(0, 0).data().toString(), QStringLiteral("3"));
    QCOMPARE(form_->model->index(1, 3).data().toString(), QStringLiteral("Rock'n商会"));
    QCOMPARE(form_->model->index(0, 5).data().toString(), QStringLiteral("1,234,567 "));
    QCOMPARE(form_->model->index(0, 1).data().toString(), QStringLiteral("B"));

    form_->chbAite->setChecked(true);
    // The apostrophe would end an SQL text if it were not quoted. Part of a name is enough to
    // match, so "'n" finds Rock'n商会 and nothing else.
    form_->edAite->setText(QStringLiteral("'n"));
    search();
    QCOMPARE(form_->context().result_list.size(), 1);
    QCOMPARE(form_->statusText(0), QStringLiteral("1件"));

    // The deleted list renames column 4.
    form_->chbAite->setChecked(false);
    form_->chbIncDel->setChecked(true);
    search();
    QCOMPARE(form_->model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("削除理由"));
    // The list is empty, but the model keeps a row, so rowCount() cannot tell no result from one
    // result; the status text and the list's size can.
    QCOMPARE(form_->model->rowCount(), 1); // one blank row
    QCOMPARE(form_->statusText(0), QStringLiteral("0件"));
}

// Row 1 is the first document (JITA 0, INVO 1) and row 0 the second (JITA 1, INVO 0). After a
// search row 0 is the current row, whose colour hides that of the company until the current row
// moves.
void ResultGridTest::colours() {
    addDocument(0, 1, QStringLiteral("他社"));
    addDocument(1, 0, QStringLiteral("自社"));
    search();
    ResultModel *m = form_->model;
    auto bg = [m](int r, int c) { return m->index(r, c).data(Qt::BackgroundRole).value<QColor>(); };
    auto fg = [m](int r, int c) { return m->index(r, c).data(Qt::ForegroundRole).value<QColor>(); };
    QCOMPARE(bg(0, 0), QColor(128, 0, 0));     // marked
    QCOMPARE(bg(0, 3), QColor(192, 255, 192)); // current row
    QCOMPARE(bg(1, 3), QColor(255, 251, 240)); // another company
    QCOMPARE(fg(1, 1), QColor(0, 0, 255));     // invoice
    // Row 1 is now an invoice and changed at once, so the two text colours compete: column 1 stays
    // blue and column 3 turns red.
    form_->context().result_list.setChanged(1, true);
    form_->FillResultGrid();
    QCOMPARE(fg(1, 1), QColor(0, 0, 255)); // blue wins over red
    QCOMPARE(fg(1, 3), QColor(255, 0, 0));
    // Making row 1 current reverses the result in column 1, and row 0 loses the current-row green
    // and shows its company colour.
    form_->sgL->setCurrentIndex(m->index(1, 3));
    QCOMPARE(fg(1, 1), QColor(255, 0, 0));     // on the current row the type name is red too
    QCOMPARE(bg(0, 3), QColor(230, 230, 255)); // own company
    QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(58, 87, 117));
}

void ResultGridTest::outputMarks() {
    addDocument(0, 0, QStringLiteral("a"));
    addDocument(0, 0, QStringLiteral("b"));
    search();
    ResultList &list = form_->context().result_list;
    // A search marks its rows for output, so clearing is tested before setting.
    QVERIFY(list.marked(0) && list.marked(1));
    // In column 0 the left button sets a mark and the right one clears it. Row 0 has to keep its
    // mark, which shows that a click acts on its own row.
    QTest::mouseClick(form_->sgL->viewport(), Qt::RightButton, {}, cellCentre(1, 0));
    QVERIFY(list.marked(0) && !list.marked(1));
    QVERIFY(!form_->PopupMenu->isVisible()); // column 0 never opens the menu
    QTest::mouseClick(form_->sgL->viewport(), Qt::LeftButton, {}, cellCentre(1, 0));
    QVERIFY(list.marked(1));

    QHeaderView *header = form_->sgL->horizontalHeader();
    // A point 10 pixels into column 0's header at half its height. The same two buttons there act
    // on the whole list.
    const QPoint headerCell(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, headerCell);
    QVERIFY(!list.marked(0) && !list.marked(1));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerCell);
    QVERIFY(list.marked(0) && list.marked(1));
}

void ResultGridTest::rowMenu() {
    for (int i = 0; i < 5; ++i)
        addDocument(0, 0, QStringLiteral("相手%1").arg(i));
    search();
    // Row 4 is the oldest of the five and not the current row, so the right click itself has to
    // move the current row and load work_data before the menu opens.
    QTest::mouseClick(form_->sgL->viewport(), Qt::RightButton, {}, cellCentre(4, 3));
    QCOMPARE(form_->sgL->currentIndex().row(), 4);
    QCOMPARE(form_->context().work_data.SDID, form_->context().result_list.at(4).SDID);
    QVERIFY(form_->PopupMenu->isVisible());
    QStringList items;
    for (QAction *a : form_->PopupMenu->actions())
        items << a->text();
    QCOMPARE(items, (QStringList{QStringLiteral("データの編集"), QStringLiteral("データの削除"),
                                 QStringLiteral("変更解除"), QStringLiteral("変更履歴")}));
    // Closed by hand, so that no popup is left open when cleanup() closes the form.
    form_->PopupMenu->hide();
}

void ResultGridTest::openDocument_data() {
    QTest::addColumn<bool>("deletedList");
    QTest::addColumn<QString>("folder");
    // The expected folders are relative and begin with "./", exactly as the path reaches the
    // interaction object.
    QTest::newRow("saved") << false << "./Data/保存/";
    QTest::newRow("deleted") << true << "./Data/削除/";
}

void ResultGridTest::openDocument() {
    QFETCH(bool, deletedList);
    QFETCH(QString, folder);
    den_data rec = addDocument(0, 0, QStringLiteral("x"));
    if (deletedList) {
        // Setting the flag is enough to bring the document into the deleted list. The test puts no
        // file in the deleted folder, since it compares the path handed over and not the file's
        // content.
        rec.FDEL = true;
        QVERIFY(UpdateDocument(form_->context().sql, rec));
    }
    form_->chbIncDel->setChecked(deletedList);
    search();
    // A click and then a double click, as a user's mouse would send them; together they may open
    // the document once.
    QTest::mouseClick(form_->sgL->viewport(), Qt::LeftButton, {}, cellCentre(0, 3));
    QTest::mouseDClick(form_->sgL->viewport(), Qt::LeftButton, {}, cellCentre(0, 3));
    QCOMPARE(ui_.opened, QStringList{folder + rec.SFNA});
}

// The grid shows a blank row while the result list has none, so a handler that used the clicked
// row as a list index would read past the end.
void ResultGridTest::emptyListReactsToNothing() {
    search();
    QCOMPARE(form_->model->rowCount(), 1);
    QCOMPARE(form_->model->index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 128, 128));
    QTest::mouseClick(form_->sgL->viewport(), Qt::RightButton, {}, cellCentre(0, 3));
    QTest::mouseClick(form_->sgL->viewport(), Qt::LeftButton, {}, cellCentre(0, 3));
    QTest::mouseDClick(form_->sgL->viewport(), Qt::LeftButton, {}, cellCentre(0, 3));
    QVERIFY(!form_->PopupMenu->isVisible());
    QVERIFY(ui_.opened.isEmpty());
    // With no document the release command stays silent, unlike on an unchanged document, where it
    // shows an error.
    form_->N3Click();
    QVERIFY(ui_.messages.isEmpty());
}

void ResultGridTest::failedSearchKeepsList() {
    addDocument(0, 0, QStringLiteral("a"));
    addDocument(0, 0, QStringLiteral("b"));
    search();
    // Not the row a search would select, so a current row that was reset to 0 would be noticed.
    form_->sgL->setCurrentIndex(form_->model->index(1, 3));
    QCOMPARE(form_->statusText(0), QStringLiteral("2件"));
    SqlClose(form_->context().sql); // every statement now fails
    // Ticking the deleted list would rename column 4 and the folder of double-clicks.
    form_->chbIncDel->setChecked(true);
    search();
    QCOMPARE(form_->context().result_list.size(), 2);
    // The box is ticked, but del_list keeps the value of the last search that worked, so the
    // headings and the folder still fit the rows on screen.
    QCOMPARE(form_->context().sys.del_list, 0);
    QCOMPARE(form_->model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("備考"));
    QCOMPARE(form_->model->rowCount(), 2);
    QCOMPARE(form_->model->index(1, 3).data().toString(), QStringLiteral("a"));
    QCOMPARE(form_->sgL->currentIndex(), form_->model->index(1, 3));
    QCOMPARE(form_->statusText(0), QStringLiteral("2件"));
}

// The main window again, on a register on `server`.
void ResultGridTest::reopenWithServer(const QString &server) {
    // Takes the form down in the order cleanup() uses, but keeps the working folder and the
    // interaction object. The new settings have to be written between the old form and the new
    // one.
    form_->pbtCloseClick();
    modelTester_.reset();
    delete form_;
    QFile ini(QStringLiteral("ZEP_SET.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[SYS]\r\nDBSERVER=" + server.toUtf8() + "\r\n[STAT]\r\n0=A\r\n1=B\r\n");
    ini.close();
    form_ = new TMainForm(ui_, {dir_->path(), {}});
    modelTester_ = support::testModel(form_->model);
    form_->show();
    QTRY_VERIFY(form_->initialised());
    // Shows that the form is on the server's register; on a local file pg is null.
    QVERIFY(form_->context().sql.pg);
    ui_.messages.clear();
}

void ResultGridTest::failedSearchIsReported_data() { support::addEngineColumn(); }

// A search that fails (the register held by another program, the server stopped) says why, and
// the status bar says the list on screen is the earlier search's; the next search that works
// clears that note.
void ResultGridTest::failedSearchIsReported() {
    QFETCH(support::Engine, engine);
    ZEP_NEED_ENGINE(engine);
    const bool server = engine == support::Engine::Postgres;
    if (server)
        reopenWithServer(support::sharedPgServer().freshDatabase());
    // The second document is added after the search, so the screen shows one while the register
    // holds two. The count then tells the earlier list (1件) from a new one (2件).
    addDocument(0, 0, QStringLiteral("a"));
    search();
    addDocument(0, 0, QStringLiteral("b"));

    sqlite3 *other = nullptr;
    // Runs on each way out, also when a check fails and returns early: the server is shared and
    // has to be running for the tests that follow. sqlite3_close accepts a null pointer, so the
    // guard works on either engine.
    const auto restore = qScopeGuard([&] {
        sqlite3_close(other);
        if (server)
            support::sharedPgServer().start();
    });
    if (server) {
        QVERIFY(support::sharedPgServer().stop());
    } else {
        QCOMPARE(sqlite3_open("ZEP_DB.SDB", &other), SQLITE_OK);
        // A second connection takes the exclusive lock, which keeps the form's own connection from
        // reading the register.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    search();
    QCOMPARE(ui_.messages.size(), 1);
    QCOMPARE(ui_.messages[0].caption, QStringLiteral("検索"));
    QVERIFY2(ui_.messages[0].text.contains(QStringLiteral("検索できませんでした\n")), qPrintable(ui_.messages[0].text));
    QCOMPARE(form_->statusText(0), QStringLiteral("1件"));
    QCOMPARE(form_->statusText(1), QStringLiteral("検索失敗：前回の検索結果です"));
    QCOMPARE(form_->model->index(0, 3).data().toString(), QStringLiteral("a"));

    // Closing the connection rolls its transaction back and frees the lock. The pointer is set to
    // null so that the guard does not close it twice.
    sqlite3_close(other);
    other = nullptr;
    if (server)
        QVERIFY(support::sharedPgServer().start());
    search();
    // Still the one message from the failed search; the successful one adds none.
    QCOMPARE(ui_.messages.size(), 1);
    QCOMPARE(form_->statusText(0), QStringLiteral("2件"));
    QCOMPARE(form_->statusText(1), QString());
}

void ResultGridTest::amountsShowWhole_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("width"); // of the column
    QTest::newRow("fits") << 5 << 1234567 << 120;
    QTest::newRow("two hundred million, default width") << 5 << 200000000 << 64;
    QTest::newRow("largest") << 5 << 2147483647 << 64;
    // Written as a subtraction because 2147483648 does not fit an int: -2147483648 would have a
    // wider type than the int this column was declared with.
    QTest::newRow("smallest") << 5 << -2147483647 - 1 << 64;
    QTest::newRow("very narrow") << 5 << 200000000 << 30;
    // For the date columns the amount plays no part in the check; the width is what makes the text
    // too wide.
    QTest::newRow("伝票日, narrow") << 2 << 0 << 50;
    QTest::newRow("登録日, narrow") << 8 << 0 << 50;
}

// An amount or a date wider than its column is drawn whole, narrowed, never cut at the cell's
// edges (which made 200,000,000 read 0,000,000, and a date lose its last day digit).
void ResultGridTest::amountsShowWhole() {
    QFETCH(int, column);
    QFETCH(int, amount);
    QFETCH(int, width);
    addDocument(0, 0, QStringLiteral("a"));
    QVERIFY(form_->context().sql.pg == nullptr);
    // addDocument() stores a fixed amount, so the wanted one is written over it. There is one row,
    // hence no WHERE.
    form_->context().sql.sql = QStringLiteral("UPDATE SD SET PRIC=%1;").arg(amount);
    QVERIFY(SqlExec(form_->context().sql));
    search();
    form_->sgL->setColumnWidth(column, width);
    // The model gives the full text whatever the width, "200,000,000 " or a ten-character date, so
    // a cut can be seen only in the drawn pixels checked below.
    if (column == 5)
        QCOMPARE(form_->model->index(0, 5).data().toString(), QLocale(QLocale::English).toString(amount) + u' ');
    else
        QCOMPARE(form_->model->index(0, column).data().toString().size(), 10);

    const QRect cell = form_->sgL->visualRect(form_->model->index(0, column));
    const QImage image = form_->sgL->viewport()->grab(cell).toImage();
    // The columns of the cell (its grid line at the right edge left out) that hold text.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width() - 1; ++x) {
        for (int y = 0; y < image.height() - 1; ++y) {
            // Dark pixels count as text. The light green of the current row, 192/255/192, has a
            // gray value of 223, far above the limit of 96.
            if (qGray(image.pixel(x, y)) < 96) {
                // first is set once and last moves on with each column that holds text. One dark
                // pixel settles a column, hence the break.
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    QVERIFY(first >= 0);
    // Two light columns are required at the left edge, since text cut there would reach it.
    QVERIFY2(first >= 2,
             qPrintable(QStringLiteral("text from x=%1 in a cell %2 px wide").arg(first).arg(image.width())));
    // In an image 64 pixels wide the loop looks at x 0 to 62, and the text has to end at 61 or
    // before.
    QVERIFY(last < image.width() - 2);
}

void ResultGridTest::headerClickKeepsRow_data() {
    QTest::addColumn<int>("column");
    // Column 0 is left out because clicks on its header change the marks.
    for (int c = 1; c < 10; ++c)
        QTest::addRow("column %d", c) << c;
}

void ResultGridTest::headerClickKeepsRow() {
    QFETCH(int, column);
    for (int i = 0; i < 40; ++i)
        addDocument(0, 0, QStringLiteral("相手%1").arg(i));
    search();
    // Row 30 is well away from the top, so a header click that sorted the list or went back to the
    // first row would show.
    form_->sgL->setCurrentIndex(form_->model->index(30, 3));
    form_->sgL->scrollTo(form_->model->index(30, 3));
    ResultList &list = form_->context().result_list;
    QHeaderView *header = form_->sgL->horizontalHeader();
    const QPoint cell(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, cell);
    QCOMPARE(form_->sgL->currentIndex(), form_->model->index(30, 3));
    // The right click on column 0's header would have cleared these marks; on the other columns
    // they stay as the search set them.
    QVERIFY(list.marked(0) && list.marked(39));
}

void ResultGridTest::searchAgainKeepsRow() {
    for (int i = 0; i < 60; ++i)
        addDocument(0, 0, QStringLiteral("相手%1").arg(i));
    search();
    ZepContext &ctx = form_->context();
    const ResultList &list = ctx.result_list;
    // Reads through a reference to the form's own list, so after each search it gives the document
    // now at the current row.
    auto currentSdid = [this, &list] { return list.at(form_->sgL->currentIndex().row()).SDID; };
    // A row counts as shown when a part of its cell in column 3 lies inside the viewport.
    auto rowShown = [this](int row) {
        return form_->sgL->viewport()->rect().intersects(form_->sgL->visualRect(form_->model->index(row, 3)));
    };

    // A row command's search keeps the same document; a newer document above moves its row.
    form_->sgL->setCurrentIndex(form_->model->index(45, 3));
    // Moves row 45 out of sight without changing the current row, so searchAgain() has to scroll
    // for rowShown() to hold.
    form_->sgL->scrollToTop();
    const qint64 sdid = currentSdid();
    addDocument(0, 0, QStringLiteral("新しい"));
    form_->searchAgain();
    // The new document takes row 0 and pushes the others down by one: 45 becomes 46.
    QCOMPARE(form_->sgL->currentIndex().row(), 46);
    QCOMPARE(currentSdid(), sdid);
    QCOMPARE(form_->sgL->currentIndex().column(), 3);
    QVERIFY(rowShown(46));

    // The document left the list: the row at the same index.
    den_data gone = list.at(46);
    // A copy of the record is flagged and written to the table; the list on screen changes only
    // with the search. After it 60 rows are left, and row 46 holds the next older document.
    gone.FDEL = true;
    QVERIFY(UpdateDocument(ctx.sql, gone));
    form_->searchAgain();
    QCOMPARE(form_->sgL->currentIndex().row(), 46);
    QVERIFY(currentSdid() != sdid);
    QVERIFY(rowShown(46));

    // The last rows left the list: the last row.
    form_->sgL->setCurrentIndex(form_->model->index(59, 3));
    form_->chbAite->setChecked(true);
    // Matches 相手1 and 相手10 to 相手19 except 相手14, the one deleted above. That leaves ten rows, so
    // the current row goes from 59 to 9.
    form_->edAite->setText(QStringLiteral("相手1"));
    form_->searchAgain();
    QCOMPARE(form_->sgL->currentIndex().row(), list.size() - 1);

    // 検索 itself goes to the top.
    form_->chbAite->setChecked(false);
    form_->sgL->setCurrentIndex(form_->model->index(20, 3));
    // The button's search, unlike searchAgain(), does not hold on to row 20.
    search();
    QCOMPARE(form_->sgL->currentIndex().row(), 0);
}

void ResultGridTest::changeCheckAndRelease() {
    const den_data kept = addDocument(0, 0, QStringLiteral("kept"));
    const den_data touched = addDocument(0, 0, QStringLiteral("touched"));
    addDocument(0, 0, QStringLiteral("missing"), false);
    search(); // newest first: missing, touched, kept
    ResultList &list = form_->context().result_list;
    QFile file(QStringLiteral("Data/保存/") + touched.SFNA);
    // ReadWrite keeps the content, where WriteOnly would empty the file; setFileTime needs the
    // file open.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // An hour back, so the stamp differs from the recorded one even when times are compared in
    // whole seconds.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();

    form_->pbtCheckTimeStampClick();
    QCOMPARE(form_->statusText(1), QString());
    QVERIFY(list.changed(0)); // a missing file has no stamp: red
    QVERIFY(list.changed(1));
    // The untouched document is the counter-check: its file still has the stamp recorded when it
    // was added.
    QVERIFY(!list.changed(2));
    QCOMPARE(form_->model->index(1, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

    form_->sgL->setCurrentIndex(form_->model->index(2, 3));
    form_->N3Click(); // not red: refused
    QCOMPARE(ui_.messages.size(), 1);
    QCOMPARE(ui_.messages[0].caption, QStringLiteral("エラー"));

    form_->sgL->setCurrentIndex(form_->model->index(1, 3));
    form_->N3Click();
    // The release asks first and names the file; it goes on because the question is answered with
    // yes.
    QCOMPARE(ui_.confirms.last(), touched.SFNA + QStringLiteral("の改変を解除しますか？"));
    QVERIFY(!list.changed(1));
    QCOMPARE(list.at(1).CDTE, datetext::today());
    // Checking again compares the file anew, so a release that merely cleared the flag would turn
    // the row red here.
    form_->pbtCheckTimeStampClick();
    QVERIFY(!list.changed(1));
    // The release reached the table: a new search and check find it unchanged.
    search();
    form_->pbtCheckTimeStampClick();
    QVERIFY(!list.changed(1));
    // Confirms that the rows kept their places, so the checks of row 1 above did look at the
    // released document.
    QCOMPARE(list.at(1).SDID, touched.SDID);
    QCOMPARE(list.at(2).SDID, kept.SDID);
}

// The form and its mouse events need a full application object with widgets, which this macro
// creates.
QTEST_MAIN(ResultGridTest)
#include "tst_resultgrid.moc"
