/*
 * Answers the program's questions and messages with modal Qt dialogs, so the calls that show one
 * return only once the user has closed it.
 */
#include "ui/qtinteraction.h"
#include "platform/shellopen.h"
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

bool QtInteraction::Confirm(const QString &text) {
    QApplication::beep();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ミルテア"), text);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Escape or closing the box counts as cancel, so Confirm returns true only for the OK button.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

void QtInteraction::ShowMsg(const QString &text, const QString &caption, Icon icon) {
    // Icons other than Warning and Error are shown as none.
    const QMessageBox::Icon shown = icon == Icon::Warning ? QMessageBox::Warning
                                    : icon == Icon::Error ? QMessageBox::Critical
                                                          : QMessageBox::NoIcon;
    QMessageBox box(shown, caption.isEmpty() ? QStringLiteral("ミルテア") : caption, text, QMessageBox::Ok);
    box.exec();
}

// Returns an empty string when the user cancels the chooser.
QString QtInteraction::BrowseFolder(const QString &title, const QString &start) {
    return QFileDialog::getExistingDirectory(nullptr, title, start);
}

void QtInteraction::OpenDocument(const QString &path) { platform::openWithAssociatedProgram(path); }

void QtInteraction::ShowPreview(QDialog &preview) { preview.exec(); }
