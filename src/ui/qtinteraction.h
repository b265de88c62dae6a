#pragma once
#include "platform/interaction.h"

// The real dialogs: Qt message boxes without an owner window, the folder chooser and the
// desktop's opener; the print preview shown modally.
class QtInteraction : public Interaction {
public:
    bool Confirm(const QString &text) override;
    void ShowMsg(const QString &text, const QString &caption, Icon icon = Icon::None) override;
    QString BrowseFolder(const QString &title, const QString &start) override;
    void OpenDocument(const QString &path) override;
    void ShowPreview(QDialog &preview) override;
};
