/*
 * Runs the copy functions SubmitFiles and TakeDroppedFiles against real files in a temporary
 * directory and checks their return counts, the folder contents and the file times. QTest calls
 * init before every test function and every data row, so a test starts from the same four empty or
 * freshly filled folders and may not rely on what another one left. Folder arguments are passed
 * with backslashes, while the checks read the same folders through path() with forward slashes. A
 * copy counts as done when the returned number and the listing of the destination agree.
 */
#include "core/dropintake.h"
#include "core/submission.h"
#include "support/files.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using support::entries;
using support::readFile;

// A fixed time in the past: a copy stamped with the time of the test run would differ from it.
const QDateTime kWritten(QDate(2024, 3, 5), QTime(12, 34, 56));

bool makeWrittenFile(const QString &path, const QByteArray &data) { return support::makeFile(path, data, kWritten); }

den_data stored(const QString &name, bool marked = true) {
    den_data d;
    d.SFNA = name;
    d.mark = marked;
    return d;
}

} // namespace

// Copies that hand files out (submission) and take them in (drop intake).
class TestFileCopies : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString saved; // folder settings in their Windows form
    QString target;

    QString path(const QString &relative) const { return tmp.filePath(relative); }

private slots:
    void init();

    void submissionCopiesMarkedFiles();
    void submissionNeverReplaces();
    void submissionSkipsWhatCannotBeCopied_data();
    void submissionSkipsWhatCannotBeCopied();
    void chosenFolderSetting();

    void dropCopiesFilesAndKeepsOriginals();
    void dropSkipsWhatCannotBeTaken();
};

// tmp lives as long as the test object, so its contents are cleared here by hand. Without that,
// files copied by one test would already be in the way of the next.
void TestFileCopies::init() {
    QDir(tmp.path()).removeRecursively();
    for (const char *folder : {"保存", "提出", "未処理", "desk"})
        QVERIFY(QDir().mkpath(path(QString::fromUtf8(folder))));
    // Both settings end in a backslash because a file name is meant to follow directly.
    saved = tmp.path() + QStringLiteral("\\保存\\");
    target = tmp.path() + QStringLiteral("\\提出\\");
    // The data holds the file's own name, so a copy that landed under the wrong name shows up when
    // it is read back.
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        QVERIFY(makeWrittenFile(path(QStringLiteral("保存/") + QLatin1String(name)), QByteArray("data of ") + name));
}

void TestFileCopies::submissionCopiesMarkedFiles() {
    const ResultList list = {stored("a.pdf"), stored("b.pdf", false), stored("c.pdf")};
    // Of three entries b.pdf is unmarked, which leaves two copies.
    QCOMPARE(SubmitFiles(list, saved, target), 2);
    QCOMPARE(entries(path("提出")), (QStringList{"a.pdf", "c.pdf"}));
    QCOMPARE(readFile(path("提出/c.pdf")), QByteArray("data of c.pdf"));
    // The copy keeps the source's last-write time, as the Windows copy does.
    QCOMPARE(QFileInfo(path("提出/a.pdf")).lastModified(), kWritten);
    // All four sources are still there: files are copied out, not moved.
    QCOMPARE(entries(path("保存")).size(), 4);
}

void TestFileCopies::submissionNeverReplaces() {
    QVERIFY(makeWrittenFile(path("提出/b.pdf"), "submitted before"));
    const ResultList list = {stored("a.pdf"), stored("b.pdf"), stored("c.pdf")};
    // The occupied name b.pdf lies between two free ones, so a count of 2 also shows that the
    // refusal does not end the run before c.pdf.
    QCOMPARE(SubmitFiles(list, saved, target), 2);
    QCOMPARE(readFile(path("提出/b.pdf")), QByteArray("submitted before"));
    // Submitting again copies nothing.
    QCOMPARE(SubmitFiles(list, saved, target), 0);
    QCOMPARE(entries(path("提出")), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
}

void TestFileCopies::submissionSkipsWhatCannotBeCopied_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("destination");
    QTest::newRow("file gone from the saved folder") << "gone.pdf"
                                                     << "提出";
    QTest::newRow("name reaching outside") << "../desk/x.pdf"
                                           << "提出";
    QTest::newRow("empty name") << ""
                                << "提出";
    QTest::newRow("missing destination folder") << "a.pdf"
                                                << "なし";
}

void TestFileCopies::submissionSkipsWhatCannotBeCopied() {
    QFETCH(QString, name);
    QFETCH(QString, destination);
    // The file exists, so the row with "../desk/x.pdf" is refused for its name and not because
    // there is nothing to copy.
    QVERIFY(makeWrittenFile(path("desk/x.pdf"), "outside"));
    const QString setting = tmp.path() + QLatin1Char('\\') + destination + QLatin1Char('\\');
    // d.pdf is a good entry placed after the bad one. It gives 1 where the destination exists,
    // proving that the list goes on, and 0 where the folder is missing.
    QCOMPARE(SubmitFiles({stored(name), stored("d.pdf")}, saved, setting), destination == "提出" ? 1 : 0);
    QCOMPARE(entries(path("提出")), destination == "提出" ? QStringList{"d.pdf"} : QStringList());
    // A missing destination is not created on the way.
    QVERIFY(!QFileInfo::exists(path("なし")));
}

void TestFileCopies::chosenFolderSetting() {
    // The setting is built from a path as a folder dialog would give it, then handed straight to
    // SubmitFiles to show that the two fit together.
    const QString setting = ChosenFolderSetting(path("desk"));
    QCOMPARE(setting, path("desk") + QLatin1Char('\\'));
    QCOMPARE(SubmitFiles({stored("a.pdf")}, saved, setting), 1);
    QVERIFY(QFileInfo::exists(path("desk/a.pdf")));
}

void TestFileCopies::dropCopiesFilesAndKeepsOriginals() {
    const QString nonPath = tmp.path() + QStringLiteral("\\未処理\\");
    QVERIFY(makeWrittenFile(path("desk/見積書.pdf"), "new one"));
    QVERIFY(makeWrittenFile(path("desk/b.pdf"), "dropped b"));
    QVERIFY(makeWrittenFile(path("未処理/b.pdf"), "waiting b")); // maybe the only copy of a document
    QVERIFY(makeWrittenFile(path("desk/c.pdf"), "dropped c"));
    const QStringList dropped = {path("desk/見積書.pdf"), path("desk/b.pdf"), path("desk/c.pdf")};

    // Three files are dropped and b.pdf is already waiting, so two are taken and the waiting file
    // keeps its data.
    QCOMPARE(TakeDroppedFiles(dropped, nonPath), 2);
    QCOMPARE(readFile(path("未処理/b.pdf")), QByteArray("waiting b"));
    QCOMPARE(readFile(path("未処理/見積書.pdf")), QByteArray("new one"));
    QCOMPARE(QFileInfo(path("未処理/c.pdf")).lastModified(), kWritten);
    // No temporary file stays behind; the originals remain.
    QCOMPARE(entries(path("未処理")), (QStringList{"b.pdf", "c.pdf", "見積書.pdf"}));
    QCOMPARE(entries(path("desk")), (QStringList{"b.pdf", "c.pdf", "見積書.pdf"}));
}

void TestFileCopies::dropSkipsWhatCannotBeTaken() {
    const QString nonPath = tmp.path() + QStringLiteral("\\未処理\\");
    QVERIFY(QDir().mkpath(path("desk/folder")));
    QVERIFY(makeWrittenFile(path("desk/folder/inner.pdf"), "inner"));
    QVERIFY(makeWrittenFile(path("desk/.zep-part-0000abcd"), "looks half-written"));
    QVERIFY(makeWrittenFile(path("desk/ok.pdf"), "ok"));
    // The folder comes with and without a trailing slash, and neither form may bring in inner.pdf.
    // One file does not exist, and one is refused although it is readable, because of its name.
    // That leaves ok.pdf, which is reached after three refusals.
    const QStringList dropped = {path("desk/folder"), path("desk/vanished.pdf"), path("desk/.zep-part-0000abcd"),
                                 path("desk/ok.pdf"), path("desk/folder/")};
    QCOMPARE(TakeDroppedFiles(dropped, nonPath), 1);
    QCOMPARE(entries(path("未処理")), QStringList{"ok.pdf"});
}

QTEST_GUILESS_MAIN(TestFileCopies)
#include "tst_filecopies.moc"
