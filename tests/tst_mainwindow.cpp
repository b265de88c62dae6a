#include "app/application.h"
#include "core/context.h"
#include "core/textrecord.h"
#include "db/document_table.h"
#include "db/text_table.h"
#include "fakeinteraction.h"
#include "mainwin/mainform.h"
#include "mainwin/textreader.h"
#include "platform/cp932.h"
#include "preview/fmpreview.h"
#include "support/clock.h"
#include "support/docdraw.h"
#include "support/files.h"
#include "ui/fmlog.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QWindow>
#include <QtTest>

// The main window's life: deferred set-up, command-line intake, close rules, settings at exit.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startUp();
    void declinedRegisterPointsToTheServer();
    void unreachableServerEndsStart_data();
    void unreachableServerEndsStart();
    void commandLineIntake();
    void noArgumentsNoMessage();
    void onlyCloseButtonEnds();
    void savedPlacementApplied();
    void smallSavedSizeKept();
    void offScreenPositionBroughtBack();
    void closeEndsProgramWithLogOpen();
    void logoOpensLogOnlyInDebug_data();
    void logoOpensLogOnlyInDebug();
    void dropOnAnyControlIsTheIntake_data();
    void dropOnAnyControlIsTheIntake();
    void periodShownInStoredForm();
    void bodyConditionFindsByText();
    void documentsWithoutTextAreReadInTheBackground();
    void amountRangeAsTyped_data();
    void amountRangeAsTyped();

private:
    // Shows the window and waits until its deferred set-up has run.
    void start(TMainForm &form);
    QString readSettings() const;

    support::WorkFolder *dir_ = nullptr; // the working folder, current while a test runs
    FakeInteraction ui_;
};

void MainWindowTest::initTestCase() {
    // The program's own look, so the titles below are what a user sees.
    ZepApplication::SetUpLook();
}

void MainWindowTest::init() {
    dir_ = new support::WorkFolder;
    ui_ = FakeInteraction();
}

void MainWindowTest::cleanup() { delete dir_; }

void MainWindowTest::start(TMainForm &form) {
    form.show();
    QTRY_VERIFY(form.initialised());
}

QString MainWindowTest::readSettings() const {
    QFile file(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return platform::fromCp932(file.readAll());
}

void MainWindowTest::startUp() {
    // On 29 February the range starts on 28 February of the year before.
    support::FixedNow now(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    const QString today = QStringLiteral("2024/02/29");
    QCOMPARE(form.edEndt->displayText(), today);
    QCOMPARE(form.edStdt->displayText(), QStringLiteral("2023/02/28"));
    QCOMPARE(form.windowTitle(), QStringLiteral("ミルテア "));
    QCOMPARE(form.cmbStat->count(), 10);
    QCOMPARE(form.cmbDate->currentIndex(), 0);
    QVERIFY(form.statusText(3).endsWith(QStringLiteral("Ver1.00A   .")));
    QCOMPARE(form.context().sys.kolmt, 100);
    // The database question was asked and answered OK; the five folders exist.
    QCOMPARE(ui_.confirms, QStringList{QStringLiteral("電子データDBを新規に作成します")});
    QVERIFY(QFile::exists(QStringLiteral("ZEP_DB.SDB")));
    for (const char *folder : {"Data/未処理", "Data/保存", "Data/削除", "Data/CSV", "Data/提出"})
        QVERIFY2(QFileInfo(QString::fromUtf8(folder)).isDir(), folder);
    // The clock runs.
    QTRY_VERIFY_WITH_TIMEOUT(form.lbDate->text() == today, 3000);
    QCOMPARE(form.lbTime->text(), QStringLiteral("23:59:58"));
    form.pbtCloseClick();
}

void MainWindowTest::declinedRegisterPointsToTheServer() {
    // A new PC of an office started before its DBSERVER was written: キャンセル creates nothing
    // and says where the server is set.
    ui_.confirmAnswers = {false};
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    QCOMPARE(ui_.confirms, QStringList{QStringLiteral("電子データDBを新規に作成します")});
    QVERIFY(!QFile::exists(QStringLiteral("ZEP_DB.SDB")));
    QCOMPARE(ui_.messages.size(), 1);
    QCOMPARE(ui_.messages[0].caption, QStringLiteral("新規作成"));
    QVERIFY2(ui_.messages[0].text.startsWith(QStringLiteral("台帳を作成しませんでした。")) &&
                 ui_.messages[0].text.contains(dir_->filePath(QStringLiteral("ZEP_SET.ini")) +
                                               QStringLiteral(" の [SYS] に DBSERVER=")),
             qPrintable(ui_.messages[0].text));
    form.pbtCloseClick();
}

void MainWindowTest::unreachableServerEndsStart_data() {
    QTest::addColumn<QByteArray>("server");
    QTest::newRow("no server at the socket") << QByteArray("host=/nonexistent dbname=x");
    QTest::newRow("connection string libpq cannot read") << QByteArray("host=/nonexistent dbname='x");
}

void MainWindowTest::unreachableServerEndsStart() {
    QFETCH(QByteArray, server);
    const QByteArray settings = "[SYS]\r\nDBSERVER=" + server + "\r\n[FORM]\r\nTOP=10\r\n";
    {
        QFile f(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(settings);
    }
    QTemporaryDir source;
    const QString file = source.filePath(QStringLiteral("a.pdf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    {
        TMainForm form(ui_, {dir_->path(), {file}});
        QSignalSpy failed(&form, &TMainForm::startFailed);
        QSignalSpy ended(&form, &TMainForm::ended);
        start(form);
        QCOMPARE(failed.count(), 1);
        QVERIFY(!form.isVisible());
        // The reason, libpq's own words after the program's, and no question about a database.
        QVERIFY(ui_.confirms.isEmpty());
        QCOMPARE(ui_.messages.size(), 1);
        const QStringList lines = ui_.messages[0].text.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("データベースサーバーに接続できません"));
        QVERIFY2(lines.size() > 1 && !lines[1].trimmed().isEmpty(), qPrintable(ui_.messages[0].text));
        QVERIFY(!ui_.messages[0].text.contains(QLatin1Char('\t')));
        QCOMPARE(ui_.messages[0].caption, QStringLiteral("データベース"));
        form.pbtCloseClick();
        QCOMPARE(ended.count(), 0);
    }
    // Nothing written: the settings as they were, no folders, no register file, the file named
    // on the command line where it was.
    QFile f(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), settings);
    QVERIFY(!QFileInfo::exists(QStringLiteral("Data")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("ZEP_DB.SDB")));
    QVERIFY(QFileInfo::exists(file));
}

void MainWindowTest::commandLineIntake() {
    QDir().mkpath(QStringLiteral("Data/未処理"));
    QTemporaryDir source;
    QStringList files;
    for (const char *name : {"a.pdf", "missing.pdf", "請求書.pdf"})
        files << source.filePath(QString::fromUtf8(name));
    for (const QString &file : {files[0], files[2]}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("pdf");
    }
    // A file of the same name already waits: it is not overwritten.
    {
        QFile f(QStringLiteral("Data/未処理/a.pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    TMainForm form(ui_, {dir_->path(), files});
    start(form);
    // After the database's creation message comes the count, missing file included.
    QCOMPARE(ui_.messages.size(), 2);
    QCOMPARE(ui_.messages[1].text, QStringLiteral("3個のファイルを取込みました"));
    QCOMPARE(ui_.messages[1].caption, QStringLiteral("ミルテア"));
    const QStringList log = form.context().log.lines();
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[1], QStringLiteral("Param(1) [") + files[0] + QLatin1Char(']'));
    QCOMPARE(log[3], QStringLiteral("Param(3) [") + files[2] + QLatin1Char(']'));
    QVERIFY(QFile::exists(QStringLiteral("Data/未処理/請求書.pdf")));
    QVERIFY(!QFile::exists(files[2]));
    QVERIFY(QFile::exists(files[0]));
    QFile older(QStringLiteral("Data/未処理/a.pdf"));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older"));
    form.pbtCloseClick();
}

void MainWindowTest::noArgumentsNoMessage() {
    TMainForm form(ui_, {dir_->path(), {}});
    QVERIFY(QFile(QStringLiteral("ZEP_DB.SDB")).open(QIODevice::WriteOnly)); // no creation message
    start(form);
    QVERIFY(ui_.messages.isEmpty());
    form.pbtCloseClick();
}

void MainWindowTest::onlyCloseButtonEnds() {
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    const QString atStart = readSettings(); // the first start made the file
    form.resize(850, 640);
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QCOMPARE(readSettings(), atStart);
    form.pbtCloseClick();
    QVERIFY(!form.isVisible());
    const QString ini = readSettings();
    QVERIFY(ini.contains(QStringLiteral("WIDTH=850\r\n")));
    for (const char *section : {"[FORM]", "[SYS]", "[STAT]", "[USER]", "[SGL]"})
        QVERIFY2(ini.contains(QString::fromLatin1(section)), section);
    QVERIFY(ini.contains(QStringLiteral("NONPATH=.\\Data\\未処理\\")));
    QVERIFY(!ini.contains(QStringLiteral("DEBUG")));
    QVERIFY(!ini.contains(QStringLiteral("DBPATH")));
    QVERIFY(!form.context().sql.opened);
}

void MainWindowTest::savedPlacementApplied() {
    {
        QFile f(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(platform::toCp932(QStringLiteral("[FORM]\r\nTOP=40\r\nLEFT=30\r\nHEIGHT=600\r\nWIDTH=1000\r\n"
                                                 "[SGL]\r\nCW3=150\r\n[SYS]\r\nCORP=ミルテア商事\r\n")));
    }
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    QCOMPARE(form.size(), QSize(1000, 600));
    QCOMPARE(form.sgL->columnWidth(3), 150);
    QCOMPARE(form.sgL->columnWidth(0), 64);
    QCOMPARE(form.windowTitle(), QStringLiteral("ミルテア ミルテア商事"));
    QVERIFY(form.windowHandle());
    QCOMPARE(form.windowHandle()->title(), QStringLiteral("ミルテア ミルテア商事"));
    form.pbtCloseClick();
    QVERIFY(readSettings().contains(QStringLiteral("CW3=150")));
    QVERIFY(readSettings().contains(QStringLiteral("CORP=ミルテア商事")));
}

void MainWindowTest::smallSavedSizeKept() {
    {
        QFile f(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[FORM]\r\nHEIGHT=500\r\nWIDTH=700\r\n");
    }
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    QCOMPARE(form.size(), QSize(700, 500));
    form.pbtCloseClick();
    QVERIFY(readSettings().contains(QStringLiteral("WIDTH=700\r\n")));
    QVERIFY(readSettings().contains(QStringLiteral("HEIGHT=500\r\n")));
}

void MainWindowTest::offScreenPositionBroughtBack() {
    {
        QFile f(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Saved on a second monitor that is gone now.
        f.write("[FORM]\r\nTOP=300\r\nLEFT=5000\r\nHEIGHT=400\r\nWIDTH=500\r\n");
    }
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(form.frameGeometry().topLeft()), qPrintable(QString::number(form.x())));
    QCOMPARE(form.size(), QSize(500, 400));
    form.pbtCloseClick();
}

void MainWindowTest::closeEndsProgramWithLogOpen() {
    {
        QFile f(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[SYS]\r\nDEBUG=1\r\n");
    }
    TMainForm form(ui_, {dir_->path(), {}});
    TfmLog log(form.context().log);
    form.setWindows({nullptr, &log, nullptr, nullptr, nullptr, nullptr});
    QSignalSpy ended(&form, &TMainForm::ended);
    start(form);
    form.imgZEPDblClick();
    QVERIFY(log.isVisible());
    QVERIFY(!form.close()); // refused before 終了
    QCOMPARE(ended.count(), 0);
    form.pbtCloseClick();
    QCOMPARE(ended.count(), 1); // the program's end, though the log window is still open
}

void MainWindowTest::logoOpensLogOnlyInDebug_data() {
    QTest::addColumn<QString>("debug");
    QTest::addColumn<bool>("opens");
    QTest::newRow("off") << "0" << false;
    QTest::newRow("on") << "1" << true;
    QTest::newRow("five counts as on") << "5" << true;
}

void MainWindowTest::logoOpensLogOnlyInDebug() {
    QFETCH(QString, debug);
    QFETCH(bool, opens);
    {
        QFile f(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[SYS]\r\nDEBUG=" + debug.toLatin1() + "\r\n");
    }
    TMainForm form(ui_, {dir_->path(), {}});
    TfmLog log(form.context().log);
    form.setWindows({nullptr, &log, nullptr, nullptr, nullptr, nullptr});
    start(form);
    QTest::mouseDClick(form.imgZEP, Qt::LeftButton);
    QCOMPARE(log.isVisible(), opens);
    if (opens) {
        // With DEBUG on the session logs its statements; closing the log keeps its lines.
        QVERIFY(log.memo()->toPlainText().contains(QStringLiteral("(SQL)CREATE TABLE")));
        QVERIFY(!log.close());
        log.pbtCloseClick();
        QVERIFY(!log.isVisible());
        form.imgZEPDblClick();
        QVERIFY(log.memo()->toPlainText().contains(QStringLiteral("(SQL)CREATE TABLE")));
    }
    form.pbtCloseClick();
}

void MainWindowTest::dropOnAnyControlIsTheIntake_data() {
    QTest::addColumn<QString>("control");
    for (const char *name : {"edStdt", "edEndt", "edSfna", "edAite", "edTitl", "edPricSt", "edPricEn", "cmbDate",
                             "cmbStat", "chbPric", "pbtPdfList", "lbDate", "sgL", "SBar"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void MainWindowTest::dropOnAnyControlIsTheIntake() {
    QFETCH(QString, control);
    QVERIFY(QFile(QStringLiteral("ZEP_DB.SDB")).open(QIODevice::WriteOnly)); // no creation question
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    auto *target = form.findChild<QWidget *>(control);
    QVERIFY(target);
    if (target == form.sgL)
        target = form.sgL->viewport();
    auto *field = qobject_cast<QLineEdit *>(target);
    const QString before = field ? field->displayText() : QString();

    // A file manager's drag: the file's address, and its path as text.
    QTemporaryDir desk;
    const QString file = desk.filePath(QStringLiteral("請求書.pdf"));
    QVERIFY(support::writeFile(file, "pdf"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    mime.setText(file);

    // The events of a drag, to the control under the mouse.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());

    QTRY_COMPARE(ui_.messages.size(), 1);
    QCOMPARE(ui_.messages[0].text, QStringLiteral("1件のデータを未処理フォルダに移動しました"));
    QCOMPARE(ui_.messages[0].caption, QStringLiteral("ドロップ"));
    QCOMPARE(support::readFile(QStringLiteral("Data/未処理/請求書.pdf")), QByteArray("pdf"));
    if (field)
        QCOMPARE(field->displayText(), before);
    form.pbtCloseClick();
}

void MainWindowTest::periodShownInStoredForm() {
    support::FixedNow now(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    ui_ = FakeInteraction(); // the register's creation
    den_data rec;
    rec.FDTE = rec.DATE = QStringLiteral("2024/03/01");
    QVERIFY(InsertDocument(form.context().sql, rec));
    // Blanks typed into the month and day positions.
    form.edStdt->setText(QStringLiteral("2024/ 3/01"));
    form.edEndt->setText(QStringLiteral("2024/ 3/01"));
    form.pbtPdfListClick();
    QCOMPARE(form.edStdt->displayText(), QStringLiteral("2024/03/01"));
    QCOMPARE(form.edEndt->displayText(), QStringLiteral("2024/03/01"));
    QCOMPARE(form.context().result_list.size(), 1);
    // A text that names no date stays as typed and finds nothing.
    form.edEndt->setText(QStringLiteral("2024/02/30"));
    form.pbtPdfListClick();
    QCOMPARE(form.edEndt->displayText(), QStringLiteral("2024/02/30"));
    QCOMPARE(form.context().result_list.size(), 0);
    QVERIFY(ui_.messages.isEmpty());
    form.pbtCloseClick();
}

// 本文 stands where no control of the search panel is, and narrows the search to the documents
// whose text holds the term while its box is ticked.
void MainWindowTest::bodyConditionFindsByText() {
    support::FixedNow now(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    ui_ = FakeInteraction();
    QCOMPARE(form.chbBody->objectName(), QStringLiteral("chbBody"));
    QCOMPARE(form.edBody->objectName(), QStringLiteral("edBody"));
    for (QWidget *body : {static_cast<QWidget *>(form.chbBody), static_cast<QWidget *>(form.edBody)}) {
        const QRect place(body->mapTo(&form, QPoint(0, 0)), body->size());
        QVERIFY(form.rect().contains(place));
        for (QWidget *other : form.findChildren<QWidget *>()) {
            if (other == form.chbBody || other == form.edBody || !other->isVisible() ||
                other->parentWidget() == &form || !other->parentWidget() ||
                other->parentWidget()->parentWidget() != &form || other->objectName().isEmpty())
                continue;
            QRect taken(other->mapTo(&form, QPoint(0, 0)), other->size());
            // A label is covered where the ink of its text stands.
            if (auto *label = qobject_cast<QLabel *>(other); label && !label->text().isEmpty()) {
                const QFontMetrics metrics = label->fontMetrics();
                const QRect line = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                                       metrics.size(0, label->text()), taken);
                taken = metrics.tightBoundingRect(label->text()).translated(line.left(), line.top() + metrics.ascent());
            }
            QVERIFY2(!taken.intersects(place),
                     qPrintable(body->objectName() + QStringLiteral(" over ") + other->objectName()));
        }
    }
    QVERIFY(form.edBody->width() >= 100);
    QCOMPARE(form.edBody->palette().color(QPalette::Base), QColor(Qt::white)); // as the other fields
    const int narrow = form.edBody->width();
    form.resize(form.width() + 200, form.height());
    QTRY_COMPARE(form.edBody->width(), narrow + 200);

    for (const QString &body : {QStringLiteral("請求書 ＡＢＣ商事"), QStringLiteral("見積書")}) {
        den_data rec;
        rec.FDTE = rec.DATE = QStringLiteral("2024/03/01");
        QVERIFY(InsertDocument(form.context().sql, rec));
        TextRecord text;
        text.body = body;
        QVERIFY(RecordDocumentText(form.context().sql, rec.SDID, text));
    }
    form.edBody->setText(QStringLiteral("abc商事"));
    form.pbtPdfListClick();
    QCOMPARE(form.context().result_list.size(), 2); // unticked: not applied
    form.chbBody->setChecked(true);
    form.pbtPdfListClick();
    QCOMPARE(form.context().result_list.size(), 1);
    QCOMPARE(form.context().result_list.sdid(0), 1);
    QCOMPARE(form.preview->hitTerm(), QStringLiteral("abc商事"));
    QVERIFY(ui_.messages.isEmpty());
    form.pbtCloseClick();
}

// A document registered without a reading gets its text while the program runs, the window
// free meanwhile; the status bar counts the documents.
void MainWindowTest::documentsWithoutTextAreReadInTheBackground() {
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    QTRY_COMPARE(form.textReader->remaining(), 0);
    sql_data &s = form.context().sql;
    QVERIFY(support::drawPdf(QStringLiteral("Data/保存/1_inv.pdf"), {support::reiwaInvoicePage()}));
    for (const char *name : {"1_inv.pdf", "2_gone.pdf"}) {
        den_data rec;
        rec.FDTE = rec.DATE = QStringLiteral("2024/03/01");
        rec.SFNA = QString::fromUtf8(name);
        QVERIFY(InsertDocument(s, rec));
    }
    QSignalSpy finished(form.textReader, &BackgroundTextReader::finished);
    form.textReader->start();
    QCOMPARE(form.statusText(2), QStringLiteral("本文 0/2"));
    QVERIFY(finished.wait(60000));
    QCOMPARE(form.statusText(2), QString());
    bool found = false;
    const TextRow row = ReadTextRow(s, 1, &found);
    QVERIFY(found);
    QCOMPARE(row.regno, QStringLiteral("T7123456789012"));
    QVERIFY(row.body.contains(QStringLiteral("請求書")));
    ReadTextRow(s, 2, &found);
    QVERIFY(!found); // its file is missing: left for zep-audit reindex
    form.pbtCloseClick();
}

void MainWindowTest::amountRangeAsTyped_data() {
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QString>("refused"); // the field that keeps the focus
    QTest::newRow("as the grid shows them") << "1,000"
                                            << "12,000" << 1 << "";
    QTest::newRow("full-width, yen sign and 円") << "￥１，０００"
                                                 << "12000円" << 1 << "";
    QTest::newRow("empty fields are 0") << ""
                                        << "" << 0 << "";
    QTest::newRow("lower bound no amount") << "1.000"
                                           << "12,000" << -1 << "edPricSt";
    QTest::newRow("upper bound no amount") << "0"
                                           << "12,000,-" << -1 << "edPricEn";
}

void MainWindowTest::amountRangeAsTyped() {
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(int, hits);
    QFETCH(QString, refused);
    support::FixedNow now(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    TMainForm form(ui_, {dir_->path(), {}});
    start(form);
    ui_ = FakeInteraction(); // the register's creation
    form.activateWindow();   // the focus is checked below
    QVERIFY(QTest::qWaitForWindowActive(&form));
    den_data rec;
    rec.FDTE = rec.DATE = QStringLiteral("2024/03/01");
    rec.PRIC = 12000;
    QVERIFY(InsertDocument(form.context().sql, rec));
    form.context().result_list.clear();
    form.chbPric->setChecked(true);
    form.edPricSt->setText(lower);
    form.edPricEn->setText(upper);
    form.pbtPdfListClick();
    if (refused.isEmpty()) {
        QVERIFY(ui_.messages.isEmpty());
        QCOMPARE(int(form.context().result_list.size()), hits);
    } else {
        // Refused by name, the focus on the field, and no search ran.
        QCOMPARE(ui_.messages.size(), 1);
        QCOMPARE(ui_.messages[0].caption, QStringLiteral("検索"));
        QCOMPARE(ui_.messages[0].text, refused == QLatin1String("edPricSt")
                                           ? QStringLiteral("金額の下限が有効ではありません")
                                           : QStringLiteral("金額の上限が有効ではありません"));
        QTRY_COMPARE(QApplication::focusWidget(), form.findChild<QWidget *>(refused));
        QCOMPARE(form.statusText(0), QString());
    }
    form.pbtCloseClick();
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
