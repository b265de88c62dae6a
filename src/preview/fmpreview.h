#pragma once
#include "ui/zepwindow.h"

struct system_data;
class PreviewPane;
class DocumentJob;
struct DocText;

// The preview window (プレビュー) of a window with a grid: it shows the document of the grid's
// current row and follows it while shown. The user shows and hides it; whether it is shown and
// where it stands live in its own section of the settings file (LEFT, TOP, WIDTH, HEIGHT,
// SHOW); with none saved it opens beside that window, not over its grid. Pages are drawn only
// while the window is shown; + and - zoom them as Ctrl++ and Ctrl+- do.
class TfmPreview : public ZepWindow {
    Q_OBJECT
public:
    TfmPreview(const system_data &sys, const QString &section, QWidget *parent = nullptr);

    // The document to show: the OS path of the current row's file (empty: none).
    void follow(const QString &path);
    const QString &followed() const { return path_; }
    // Shows or hides the window and keeps the choice in the settings file.
    void setShown(bool shown);
    void toggle() { setShown(!isVisible()); }
    // Closes the window with the window it belongs to: its place is kept, and it opens again
    // with that window when it was shown.
    void closeWithOwner();
    // Whether the settings file says the window was shown when last used.
    bool shownLastTime() const;
    // The term of the search that listed the documents (本文): each document shown is read and
    // the words holding it are marked on its pages. Empty: nothing is marked.
    void setHitTerm(const QString &term);
    const QString &hitTerm() const { return term_; }

    PreviewPane *pane;

protected:
    void deferredShow(bool first) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void saveShown(bool shown) const;
    void showCurrent();
    void markHits(const QString &path, const DocText &text);

    const system_data &sys_;
    QString section_;
    QString path_;
    QString term_;
    DocumentJob *reader_; // reads the shown document's text to mark the term
    bool ownerClosing_ = false;
};
