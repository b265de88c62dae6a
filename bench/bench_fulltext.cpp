// The 本文 search and the reading of stored documents into the register.
//   bench_fulltext <folder> <docs> [runs]
//       "fulltext" line: the search for a term of six characters (in about one document of
//       225) until the result list is read, against `grep -rlF <term>` over the same texts as
//       files; "fulltext-short": the same with a term of two characters; "fulltext-size": the
//       index's size (and the folded copy's) against the text's size in UTF-8.
//   bench_fulltext --pg <docs> [runs]
//       "fulltext-pg" line: the six-character search on a throwaway PostgreSQL server against
//       the same grep.
//   bench_fulltext reindex <folder> <docs>
//       "reindex" line: `zep-audit reindex` (Reindex) over <docs> stored text PDFs, against
//       `pdftotext <file> -` run over the same files, one process each.
// <folder> is made (or reused) to hold the register, the texts and the PDFs. Each document has
// about 2 KB of Japanese text made from its number.
#include "audit/reindex.h"
#include "core/context.h"
#include "core/searchquery.h"
#include "core/textrecord.h"
#include "db/document_table.h"
#include "db/search_indexes.h"
#include "db/session.h"
#include "db/text_table.h"
#include "db/transaction.h"
#include "measure.h"
#include "sampledata.h"
#include "support/docdraw.h"
#include "support/pgserver.h"
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A small generator with a fixed start: the same seed gives the same numbers on each run and
// machine. The texts therefore need no storing; writeTexts, writeTextFiles and samplePage each
// call sampleText again and get the same text for a document, so the search and grep, or Reindex
// and pdftotext, work on equal content.
class Rng {
public:
    // The multiplication wraps modulo 2^64, which is well defined for unsigned values. The added 1
    // keeps the state from starting at zero for seed 0.
    explicit Rng(quint64 seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    quint64 next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be above zero, since it is the divisor. The remainder is taken
    // unsigned, so the result is not negative.
    int below(int n) { return int(next() % quint64(n)); }
    // N is deduced from the array itself, so a word added to a list is picked without a count to
    // keep in step. Any such change also alters the sample texts and how often a term occurs.
    template <size_t N> QString pick(const char *const (&items)[N]) { return QString::fromUtf8(items[below(int(N))]); }

private:
    quint64 state_;
};

// Fifteen places and the fifteen works below give 15 * 15 = 225 pairs, the rate at which kTerm
// turns up. kShortTerm is a single entry here, so the subject line alone puts it in about one
// document of 15.
const char *const kPlaces[] = {"駅前", "中央", "北口", "南口", "本社", "第二", "臨海", "新館",
                               "旧館", "東棟", "西棟", "倉庫", "工場", "店舗", "社宅"};
const char *const kWorks[] = {"改修", "新築", "移転", "保守", "清掃", "警備", "設計", "調査",
                              "解体", "塗装", "防水", "電気", "空調", "配管", "内装"};
const char *const kItems[] = {"事務用品", "業務委託料", "サーバー利用料", "保守料", "広告掲載料", "通信費",
                              "消耗品",   "書籍購入",   "修繕費",         "運送料", "リース料",   "会議室利用料",
                              "資材費",   "人件費",     "諸経費",         "交通費", "宿泊費",     "ソフトウェア"};
const char *const kBanks[] = {"みずほ銀行", "三菱UFJ銀行",  "三井住友銀行",
                              "りそな銀行", "ゆうちょ銀行", "城南信用金庫"};
const char *const kCities[] = {"東京都千代田区",     "東京都港区",         "大阪府大阪市北区",  "愛知県名古屋市中区",
                               "福岡県福岡市博多区", "北海道札幌市中央区", "神奈川県横浜市西区"};
const char *const kNotes[] = {
    "いつも格別のお引き立てを賜り、誠にありがとうございます。下記の通りご請求申し上げます。",
    "お支払いは請求書発行日の翌月末日までに下記口座へお振込みください。振込手数料は貴社にてご負担願います。",
    "本件に関するお問い合わせは担当営業までご連絡ください。",
    "納品物の検収後、内容に相違がございましたら一週間以内にお知らせください。",
    "消費税率は十パーセントを適用しております。軽減税率対象品目はございません。"};

// The six-character term of the search: one place and one work, in about one document of 225.
const QString kTerm = QStringLiteral("臨海塗装工事");
// The two-character term.
const QString kShortTerm = QStringLiteral("社宅");

// About 2 KB of an invoice's text, lines kept.
QString sampleText(int sdid, int total) {
    // The document number is the only seed, so the picks do not depend on which documents were
    // made before.
    Rng rng{quint64(sdid)};
    const den_data rec = bench::SampleDocument(sdid, total);
    QStringList lines{QStringLiteral("請求書"), rec.AITE + QStringLiteral(" 御中"),
                      QStringLiteral("請求日 ") + rec.DATE +
                          QStringLiteral("　請求番号 INV-%1").arg(sdid, 6, 10, QLatin1Char('0')),
                      QStringLiteral("件名 ") + rng.pick(kPlaces) + rng.pick(kWorks) + QStringLiteral("工事")};
    lines << rng.pick(kNotes);
    int sum = 0;
    // The size is counted in UTF-8 bytes, where a Japanese character mostly takes three. Item
    // lines are added until 1,500 bytes are reached, and the closing lines below bring the text to
    // about 2 KB.
    while (lines.join(QLatin1Char('\n')).toUtf8().size() < 1500) {
        // Prices are multiples of 100 from 100 to 50,000, and counts run from 1 to 20. A line is
        // thus at most 1,000,000, and the few lines that fit in 1,500 bytes keep the sum well
        // inside an int.
        const int price = 100 * (1 + rng.below(500));
        const int count = 1 + rng.below(20);
        sum += price * count;
        lines << rng.pick(kItems) +
                     QStringLiteral(" %1 式 単価 %2円 金額 %3円").arg(count).arg(price).arg(price * count);
    }
    // The sum is a multiple of 100, so the tenth taken as tax is exact: 3 pieces at 1,200 give
    // 3,600, tax 360, total 3,960.
    lines << QStringLiteral("小計 %1円 消費税 %2円 合計 %3円").arg(sum).arg(sum / 10).arg(sum + sum / 10);
    lines << rng.pick(kNotes) << rng.pick(kNotes);
    lines << QStringLiteral("〒%1-%2 ").arg(100 + rng.below(900)).arg(rng.below(10000), 4, 10, QLatin1Char('0')) +
                 rng.pick(kCities) +
                 QStringLiteral("%1丁目%2番%3号").arg(1 + rng.below(9)).arg(1 + rng.below(30)).arg(1 + rng.below(20));
    lines << QStringLiteral("TEL 03-%1-%2").arg(1000 + rng.below(9000)).arg(1000 + rng.below(9000));
    lines << QStringLiteral("振込先 ") + rng.pick(kBanks) +
                 QStringLiteral(" 本店 普通 %1").arg(1000000 + rng.below(9000000));
    // Made from the document number instead of a random pick, so this line differs in every
    // document: document 42 gets T1000000000042.
    lines << QStringLiteral("登録番号 T%1").arg(1000000000000ll + qint64(sdid), 13, 10, QLatin1Char('0'));
    return lines.join(QLatin1Char('\n'));
}

// Writes the texts of documents 1 to `total` into SD_TEXT, in transactions of 1,000 rows.
bool writeTexts(sql_data &s, int total) {
    // With 2,500 documents the batches are 1-1000, 1001-2000 and 2001-2500. After a failure the
    // batches already committed stay, so the table holds fewer rows than `total`; search() notices
    // that by its row count and starts again from document 1.
    for (int first = 1; first <= total; first += 1000) {
        SqlTransaction transaction(s);
        if (!transaction.active())
            return false;
        for (int sdid = first; sdid < first + 1000 && sdid <= total; ++sdid) {
            // Only the body is set; the other fields of the record keep their defaults.
            TextRecord record;
            record.body = sampleText(sdid, total);
            if (!RecordDocumentText(s, sdid, record))
                return false;
        }
        if (!transaction.commit())
            return false;
    }
    return true;
}

// The texts as files, one per document, for grep.
bool writeTextFiles(const QString &folder, int total) {
    // The marker tells only that an earlier call finished, not for how many documents or with
    // which wording. Callers must therefore give each total a folder of its own, and the folder
    // has to be emptied after a change to sampleText.
    if (QFileInfo::exists(folder + QStringLiteral("/done")))
        return true;
    QDir().mkpath(folder);
    for (int sdid = 1; sdid <= total; ++sdid) {
        QFile file(folder + QStringLiteral("/%1.txt").arg(sdid));
        if (!file.open(QIODevice::WriteOnly) || file.write(sampleText(sdid, total).toUtf8()) < 0)
            return false;
    }
    // Made last, so a run that stops halfway leaves no marker and the next one writes every file
    // again. It stays empty, so grep, which walks this folder too, finds no term in it.
    QFile done(folder + QStringLiteral("/done"));
    return done.open(QIODevice::WriteOnly);
}

// The period spans the first to the last sample day, so it is the term that narrows the search.
SearchConditions bodySearch(const QString &term) {
    SearchConditions c;
    c.start = bench::kFirstDay;
    c.end = bench::kLastDay;
    c.useBody = true;
    c.body = term;
    return c;
}

// The table name goes into the statement as it is, so pass only fixed names. A failed query counts
// as 0 rows, which callers comparing with a total of at least 1 take as a mismatch. The call
// replaces the statement and result held in `s`.
int tableRows(sql_data &s, const QString &table) {
    s.sql = QStringLiteral("SELECT COUNT(*) FROM ") + table + QLatin1Char(';');
    return SqlExec(s) ? SqlInt(s, 0, 0) : 0;
}

// Both sides get one untimed round, then Interleave times them. A ratio below 1 means the register
// search took less time than grep.
void compare(const char *name, ZepContext &ctx, const QString &term, const QString &texts, int runs) {
    ResultList list;
    RunSearch(ctx.sql, bodySearch(term), list); // untimed, warms the cache
    // -F takes the term as plain text, and -l stops reading a file at its first match, so grep too
    // answers only which documents hold the term.
    const QStringList grepArgs{QStringLiteral("-rlF"), term, texts};
    bench::RunQuietly(QStringLiteral("grep"), grepArgs);
    const bench::Comparison t = bench::Interleave(
        runs, [&] { RunSearch(ctx.sql, bodySearch(term), list); }, QStringLiteral("grep"), grepArgs);
    // The hits are those of the last timed search. Counting the rows here reuses ctx.sql but
    // leaves `list` alone.
    std::printf("%s docs=%d term=%s hits=%lld ours_cpu_ms=%s grep_cpu_ms=%s ours_ms=%s grep_ms=%s ratio=%s\n", name,
                tableRows(ctx.sql, QStringLiteral("SD_TEXT")), qPrintable(term), static_cast<long long>(list.size()),
                qPrintable(bench::Figure(t.oursCpuMs)), qPrintable(bench::Figure(t.theirsCpuMs)),
                qPrintable(bench::Figure(t.oursMs)), qPrintable(bench::Figure(t.theirsMs)),
                qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    // Output to a pipe or file is buffered in blocks; flushing makes this line appear even if a
    // later step is slow or fails.
    std::fflush(stdout);
}

bool openRegister(ZepContext &ctx, const QString &folder) {
    ctx.sys.db_path = bench::FolderSetting(folder);
    return OpenDatabase(ctx.sql, ctx.sys, *ctx.ui) && EnsureSearchIndexes(ctx.sql);
}

// Lays out what is missing, then measures. The register and the text folder carry `total` in their
// names, so sizes can share one folder and a repeated run goes almost straight to the timing.
int search(const QString &folder, int total, int runs) {
    QDir().mkpath(folder);
    const QString work = folder + QStringLiteral("/register-%1").arg(total);
    if (!QFileInfo::exists(work + QLatin1Char('/') + kDatabaseFile)) {
        QDir().mkpath(work);
        QString error;
        if (!bench::WriteSampleRegister(work, total, &error)) {
            std::fprintf(stderr, "bench_fulltext: %s\n", qPrintable(error));
            return 1;
        }
    }
    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    if (!openRegister(ctx, work)) {
        std::fprintf(stderr, "bench_fulltext: cannot open the register\n");
        return 1;
    }
    // Only the number of rows is compared, not their content: texts written from an older
    // sampleText would be kept.
    if (tableRows(ctx.sql, QStringLiteral("SD_TEXT")) != total && !writeTexts(ctx.sql, total)) {
        std::fprintf(stderr, "bench_fulltext: cannot write the texts: %s\n", qPrintable(ctx.sql.error_text));
        return 1;
    }
    const QString texts = folder + QStringLiteral("/texts-%1").arg(total);
    if (!writeTextFiles(texts, total)) {
        std::fprintf(stderr, "bench_fulltext: cannot write the text files\n");
        return 1;
    }
    compare("fulltext", ctx, kTerm, texts, runs);
    compare("fulltext-short", ctx, kShortTerm, texts, runs);

    // The index size is the sum of whole database pages, free space in them included, over each
    // table whose name starts with the index's. dbstat exists only in SQLite libraries built with
    // it. The casts to BLOB make length() count bytes instead of characters: 社宅 counts as 6, not
    // 2.
    ctx.sql.sql = QStringLiteral(
        "SELECT (SELECT SUM(pgsize) FROM dbstat WHERE name LIKE 'SD_TEXT_INDEX%'),"
        "(SELECT SUM(length(CAST(BODY AS BLOB))) FROM SD_TEXT),(SELECT SUM(length(CAST(FOLD AS BLOB))) FROM SD_TEXT);");
    if (!SqlExec(ctx.sql)) {
        std::fprintf(stderr, "bench_fulltext: cannot measure the index (%s)\n", qPrintable(ctx.sql.error_text));
        return 1;
    }
    // The result is one row of three columns, and the column comes first in SqlInt64. Holding the
    // sizes as double keeps the divisions below from dropping fractions.
    const double index = SqlInt64(ctx.sql, 0, 0), text = SqlInt64(ctx.sql, 1, 0), fold = SqlInt64(ctx.sql, 2, 0);
    // With 20 MB of text, 50 MB of index and 18 MB of folded copy, ratio is 50 / 20 = 2.5 and
    // index_and_copy_ratio is 68 / 20 = 3.4.
    std::printf("fulltext-size docs=%d text_mb=%s index_mb=%s folded_copy_mb=%s index_and_copy_ratio=%s ratio=%s\n",
                total, qPrintable(bench::Figure(text / 1048576)), qPrintable(bench::Figure(index / 1048576)),
                qPrintable(bench::Figure(fold / 1048576)), qPrintable(bench::Figure((index + fold) / text)),
                qPrintable(bench::Figure(index / text)));
    return 0;
}

int postgres(int total, int runs) {
    // Declared before ctx, so it is destroyed after it and the server outlives the context that
    // uses it.
    support::PgServer server;
    if (!server.started()) {
        std::fprintf(stderr, "bench_fulltext: the PostgreSQL server did not start\n%s\n", qPrintable(server.failure()));
        return 1;
    }
    // An office's server has a UTF-8 locale, under which pg_trgm takes Japanese characters
    // as the letters of words.
    if (!server.execute(QStringLiteral(
            "CREATE DATABASE fulltext TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C.UTF-8';"))) {
        std::fprintf(stderr, "bench_fulltext: cannot create the database\n");
        return 1;
    }
    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    QTemporaryDir dir;
    ctx.sys.db_path = bench::FolderSetting(dir.path());
    ctx.sys.db_server = server.connInfo(QStringLiteral("fulltext"));
    QString error;
    // The steps build on each other and stop at the first failure. `error` is filled only by
    // WriteSamplePgRows, so the message prints the session's error text beside it.
    if (!OpenDatabase(ctx.sql, ctx.sys, ui) || !bench::WriteSamplePgRows(ctx.sql, total, &error) ||
        !EnsureSearchIndexes(ctx.sql) || !writeTexts(ctx.sql, total)) {
        std::fprintf(stderr, "bench_fulltext: cannot lay out the register: %s %s\n", qPrintable(error),
                     qPrintable(ctx.sql.error_text));
        return 1;
    }
    // The rows were only just loaded, so the planner may have no statistics on them yet; ANALYZE
    // gathers them before the timed searches. A failure does not stop the benchmark.
    ctx.sql.sql = QStringLiteral("ANALYZE SD_TEXT;");
    SqlExec(ctx.sql);
    QTemporaryDir texts;
    if (!writeTextFiles(texts.path(), total))
        return 1;
    compare("fulltext-pg", ctx, kTerm, texts.path(), runs);
    // PostgreSQL folds unquoted names to lower case, hence the index's name in small letters.
    // octet_length counts bytes, as the BLOB casts do for SQLite.
    ctx.sql.sql =
        QStringLiteral("SELECT pg_relation_size('sd_text_trgm'),(SELECT SUM(octet_length(BODY)) FROM SD_TEXT);");
    if (SqlExec(ctx.sql))
        std::printf("fulltext-pg-size docs=%d text_mb=%s index_mb=%s ratio=%s\n", total,
                    qPrintable(bench::Figure(SqlInt64(ctx.sql, 1, 0) / 1048576.0)),
                    qPrintable(bench::Figure(SqlInt64(ctx.sql, 0, 0) / 1048576.0)),
                    qPrintable(bench::Figure(double(SqlInt64(ctx.sql, 0, 0)) / double(SqlInt64(ctx.sql, 1, 0)))));
    return 0;
}

// A page of an invoice from the sample text: its lines, 11 points apart.
support::DrawnPage samplePage(int sdid, int total) {
    support::DrawnPage page;
    const QStringList lines = sampleText(sdid, total).split(QLatin1Char('\n'));
    // Line i is placed at y = 40 + 14 * i, so the first is at 40 and the eleventh at 180. Lines
    // are cut to 60 characters.
    for (qsizetype i = 0; i < lines.size(); ++i)
        page.append({lines[i].left(60), QPointF(40, 40 + 14 * double(i)), 9});
    return page;
}

int reindex(const QString &folder, int total) {
    const QString saved = folder + QStringLiteral("/pdf-%1").arg(total);
    // The drawn files are reused under the same marker rule as the text files: `done` comes after
    // the last PDF, so an interrupted run draws them all again.
    if (!QFileInfo::exists(saved + QStringLiteral("/done"))) {
        QDir().mkpath(saved);
        for (int sdid = 1; sdid <= total; ++sdid)
            if (!support::drawPdf(saved + QStringLiteral("/%1.pdf").arg(sdid), {samplePage(sdid, total)}))
                return 1;
        QFile done(saved + QStringLiteral("/done"));
        done.open(QIODevice::WriteOnly);
    }
    QStringList files;
    for (int sdid = 1; sdid <= total; ++sdid)
        files << saved + QStringLiteral("/%1.pdf").arg(sdid);

    // Each call starts from an empty register in a new temporary folder, so every document still
    // lacks its text and the runs do equal work. Only the Reindex call is timed, not the opening
    // or the inserts. Any failure gives -1.
    auto ours = [&]() -> double {
        QTemporaryDir dir;
        bench::AnswerOk ui;
        ZepContext ctx(&ui);
        ctx.sys.db_path = bench::FolderSetting(dir.path());
        ctx.sys.data_path = bench::FolderSetting(saved);
        if (!OpenDatabase(ctx.sql, ctx.sys, ui))
            return -1;
        ctx.sql.sql = QStringLiteral("BEGIN;");
        // arg() fills both places of %1, so document 7 becomes VALUES(7,'7.pdf'), the name its PDF
        // was drawn under. One BEGIN and COMMIT around all rows avoids a commit for each insert.
        for (int sdid = 1; sdid <= total; ++sdid)
            ctx.sql.sql += QStringLiteral("INSERT INTO SD(SDID,SFNA) VALUES(%1,'%1.pdf');").arg(sdid);
        ctx.sql.sql += QStringLiteral("COMMIT;");
        if (!SqlExec(ctx.sql))
            return -1;
        audit::Output out;
        out.problem = [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };
        out.summary = [](const QString &) {};
        const double start = bench::NowMs();
        const int status = audit::Reindex(ctx.sql, ctx.sys, {}, out);
        const double ms = bench::NowMs() - start;
        // The time counts only if every document ended up with a text row; a run that passed over
        // some would otherwise look faster than it is.
        return status == audit::kOk && tableRows(ctx.sql, QStringLiteral("SD_TEXT")) == total ? ms : -1;
    };
    // Starting a process for each file is part of the time measured here.
    auto theirs = [&]() -> double {
        const double start = bench::NowMs();
        for (const QString &file : files)
            if (bench::RunQuietly(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).wallMs < 0)
                return -1;
        return bench::NowMs() - start;
    };
    QList<double> oursMs, theirsMs;
    for (int run = 0; run < 3; ++run) {
        // The side that goes first changes with each run: ours in runs 0 and 2, pdftotext in run
        // 1. So `a` is whichever ran first, and the appends below sort the times back to their
        // side; in run 1 `b` is ours.
        const double a = run % 2 ? theirs() : ours();
        const double b = run % 2 ? ours() : theirs();
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "bench_fulltext: reindex or pdftotext failed\n");
            return 1;
        }
        oursMs << (run % 2 ? b : a);
        theirsMs << (run % 2 ? a : b);
    }
    // The median of three runs, so one slow outlier does not move the figure.
    const double o = bench::Median(oursMs), t = bench::Median(theirsMs);
    std::printf("reindex docs=%d ours_ms=%s pdftotext_ms=%s ours_per_doc_ms=%s ratio=%s\n", total,
                qPrintable(bench::Figure(o)), qPrintable(bench::Figure(t)), qPrintable(bench::Figure(o / total)),
                qPrintable(bench::Figure(o / t)));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv); // the reindex benchmark draws its PDFs
    QStringList args = app.arguments();
    // Without the program name, value(0) is the first word given. value() returns an empty string
    // past the end and toInt() gives 0 for it, so a missing count fails the range checks below.
    args.removeFirst();
    // The two mode words are tested before a folder name is assumed, so a folder called reindex
    // has to be given as ./reindex.
    if (args.value(0) == QLatin1String("--pg")) {
        const int total = args.value(1).toInt();
        const int runs = args.size() > 2 ? args.value(2).toInt() : 7;
        return total > 0 && runs > 0 ? postgres(total, runs) : 2;
    }
    if (args.value(0) == QLatin1String("reindex")) {
        const int total = args.value(2).toInt();
        return total > 0 ? reindex(args.value(1), total) : 2;
    }
    const int total = args.value(1).toInt();
    const int runs = args.size() > 2 ? args.value(2).toInt() : 7;
    if (args.value(0).isEmpty() || total < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_fulltext <folder> <docs> [runs] | --pg <docs> [runs] | reindex <folder> "
                             "<docs>\n");
        return 2;
    }
    return search(args.value(0), total, runs);
}
