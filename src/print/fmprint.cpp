#include "print/fmprint.h"
#include "core/context.h"
#include "core/listprint.h"
#include "platform/interaction.h"
#include "print/pagepainter.h"
#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

TfmPrint::TfmPrint(ZepContext &ctx, QWidget *parent) : ZepWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("fmPrint"));
    setWindowTitle(QStringLiteral("一覧印刷"));
}

TfmPrint::~TfmPrint() = default;

void TfmPrint::deferredShow(bool) {}

void TfmPrint::PrintList(const ListHeader &header) {
    // The printer starts on the system's default printer, or on PDF output when none is
    // installed; the preview's print button offers every printer and a PDF file.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    SetUpListPrinter(*printer_);
    preview_ = std::make_unique<QPrintPreviewDialog>(printer_.get());
    preview_->setWindowTitle(QStringLiteral("電子データ一覧印刷"));
    preview_->resize(800, 700);
    place(*preview_, std::nullopt, FirstPlace::ScreenMiddle);
    connect(preview_.get(), &QPrintPreviewDialog::paintRequested, this,
            [this, header](QPrinter *printer) { PaintList(*printer, ctx_, header); });

    // The whole page in view, through the preview's own action so its tool bar agrees.
    if (auto *fitPage = preview_->findChild<QAction *>(QStringLiteral("fitPageAction")))
        fitPage->trigger();
    else if (auto *widget = preview_->findChild<QPrintPreviewWidget *>())
        widget->fitInView();

    ctx_.ui->ShowPreview(*preview_);

    preview_.reset();
    printer_.reset();
    ctx_.sys.print_count = 0;
    for (qsizetype i = 0; i < ctx_.result_list.size(); ++i)
        ctx_.result_list.setToPrint(i, false);
}
