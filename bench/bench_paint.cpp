// The result grid's painting with a large list against a small one:
//   bench_paint [rows] [small_rows] [steps]    (defaults 100000, 100, 200)
// A QTableView over ResultModel, set up as the main window sets up its grid, scrolls to
// random rows and repaints its viewport at once, `steps` times. The view paints only the
// rows that show, so the time should not grow with the list.
#include "core/context.h"
#include "mainwin/resultmodel.h"
#include "measure.h"
#include "sampledata.h"
#include "settings/settings.h"
#include "ui/look.h"
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>
#include <random>

namespace {

ResultList sampleList(int count, int total) {
    // The default sort lists the newest documents first.
    ResultList list;
    for (int sdid = total; sdid > total - count; --sdid)
        list.append(bench::SampleDocument(sdid, total));
    return list;
}

// The grid as the main window builds it.
void setUpLikeMainGrid(QTableView &view) {
    SetUpResultGrid(view);
    view.setFont(look::meiryo(13));
    // Widths a user might have saved, so long texts are painted as in use.
    const int widths[kResultColumns] = {90, 70, 80, 200, 200, 90, 320, 80, 80, 80};
    for (int column = 0; column < kResultColumns; ++column)
        view.setColumnWidth(column, widths[column]);
}

// Milliseconds for `steps` scrolls to random rows, each followed by an immediate repaint.
double scrollAndPaint(QTableView &view, int steps, unsigned seed) {
    std::mt19937 random(seed);
    QAbstractItemModel *model = view.model();
    const double start = bench::NowMs();
    for (int step = 0; step < steps; ++step) {
        const int row = int(random() % unsigned(model->rowCount()));
        view.scrollTo(model->index(row, 1), QAbstractItemView::PositionAtTop);
        view.viewport()->repaint();
    }
    return bench::NowMs() - start;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    look::installFontSubstitutions();
    const QStringList args = app.arguments();
    const int big = args.size() > 1 ? args[1].toInt() : 100000;
    const int small = args.size() > 2 ? args[2].toInt() : 100;
    const int steps = args.size() > 3 ? args[3].toInt() : 200;
    if (big < 1 || small < 1 || steps < 1) {
        std::fprintf(stderr, "usage: bench_paint [rows] [small_rows] [steps]\n");
        return 2;
    }

    bench::AnswerOk ui;
    ZepContext bigCtx(&ui), smallCtx(&ui);
    for (ZepContext *ctx : {&bigCtx, &smallCtx}) {
        ctx->sys.stat_name = bench::SampleTypeNames();
        ctx->sys.jita = true;
    }
    bigCtx.result_list = sampleList(big, big);
    smallCtx.result_list = sampleList(qMin(small, big), big);
    ResultModel bigModel(bigCtx.result_list, bigCtx.sys), smallModel(smallCtx.result_list, smallCtx.sys);
    QTableView bigView, smallView;
    bigView.setModel(&bigModel);
    smallView.setModel(&smallModel);
    for (QTableView *view : {&bigView, &smallView}) {
        setUpLikeMainGrid(*view);
        view->resize(1300, 640);
        view->show();
    }
    app.processEvents();

    // One untimed round each (fonts and glyph caches), then alternating timed rounds.
    scrollAndPaint(bigView, steps, 1);
    scrollAndPaint(smallView, steps, 1);
    QList<double> bigMs, smallMs;
    for (unsigned round = 0; round < 3; ++round) {
        bigMs << scrollAndPaint(bigView, steps, 2 + round);
        smallMs << scrollAndPaint(smallView, steps, 2 + round);
    }
    const double bigMedian = bench::Median(bigMs);
    const double smallMedian = bench::Median(smallMs);
    std::printf("paint rows=%d small_rows=%d steps=%d big_ms=%s small_ms=%s ratio=%s\n", big, small, steps,
                qPrintable(bench::Figure(bigMedian)), qPrintable(bench::Figure(smallMedian)),
                qPrintable(bench::Figure(bigMedian / smallMedian)));
    return 0;
}
