#pragma once
#include "platform/interaction.h"
#include <QList>
#include <QStringList>
#include <functional>

// Scripted stand-in for every dialog and external call: records what was asked and
// answers from a queue (Confirm answers true when the queue is empty).
class FakeInteraction : public Interaction {
public:
    struct Message {
        QString text;
        QString caption;
        Icon icon;
    };

    QList<bool> confirmAnswers;
    QStringList confirms;
    QList<Message> messages;
    QString folderAnswer;
    QStringList browsed;
    QStringList opened;
    // Print previews that were to be shown modally; the hook, when set, sees each one while it
    // would be showing (a test may show it non-modally, inspect it, print from it).
    int previews = 0;
    std::function<void(QDialog &)> previewHook;

    bool Confirm(const QString &text) override {
        confirms << text;
        return confirmAnswers.isEmpty() ? true : confirmAnswers.takeFirst();
    }
    void ShowMsg(const QString &text, const QString &caption, Icon icon = Icon::None) override {
        messages.append({text, caption, icon});
    }
    QString BrowseFolder(const QString &title, const QString &) override {
        browsed << title;
        return folderAnswer;
    }
    void OpenDocument(const QString &path) override { opened << path; }
    void ShowPreview(QDialog &preview) override {
        ++previews;
        if (previewHook)
            previewHook(preview);
    }
};
