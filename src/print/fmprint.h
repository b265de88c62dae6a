#pragma once
#include "ui/zepwindow.h"
#include <memory>

struct ListHeader;
struct ZepContext;
class QPrinter;
class QPrintPreviewDialog;

// The printing window (一覧印刷); never shown. It owns the printer and the preview window of
// the running print job.
class TfmPrint : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmPrint(ZepContext &ctx, QWidget *parent = nullptr);
    ~TfmPrint() override;

    // One print job over the marked rows of the result list: the pages go into a print
    // preview (A4 landscape, whole page in view, 800 × 700, centred on the screen), shown
    // modally through the dialog seam; the user prints to a printer or a PDF file from there,
    // or closes it. With no printer installed the preview still opens and prints to a file.
    void PrintList(const ListHeader &header);

    // The preview of the running job; null between jobs.
    QPrintPreviewDialog *preview() const { return preview_.get(); }

protected:
    void deferredShow(bool first) override;

private:
    ZepContext &ctx_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPrintPreviewDialog> preview_;
};
