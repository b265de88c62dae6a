#pragma once
#include <QApplication>
#include <QStringList>
#include <QTranslator>

class Interaction;

// The application object: an error that escapes an event handler is shown in an error box
// (through the dialog seam) and the event loop goes on.
//
// Qt is given only the program name, never the command line: every argument is a file to
// take in, also one named "-platform" or "-reverse". Qt's own settings still come from its
// environment variables (QT_QPA_PLATFORM and the like).
class ZepApplication : public QApplication {
public:
    ZepApplication(int argc, char **argv);

    // The command-line arguments after the program name, each as a file path.
    const QStringList &files() const { return files_; }

    // Where escaped errors are reported; without one they are only written to the log output.
    void setInteraction(Interaction *ui) { ui_ = ui; }

    bool notify(QObject *receiver, QEvent *event) override;

    // Loads Qt's own Japanese texts (qtbase_ja from Qt's translations folder, Debian's
    // qt6-translations-l10n), whatever the user's locale: the folder chooser, the print dialog
    // and the preview's tool bar then speak Japanese like the rest of the program. False when
    // they cannot be loaded; Qt's dialogs then stay in English.
    bool LoadQtTranslations();

    // The arguments after the program name, decoded as file names.
    static QStringList FileArguments(int argc, char **argv);
    // Application-wide look: style, fonts. The window titles stay exactly as each window sets
    // them (no application display name is set, which Qt would append to every title).
    static void SetUpLook();

private:
    void report(const QString &text);

    QStringList files_;
    Interaction *ui_ = nullptr;
    QTranslator qtJapanese_;
};
