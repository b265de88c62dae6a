/*
 * Checks that ResultList gives back the records put into it, whether they were appended as
 * den_data or read from a SELECT on either database engine. record() derives a whole document from
 * a number and a text, so an expected value can be built again at the moment of comparison.
 * Further tests cover lists of many rows, moving and clearing, and the version number by which a
 * reader notices new values.
 */
#include "db/document_table.h"
#include "db/result_list.h"
#include "support/engines.h"
#include "support/sdtable.h"
#include <QtTest>
#include <limits>

namespace {

den_data record(qint64 sdid, const QString &text) {
    den_data rec;
    rec.SDID = sdid;
    rec.STAT = 9;
    rec.FDTE = QStringLiteral("2024/03/05");
    rec.SFNA = QString::number(sdid) + QStringLiteral("_") + text + QStringLiteral(".pdf");
    rec.DATE = QStringLiteral("2024/03/01");
    rec.AITE = text;
    // Twice the text gives a second length in the same row: 127 letters in AITE make 254 here.
    rec.TITL = text + text;
    rec.USER = QStringLiteral("経理");
    rec.PRIC = -(sdid % 1000000); // also for the smallest SDID, whose negation overflows
    rec.JITA = 1;
    rec.CDTE = QString();
    rec.FTSP = QStringLiteral("2024/03/05 9:01:02");
    rec.INVO = 1;
    rec.CHMM = QStringLiteral("理由");
    // The flags follow from divisors, so rows differ in a predictable way: 30 is deleted, marked
    // and changed, but not to print, as 30 % 7 is 2.
    rec.FDEL = sdid % 2 == 0;
    rec.mark = sdid % 3 == 0;
    rec.changed = sdid % 5 == 0;
    rec.to_print = sdid % 7 == 0;
    return rec;
}

// Texts that test how a row's values are kept: empty, multi-byte, four-byte, around the
// length byte's limit, and large.
QList<QPair<const char *, QString>> texts() {
    return {{"empty", QString()},
            {"japanese", QStringLiteral("株式会社テスト")},
            {"outside the BMP", QStringLiteral("😀𠮷")},
            {"127 bytes, one length byte", QString(127, QLatin1Char('a'))},
            {"128 bytes, two length bytes", QString(128, QLatin1Char('a'))},
            {"100 KB", QString(100000, QChar(0x5099))}};
}

// The last three flags are kept in the list and are not among the table's columns, so
// sameColumns() leaves them to be compared here.
bool same(const den_data &a, const den_data &b) {
    return support::sameColumns(a, b) && a.mark == b.mark && a.changed == b.changed && a.to_print == b.to_print;
}

} // namespace

class ResultListTest : public QObject {
    Q_OBJECT
private slots:
    void recordsReadBackAsStored_data();
    void recordsReadBackAsStored();
    void rowsReadFromEitherEngine_data();
    void rowsReadFromEitherEngine();
    void rowsAcrossManyBlocks();
    void flagsAndReplace();
};

void ResultListTest::recordsReadBackAsStored_data() {
    QTest::addColumn<QString>("text");
    for (const auto &[name, text] : texts())
        QTest::newRow(name) << text;
}

void ResultListTest::recordsReadBackAsStored() {
    QFETCH(QString, text);
    ResultList list;
    QVERIFY(list.isEmpty());
    // The largest SDID stands beside the smallest PRIC and STAT, so both ends of the number range
    // pass through one row.
    den_data extreme = record(std::numeric_limits<qint64>::max(), text);
    extreme.PRIC = std::numeric_limits<qint64>::min();
    extreme.STAT = std::numeric_limits<int>::min();
    const QList<den_data> records{record(1, text), extreme, record(kNoSdid, text), record(30, QString())};
    for (const den_data &rec : records)
        list << rec;
    QCOMPARE(list.size(), records.size());
    for (int i = 0; i < records.size(); ++i) {
        QVERIFY2(same(list.at(i), records[i]), qPrintable(QString::number(i)));
        QCOMPARE(list.sdid(i), records[i].SDID);
        // text() fetches a single field without building the record; it has to agree with at() for
        // each text column.
        for (const sd::Column c : sd::kTextColumns) {
            const DocumentText field = sd::kColumns[size_t(c)].text;
            QCOMPARE(list.text(i, field), records[i].*field);
        }
    }
}

void ResultListTest::rowsReadFromEitherEngine_data() {
    QTest::addColumn<support::Engine>("engine");
    QTest::addColumn<QString>("text");
    for (support::Engine engine : support::kEngines)
        for (const auto &[name, text] : texts())
            support::engineRow(engine, name) << text;
}

// The rows of a SELECT become the same records on either engine, the extremes of the number
// columns included.
void ResultListTest::rowsReadFromEitherEngine() {
    QFETCH(support::Engine, engine);
    QFETCH(QString, text);
    ZEP_NEED_ENGINE(engine);
    support::EngineRegister r(engine);
    QVERIFY(r.opened);
    den_data extreme = record(std::numeric_limits<qint64>::max(), text);
    extreme.PRIC = std::numeric_limits<qint64>::min();
    extreme.STAT = std::numeric_limits<int>::min();
    // record() leaves CDTE empty, so this row supplies the case of a filled one.
    den_data deleted = record(2, text);
    deleted.CDTE = QStringLiteral("2024/04/01");
    // Listed by rising SDID, 1, 2, 30 and the largest, because the SELECT sorts that way and rows
    // are compared by position.
    const QList<den_data> records{record(1, text), deleted, record(30, QString()), extreme};
    for (const den_data &rec : records)
        QVERIFY(r.run(support::insertRowStatement(rec)));

    ResultList list;
    r.s.sql = QStringLiteral("SELECT * FROM SD ORDER BY SDID;");
    // Rows go into the list from the callback as they arrive. The mark flags are no part of SD,
    // hence sameColumns() and not same() below.
    QVERIFY(SqlSelect(r.s, [&list](const SqlRow &row) { list.appendRow(row); }));
    QCOMPARE(list.size(), records.size());
    for (int i = 0; i < records.size(); ++i) {
        QVERIFY2(support::sameColumns(list.at(i), records[i]), qPrintable(QString::number(i)));
        QCOMPARE(list.sdid(i), records[i].SDID);
        QCOMPARE(list.text(i, &den_data::AITE), records[i].AITE);
    }
}

void ResultListTest::rowsAcrossManyBlocks() {
    // Rows of a few KB fill many blocks, and one row is larger than any block.
    ResultList list;
    // Each of these characters takes three bytes in UTF-8, so the text is 4500 bytes, and a row
    // holds it four times: in SFNA, in AITE and twice in TITL.
    const QString kb(1500, QChar(0x3042));
    // 9 << 20 is 9437184 letters, and four times that in the one row, about 37 million bytes.
    for (int i = 0; i < 20000; ++i)
        list.append(record(i, i == 12345 ? QString(9 << 20, QLatin1Char('z')) : kb + QString::number(i)));
    QCOMPARE(list.size(), 20000);
    // Both ends of the list, and the rows directly before and after the huge one, where a wrong
    // offset would show first.
    for (int i : {0, 1, 4999, 12344, 12345, 12346, 19999})
        QVERIFY2(same(list.at(i), record(i, i == 12345 ? QString(9 << 20, QLatin1Char('z')) : kb + QString::number(i))),
                 qPrintable(QString::number(i)));

    ResultList moved = std::move(list);
    QCOMPARE(moved.text(19999, &den_data::AITE), kb + QStringLiteral("19999"));
    // A cleared list has to take rows again, with the first at index 0.
    moved.clear();
    QVERIFY(moved.isEmpty());
    moved << record(7, QStringLiteral("後"));
    QCOMPARE(moved.at(0).AITE, QStringLiteral("後"));
}

void ResultListTest::flagsAndReplace() {
    // Of these three, record 3 alone starts out marked, so a count of 3 after markAll() is its
    // doing.
    ResultList list{record(1, QStringLiteral("a")), record(2, QStringLiteral("b")), record(3, QStringLiteral("c"))};
    const quint64 filled = list.version();

    // Flags change without a new version: a reader's record of the values stays good.
    list.markAll(true);
    QCOMPARE(list.markedCount(), 3);
    list.setMarked(1, false);
    list.setChanged(2, true);
    list.setToPrint(0, true);
    QCOMPARE(list.markedCount(), 2);
    QVERIFY(!list.marked(1) && list.marked(0));
    QVERIFY(list.changed(2) && list.toPrint(0) && !list.toPrint(2));
    QCOMPARE(list.version(), filled);

    // Replacing a row gives it new values and flags, leaves the others, and a new version.
    den_data released = list.at(2);
    released.FTSP = QStringLiteral("2024/04/01 10:00:00");
    released.CDTE = QStringLiteral("2024/04/01");
    // The list holds this flag as true since setChanged(2, true), so replace() has to carry the
    // flags over as well as the texts.
    released.changed = false;
    list.replace(2, released);
    QVERIFY(list.version() != filled);
    QVERIFY(same(list.at(2), released));
    QCOMPARE(list.at(1).AITE, QStringLiteral("b"));
    QVERIFY(!list.marked(1));

    // Another list never shows the version this one had.
    ResultList other{record(1, QStringLiteral("a"))};
    // Versions differ between lists too, so a reader that remembers just the number cannot take
    // one list's values for another's.
    QVERIFY(other.version() != list.version() && other.version() != filled);
}

// No window is opened here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(ResultListTest)
#include "tst_resultlist.moc"
