/*
 * Shows one page of a document at a time, drawn by a DocumentJob that answers by signal. A change
 * of file, page, zoom or pane width that needs a new drawing goes through request(), which records
 * the width asked for. The answer arrives in onPage or onFailed, and answers for a file no longer
 * shown are dropped. pageCount_ is 0 until a page has arrived and after a failure; zooming,
 * resizing and the page buttons ask for nothing in that state. Marks are held for the whole
 * document and filtered to the current page.
 */
#include "preview/previewpane.h"
#include "document/documentjob.h"
#include "preview/pageview.h"
#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// A redraw is asked for when the pane's width moves by more than this.
constexpr int kRedrawSlack = 8;

QToolButton *makeButton(const QString &text, const QString &tip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

QAction *makeAction(const QString &text, const QString &tip, const QList<QKeySequence> &keys, QWidget *parent) {
    auto *action = new QAction(text, parent);
    action->setToolTip(tip);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // A window shortcut works only while its action belongs to a widget of that window.
    parent->addAction(action);
    return action;
}

QToolButton *makeButton(QAction *action, QWidget *parent) {
    auto *button = new QToolButton(parent);
    // The button takes its text, tip and checked state from the action, so it agrees with the same
    // action in the context menu.
    button->setDefaultAction(action);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

// Angle of the wheel that zooms one step (one notch of a mouse wheel).
constexpr int kWheelNotch = 120;

QLabel *makeLine(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

} // namespace

PreviewPane::PreviewPane(QWidget *parent) : QWidget(parent), job_(std::make_unique<DocumentJob>()) {
    setObjectName(QStringLiteral("previewPane"));
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xE8));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    QFont small = font();
    small.setPixelSize(13);
    setFont(small);

    previous_ = makeButton(QStringLiteral("◀"), QStringLiteral("前のページ"), this);
    next_ = makeButton(QStringLiteral("▶"), QStringLiteral("次のページ"), this);
    marksButton_ = makeButton(QStringLiteral("読取位置"), QStringLiteral("入力候補を読み取った位置を表示します"), this);
    marksButton_->setCheckable(true);
    // Ctrl+= is added so that keyboards with + on the shifted = key zoom without Shift.
    zoomIn_ = makeAction(QStringLiteral("＋"), QStringLiteral("拡大 (Ctrl++)"),
                         {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, this);
    zoomOut_ = makeAction(QStringLiteral("－"), QStringLiteral("縮小 (Ctrl+-)"), {QKeySequence::ZoomOut}, this);
    fitWidth_ = makeAction(QStringLiteral("幅"), QStringLiteral("ページを幅に合わせます"), {}, this);
    fitPage_ = makeAction(QStringLiteral("全体"), QStringLiteral("ページ全体を表示します"), {}, this);
    fitWidth_->setCheckable(true);
    fitPage_->setCheckable(true);
    fitWidth_->setChecked(true);
    larger_ = makeButton(zoomIn_, this);
    smaller_ = makeButton(zoomOut_, this);
    widthButton_ = makeButton(fitWidth_, this);
    pageButton_ = makeButton(fitPage_, this);
    larger_->setObjectName(QStringLiteral("zoomIn"));
    smaller_->setObjectName(QStringLiteral("zoomOut"));
    widthButton_->setObjectName(QStringLiteral("fitWidth"));
    pageButton_->setObjectName(QStringLiteral("fitPage"));
    pageLabel_ = makeLine(this);
    status_ = makeLine(this);
    info_ = makeLine(this);
    note_ = makeLine(this);
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    note_->hide();
    previous_->setObjectName(QStringLiteral("previousPage"));
    next_->setObjectName(QStringLiteral("nextPage"));
    marksButton_->setObjectName(QStringLiteral("showMarks"));
    note_->setObjectName(QStringLiteral("previewNote"));
    status_->setObjectName(QStringLiteral("previewStatus"));
    info_->setObjectName(QStringLiteral("previewInfo"));

    view_ = new PageView;
    view_->setPage({}, {}); // an empty pane shows no blank page
    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The view is made without a parent; the scroll area takes ownership of it here.
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // the width drawn does not jump
    // Wheel events go to the viewport, so eventFilter has to catch them there, before the scroll
    // area uses them.
    scroll_->viewport()->installEventFilter(this);
    // The same four on the page's context menu.
    scroll_->viewport()->setContextMenuPolicy(Qt::ActionsContextMenu);
    scroll_->viewport()->addActions({zoomIn_, zoomOut_, fitWidth_, fitPage_});

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(previous_);
    bar->addWidget(pageLabel_);
    bar->addWidget(next_);
    bar->addSpacing(8);
    bar->addWidget(marksButton_);
    bar->addSpacing(8);
    bar->addWidget(smaller_);
    bar->addWidget(larger_);
    bar->addWidget(widthButton_);
    bar->addWidget(pageButton_);
    bar->addSpacing(8);
    bar->addWidget(status_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    info_->setContentsMargins(8, 0, 8, 2);
    layout->addWidget(info_);
    // The note and the page area share the same space: one is hidden while the other is shown.
    layout->addWidget(note_, 1);
    layout->addWidget(scroll_, 1);
    info_->hide();

    connect(previous_, &QToolButton::clicked, this, &PreviewPane::previousPage);
    connect(next_, &QToolButton::clicked, this, &PreviewPane::nextPage);
    connect(marksButton_, &QToolButton::toggled, view_, &PageView::setMarksShown);
    connect(zoomIn_, &QAction::triggered, this, &PreviewPane::zoomIn);
    connect(zoomOut_, &QAction::triggered, this, &PreviewPane::zoomOut);
    connect(fitWidth_, &QAction::triggered, this, &PreviewPane::fitWidth);
    connect(fitPage_, &QAction::triggered, this, &PreviewPane::fitPage);
    connect(job_.get(), &DocumentJob::pageReady, this, &PreviewPane::onPage);
    connect(job_.get(), &DocumentJob::failed, this, &PreviewPane::onFailed);
    updateButtons();
}

// Defined where DocumentJob is a complete type, which the unique_ptr needs to delete it.
PreviewPane::~PreviewPane() = default;

void PreviewPane::showFile(const QString &path) {
    job_->cancel();
    path_ = path;
    // The old file's state is reset before request() reads page_. A count of 0 means not known yet
    // and keeps both page buttons disabled.
    page_ = 1;
    pageCount_ = 0;
    keepScroll_ = false;
    marks_.clear();
    view_->setPage({}, {});
    view_->setMarks({});
    status_->clear();
    setInfo({});
    if (path_.isEmpty()) {
        note_->hide();
        scroll_->show();
        updateButtons();
        return;
    }
    request();
}

// isHidden looks at the note's own flag, so the text is returned even while the window around it
// is not shown.
QString PreviewPane::note() const { return note_->isHidden() ? QString() : note_->text(); }
void PreviewPane::setStatus(const QString &text) { status_->setText(text); }
QString PreviewPane::status() const { return status_->text(); }
QString PreviewPane::info() const { return info_->text(); }

void PreviewPane::addLine(QWidget *line) {
    // The cast relies on the constructor having installed a QVBoxLayout. Each new line goes
    // directly below info_, so one added later stands above those added earlier.
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->insertWidget(box->indexOf(info_) + 1, line);
}

void PreviewPane::setInfo(const QString &text) {
    info_->setText(text);
    info_->setVisible(!text.isEmpty());
}

void PreviewPane::setMarks(const QVector<DocMark> &marks) {
    marks_ = marks;
    updateMarks();
}

// Goes through the button, whose toggled signal passes the state to the view, so the two stay in
// step.
void PreviewPane::setMarksShown(bool shown) { marksButton_->setChecked(shown); }

void PreviewPane::showPage(int page) {
    // Once the count is known, pages past the end are ignored: on page 3 of 3, nextPage asks for 4
    // and nothing happens. With the count still 0, any page from 1 up is accepted.
    if (path_.isEmpty() || page < 1 || (pageCount_ > 0 && page > pageCount_) || page == page_)
        return;
    page_ = page;
    keepScroll_ = false;
    request();
}

void PreviewPane::nextPage() { showPage(page_ + 1); }
void PreviewPane::previousPage() { showPage(page_ - 1); }

// The floor of 100 covers a very narrow pane and keeps shownZoom from dividing by zero.
int PreviewPane::fitWidthPixels() const { return qMax(scroll_->viewport()->width() - 2, 100); }

int PreviewPane::drawWidth() const {
    const int fitted = fitWidthPixels();
    if (fit_ == Fit::Zoomed)
        return qMax(qRound(fitted * zoom_), 50);
    if (fit_ == Fit::Width || pageSize_.isEmpty())
        return fitted; // a page's shape comes with its first drawing
    // As high as the view without a horizontal scroll bar, which a whole page never needs.
    const int height = qMax(scroll_->maximumViewportSize().height() - 2, 100);
    // The width at which the page is as high as the view, but no wider than the pane: a height of
    // 800 and a page of 600 by 1000 points give 480.
    return qMin(fitted, qMax(qRound(height * pageSize_.width() / pageSize_.height()), 50));
}

// Expresses a fitted width as a zoom factor, so that zooming starts from what is on screen: a
// whole page 480 wide in a pane of 600 counts as 0.8.
qreal PreviewPane::shownZoom() const { return fit_ == Fit::Zoomed ? zoom_ : qreal(drawWidth()) / fitWidthPixels(); }

void PreviewPane::zoomIn() { setZoom(Fit::Zoomed, qMin(shownZoom() * kZoomStep, kMaxZoom)); }
void PreviewPane::zoomOut() { setZoom(Fit::Zoomed, qMax(shownZoom() / kZoomStep, kMinZoom)); }

void PreviewPane::fitWidth() { setZoom(Fit::Width, 1.0); }
void PreviewPane::fitPage() { setZoom(Fit::Page, 1.0); }

void PreviewPane::setZoom(Fit fit, qreal zoom) {
    fit_ = fit;
    zoom_ = fit == Fit::Zoomed ? zoom : 1.0;
    // A click flips a checkable action by itself. Setting both from fit_ puts the check back when
    // the active mode is clicked again, and clears both for a free zoom.
    fitWidth_->setChecked(fit_ == Fit::Width);
    fitPage_->setChecked(fit_ == Fit::Page);
    if (path_.isEmpty() || pageCount_ <= 0 || drawWidth() == drawnWidth_)
        return;
    // The part of the page in view stays in view.
    const QScrollBar *h = scroll_->horizontalScrollBar();
    const QScrollBar *v = scroll_->verticalScrollBar();
    // The middle of the view as a share of the content: value 300 in a range of 0 to 600 with a
    // page step of 400 gives (300 + 200) / 1000 = 0.5.
    const auto fraction = [](const QScrollBar *bar) {
        const int span = bar->maximum() - bar->minimum() + bar->pageStep();
        return span > 0 ? (bar->value() + bar->pageStep() / 2.0) / span : 0.0;
    };
    // Measured now, because the new image will change the scroll ranges; onPage puts the position
    // back.
    scrolled_ = QPointF(fraction(h), fraction(v));
    keepScroll_ = true;
    request();
}

void PreviewPane::request() {
    drawnWidth_ = drawWidth();
    // The job is asked for device pixels while drawnWidth_ stays logical: 600 at a ratio of 1.5
    // asks for 900.
    job_->renderPage(path_, page_, qRound(drawnWidth_ * devicePixelRatioF()));
    updateButtons();
}

void PreviewPane::onPage(const QString &path, int page, int pageCount, const QImage &image, const QSizeF &pageSize) {
    if (path != path_ || page != page_)
        return; // asked for before the pane moved on
    pageCount_ = pageCount;
    pageSize_ = pageSize;
    QImage shown = image;
    // The counterpart of the scaling in request(): those 900 device pixels are shown as 600
    // logical ones.
    shown.setDevicePixelRatio(devicePixelRatioF());
    note_->hide();
    scroll_->show();
    view_->setPage(shown, pageSize);
    updateMarks();
    // The bars are set only after setPage, because resizing the view is what changes their ranges.
    QScrollBar *h = scroll_->horizontalScrollBar();
    QScrollBar *v = scroll_->verticalScrollBar();
    if (keepScroll_) {
        const auto restore = [](QScrollBar *bar, qreal fraction) {
            const int span = bar->maximum() - bar->minimum() + bar->pageStep();
            // Reverses the sum in setZoom: at twice the size the range is 0 to 1600, and 0.5 *
            // 2000 - 200 = 800 is again the middle.
            bar->setValue(qRound(fraction * span - bar->pageStep() / 2.0));
        };
        restore(h, scrolled_.x());
        restore(v, scrolled_.y());
    } else {
        // A newly opened page starts at its top, centred sideways.
        h->setValue((h->minimum() + h->maximum()) / 2);
        v->setValue(0);
    }
    keepScroll_ = false;
    updateButtons();
    emit pageShown(page_, pageCount_);
    // The whole page needs its shape, known from this drawing.
    if (fit_ == Fit::Page && qAbs(drawWidth() - drawnWidth_) > kRedrawSlack)
        request();
}

void PreviewPane::onFailed(const QString &path, const QString &note) {
    if (path != path_)
        return;
    // With the count at 0, resizing or zooming does not ask again for a page that failed.
    pageCount_ = 0;
    showNote(note);
}

void PreviewPane::showNote(const QString &note) {
    view_->setPage({}, {});
    scroll_->hide();
    note_->setText(QFileInfo(path_).fileName() + QLatin1Char('\n') + note);
    note_->show();
    updateButtons();
    // The signal carries the bare note, without the file name put on the label.
    emit noteShown(note);
}

void PreviewPane::updateButtons() {
    previous_->setEnabled(pageCount_ > 0 && page_ > 1);
    next_->setEnabled(pageCount_ > 0 && page_ < pageCount_);
    pageLabel_->setText(pageCount_ > 0 ? QStringLiteral("%1 / %2").arg(page_).arg(pageCount_) : QString());
}

void PreviewPane::updateMarks() {
    QVector<QRectF> boxes;
    // Only the current page's boxes reach the view, so onPage has to call this again after each
    // page turn.
    for (const DocMark &mark : std::as_const(marks_))
        if (mark.page == page_)
            boxes << mark.box;
    view_->setMarks(boxes);
    // Depends on the marks of the whole document, so the button stays usable on a page that has
    // none.
    marksButton_->setEnabled(!marks_.isEmpty());
}

void PreviewPane::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Compares with the width last asked for, not the last resize, so small steps add up: drawn at
    // 600, a width of 608 keeps the image and 609 draws it again.
    if (!path_.isEmpty() && pageCount_ > 0 && qAbs(drawWidth() - drawnWidth_) > kRedrawSlack)
        request();
}

bool PreviewPane::eventFilter(QObject *watched, QEvent *event) {
    // The wheel past the end of a page turns to the next one, before its start to the one before.
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().y();
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Ctrl and the wheel zoom, a step per notch (a touchpad's small turns add up).
            wheelTurned_ += delta;
            // The remainder is kept for the next event: three turns of 50 make 150, which zooms
            // one step and leaves 30.
            for (; wheelTurned_ >= kWheelNotch; wheelTurned_ -= kWheelNotch)
                zoomIn();
            for (; wheelTurned_ <= -kWheelNotch; wheelTurned_ += kWheelNotch)
                zoomOut();
            // Reports the event as handled, so the page does not scroll as well.
            return true;
        }
        const QScrollBar *bar = scroll_->verticalScrollBar();
        // A page that fits the view has equal minimum and maximum, so each turn of the wheel
        // changes the page. Until the count is known, page_ < pageCount_ is false and the wheel
        // does not move forward.
        if (delta < 0 && bar->value() >= bar->maximum() && page_ < pageCount_) {
            nextPage();
            return true;
        }
        if (delta > 0 && bar->value() <= bar->minimum() && page_ > 1) {
            // The earlier page also opens at its top, since showPage clears keepScroll_.
            previousPage();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
