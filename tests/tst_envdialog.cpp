#include "app/application.h"
#include "core/context.h"
#include "envdlg/fmenv.h"
#include "envdlg/namegridmodel.h"
#include "fakeinteraction.h"
#include "mainwin/mainform.h"
#include "platform/cp932.h"
#include "settings/inifile.h"
#include "ui/panelbutton.h"
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

// The settings dialog: what it shows, what 設定 and 閉じる store, its keys and the settings file.
class EnvDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsSettingsInMemory();
    void numberFields_data();
    void numberFields();
    void setStoresEverything();
    void nameTypedInGridCounts();
    void closeKeepsFieldsButSwitches();
    void everyCloseWritesTheFile_data();
    void everyCloseWritesTheFile();
    void enterCycleAndKeys();
    void backupRow_data();
    void backupRow();
    void serverRow_data();
    void serverRow();
    void positionFromFile();
    void nameGridsShowAllRows_data();
    void nameGridsShowAllRows();
    void nameEditorLooksLikeTheCell();
    void nameGrid();
    void setRefillsMainTypeList();

private:
    void open();
    QString settingsText() const;

    QTemporaryDir *dir_ = nullptr;
    FakeInteraction ui_;
    ZepContext *ctx_ = nullptr;
    TfmEnv *env_ = nullptr;
};

void EnvDialogTest::initTestCase() {
    // The program's own style and fonts, which decide the heights of the grids' rows.
    ZepApplication::SetUpLook();
}

void EnvDialogTest::init() {
    dir_ = new QTemporaryDir;
    ctx_ = new ZepContext(&ui_);
    system_data &sys = ctx_->sys;
    sys.exe_dir = dir_->path() + QLatin1Char('/');
    sys.non_path = QStringLiteral(".\\Data\\未処理\\");
    sys.data_path = QStringLiteral(".\\Data\\保存\\");
    sys.del_path = QStringLiteral(".\\Data\\削除\\");
    sys.csv_path = QStringLiteral(".\\Data\\CSV\\");
    sys.copy_path = QStringLiteral(".\\Data\\提出\\");
    sys.corp = QStringLiteral("ミルテア商事");
    sys.kolmt = 100;
    sys.ofsx = 100;
    sys.ofsy = -20;
    sys.jita = true;
    for (int i = 0; i < 10; ++i) {
        sys.stat_name[static_cast<size_t>(i)] = QStringLiteral("種別%1").arg(i);
        sys.user_name[static_cast<size_t>(i)] = QStringLiteral("担当%1").arg(i);
    }
    env_ = new TfmEnv(*ctx_);
}

void EnvDialogTest::cleanup() {
    delete env_;
    delete ctx_;
    delete dir_;
}

void EnvDialogTest::open() {
    env_->show();
    QTRY_VERIFY(env_->initialised());
    QTRY_VERIFY(!env_->closeFlag());
    QCoreApplication::processEvents();
}

QString EnvDialogTest::settingsText() const {
    QFile f(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
    return f.open(QIODevice::ReadOnly) ? platform::fromCp932(f.readAll()) : QString();
}

void EnvDialogTest::showsSettingsInMemory() {
    open();
    QCOMPARE(env_->windowTitle(), QStringLiteral("環境設定"));
    QCOMPARE(env_->edNonPath->text(), QStringLiteral(".\\Data\\未処理\\"));
    QCOMPARE(env_->edCopyPath->text(), QStringLiteral(".\\Data\\提出\\"));
    QCOMPARE(env_->edCorp->text(), QStringLiteral("ミルテア商事"));
    QCOMPARE(env_->edKolmt->text(), QStringLiteral("100"));
    QCOMPARE(env_->edOfsy->text(), QStringLiteral("-20"));
    QVERIFY(env_->edKolmt->alignment() & Qt::AlignRight);
    QVERIFY(env_->chbJita->isChecked());
    QVERIFY(!env_->chbSelDir->isChecked());
    QCOMPARE(env_->sgS->model()->index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(env_->sgS->model()->index(9, 1).data().toString(), QStringLiteral("種別9"));
    QCOMPARE(env_->sgU->model()->index(2, 1).data().toString(), QStringLiteral("担当2"));
    QCOMPARE(env_->sgU->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("処理者名"));
    QCOMPARE(env_->sgS->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("No"));
    env_->pbtCancelClick();
}

void EnvDialogTest::numberFields_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kolmt");
    QTest::addColumn<int>("ofs");
    QTest::newRow("letters") << "abc" << 100 << 0;
    QTest::newRow("empty") << "" << 100 << 0;
    QTest::newRow("leading blanks") << "  12" << 12 << 12;
    QTest::newRow("trailing blank") << "12 " << 100 << 0;
    QTest::newRow("plus sign") << "+7" << 7 << 7;
    QTest::newRow("negative") << "-1000" << -1000 << -1000;
    QTest::newRow("large") << "5000" << 5000 << 5000;
    QTest::newRow("beyond int") << "2147483648" << 100 << 0;
    QTest::newRow("int minimum") << "-2147483648" << -2147483647 - 1 << -2147483647 - 1;
    QTest::newRow("decimal point") << "1.5" << 100 << 0;
    QTest::newRow("full-width digits") << "１２" << 100 << 0;
}

void EnvDialogTest::numberFields() {
    QFETCH(QString, typed);
    QFETCH(int, kolmt);
    QFETCH(int, ofs);
    open();
    env_->edKolmt->setText(typed);
    env_->edOfsx->setText(typed);
    env_->edOfsy->setText(typed);
    env_->pbtSetClick();
    QCOMPARE(ctx_->sys.kolmt, kolmt);
    QCOMPARE(ctx_->sys.ofsx, ofs);
    QCOMPARE(ctx_->sys.ofsy, ofs);
    open();
    QCOMPARE(env_->edKolmt->text(), QString::number(kolmt));
    env_->pbtCancelClick();
}

void EnvDialogTest::setStoresEverything() {
    open();
    QSignalSpy refill(env_, &TfmEnv::typeNamesChanged);
    env_->edCopyPath->setText(QStringLiteral("D:\\提出先"));
    env_->edCorp->setText(QStringLiteral("新会社"));
    QVERIFY(env_->statNames->setData(env_->statNames->index(1, 1), QStringLiteral("請求書")));
    QVERIFY(env_->userNames->setData(env_->userNames->index(9, 1), QString()));
    env_->chbFnaRule->setChecked(true); // not a click: stored by 設定
    env_->pbtSetClick();
    QVERIFY(!env_->isVisible());
    QCOMPARE(refill.size(), 1);
    const system_data &sys = ctx_->sys;
    QCOMPARE(sys.copy_path, QStringLiteral("D:\\提出先"));
    QCOMPARE(sys.corp, QStringLiteral("新会社"));
    QCOMPARE(sys.stat_name[1], QStringLiteral("請求書"));
    QCOMPARE(sys.stat_name[2], QStringLiteral("種別2"));
    QCOMPARE(sys.user_name[9], QString());
    QVERIFY(sys.fnarule);
    // The dialog's part reaches the file now; the folders and names when the program ends.
    const QString ini = settingsText();
    QVERIFY(ini.contains(QStringLiteral("CORP=新会社\r\n")));
    QVERIFY(ini.contains(QStringLiteral("FNARULE=1\r\n")));
    QVERIFY(!ini.contains(QStringLiteral("COPYPATH")));
    QVERIFY(!ini.contains(QStringLiteral("請求書")));
}

void EnvDialogTest::nameTypedInGridCounts() {
    open();
    env_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env_));
    const QModelIndex cell = env_->statNames->index(3, 1);
    env_->sgS->setFocus();
    env_->sgS->setCurrentIndex(cell);
    env_->sgS->edit(cell);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != env_->sgS);
    auto *line = qobject_cast<QLineEdit *>(editor);
    QVERIFY(line);
    line->setText(QStringLiteral("見積書"));
    // F9 is not in the grid; 設定 is pressed while the editor is still open.
    env_->pbtSetClick();
    QCOMPARE(ctx_->sys.stat_name[3], QStringLiteral("見積書"));
}

void EnvDialogTest::closeKeepsFieldsButSwitches() {
    open();
    env_->edCopyPath->setText(QStringLiteral("D:\\別"));
    QVERIFY(env_->statNames->setData(env_->statNames->index(0, 1), QStringLiteral("変更")));
    QTest::mouseClick(env_->chbSelDir, Qt::LeftButton, {}, QPoint(8, env_->chbSelDir->height() / 2));
    QVERIFY(ctx_->sys.seldir); // stored at the click, before and without 設定
    env_->pbtCancelClick();
    QVERIFY(!env_->isVisible());
    QCOMPARE(ctx_->sys.copy_path, QStringLiteral(".\\Data\\提出\\"));
    QCOMPARE(ctx_->sys.stat_name[0], QStringLiteral("種別0"));
    QVERIFY(settingsText().contains(QStringLiteral("SELDIR=1\r\n")));
    // The next showing shows the settings again, not what was typed.
    open();
    QCOMPARE(env_->edCopyPath->text(), QStringLiteral(".\\Data\\提出\\"));
    QCOMPARE(env_->statNames->names()[0], QStringLiteral("種別0"));
    env_->pbtCancelClick();
}

void EnvDialogTest::everyCloseWritesTheFile_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("閉じる") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("window system") << "close";
    QTest::newRow("設定") << "set";
}

void EnvDialogTest::everyCloseWritesTheFile() {
    QFETCH(QString, how);
    {
        QFile f(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(platform::toCp932(QStringLiteral("; 手で書いた行\r\n[SYS]\r\nDEBUG=1\r\nKOLMT=5\r\n")));
    }
    ctx_->sys.corp = QStringLiteral("株式会社\r\n[SYS]\r\nDEBUG=0"); // a line break must not make keys
    for (int showing = 0; showing < 2; ++showing) {
        open();
        QVERIFY(!env_->closeFlag()); // cleared at every showing
        if (how == "cancel")
            env_->pbtCancelClick();
        else if (how == "esc")
            QTest::keyClick(env_->edCorp, Qt::Key_Escape);
        else if (how == "close")
            QVERIFY(env_->close());
        else
            env_->pbtSetClick();
        QVERIFY(!env_->isVisible());
    }
    const IniFile ini(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
    QCOMPARE(ini.readInteger("SYS", "DEBUG", -1), 1);
    QCOMPARE(ini.readInteger("SYS", "KOLMT", -1), 100);
    QCOMPARE(ini.readInteger("SYS", "JITA", -1), 1);
    QCOMPARE(ini.readInteger("SYS", "SELDIR", -1), 0);
    QCOMPARE(ini.readInteger("PRINT", "OFSY", -1), -20);
    QCOMPARE(ini.readInteger("ENV", "LEFT", -1), env_->x());
    QCOMPARE(ini.readInteger("ENV", "TOP", -1), env_->y());
    const QString text = settingsText();
    QVERIFY(text.startsWith(QStringLiteral("; 手で書いた行\r\n[SYS]\r\nDEBUG=1\r\n")));
    QCOMPARE(text.count(QStringLiteral("\n[SYS]")), 1);
    QVERIFY(text.contains(QStringLiteral("CORP=株式会社  [SYS]  DEBUG=0\r\n")));
}

void EnvDialogTest::enterCycleAndKeys() {
    open();
    env_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env_));
    const QList<QLineEdit *> cycle = {env_->edNonPath, env_->edDataPath, env_->edDelPath,
                                      env_->edCsvPath, env_->edCopyPath, env_->edCorp,
                                      env_->edKolmt,   env_->edOfsx,     env_->edOfsy};
    cycle[0]->setFocus();
    for (int i = 0; i < cycle.size(); ++i) {
        QTRY_COMPARE(QApplication::focusWidget(), cycle[i]);
        QCOMPARE(cycle[i]->palette().color(QPalette::Base), QColor(192, 255, 192));
        QTest::keyClick(cycle[i], Qt::Key_Return);
        QCOMPARE(cycle[i]->palette().color(QPalette::Base), QColor(Qt::white));
    }
    QCOMPARE(QApplication::focusWidget(), env_->edNonPath); // from 印字(Y) back to 未処理フォルダ

    // F1 does nothing; F9 works as 設定.
    env_->edCorp->setText(QStringLiteral("F9で設定"));
    QTest::keyClick(env_->edCorp, Qt::Key_F1);
    QVERIFY(env_->isVisible());
    QTest::keyClick(env_->edCorp, Qt::Key_F9);
    QVERIFY(!env_->isVisible());
    QCOMPARE(ctx_->sys.corp, QStringLiteral("F9で設定"));
}

void EnvDialogTest::backupRow_data() {
    QTest::addColumn<QString>("keep"); // as typed
    QTest::addColumn<int>("stored");
    QTest::newRow("three") << "3" << 3;
    QTest::newRow("every one") << "0" << 0;
    QTest::newRow("negative keeps every one") << "-2" << 0;
    QTest::newRow("letters") << "abc" << 0;
}

void EnvDialogTest::backupRow() {
    QFETCH(QString, keep);
    QFETCH(int, stored);
    ctx_->sys.backup_path = QStringLiteral("E:\\バックアップ\\");
    ctx_->sys.backup_keep = 7;
    open();
    QCOMPARE(env_->edBackupPath->text(), QStringLiteral("E:\\バックアップ\\"));
    QCOMPARE(env_->edBackupKeep->text(), QStringLiteral("7"));
    QVERIFY(env_->edBackupKeep->alignment() & Qt::AlignRight);
    // Below everything else: the fields of the form keep their places.
    for (QWidget *above : {static_cast<QWidget *>(env_->edOfsy), static_cast<QWidget *>(env_->sgS),
                           static_cast<QWidget *>(env_->chbJita)})
        QVERIFY(above->mapTo(env_, QPoint(0, above->height())).y() <= env_->edBackupPath->y());
    env_->edBackupPath->setText(QStringLiteral("/media/backup/zep/"));
    env_->edBackupKeep->setText(keep);
    // 閉じる leaves them; 設定 (F9 in the row too) stores them, and the close writes them.
    env_->pbtCancelClick();
    QCOMPARE(ctx_->sys.backup_keep, 7);
    open();
    env_->edBackupPath->setText(QStringLiteral("/media/backup/zep/"));
    env_->edBackupKeep->setText(keep);
    QTest::keyClick(env_->edBackupKeep, Qt::Key_F9);
    QVERIFY(!env_->isVisible());
    QCOMPARE(ctx_->sys.backup_path, QStringLiteral("/media/backup/zep/"));
    QCOMPARE(ctx_->sys.backup_keep, stored);
    const IniFile ini(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
    QCOMPARE(ini.readString("SYS", "BACKUPPATH", QString()), QStringLiteral("/media/backup/zep/"));
    QCOMPARE(ini.readInteger("SYS", "BACKUPKEEP", -1), stored);
}

void EnvDialogTest::serverRow_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // the message's first line; empty when stored
    const QString password = QStringLiteral("データベースサーバーの設定にパスワードは書けません");
    const QString unreadable = QStringLiteral("データベースサーバーの設定を読めません");
    QTest::newRow("a server") << "host=nas dbname=miltea user=keiri"
                              << "";
    QTest::newRow("empty: the register file") << ""
                                              << "";
    QTest::newRow("a URI without password") << "postgresql://keiri@nas/miltea"
                                            << "";
    QTest::newRow("a password file is no password") << "host=nas passfile=/home/keiri/.pgpass"
                                                    << "";
    QTest::newRow("password keyword") << "host=nas password=secret" << password;
    QTest::newRow("password with blanks and quotes") << "host=nas password = 'a b'" << password;
    QTest::newRow("password in a URI") << "postgresql://keiri:secret@nas/miltea" << password;
    QTest::newRow("password as a URI parameter") << "postgresql://nas/miltea?password=secret" << password;
    QTest::newRow("quote left open") << "host=nas dbname='miltea" << unreadable;
    QTest::newRow("keyword libpq does not know") << "host=nas PASSWORD=secret" << unreadable;
}

void EnvDialogTest::serverRow() {
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    const QString old = QStringLiteral("host=old dbname=miltea");
    ctx_->sys.db_server = old;
    ctx_->sys.backup_path = QStringLiteral("E:\\バックアップ\\");
    ui_ = FakeInteraction();
    open();
    QCOMPARE(env_->edDbServer->text(), old);
    // Below everything else: the fields of the form keep their places.
    QVERIFY(env_->edBackupPath->mapTo(env_, QPoint(0, env_->edBackupPath->height())).y() <= env_->edDbServer->y());
    QVERIFY(env_->edDbServer->geometry().right() < env_->width());
    env_->pbtSetClick();
    const QString unchanged = settingsText();
    QVERIFY(unchanged.contains(QStringLiteral("DBSERVER=") + old + QStringLiteral("\r\n")));

    open();
    env_->edDbServer->setText(typed);
    QTest::keyClick(env_->edDbServer, Qt::Key_F9);
    if (refusal.isEmpty()) {
        QVERIFY(ui_.messages.isEmpty());
        QVERIFY(!env_->isVisible());
        QCOMPARE(ctx_->sys.db_server, typed);
        // Only the one key differs in the file.
        QCOMPARE(settingsText(),
                 QString(unchanged).replace(QStringLiteral("DBSERVER=") + old, QStringLiteral("DBSERVER=") + typed));
        return;
    }
    QCOMPARE(ui_.messages.size(), 1);
    QCOMPARE(ui_.messages[0].text.section(QLatin1Char('\n'), 0, 0), refusal);
    QCOMPARE(ui_.messages[0].caption, QStringLiteral("環境設定"));
    // Nothing stored, nothing written; the dialog stays open with what was typed.
    QVERIFY(env_->isVisible());
    QCOMPARE(env_->edDbServer->text(), typed);
    QCOMPARE(ctx_->sys.db_server, old);
    QCOMPARE(settingsText(), unchanged);
    env_->pbtCancelClick();
    QVERIFY(!settingsText().contains(QStringLiteral("secret")));
}

void EnvDialogTest::positionFromFile() {
    // Without section ENV the dialog opens centred over the main window, on the screen.
    QWidget mainWindow;
    mainWindow.setGeometry(60, 40, 700, 500);
    mainWindow.show();
    env_->setMainWindow(&mainWindow);
    open();
    const QRect screen = env_->screen()->availableGeometry();
    QCOMPARE(env_->frameGeometry().center().x(), mainWindow.frameGeometry().center().x());
    QVERIFY(screen.contains(env_->frameGeometry().topLeft()));
    QCOMPARE(env_->y(),
             qBound(screen.top(), mainWindow.frameGeometry().center().y() - env_->frameGeometry().height() / 2,
                    qMax(screen.top(), screen.bottom() + 1 - env_->frameGeometry().height())));
    env_->pbtCancelClick();
    delete env_;
    {
        IniFile ini(dir_->filePath(QStringLiteral("ZEP_SET.ini")));
        ini.writeInteger("ENV", "LEFT", 120);
        ini.writeInteger("ENV", "TOP", 80);
        QVERIFY(ini.save());
    }
    env_ = new TfmEnv(*ctx_);
    env_->setMainWindow(&mainWindow);
    open();
    QCOMPARE(env_->pos(), QPoint(120, 80));
    env_->move(200, 100);
    env_->pbtCancelClick();
    // Afterwards it keeps the position it had when it last closed.
    open();
    QCOMPARE(env_->pos(), QPoint(200, 100));
    env_->pbtCancelClick();
    QCOMPARE(IniFile(dir_->filePath(QStringLiteral("ZEP_SET.ini"))).readInteger("ENV", "LEFT", -1), 200);
}

void EnvDialogTest::nameGridsShowAllRows_data() {
    QTest::addColumn<QString>("grid");
    QTest::newRow("types") << "sgS";
    QTest::newRow("operators") << "sgU";
}

void EnvDialogTest::nameGridsShowAllRows() {
    QFETCH(QString, grid);
    open();
    QTableView *view = grid == "sgS" ? env_->sgS : env_->sgU;
    const QAbstractItemModel *model = view->model();
    const int viewport = view->viewport()->height();
    for (int row = 0; row < 10; ++row) {
        view->setCurrentIndex(model->index(row, 1));
        // Nothing scrolls: the first row stays at the top, the current one is whole.
        QCOMPARE(view->rowViewportPosition(0), 0);
        const QRect cell = view->visualRect(model->index(row, 1));
        QVERIFY2(
            cell.top() >= 0 && cell.bottom() < viewport,
            qPrintable(
                QStringLiteral("row %1 at %2-%3 of %4").arg(row).arg(cell.top()).arg(cell.bottom()).arg(viewport)));
    }
    // The grid stays clear of the check boxes below it.
    QVERIFY(view->geometry().bottom() < env_->chbJita->parentWidget()->geometry().top());
    env_->pbtCancelClick();
}

void EnvDialogTest::nameEditorLooksLikeTheCell() {
    open();
    env_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env_));
    const QModelIndex cell = env_->userNames->index(9, 1);
    env_->sgU->setFocus();
    env_->sgU->setCurrentIndex(cell);
    QTest::keyClick(env_->sgU, Qt::Key_A); // typing starts the editor, as a user does
    auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("a"));
    line->setText(QStringLiteral("山田"));
    // What is drawn: the current row's light green behind dark text, not the dialog's grey.
    const QImage shown = line->grab().toImage();
    QCOMPARE(QColor(shown.pixel(shown.width() - 3, shown.height() / 2)), QColor(192, 255, 192));
    int dark = 0;
    for (int x = 0; x < shown.width() / 2; ++x) {
        for (int y = 0; y < shown.height(); ++y)
            dark += qGray(shown.pixel(x, y)) < 96 ? 1 : 0;
    }
    QVERIFY2(dark > 10, qPrintable(QString::number(dark)));
    // The editor sits inside the tenth row, the last one, without moving the grid.
    QVERIFY(env_->sgU->viewport()->rect().contains(line->geometry()));
    QCOMPARE(env_->sgU->rowViewportPosition(0), 0);
    env_->pbtSetClick();
    QCOMPARE(ctx_->sys.user_name[9], QStringLiteral("山田"));
}

void EnvDialogTest::nameGrid() {
    NameGridModel model(QStringLiteral("種別名"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::array<QString, 10> names;
    names[4] = QStringLiteral("領収書");
    model.setNames(names);
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.index(4, 0).data().toString(), QStringLiteral("5"));
    QCOMPARE(model.index(4, 1).data().toString(), QStringLiteral("領収書"));
    // Only the names can be edited.
    QVERIFY(!(model.flags(model.index(4, 0)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(4, 1)) & Qt::ItemIsEditable);
    QVERIFY(!model.setData(model.index(4, 0), QStringLiteral("9")));
    QCOMPARE(model.index(4, 0).data().toString(), QStringLiteral("5"));
    // Colours: fixed cells white on blue, the current row's name light green, others cream.
    model.setCurrentRow(4);
    QCOMPARE(model.index(4, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(58, 87, 117));
    QCOMPARE(model.index(4, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(model.index(4, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 255, 192));
    QCOMPARE(model.index(5, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 251, 240));
    QCOMPARE(model.index(5, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    QVERIFY(model.setData(model.index(5, 1), QStringLiteral("納品書")));
    QCOMPARE(model.names()[5], QStringLiteral("納品書"));
}

void EnvDialogTest::setRefillsMainTypeList() {
    QTemporaryDir work;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(work.path());
    QVERIFY(QFile(QStringLiteral("ZEP_DB.SDB")).open(QIODevice::WriteOnly));
    {
        TMainForm form(ui_, {work.path(), {}});
        form.show();
        QTRY_VERIFY(form.initialised());
        // A first start: the usual types are offered at once.
        QCOMPARE(form.cmbStat->itemText(0), QStringLiteral("請求書"));
        QCOMPARE(form.cmbStat->itemText(6), QStringLiteral("その他"));
        QCOMPARE(form.cmbStat->itemText(7), QString());
        TfmEnv env(form.context());
        form.setWindows({nullptr, nullptr, nullptr, &env, nullptr, nullptr});
        connect(&env, &TfmEnv::typeNamesChanged, &form, &TMainForm::fillTypeList);
        form.cmbStat->setCurrentIndex(3);
        env.show();
        QTRY_VERIFY(env.initialised());
        // Opened centred over the main window (no position saved yet).
        QCOMPARE(env.frameGeometry().center().x(), form.frameGeometry().center().x());
        QVERIFY(env.statNames->setData(env.statNames->index(1, 1), QStringLiteral("請求書")));
        env.pbtSetClick();
        QCOMPARE(form.cmbStat->count(), 10);
        QCOMPARE(form.cmbStat->itemText(1), QStringLiteral("請求書"));
        QCOMPARE(form.cmbStat->currentIndex(), 0);
        form.pbtCloseClick();
    }
    QDir::setCurrent(oldCwd);
}

QTEST_MAIN(EnvDialogTest)
#include "tst_envdialog.moc"
