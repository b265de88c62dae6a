// The list printing into the print preview's page store.
//   bench_print [rows] [runs]        (defaults 10000 and 3) "print" line
//   bench_print --memory [rows]      (default 100000) "print-memory" line
// `rows` marked documents are drawn into a QPrintPreviewWidget over a high-resolution printer,
// exactly as the preview of 印刷 draws them (progress window included), `runs` times; then
// once more into a PDF file, as the preview's print button does with a file chosen. The line
// gives the median time of the preview's drawing, the time of the PDF, the pages and the peak
// resident size of the process; ratio = peak / 1024 MiB. With --memory only the preview is
// drawn, once: the goal is a ratio below 1 at 100,000 rows.
#include "core/context.h"
#include "core/listprint.h"
#include "measure.h"
#include "print/pagepainter.h"
#include "sampledata.h"
#include "ui/look.h"
#include <QApplication>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    look::installFontSubstitutions();
    QStringList args = app.arguments().mid(1);
    const bool memory = !args.isEmpty() && args.first() == QLatin1String("--memory");
    if (memory)
        args.removeFirst();
    const int rows = !args.isEmpty() ? args[0].toInt() : memory ? 100000 : 10000;
    const int runs = memory ? 1 : args.size() > 1 ? args[1].toInt() : 3;
    if (rows < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_print [rows] [runs] | bench_print --memory [rows]\n");
        return 2;
    }

    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    ctx.sys.stat_name = bench::SampleTypeNames();
    ctx.sys.corp = QStringLiteral("ミルテア商事株式会社");
    ctx.sys.ofsx = 100;
    ctx.sys.ofsy = 100;
    for (int sdid = rows; sdid >= 1; --sdid) {
        den_data rec = bench::SampleDocument(sdid, rows);
        rec.mark = true;
        ctx.result_list.append(rec);
    }
    const ListHeader header{QStringLiteral("2024/03/15 14:30:05"),
                            SearchPeriodText(QStringLiteral("伝票日"), bench::kFirstDay, bench::kLastDay),
                            QStringLiteral("検索項目：")};

    QPrinter printer(QPrinter::HighResolution);
    SetUpListPrinter(printer);
    QPrintPreviewWidget preview(&printer);
    int pages = 0;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter *target) { pages = PaintList(*target, ctx, header); });

    QList<double> previewMs;
    for (int run = 0; run < runs; ++run) {
        const double start = bench::NowMs();
        preview.updatePreview();
        previewMs << bench::NowMs() - start;
    }
    const int stored = preview.pageCount();
    const int expected = ListPageCount(rows);
    if (memory) {
        const double peak = bench::PeakResidentMb();
        std::printf("print-memory rows=%d pages=%d preview_ms=%s peak_mb=%s ratio=%s\n", rows, stored,
                    qPrintable(bench::Figure(previewMs.first())), qPrintable(bench::Figure(peak)),
                    qPrintable(bench::Figure(peak / 1024.0)));
        return stored == expected ? 0 : 1;
    }

    QTemporaryDir dir;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("list.pdf")));
    const double pdfStart = bench::NowMs();
    preview.print();
    const double pdfMs = bench::NowMs() - pdfStart;

    const double peak = bench::PeakResidentMb();
    std::printf("print rows=%d pages=%d stored_pages=%d preview_ms=%s pdf_ms=%s peak_mb=%s ratio=%s\n", rows, pages,
                stored, qPrintable(bench::Figure(bench::Median(previewMs))), qPrintable(bench::Figure(pdfMs)),
                qPrintable(bench::Figure(peak)), qPrintable(bench::Figure(peak / 1024.0)));
    return stored == expected && pages == expected ? 0 : 1;
}
