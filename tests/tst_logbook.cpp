#include "core/logbook.h"
#include <QSignalSpy>
#include <QTest>

class TestLogBook : public QObject {
    Q_OBJECT
private slots:
    void startsWithHeading();
    void keepsAtMost2001Lines();
    void clearRemovesHeadingAndRestartsCount();
};

void TestLogBook::startsWithHeading() {
    int count = 0;
    LogBook log(&count);
    QCOMPARE(log.lines(), QStringList{QStringLiteral("*** Debug Log ***")});
    QCOMPARE(count, 0);
}

void TestLogBook::keepsAtMost2001Lines() {
    int count = 0;
    LogBook log(&count);
    QSignalSpy appended(&log, &LogBook::lineAppended);
    QSignalSpy cleared(&log, &LogBook::cleared);

    for (int i = 1; i <= 2001; ++i)
        log.LogLine(QString::number(i));
    QCOMPARE(log.lines().size(), 2002);
    QCOMPARE(log.lines().first(), LogBook::kHeading);
    QCOMPARE(log.lines().last(), QStringLiteral("2001"));
    QCOMPARE(count, 2001);
    QCOMPARE(cleared.count(), 0);

    log.LogLine(QStringLiteral("(SQL)next"));
    QCOMPARE(log.lines(), QStringList{QStringLiteral("(SQL)next")});
    QCOMPARE(count, 1);
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(appended.count(), 2002);
    QCOMPARE(appended.last().at(0).toString(), QStringLiteral("(SQL)next"));
}

void TestLogBook::clearRemovesHeadingAndRestartsCount() {
    int count = 0;
    LogBook log(&count);
    log.LogLine(QStringLiteral("a"));
    log.LogLine(QStringLiteral("b"));
    QSignalSpy cleared(&log, &LogBook::cleared);

    log.clear();
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(count, 0);
    QCOMPARE(cleared.count(), 1);

    // The next 2001 lines collect without the log being emptied.
    for (int i = 1; i <= 2001; ++i)
        log.LogLine(QString::number(i));
    QCOMPARE(log.lines().size(), 2001);
    QCOMPARE(log.lines().first(), QStringLiteral("1"));
    QCOMPARE(cleared.count(), 1);
}

QTEST_GUILESS_MAIN(TestLogBook)
#include "tst_logbook.moc"
