// Drawing page 1 of a text PDF for the preview, against poppler's own command.
//   bench_preview [runs]            (default 15) "preview" line: a sample invoice drawn here with
//                                   QPdfWriter, opened and its page 1 drawn 800 pixels wide, as the
//                                   preview does, against `pdftoppm -r 97 -singlefile -png` (the
//                                   same width) on the same file; medians of interleaved runs.
//                                   peak_mb is the process's peak resident size, render_mb what
//                                   drawing added to it.
//   bench_preview --survey FILE...  one line per file: kind, pages, times to open and draw page 1,
//                                   where its text comes from, the time of reading it (OCR
//                                   included), and the note, if any; then a summary line.
#include "document/documentfile.h"
#include "document/documenttext.h"
#include "document/ocrreader.h"
#include "measure.h"
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Tied to the `-r 97` given to pdftoppm: A4 is 8.27 inches wide, which at 97 dpi makes about 802
// pixels. Change both together, or the two sides draw different amounts.
constexpr int kPreviewWidth = 800;

// A one-page invoice: title, addresses, a table of items with rules, totals, bank details.
bool drawSampleInvoice(const QString &path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dpi one unit is one point, so with no margins the coordinates below are points from
    // the page's top left corner, on a page of about 595 by 842.
    writer.setResolution(72);
    QPainter p;
    if (!p.begin(&writer))
        return false;
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    // y is the text's baseline, not its top, because drawText is given a point. Size is in points.
    auto text = [&](double x, double y, double size, const QString &s) {
        font.setPointSizeF(size);
        p.setFont(font);
        p.drawText(QPointF(x, y), s);
    };
    text(250, 60, 22, QStringLiteral("請求書"));
    text(400, 90, 9, QStringLiteral("請求日 2024年11月5日"));
    text(400, 104, 9, QStringLiteral("請求番号 INV-2024-1105"));
    text(50, 120, 12, QStringLiteral("株式会社サンプル商事 御中"));
    text(340, 150, 11, QStringLiteral("ミルテア株式会社"));
    text(340, 165, 9, QStringLiteral("〒100-0001 東京都千代田区千代田1-1"));
    text(340, 178, 9, QStringLiteral("TEL 03-0000-0000  登録番号 T1234567890123"));
    text(50, 200, 14, QStringLiteral("ご請求金額 ¥123,420-"));
    // Sixteen rows of 18 points, one heading and 15 items, fill 240 to 528, which leaves the
    // totals from 560 on clear of the table.
    const double top = 240, row = 18;
    p.drawRect(QRectF(50, top, 495, row * 16));
    for (int i = 0; i < 16; ++i) {
        p.drawLine(QPointF(50, top + row * i), QPointF(545, top + row * i));
        if (i == 0) {
            text(56, top + 13, 9, QStringLiteral("品名"));
            text(330, top + 13, 9, QStringLiteral("数量"));
            text(390, top + 13, 9, QStringLiteral("単価"));
            text(470, top + 13, 9, QStringLiteral("金額"));
            continue;
        }
        // The baseline sits 13 points below the row's upper rule. Item 3 is thus written at y =
        // 307, with quantity 4, unit price 3600 and amount 14400.
        text(56, top + row * i + 13, 9, QStringLiteral("商品サンプル %1 (規格 A-%2)").arg(i).arg(i * 7));
        text(330, top + row * i + 13, 9, QString::number(i % 4 + 1));
        text(390, top + row * i + 13, 9, QStringLiteral("¥%L1").arg(1200 * i));
        text(470, top + row * i + 13, 9, QStringLiteral("¥%L1").arg(1200 * i * (i % 4 + 1)));
    }
    for (const double x : {320.0, 380.0, 460.0})
        p.drawLine(QPointF(x, top), QPointF(x, top + row * 16));
    // The totals are fixed text and are not added up from the rows above.
    text(380, 560, 10, QStringLiteral("小計 ¥112,200"));
    text(380, 576, 10, QStringLiteral("消費税(10%) ¥11,220"));
    text(380, 592, 12, QStringLiteral("合計 ¥123,420"));
    text(50, 650, 9, QStringLiteral("お振込先 サンプル銀行 本店 普通 1234567 ミルテア(カ"));
    text(50, 664, 9, QStringLiteral("お支払期限 2024年11月30日"));
    // end() finishes the PDF, so its result tells whether the file can be used.
    return p.end();
}

// Opens the document anew on each call, so a timed run covers both opening and drawing, as a run
// of pdftoppm does.
QImage drawFirstPage(const QString &path) {
    DocumentFile file(path);
    return file.renderPage(1, kPreviewWidth);
}

int preview(int runs) {
    // The folder, with the sample and pdftoppm's image in it, is deleted when this function
    // returns.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
    if (!drawSampleInvoice(pdf)) {
        std::fprintf(stderr, "bench_preview: cannot write the sample PDF\n");
        return 1;
    }
    // A peak never falls, so this must be read after the sample is written and before the first
    // drawing. The difference at the end is then what drawing added to the earlier peak.
    const double before = bench::PeakResidentMb();
    // The first drawing is timed by itself, since it bears the one-time costs that the later runs
    // no longer show.
    const double firstStart = bench::NowMs();
    const QImage first = drawFirstPage(pdf);
    const double firstMs = bench::NowMs() - firstStart;
    // With -singlefile pdftoppm draws only one page and adds no page number to the name, so each
    // run overwrites the same theirs.png.
    const QStringList args{"-r", "97", "-singlefile", "-png", pdf, dir.filePath(QStringLiteral("theirs"))};
    // A null image has width 0, so the width test also catches a failed drawing. The pdftoppm run
    // here is untimed and shows that the command is there before the comparison starts.
    if (first.width() != kPreviewWidth || bench::RunQuietly(QStringLiteral("pdftoppm"), args).wallMs < 0) {
        std::fprintf(stderr, "bench_preview: drawing failed, or pdftoppm is missing (poppler-utils)\n");
        return 1;
    }
    const bench::Comparison t = bench::Interleave(
        runs, [&] { drawFirstPage(pdf); }, QStringLiteral("pdftoppm"), args);
    const double peak = bench::PeakResidentMb();
    std::printf("preview width=%d first_ms=%s ours_cpu_ms=%s pdftoppm_cpu_ms=%s ours_ms=%s pdftoppm_ms=%s "
                "peak_mb=%s render_mb=%s ratio=%s\n",
                kPreviewWidth, qPrintable(bench::Figure(firstMs)), qPrintable(bench::Figure(t.oursCpuMs)),
                qPrintable(bench::Figure(t.theirsCpuMs)), qPrintable(bench::Figure(t.oursMs)),
                qPrintable(bench::Figure(t.theirsMs)), qPrintable(bench::Figure(peak)),
                qPrintable(bench::Figure(peak - before)), qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    return 0;
}

// The switch has no default, so a compiler that checks enum switches can point out a new DocSource
// value. None leaves the switch for the final return.
const char *sourceName(DocSource source) {
    switch (source) {
    case DocSource::Text:
        return "text";
    case DocSource::Ocr:
        return "ocr";
    case DocSource::None:
        break;
    }
    return "none";
}

int survey(const QStringList &files) {
    // One reader serves all the files, so whatever state it keeps carries over from one to the
    // next.
    OcrReader ocr;
    int opened = 0, text = 0, byOcr = 0, none = 0;
    double renderTotal = 0, ocrTotal = 0;
    for (const QString &path : files) {
        const double start = bench::NowMs();
        DocumentFile file(path);
        const double openMs = bench::NowMs() - start;
        const QImage image = file.renderPage(1, kPreviewWidth);
        // Takes the opening time off the time since start: 25 ms elapsed with 5 ms for opening
        // leaves 20 ms for drawing.
        const double renderMs = bench::NowMs() - start - openMs;
        const double readStart = bench::NowMs();
        const DocText read = ReadDocumentText(file, &ocr);
        const double readMs = bench::NowMs() - readStart;
        // Counts UTF-16 units, so a character outside the basic plane counts as two.
        int characters = 0;
        for (const DocPage &page : read.pages)
            for (const DocLine &line : page.lines)
                characters += int(line.text.size());
        // A file whose page could not be drawn adds to neither the count nor the total. With
        // drawings of 30 and 50 ms and one failure, the mean is 40.
        opened += !image.isNull();
        renderTotal += image.isNull() ? 0 : renderMs;
        text += read.source == DocSource::Text;
        none += read.source == DocSource::None;
        // Only files read by OCR enter this mean; quick reads of embedded text would pull it down.
        if (read.source == DocSource::Ocr) {
            ++byOcr;
            ocrTotal += readMs;
        }
        // The note from reading the text goes first, and the file's own note is used only when
        // that is empty.
        std::printf("%s pages=%d open_ms=%s render_ms=%s source=%s chars=%d read_ms=%s note=%s\n",
                    qPrintable(QFileInfo(path).fileName()), file.pageCount(), qPrintable(bench::Figure(openMs)),
                    qPrintable(bench::Figure(renderMs)), sourceName(read.source), characters,
                    qPrintable(bench::Figure(readMs)), qPrintable(read.note.isEmpty() ? file.note() : read.note));
        // Flushed per file, so that piped output shows progress and keeps the finished lines if a
        // later file ends the process.
        std::fflush(stdout);
    }
    // The means fall back to 0 when no page was drawn or no file needed OCR, which avoids a
    // division by zero.
    std::printf("survey files=%lld shown=%d text=%d ocr=%d none=%d mean_render_ms=%s mean_ocr_read_ms=%s\n",
                static_cast<long long>(files.size()), opened, text, byOcr, none,
                qPrintable(bench::Figure(opened ? renderTotal / opened : 0)),
                qPrintable(bench::Figure(byOcr ? ocrTotal / byOcr : 0)));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // Must come before the application object, which picks its platform plugin when constructed. A
    // value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--survey"))
        return survey(args.mid(1));
    // Text that is not a number converts to 0 and so ends in the usage message.
    const int runs = args.isEmpty() ? 15 : args.first().toInt();
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_preview [runs] | bench_preview --survey FILE...\n");
        return 2;
    }
    return preview(runs);
}
