#include "preview/fmpreview.h"
#include "core/texthits.h"
#include "preview/previewpane.h"
#include "settings/inifile.h"
#include "settings/settings.h"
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
    connect(pane, &PreviewPane::textReady, this, &TfmPreview::markHits);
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
    pane->setMarks({});
    if (isVisible() && !term_.trimmed().isEmpty() && !pane->path().isEmpty())
        pane->readText();
}

void TfmPreview::showCurrent() {
    pane->showFile(path_);
    if (!term_.trimmed().isEmpty() && !path_.isEmpty())
        pane->readText();
}

void TfmPreview::markHits(const QString &path, const DocText &text) {
    if (path != pane->path())
        return;
    QVector<PageMark> marks;
    for (const TextHit &hit : TermHits(text, term_))
        for (const DocPage &page : text.pages)
            if (page.number == hit.page)
                marks.append({hit.page, ShownBox(page, hit.box)}); // a page read upright, shown as drawn
    pane->setMarks(marks);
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
    if (pane->path() != path_)
        showCurrent();
}

void TfmPreview::hideEvent(QHideEvent *event) {
    // Nothing is drawn for a window nobody sees; the next showing draws the current file afresh.
    pane->showFile({});
    ZepWindow::hideEvent(event);
}

void TfmPreview::closeEvent(QCloseEvent *event) {
    ZepWindow::closeEvent(event);
    if (event->isAccepted() && !ownerClosing_)
        saveShown(false);
}
