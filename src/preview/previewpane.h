#pragma once
#include "core/doctext.h"
#include <QRectF>
#include <QVector>
#include <QWidget>
#include <memory>

class DocumentJob;
class PageView;
class QAction;
class QLabel;
class QScrollArea;
class QToolButton;

// A document's page beside what the user works on: page N drawn to the pane's width, scrolled
// by the mouse, other pages by the buttons (and the wheel past a page's end). The page can be
// drawn larger or smaller (Ctrl+wheel, Ctrl++ and Ctrl+-, the buttons and the page's context
// menu), to the pane's width again, or whole in the pane; the choice holds for the next pages
// and files until changed. Pages are drawn off the UI thread by a DocumentJob; a result for an
// earlier file or page is dropped. A file that cannot be shown gives its name and a short note
// instead. The pane only shows: the window around it reads the document's text, and gives it the
// marks to outline and the line that tells of the reading. None of the pane's controls takes the
// keyboard focus, so the keys of the window around it stay its own.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget *parent = nullptr);
    ~PreviewPane() override;

    // Shows page 1 of the file at the OS path `path`; an empty path clears the pane.
    void showFile(const QString &path);

    const QString &path() const { return path_; }
    int page() const { return page_; }
    int pageCount() const { return pageCount_; }
    // The note shown in place of a page; empty while a page is shown.
    QString note() const;
    // The state line beside the buttons: what the window around the pane tells of its work on
    // the document (its text being read, say).
    void setStatus(const QString &text);
    QString status() const;
    // A line of its own under the buttons (a registration number found, say).
    void setInfo(const QString &text);
    QString info() const;
    // Puts a window's own line under the info line (the pane takes it as its child).
    void addLine(QWidget *line);
    // Boxes outlined on their pages while the marks button is down; the boxes are on the pages
    // as the file draws them.
    void setMarks(const QVector<DocMark> &marks);
    void setMarksShown(bool shown);
    PageView *pageView() const { return view_; }

    // How the page is fitted: to the pane's width, whole in the pane, or the width times zoom().
    enum class Fit { Width, Page, Zoomed };
    Fit fit() const { return fit_; }
    // The drawn width against the pane's width (1 when fitted to the width).
    qreal zoom() const { return zoom_; }
    // The width in pixels the page is (or is being) drawn at.
    int drawnWidth() const { return drawnWidth_; }
    // The actions, for a window that adds keys of its own to them.
    QAction *zoomInAction() const { return zoomIn_; }
    QAction *zoomOutAction() const { return zoomOut_; }

    // Zoom limits and step against the pane's width.
    static constexpr qreal kMinZoom = 0.25;
    static constexpr qreal kMaxZoom = 5.0;
    static constexpr qreal kZoomStep = 1.25;

public slots:
    void showPage(int page);
    void nextPage();
    void previousPage();
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();

signals:
    // A page has been drawn and shown.
    void pageShown(int page, int pageCount);
    // The shown file cannot be shown: `note` is on the pane.
    void noteShown(const QString &note);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void request();
    void onPage(const QString &path, int page, int pageCount, const QImage &image, const QSizeF &pageSize);
    void onFailed(const QString &path, const QString &note);
    void showNote(const QString &note);
    void updateButtons();
    void updateMarks();
    int drawWidth() const;
    int fitWidthPixels() const;
    // The drawn width against the pane's width, whatever the fit.
    qreal shownZoom() const;
    void setZoom(Fit fit, qreal zoom);

    std::unique_ptr<DocumentJob> job_;
    QString path_;
    int page_ = 1;
    int pageCount_ = 0;
    int drawnWidth_ = 0;
    Fit fit_ = Fit::Width;
    qreal zoom_ = 1.0;
    QSizeF pageSize_;
    // Where the view was scrolled (fractions) when the page is drawn again at another size.
    bool keepScroll_ = false;
    int wheelTurned_ = 0;
    QPointF scrolled_;
    QVector<DocMark> marks_;

    QToolButton *previous_, *next_, *marksButton_;
    QToolButton *smaller_, *larger_, *widthButton_, *pageButton_;
    QAction *zoomIn_, *zoomOut_, *fitWidth_, *fitPage_;
    QLabel *pageLabel_, *status_, *info_, *note_;
    QScrollArea *scroll_;
    PageView *view_;
};
