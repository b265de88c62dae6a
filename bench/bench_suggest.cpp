// Suggestions for a text PDF against pdftotext on the same file.
//   bench_suggest <folder> [runs]   "suggest" line: opening a drawn one-page invoice, reading
//                                   its text layer and suggesting its fields, as zep-suggest
//                                   does per file, against `pdftotext -layout <file> -`
// The invoice is drawn into <folder> with Qt's PDF writer and a Japanese font.
#include "document/documentfile.h"
#include "document/documenttext.h"
#include "measure.h"
#include "suggest/suggestion.h"
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>

namespace {

// A plain invoice: title, dates, the addressee, the issuer's block, twenty item rows, totals
// and the bank account.
bool drawInvoice(const QString &path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter p;
    if (!p.begin(&writer))
        return false;
    auto text = [&p](double x, double y, double size, const QString &s) {
        QFont font(QStringLiteral("Noto Sans CJK JP"));
        font.setPointSizeF(size);
        font.setStyleStrategy(QFont::PreferNoShaping);
        p.setFont(font);
        p.drawText(QPointF(x, y), s);
    };
    text(240, 60, 22, QStringLiteral("御 請 求 書"));
    text(400, 100, 9, QStringLiteral("請求番号 2024-1105"));
    text(400, 114, 9, QStringLiteral("請求日 令和6年11月5日"));
    text(50, 140, 12, QStringLiteral("株式会社テスト商事 御中"));
    text(360, 160, 11, QStringLiteral("有限会社サンプル工房"));
    text(360, 176, 9, QStringLiteral("〒100-0001 東京都千代田区千代田1-1"));
    text(360, 190, 9, QStringLiteral("TEL 03-0000-0000 FAX 03-0000-0001"));
    text(360, 204, 9, QStringLiteral("登録番号 T7123456789012"));
    text(50, 230, 12, QStringLiteral("ご請求金額 ¥1,595,000-"));
    text(50, 250, 9, QStringLiteral("お支払期限 2024年12月31日"));
    for (int i = 0; i < 20; ++i) {
        const double y = 290 + i * 18;
        text(50, y, 9, QStringLiteral("作業項目 %1 の保守と点検").arg(i + 1));
        text(330, y, 9, QStringLiteral("%1").arg(i % 3 + 1));
        text(380, y, 9, QStringLiteral("%1").arg(QStringLiteral("25,000")));
        text(470, y, 9, QStringLiteral("%1").arg(QStringLiteral("72,500")));
    }
    text(380, 670, 9, QStringLiteral("小計"));
    text(470, 670, 9, QStringLiteral("1,450,000"));
    text(380, 686, 9, QStringLiteral("消費税(10%)"));
    text(470, 686, 9, QStringLiteral("145,000"));
    text(380, 702, 10, QStringLiteral("合計"));
    text(470, 702, 10, QStringLiteral("1,595,000"));
    text(50, 740, 9, QStringLiteral("お振込先 テスト銀行 本店 普通 1234567 ユウゲンガイシャサンプルコウボウ"));
    text(50, 760, 9, QStringLiteral("振込手数料は貴社にてご負担ください。"));
    return p.end();
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1);
    const int runs = args.size() > 2 ? args.value(2).toInt() : 21;
    if (folder.isEmpty() || runs < 1 || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "usage: bench_suggest <folder> [runs]\n");
        return 2;
    }
    const QString file = QDir(folder).filePath(QStringLiteral("suggest-sample.pdf"));
    if (!drawInvoice(file)) {
        std::fprintf(stderr, "bench_suggest: cannot write %s\n", qPrintable(file));
        return 1;
    }
    SuggestContext context;
    context.typeNames[0] = QStringLiteral("請求書");
    DocSuggestion s;
    auto ours = [&] {
        DocumentFile document(file);
        s = SuggestFields(ReadDocumentText(document, nullptr), context);
    };
    const QString tool = QStringLiteral("pdftotext");
    const QStringList toolArgs = {QStringLiteral("-layout"), file, QStringLiteral("-")};
    // One untimed round of each, so both start from the same warm file cache.
    ours();
    if (bench::RunQuietly(tool, toolArgs).wallMs < 0) {
        std::fprintf(stderr, "bench_suggest: pdftotext failed (apt-get install poppler-utils)\n");
        return 1;
    }
    const int found = int(s.date.found()) + int(s.counterparty.found()) + int(s.amount.found()) +
                      int(s.registration.found()) + int(s.type.found());
    const bench::Comparison t = bench::Interleave(runs, ours, tool, toolArgs);
    std::printf("suggest fields=%d/5 ours_cpu_ms=%s pdftotext_cpu_ms=%s ours_ms=%s pdftotext_ms=%s ratio=%s\n", found,
                qPrintable(bench::Figure(t.oursCpuMs)), qPrintable(bench::Figure(t.theirsCpuMs)),
                qPrintable(bench::Figure(t.oursMs)), qPrintable(bench::Figure(t.theirsMs)),
                qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    return found == 5 ? 0 : 1;
}
