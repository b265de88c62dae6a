#pragma once
#include <QString>

class QDialog;

// Everything modal or external goes through this one interface: questions, message boxes,
// the folder browser, the shell's open and the print preview. The windows install the Qt
// implementation; tests install a scripted fake, so no test ever blocks on a dialog.
class Interaction {
public:
    enum class Icon { None, Warning, Error };

    virtual ~Interaction() = default;

    // OK/キャンセル question with the warning sound, caption "ミルテア"; OK is the default
    // button. True only for OK; Esc and the close box answer false.
    virtual bool Confirm(const QString &text) = 0;

    // Message box with an OK button and no owner window; returns when it is closed. An empty
    // caption shows the program's title "ミルテア".
    virtual void ShowMsg(const QString &text, const QString &caption, Icon icon = Icon::None) = 0;

    // Folder chooser; empty when the user cancels. `start` is an OS path.
    virtual QString BrowseFolder(const QString &title, const QString &start) = 0;

    // Opens a document with the program the desktop associates with it.
    virtual void OpenDocument(const QString &path) = 0;

    // Shows a print preview window modally; returns when the user has closed it.
    virtual void ShowPreview(QDialog &preview) = 0;
};
