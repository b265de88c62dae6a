#include "preview/previewpane.h"
#include "document/documentjob.h"
#include "preview/pageview.h"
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
    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // the width drawn does not jump
    scroll_->viewport()->installEventFilter(this);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(previous_);
    bar->addWidget(pageLabel_);
    bar->addWidget(next_);
    bar->addSpacing(8);
    bar->addWidget(marksButton_);
    bar->addSpacing(8);
    bar->addWidget(status_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    info_->setContentsMargins(8, 0, 8, 2);
    layout->addWidget(info_);
    layout->addWidget(note_, 1);
    layout->addWidget(scroll_, 1);
    info_->hide();

    connect(previous_, &QToolButton::clicked, this, &PreviewPane::previousPage);
    connect(next_, &QToolButton::clicked, this, &PreviewPane::nextPage);
    connect(marksButton_, &QToolButton::toggled, view_, &PageView::setMarksShown);
    connect(job_.get(), &DocumentJob::pageReady, this, &PreviewPane::onPage);
    connect(job_.get(), &DocumentJob::failed, this, &PreviewPane::onFailed);
    connect(job_.get(), &DocumentJob::textReady, this, &PreviewPane::onText);
    connect(job_.get(), &DocumentJob::ocrStarted, this, [this](const QString &path) {
        if (path == path_ && reading_)
            status_->setText(QStringLiteral("OCRで読み取り中…"));
    });
    updateButtons();
}

PreviewPane::~PreviewPane() = default;

void PreviewPane::showFile(const QString &path) {
    job_->cancel();
    path_ = path;
    page_ = 1;
    pageCount_ = 0;
    reading_ = false;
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

void PreviewPane::readText() {
    if (path_.isEmpty())
        return;
    reading_ = true;
    status_->setText(QStringLiteral("読み取り中…"));
    job_->readText(path_);
}

void PreviewPane::cancel() {
    job_->cancel();
    if (reading_)
        status_->clear();
    reading_ = false;
}

QString PreviewPane::note() const { return note_->isHidden() ? QString() : note_->text(); }
QString PreviewPane::status() const { return status_->text(); }
QString PreviewPane::info() const { return info_->text(); }

void PreviewPane::setInfo(const QString &text) {
    info_->setText(text);
    info_->setVisible(!text.isEmpty());
}

void PreviewPane::setMarks(const QVector<PageMark> &marks) {
    marks_ = marks;
    updateMarks();
}

void PreviewPane::setMarksShown(bool shown) { marksButton_->setChecked(shown); }

void PreviewPane::showPage(int page) {
    if (path_.isEmpty() || page < 1 || (pageCount_ > 0 && page > pageCount_) || page == page_)
        return;
    page_ = page;
    request();
}

void PreviewPane::nextPage() { showPage(page_ + 1); }
void PreviewPane::previousPage() { showPage(page_ - 1); }

int PreviewPane::drawWidth() const {
    const int width = scroll_->viewport()->width() - 2;
    return qMax(width, 100);
}

void PreviewPane::request() {
    drawnWidth_ = drawWidth();
    job_->renderPage(path_, page_, qRound(drawnWidth_ * devicePixelRatioF()));
    updateButtons();
}

void PreviewPane::onPage(const QString &path, int page, int pageCount, const QImage &image, const QSizeF &pageSize) {
    if (path != path_ || page != page_)
        return; // asked for before the pane moved on
    pageCount_ = pageCount;
    QImage shown = image;
    shown.setDevicePixelRatio(devicePixelRatioF());
    note_->hide();
    scroll_->show();
    view_->setPage(shown, pageSize);
    updateMarks();
    scroll_->verticalScrollBar()->setValue(0);
    updateButtons();
    emit pageShown(page_, pageCount_);
}

void PreviewPane::onFailed(const QString &path, const QString &note) {
    if (path != path_)
        return;
    pageCount_ = 0;
    showNote(note);
}

void PreviewPane::showNote(const QString &note) {
    view_->setPage({}, {});
    scroll_->hide();
    note_->setText(QFileInfo(path_).fileName() + QLatin1Char('\n') + note);
    note_->show();
    updateButtons();
    emit noteShown(note);
}

void PreviewPane::onText(const QString &path, const DocText &text) {
    if (path != path_ || !reading_)
        return;
    reading_ = false;
    status_->setText(text.note);
    emit textReady(path, text);
}

void PreviewPane::updateButtons() {
    previous_->setEnabled(pageCount_ > 0 && page_ > 1);
    next_->setEnabled(pageCount_ > 0 && page_ < pageCount_);
    pageLabel_->setText(pageCount_ > 0 ? QStringLiteral("%1 / %2").arg(page_).arg(pageCount_) : QString());
}

void PreviewPane::updateMarks() {
    QVector<QRectF> boxes;
    for (const PageMark &mark : std::as_const(marks_))
        if (mark.page == page_)
            boxes << mark.box;
    view_->setMarks(boxes);
    marksButton_->setEnabled(!marks_.isEmpty());
}

void PreviewPane::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!path_.isEmpty() && pageCount_ > 0 && qAbs(drawWidth() - drawnWidth_) > kRedrawSlack)
        request();
}

bool PreviewPane::eventFilter(QObject *watched, QEvent *event) {
    // The wheel past the end of a page turns to the next one, before its start to the one before.
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        const QScrollBar *bar = scroll_->verticalScrollBar();
        if (delta < 0 && bar->value() >= bar->maximum() && page_ < pageCount_) {
            nextPage();
            return true;
        }
        if (delta > 0 && bar->value() <= bar->minimum() && page_ > 1) {
            previousPage();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
