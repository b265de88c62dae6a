#include "core/context.h"
#include "core/csvexport.h"
#include "core/datetext.h"
#include "db/document_table.h"
#include "fakeinteraction.h"
#include "mainwin/mainform.h"
#include "platform/cp932.h"
#include "support/clock.h"
#include "support/engines.h"
#include "support/files.h"
#include "ui/panelbutton.h"
#include <QCheckBox>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QtTest>

namespace {

using support::entries;
using support::makeFile;
using support::readFile;

den_data listed(int sdid, const QString &name, bool marked = true) {
    den_data d;
    d.SDID = sdid;
    d.SFNA = name;
    d.AITE = QStringLiteral("取引先");
    d.mark = marked;
    return d;
}

} // namespace

// The main window's outputs (CSV出力, ﾌｧｲﾙ提出), its drop intake and its guidance texts.
class MainOutputTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nothingToOutput_data();
    void nothingToOutput();
    void csvExport();
    void csvExportFailureIsReported();
    void fileSubmission();
    void outputsOfASearch_data() { support::addEngineColumn(); }
    void outputsOfASearch();
    void fileSubmissionToChosenFolder_data();
    void fileSubmissionToChosenFolder();
    void dropTakesLocalFiles();
    void dragOfNoLocalFilesIsRefused();
    void guidanceTexts_data();
    void guidanceTexts();

private:
    void start();
    ZepContext &ctx() { return form_->context(); }

    QTemporaryDir *dir_ = nullptr;
    QString oldCwd_;
    FakeInteraction ui_;
    TMainForm *form_ = nullptr;
};

void MainOutputTest::init() {
    dir_ = new QTemporaryDir;
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    ui_ = FakeInteraction();
    QVERIFY(QFile(QStringLiteral("ZEP_DB.SDB")).open(QIODevice::WriteOnly)); // no creation question
    start();
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
        QVERIFY(makeFile(QStringLiteral("Data/保存/") + QLatin1String(name), name));
    ctx().result_list = {listed(3, "a.pdf"), listed(2, "b.pdf"), listed(1, "c.pdf")};
}

void MainOutputTest::cleanup() {
    form_->pbtCloseClick();
    delete form_;
    form_ = nullptr;
    QDir::setCurrent(oldCwd_);
    delete dir_;
}

void MainOutputTest::start() {
    form_ = new TMainForm(ui_, {dir_->path(), {}});
    form_->show();
    QTRY_VERIFY(form_->initialised());
    QVERIFY(ui_.messages.isEmpty());
}

void MainOutputTest::nothingToOutput_data() {
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<bool>("csv");
    QTest::newRow("CSV, empty list") << true << true;
    QTest::newRow("CSV, all marks cleared") << false << true;
    QTest::newRow("submission, empty list") << true << false;
    QTest::newRow("submission, all marks cleared") << false << false;
}

void MainOutputTest::nothingToOutput() {
    QFETCH(bool, emptyList);
    QFETCH(bool, csv);
    if (emptyList)
        ctx().result_list.clear();
    ctx().result_list.markAll(false);
    ctx().sys.seldir = true;
    csv ? form_->pbtCsvClick() : form_->pbtFileOutClick();
    QCOMPARE(ui_.messages.size(), 1);
    QCOMPARE(ui_.messages[0].text, QStringLiteral("出力できるデータがありません"));
    QCOMPARE(ui_.messages[0].caption, csv ? QStringLiteral("CSV出力") : QStringLiteral("ﾌｧｲﾙ提出"));
    QCOMPARE(ui_.messages[0].icon, Interaction::Icon::Warning);
    QVERIFY(ui_.browsed.isEmpty());
    QCOMPARE(entries(QStringLiteral("Data/CSV")), QStringList());
    QCOMPARE(entries(QStringLiteral("Data/提出")), QStringList());
}

void MainOutputTest::csvExport() {
    ctx().result_list.setMarked(1, false);
    den_data first = ctx().result_list.at(0);
    first.AITE = QStringLiteral("取引先😀");
    ctx().result_list.replace(0, first);
    form_->pbtCsvClick();
    QCOMPARE(ui_.messages.size(), 1);
    // The file's full path, and the character that Shift-JIS cannot hold counted.
    const QRegularExpression shown(QLatin1Char('^') + QRegularExpression::escape(dir_->path()) +
                                   QStringLiteral("/Data/CSV/(ZEP_\\d{12}\\.csv) を記録しました\n"
                                                  "Shift-JISで表せない1文字を「\\?」にしました$"));
    const QRegularExpressionMatch match = shown.match(ui_.messages[0].text);
    QVERIFY2(match.hasMatch(), qPrintable(ui_.messages[0].text));
    QCOMPARE(ui_.messages[0].caption, QStringLiteral("CSV出力"));
    QCOMPARE(ui_.messages[0].icon, Interaction::Icon::None);
    const QStringList lines =
        platform::fromCp932(readFile(QStringLiteral("Data/CSV/") + match.captured(1))).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4); // heading, two rows, and nothing after the last CR LF
    QVERIFY(lines[1].startsWith(QStringLiteral("3,他社,")));
    QVERIFY(lines[1].contains(QStringLiteral(",取引先?,")));
    QVERIFY(lines[2].startsWith(QStringLiteral("1,他社,")));
    QCOMPARE(lines[3], QString());
    // Marks are left as they were.
    QVERIFY(!ctx().result_list.marked(1));
}

void MainOutputTest::csvExportFailureIsReported() {
    ctx().sys.csv_path = QStringLiteral(".\\Data\\なし\\");
    form_->pbtCsvClick();
    QCOMPARE(ui_.messages.size(), 1);
    QVERIFY(ui_.messages[0].text.startsWith(dir_->path() + QStringLiteral("/Data/なし/ZEP_")));
    QVERIFY(ui_.messages[0].text.contains(QStringLiteral(".csv を記録できませんでした\nフォルダがありません")));
    QCOMPARE(ui_.messages[0].icon, Interaction::Icon::Warning);
    QVERIFY(!QFileInfo::exists(QStringLiteral("Data/なし")));
}

void MainOutputTest::fileSubmission() {
    QVERIFY(makeFile(QStringLiteral("Data/提出/b.pdf"), "there before"));
    form_->pbtFileOutClick();
    QCOMPARE(ui_.messages.size(), 1);
    QCOMPARE(ui_.messages[0].text, QStringLiteral("2件のファイルをコピーしました"));
    QCOMPARE(ui_.messages[0].caption, QStringLiteral("複写"));
    QCOMPARE(readFile(QStringLiteral("Data/提出/b.pdf")), QByteArray("there before"));
    QCOMPARE(entries(QStringLiteral("Data/提出")), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    QVERIFY(ui_.browsed.isEmpty());

    // Nothing left to copy: the count 0 is shown too.
    form_->pbtFileOutClick();
    QCOMPARE(ui_.messages.last().text, QStringLiteral("0件のファイルをコピーしました"));
}

// 検索 fills the list from the register on either engine; CSV出力 and ﾌｧｲﾙ提出 then write
// what the register holds.
void MainOutputTest::outputsOfASearch() {
    QFETCH(support::Engine, engine);
    ZEP_NEED_ENGINE(engine);
    const support::FixedNow now(QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0)));
    form_->pbtCloseClick();
    delete form_;
    if (engine == support::Engine::Sqlite) { // a register with its table in place of the empty file
        QVERIFY(QFile::remove(QStringLiteral("ZEP_DB.SDB")));
        support::EngineRegister made(engine);
        QVERIFY(QFile::copy(made.dir.filePath(kDatabaseFile), kDatabaseFile));
    }
    if (engine == support::Engine::Postgres) // the settings file names the server
        QVERIFY(support::writeFile(QStringLiteral("ZEP_SET.ini"),
                                   "[SYS]\r\nDBSERVER=" + support::sharedPgServer().freshDatabase().toUtf8() + "\r\n"));
    start();
    QCOMPARE(ctx().sql.pg != nullptr, engine == support::Engine::Postgres);

    QList<den_data> docs;
    for (const char *name : {"c.pdf", "b.pdf", "a.pdf"}) {
        den_data rec = listed(0, QLatin1String(name));
        rec.DATE = rec.FDTE = datetext::today();
        rec.AITE = QStringLiteral("取引先, \"本店\"");
        rec.PRIC = Q_INT64_C(9999999999) * (docs.size() + 1);
        QVERIFY(InsertDocument(ctx().sql, rec));
        docs.prepend(rec); // the search lists the newest number first
    }
    form_->pbtPdfListClick();
    QCOMPARE(ctx().result_list.size(), 3);

    form_->pbtCsvClick();
    form_->pbtFileOutClick();
    QCOMPARE(ui_.messages.size(), 2);
    QCOMPARE(ui_.messages[1].text, QStringLiteral("3件のファイルをコピーしました"));
    QCOMPARE(entries(QStringLiteral("Data/提出")), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    const QStringList files = entries(QStringLiteral("Data/CSV"));
    QCOMPARE(files.size(), 1);
    QByteArray expected = platform::toCp932(CsvHeading()) + "\r\n";
    for (const den_data &rec : std::as_const(docs))
        expected += platform::toCp932(CsvLine(rec, ctx().sys.stat_name));
    QCOMPARE(readFile(QStringLiteral("Data/CSV/") + files[0]), expected);
}

void MainOutputTest::fileSubmissionToChosenFolder_data() {
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("folder chosen") << false;
    QTest::newRow("dialog cancelled") << true;
}

void MainOutputTest::fileSubmissionToChosenFolder() {
    QFETCH(bool, cancelled);
    QTemporaryDir chosen;
    ctx().sys.seldir = true;
    ui_.folderAnswer = cancelled ? QString() : chosen.path();
    form_->pbtFileOutClick();
    QCOMPARE(ui_.browsed, QStringList{QStringLiteral("提出フォルダの選択")});
    if (cancelled) {
        QVERIFY(ui_.messages.isEmpty());
        QCOMPARE(entries(chosen.path()), QStringList());
    } else {
        QCOMPARE(ui_.messages.size(), 1);
        QCOMPARE(ui_.messages[0].text, QStringLiteral("3件のファイルをコピーしました"));
        QCOMPARE(entries(chosen.path()), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    }
    QCOMPARE(entries(QStringLiteral("Data/提出")), QStringList());
}

void MainOutputTest::dropTakesLocalFiles() {
    QTemporaryDir desk;
    for (const char *name : {"x.pdf", "waiting.pdf", "z.pdf"})
        QVERIFY(makeFile(desk.filePath(QLatin1String(name)), "dropped"));
    QVERIFY(QDir().mkpath(desk.filePath(QStringLiteral("folder"))));
    QVERIFY(makeFile(QStringLiteral("Data/未処理/waiting.pdf"), "waiting"));
    QList<QUrl> urls;
    for (const char *name : {"x.pdf", "folder", "waiting.pdf", "z.pdf"})
        urls << QUrl::fromLocalFile(desk.filePath(QLatin1String(name)));
    QMimeData mime;
    mime.setUrls(urls);

    QVERIFY(form_->acceptDrops());
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_, &drop);
    QVERIFY(drop.isAccepted());

    QTRY_COMPARE(ui_.messages.size(), 1);
    QCOMPARE(ui_.messages[0].text, QStringLiteral("2件のデータを未処理フォルダに移動しました"));
    QCOMPARE(ui_.messages[0].caption, QStringLiteral("ドロップ"));
    QCOMPARE(readFile(QStringLiteral("Data/未処理/waiting.pdf")), QByteArray("waiting"));
    QCOMPARE(entries(QStringLiteral("Data/未処理")), (QStringList{"waiting.pdf", "x.pdf", "z.pdf"}));
    QCOMPARE(entries(desk.path()).size(), 4);
}

void MainOutputTest::dragOfNoLocalFilesIsRefused() {
    QMimeData mime;
    mime.setUrls({QUrl(QStringLiteral("https://example.com/a.pdf"))});
    mime.setText(QStringLiteral("text"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(form_, &enter);
    QVERIFY(!enter.isAccepted());
}

void MainOutputTest::guidanceTexts_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("終了") << "pbtClose"
                          << "プログラムを終了させます";
    QTest::newRow("登録") << "pbtPdfInput"
                          << "未処理フォルダからファイルを選択し\n内容を編集・登録します";
    QTest::newRow("検索") << "pbtPdfList"
                          << "左記の検索項目を設定しデータの一覧を作成します\n"
                             "相手先･ﾌｧｲﾙ名･備考は部分一致検索が可能です\n"
                             "相手先・備考は(F1)ｷｰで過去の一覧から入力できます";
    QTest::newRow("変更ﾁｪｯｸ") << "pbtCheckTimeStamp"
                              << "現在表示データ内でファイル時刻が登録時と異なるものを検索します\n"
                                 "発見したデータ行の文字が赤く表示されます\n"
                                 "行を右クリックして「変更解除」を選択すれば解除されますが\n"
                                 "変更日に現在日時が記録されます";
    QTest::newRow("CSV出力") << "pbtCsv"
                             << "現在表示データをCSV形式で現在のプログラムフォルダに出力します\n"
                                "ファイル名は ZEP_現在の日時.CSV です";
    QTest::newRow("印刷") << "pbtPrint"
                          << "現在表示データの一覧表を印刷します\n内容は、No,伝票日,種別,金額,ファイル名 です";
    QTest::newRow("ﾌｧｲﾙ提出") << "pbtFileOut"
                              << "選択されたファイルを「提出フォルダ」にコピーします";
    QTest::newRow("環境設定") << "pbtEnv"
                              << "データの保存先等の基本設定を行います";
    QTest::newRow("削除一覧") << "chbIncDel"
                              << "過去に削除されたデータの一覧を表示します";
    QTest::newRow("others have none") << "edAite"
                                      << "";
}

void MainOutputTest::guidanceTexts() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    auto *widget = form_->findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(widget->toolTip(), text);
}

QTEST_MAIN(MainOutputTest)
#include "tst_mainoutput.moc"
