#include "app/application.h"
#include "fakeinteraction.h"
#include <QRegularExpression>
#include <QtTest>
#include <stdexcept>

// The application object: its arguments and the errors that escape an event handler.
class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void qtOptionsAreFileNames();
    void escapedErrorGoesThroughTheSeam();
    void qtDialogsSpeakJapanese_data();
    void qtDialogsSpeakJapanese();

public:
    QStringList files; // what the application object kept of the command line
    bool translationsLoaded = false;
};

namespace {

// Throws from its event handler, as a faulty handler would.
class Thrower : public QObject {
public:
    bool standard = true;
    bool event(QEvent *e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (standard)
            throw std::runtime_error("broken handler");
        throw 42;
    }
};

} // namespace

void ApplicationTest::qtOptionsAreFileNames() {
    // The program was started with Qt's own option names as file names (see main below).
    QCOMPARE(files, (QStringList{QStringLiteral("-platform"), QStringLiteral("-reverse"),
                                 QStringLiteral("-qwindowtitle"), QStringLiteral("請求書.pdf")}));
    QCOMPARE(QCoreApplication::arguments().size(), 1);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight); // "-reverse" did not reach Qt
}

void ApplicationTest::escapedErrorGoesThroughTheSeam() {
    auto *app = static_cast<ZepApplication *>(QCoreApplication::instance());
    FakeInteraction ui;
    app->setInteraction(&ui);
    Thrower thrower;
    QEvent first(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &first);
    thrower.standard = false;
    QEvent second(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &second);
    app->setInteraction(nullptr);
    QCOMPARE(ui.messages.size(), 2);
    QCOMPARE(ui.messages[0].text, QStringLiteral("broken handler"));
    QCOMPARE(ui.messages[0].caption, QStringLiteral("ミルテア"));
    QCOMPARE(ui.messages[0].icon, Interaction::Icon::Error);
    QCOMPARE(ui.messages[1].text, QStringLiteral("予期しないエラーが発生しました"));
}

void ApplicationTest::qtDialogsSpeakJapanese_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("english");
    QTest::newRow("folder chooser") << "QFileDialog"
                                    << "Look in:";
    QTest::newRow("print dialog") << "QPrintDialog"
                                  << "Print";
    QTest::newRow("preview tool bar") << "QPrintPreviewDialog"
                                      << "Page setup";
    QTest::newRow("standard buttons") << "QPlatformTheme"
                                      << "Cancel";
}

void ApplicationTest::qtDialogsSpeakJapanese() {
    // Whatever the locale (the tests run in C.UTF-8), Qt's own texts are the Japanese ones.
    QFETCH(QString, context);
    QFETCH(QString, english);
    QVERIFY2(translationsLoaded, "qtbase_ja.qm not found: install qt6-translations-l10n (scripts/setup.sh)");
    const QString shown = QCoreApplication::translate(context.toLatin1().constData(), english.toLatin1().constData());
    QVERIFY2(shown != english, qPrintable(shown));
    QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"))),
             qPrintable(shown));
}

int main(int, char *argv[]) {
    QByteArray name = argv[0];
    QByteArray a1 = "-platform", a2 = "-reverse", a3 = "-qwindowtitle", a4 = "請求書.pdf";
    char *args[] = {name.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    ZepApplication app(5, args);
    ApplicationTest test;
    test.files = app.files();
    test.translationsLoaded = app.LoadQtTranslations();
    char *testArgs[] = {name.data(), nullptr};
    return QTest::qExec(&test, 1, testArgs);
}

#include "tst_application.moc"
