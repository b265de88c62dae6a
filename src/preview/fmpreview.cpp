/*
 * Keeps a preview window in step with a path chosen elsewhere. While the window is hidden,
 * follow() only stores the path; showing the window loads it into the pane and hiding empties the
 * pane again. When a search term is set, a separate job reads the document's text, and markHits
 * turns the answer into marks on the pages. The shown state is saved when the window is shown
 * through setShown and when it is closed on its own.
 */
#include "preview/fmpreview.h"
#include "core/texthits.h"
#include "document/documentjob.h"
#include "preview/previewpane.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "suggest/suggestion.h"
#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace {
const QString kShownKey = QStringLiteral("SHOW");
}

TfmPreview::TfmPreview(const system_data &sys, const QString &section, QWidget *parent)
    : ZepWindow(parent), sys_(sys), section_(section) {
    setObjectName(QStringLiteral("fmPreview"));
    setWindowTitle(QStringLiteral("プレビュー"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(620, 820);
    keepPlacement(sys_, section_, true);
    setFirstPlace(FirstPlace::BesideOwner); // not over the grid it follows
    pane = new PreviewPane(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane);
    // The window has no field to type in: + and - zoom without Ctrl too.
    pane->zoomInAction()->setShortcuts(pane->zoomInAction()->shortcuts() << QKeySequence(Qt::Key_Plus));
    pane->zoomOutAction()->setShortcuts(pane->zoomOutAction()->shortcuts() << QKeySequence(Qt::Key_Minus));
    reader_ = new DocumentJob({}, {}, this);
    connect(reader_, &DocumentJob::textReady, this, &TfmPreview::markHits);
}

void TfmPreview::follow(const QString &path) {
    if (path == path_)
        return;
    path_ = path;
    if (isVisible())
        showCurrent();
}

void TfmPreview::setHitTerm(const QString &term) {
    if (term == term_)
        return;
    term_ = term;
    reader_->cancel();
    // The old term's marks go at once; new ones appear when the text has been read again.
    pane->setMarks({});
    if (isVisible() && !term_.trimmed().isEmpty() && !pane->path().isEmpty())
        reader_->readText(pane->path());
}

void TfmPreview::showCurrent() {
    reader_->cancel();
    // showFile clears the pane's marks, so the text is asked for only after it.
    pane->showFile(path_);
    if (!term_.trimmed().isEmpty() && !path_.isEmpty())
        reader_->readText(path_);
}

void TfmPreview::markHits(const QString &path, const DocText &text) {
    // The pane may have moved to another file since the reading began; marks for the old one are
    // dropped.
    if (path != pane->path())
        return;
    pane->setMarks(ShownMarks(text, TermHits(text, term_))); // a page read upright, shown as drawn
    pane->setMarksShown(true);
}

void TfmPreview::setShown(bool shown) {
    if (!shown) {
        close(); // as by its title bar: the place and the choice are kept there
        return;
    }
    show();
    raise();
    saveShown(true);
}

void TfmPreview::closeWithOwner() {
    // Tells closeEvent to leave the saved state alone, so a window that was open counts as shown
    // next time.
    ownerClosing_ = true;
    close();
    ownerClosing_ = false;
}

bool TfmPreview::shownLastTime() const {
    if (sys_.exe_dir.isEmpty())
        return false;
    return IniFile(SettingsPath(sys_)).readInteger(section_, kShownKey, 0) != 0;
}

void TfmPreview::saveShown(bool shown) const {
    if (sys_.exe_dir.isEmpty())
        return;
    IniFile ini(SettingsPath(sys_));
    ini.writeInteger(section_, kShownKey, shown ? 1 : 0);
    ini.save();
}

void TfmPreview::deferredShow(bool) {}

void TfmPreview::showEvent(QShowEvent *event) {
    ZepWindow::showEvent(event);
    // Hiding emptied the pane, so a path followed before or meanwhile is loaded here.
    if (pane->path() != path_)
        showCurrent();
}

void TfmPreview::hideEvent(QHideEvent *event) {
    // Nothing is drawn for a window nobody sees; the next showing draws the current file afresh.
    reader_->cancel();
    pane->showFile({});
    ZepWindow::hideEvent(event);
}

void TfmPreview::closeEvent(QCloseEvent *event) {
    ZepWindow::closeEvent(event);
    // A refused close leaves the window open, and closing with the owner says nothing about the
    // user's choice; neither is saved as hidden.
    if (event->isAccepted() && !ownerClosing_)
        saveShown(false);
}
