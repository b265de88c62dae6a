#include "app/application.h"
#include "backup/backup.h"
#include "backup/generation.h"
#include "core/context.h"
#include "db/document_table.h"
#include "fakeinteraction.h"
#include "mainwin/endbackup.h"
#include "mainwin/mainform.h"
#include "platform/cp932.h"
#include "support/auditoutput.h"
#include "support/clock.h"
#include "support/files.h"
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

// 終了 with a backup folder in the settings: a generation is made before the program ends.
class EndBackupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endMakesGeneration();
    void failureShownAndProgramEnds_data();
    void failureShownAndProgramEnds();
    void cancelLeavesNothing_data();
    void cancelLeavesNothing();

private:
    // Writes the settings file with these [SYS] lines.
    void writeSettings(const QByteArray &lines);
    // Starts the main window, presses 終了 and waits until the program would end.
    void startAndEnd();
    // A register with its table in place of the empty file, made as the program makes it.
    void makeRegister();
    QString backups() const { return dir_->filePath(QStringLiteral("backup")); }

    support::WorkFolder *dir_ = nullptr; // the working folder, current while a test runs
    FakeInteraction ui_;
};

void EndBackupTest::initTestCase() { ZepApplication::SetUpLook(); }

void EndBackupTest::init() {
    dir_ = new support::WorkFolder;
    ui_ = FakeInteraction();
    QVERIFY(QFile(QStringLiteral("ZEP_DB.SDB")).open(QIODevice::WriteOnly)); // no creation question
}

void EndBackupTest::cleanup() { delete dir_; }

void EndBackupTest::writeSettings(const QByteArray &lines) {
    QVERIFY(support::writeFile(dir_->filePath(QStringLiteral("ZEP_SET.ini")), "[SYS]\r\n" + lines));
}

void EndBackupTest::makeRegister() {
    QVERIFY(QFile::remove(QStringLiteral("ZEP_DB.SDB")));
    FakeInteraction answers;
    ZepContext ctx(&answers);
    ctx.sys.db_path = QStringLiteral(".\\");
    QVERIFY(OpenDatabase(ctx.sql, ctx.sys, answers));
}

void EndBackupTest::startAndEnd() {
    TMainForm form(ui_, {dir_->path(), {}});
    form.show();
    QTRY_VERIFY(form.initialised());
    QSignalSpy ended(&form, &TMainForm::ended);
    form.pbtCloseClick();
    QVERIFY(!form.isVisible());
    // The program waits for the backup, which shows its progress meanwhile.
    QCOMPARE(ended.count(), 0);
    QVERIFY(form.endBackup());
    QVERIFY(form.endBackup()->progressWindow()->isVisible());
    // The backup syncs the disk, which a busy machine may take a while for.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    QVERIFY(!form.endBackup()->progressWindow()->isVisible());
}

void EndBackupTest::endMakesGeneration() {
    writeSettings("BACKUPPATH=" + QFile::encodeName(backups()) + "/\r\nBACKUPKEEP=1\r\n");
    makeRegister();
    QVERIFY(QDir().mkpath(QStringLiteral("Data/保存")));
    QVERIFY(support::writeFile(QStringLiteral("Data/保存/1_a.pdf"), "one"));
    const QDateTime first(QDate(2024, 5, 1), QTime(18, 0));
    for (const QDateTime &at : {first, first.addDays(1)}) {
        support::FixedNow now(at);
        startAndEnd();
    }
    QCOMPARE(ui_.messages.size(), 0);
    // One generation kept, the newest; it holds the settings as the program saved them at its end.
    const QString name = backup::generationName(first.addDays(1));
    QCOMPARE(backup::listGenerations(backups()), QStringList{name});
    const QString generation = backups() + QLatin1Char('/') + name;
    QCOMPARE(support::readFile(generation + QStringLiteral("/Data/保存/1_a.pdf")), QByteArray("one"));
    QVERIFY(support::readFile(generation + QStringLiteral("/ZEP_SET.ini")).contains("[FORM]"));
    support::CollectedOutput checked;
    QCOMPARE(backup::verifyGeneration(backups(), QString(), checked.output()), int(backup::kOk));
}

void EndBackupTest::failureShownAndProgramEnds_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("message"); // its beginning

    QTest::newRow("backup folder is a file") << QByteArray("BACKUPPATH=.\\ZEP_DB.SDB\\\r\n")
                                             << "バックアップできませんでした (世代は残していません): "
                                                "バックアップ先はフォルダではありません: ";
    QTest::newRow("no register") << QByteArray("BACKUPPATH=.\\backup\\\r\nDBPATH=.\\nowhere\\\r\n")
                                 << "台帳がありません: ";
}

void EndBackupTest::failureShownAndProgramEnds() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, message);
    writeSettings(settings);
    makeRegister();
    startAndEnd();
    QCOMPARE(ui_.messages.size(), 1);
    QVERIFY2(ui_.messages[0].text.startsWith(message), qPrintable(ui_.messages[0].text));
    QCOMPARE(ui_.messages[0].caption, QStringLiteral("バックアップ"));
    QCOMPARE(ui_.messages[0].icon, Interaction::Icon::Warning);
}

void EndBackupTest::cancelLeavesNothing_data() {
    QTest::addColumn<bool>("byButton"); // else the window is closed
    QTest::newRow("キャンセル") << true;
    QTest::newRow("window closed") << false;
}

void EndBackupTest::cancelLeavesNothing() {
    QFETCH(bool, byButton);
    QVERIFY(QDir().mkpath(QStringLiteral("Data/保存")));
    for (const char *name : {"1_a.pdf", "2_b.pdf"})
        QVERIFY(support::writeFile(QStringLiteral("Data/保存/") + QLatin1String(name), name));
    system_data sys;
    sys.exe_dir = dir_->path() + QLatin1Char('/');
    sys.db_path = QStringLiteral(".\\");
    sys.data_path = QStringLiteral(".\\Data\\保存\\");
    sys.del_path = QStringLiteral(".\\Data\\削除\\");
    sys.backup_path = backups();
    makeRegister();
    // The work stops at its first stored file until the test lets it go on.
    QSemaphore reached;
    QSemaphore go;
    EndBackup backup(sys, [&](const QString &) {
        reached.release();
        go.acquire();
    });
    QSignalSpy finished(&backup, &EndBackup::finished);
    QVERIFY(reached.tryAcquire(1, 30000));
    QProgressDialog *progress = backup.progressWindow();
    QVERIFY(progress->isVisible());
    if (byButton)
        progress->findChild<QPushButton *>()->click();
    else
        progress->close();
    go.release(100);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(finished[0][0].toInt(), int(backup::kFailed));
    QVERIFY(finished[0][1].toString().endsWith(QStringLiteral("中止しました")));
    QVERIFY(finished[0][3].toBool());
    QCOMPARE(QDir(backups()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_MAIN(EndBackupTest)
#include "tst_endbackup.moc"
