/*
 * Prepares the Qt application object and keeps exceptions from leaving the event loop. Events that
 * Qt delivers pass through notify, which hands the text of an escaped exception to report; that
 * shows it through the Interaction, or logs a warning while none is set.
 */
#include "app/application.h"
#include "platform/interaction.h"
#include "ui/look.h"
#include <QFile>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <exception>

namespace {

// QApplication keeps a reference to its argument count and the argument vector: both must
// outlive it, so they are static. Only the program name goes to Qt.
int qtArgc = 1;
// The second entry stays null, as an argument vector has to end with a null pointer.
char *qtArgv[2] = {nullptr, nullptr};

char **programNameOnly(char **argv) {
    qtArgv[0] = argv[0];
    return qtArgv;
}

} // namespace

ZepApplication::ZepApplication(int argc, char **argv)
    : QApplication(qtArgc, programNameOnly(argv)), files_(FileArguments(argc, argv)) {
    setApplicationName(QStringLiteral("ミルテア"));
}

QStringList ZepApplication::FileArguments(int argc, char **argv) {
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QFile::decodeName(argv[i]);
    return files;
}

bool ZepApplication::LoadQtTranslations() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt keeps only a pointer to an installed translator, so it is a member and not a local.
    return qtJapanese_.load(QStringLiteral("qtbase_ja"), folder) && installTranslator(&qtJapanese_);
}

void ZepApplication::SetUpLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    look::installFontSubstitutions();
    QApplication::setFont(look::meiryo(13));
}

void ZepApplication::report(const QString &text) {
    if (ui_)
        ui_->ShowMsg(text, QStringLiteral("ミルテア"), Interaction::Icon::Error);
    else
        qWarning("%s", qUtf8Printable(text));
}

bool ZepApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        report(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        report(QStringLiteral("予期しないエラーが発生しました"));
    }
    // After an exception the event counts as not handled.
    return false;
}
