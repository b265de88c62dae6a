#include "core/logbook.h"
#include "ui/fmlog.h"
#include <QPlainTextEdit>
#include <QtTest>

// The debug log window follows the log book whether shown or hidden.
class LogWindowTest : public QObject {
    Q_OBJECT
private slots:
    void memoFollowsLog();
    void closeFlag();
};

void LogWindowTest::memoFollowsLog() {
    int count = 0;
    LogBook log(&count);
    TfmLog window(log);
    QCOMPARE(window.memo()->toPlainText(), QStringLiteral("*** Debug Log ***"));
    for (int i = 1; i <= 2001; ++i)
        log.LogLine(QString::number(i));
    QCOMPARE(window.memo()->blockCount(), 2002);
    log.LogLine(QStringLiteral("2002"));
    QCOMPARE(window.memo()->toPlainText(), QStringLiteral("2002"));

    window.pbtClearClick();
    QCOMPARE(window.memo()->toPlainText(), QString());
    QCOMPARE(count, 0);
    log.LogLine(QStringLiteral("next"));
    QCOMPARE(window.memo()->toPlainText(), QStringLiteral("next"));
}

void LogWindowTest::closeFlag() {
    int count = 0;
    LogBook log(&count);
    log.LogLine(QStringLiteral("(SQL)SELECT 1;"));
    TfmLog window(log);
    window.show();
    QTRY_VERIFY(window.initialised());
    QCOMPARE(window.windowTitle(), QStringLiteral("デバッグログ"));
    QVERIFY(!window.close()); // the title-bar close is refused
    QVERIFY(window.isVisible());
    window.pbtCloseClick();
    QVERIFY(!window.isVisible());

    // Shown again: the flag is cleared again and the lines are still there.
    window.show();
    QTRY_VERIFY(!window.closeFlag());
    QVERIFY(!window.close());
    QVERIFY(window.memo()->toPlainText().contains(QStringLiteral("(SQL)SELECT 1;")));
    window.pbtCloseClick();
}

QTEST_MAIN(LogWindowTest)
#include "tst_logwindow.moc"
