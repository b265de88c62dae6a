/*
 * Loads published issuer CSV rows into an SQLite registry by editing a locked copy and renaming it
 * over the original. ImportIssuers opens the inputs, orders them, fills the copy and hands both to
 * an Importer, which goes input by input, part by part. Bytes come through a Source, plain or
 * zipped, and are split into a reused Record that apply checks and binds to one prepared upsert.
 * That statement decides whether a row replaces the stored one, by update date and then ORD. The
 * database must be closed before the copy is synced and renamed.
 */
#include "core/issuerimport.h"
#include "core/datetext.h"
#include "core/issuers.h"
#include "core/issuerschema.h"
#include "platform/fileops.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace issuers {
namespace {

constexpr int kColumns = 24;
// ORD keeps the import's ID above these bits, so a larger sequence number would spill into the ID
// and upset the order between files.
constexpr qint64 kMaxSequence = 0xFFFFFFFFLL; // the low 32 bits of ORD
constexpr size_t kBlock = 1 << 20;

// Column positions (from 0) of the published layout.
enum Col {
    kSeq = 0,
    kNumber = 1,
    kProcess = 2,
    kCorrect = 3,
    kKind = 4,
    kCountry = 5,
    kLatest = 6,
    kRegistered = 7,
    kUpdated = 8,
    kCancelled = 9,
    kExpired = 10,
    kAddress = 11,
    // The gaps in this list, columns 12 to 16 and 19 to 21, are columns that are never read, but
    // they still count towards kColumns.
    kKana = 17,
    kName = 18,
    kTradeName = 22,
    kPopularName = 23,
};

// A stream of CSV bytes: a plain file or a member of a zip file.
class Source {
public:
    virtual ~Source() = default;
    // Bytes read into `buffer`, 0 at the end, -1 on failure.
    virtual qint64 read(char *buffer, qint64 size) = 0;
};

// Owns the descriptor it is given and closes it when destroyed.
class FileSource : public Source {
public:
    explicit FileSource(int fd) : fd_(fd) {}
    ~FileSource() override { ::close(fd_); }
    qint64 read(char *buffer, qint64 size) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size_t(size));
            // A read interrupted by a signal is tried again; otherwise it would look like a
            // failure and end the whole import.
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

private:
    int fd_;
};

// Owns the open member. The archive it came from must outlive it, which holds because importPart
// drops its source while the Input still has the archive open.
class ZipMemberSource : public Source {
public:
    explicit ZipMemberSource(zip_file_t *file) : file_(file) {}
    ~ZipMemberSource() override { zip_fclose(file_); }
    qint64 read(char *buffer, qint64 size) override { return zip_fread(file_, buffer, zip_uint64_t(size)); }

private:
    zip_file_t *file_;
};

struct ZipCloser {
    // The archive is only read, so it is discarded rather than closed with zip_close, which is the
    // call that writes changes back.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// One CSV member of an input: the file itself, or a member of a zip file.
struct Part {
    QString label; // for messages: "file" or "file:member"
    zip_uint64_t index = 0;
    // The uncompressed size, used only for the progress total; 0 when the archive does not record
    // one.
    qint64 size = 0;
};

// An input file and its CSV parts.
struct Input {
    QString path;
    QDate nameDate;
    // Null for a plain file; openPart picks the kind of source by this.
    ZipPtr zip;
    std::vector<Part> parts;
};

bool isZip(const QString &path) { return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive); }

// The date in a file name: eight digits that form a date ("…_20240430.zip").
QDate dateInName(const QString &path) {
    // The lookarounds refuse eight digits cut out of a longer run: "x_20240430.zip" matches,
    // "x_120240430.zip" does not. Digits that match but form no date, such as 20241301, give an
    // invalid QDate, the same as no match.
    static const QRegularExpression re(QStringLiteral("(?<!\\d)(20\\d{6})(?!\\d)"));
    const QRegularExpressionMatch m = re.match(QFileInfo(path).fileName());
    return m.hasMatch() ? QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd")) : QDate();
}

bool openInput(const QString &path, Input &input, QString &error) {
    input.path = path;
    input.nameDate = dateInName(path);
    if (!isZip(path)) {
        QFileInfo info(path);
        if (!info.isFile()) {
            error = QStringLiteral("ファイルがありません: ") + path;
            return false;
        }
        input.parts.push_back({path, 0, info.size()});
        return true;
    }
    int code = 0;
    input.zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!input.zip) {
        error = QStringLiteral("zip ファイルを開けません: ") + path;
        return false;
    }
    const zip_int64_t n = zip_get_num_entries(input.zip.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // Entries without a readable name, and below those not ending in .csv, are skipped
        // silently; the zip is refused only if nothing is left.
        if (zip_stat_index(input.zip.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        const QString name = QString::fromUtf8(st.name);
        if (!name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            continue;
        input.parts.push_back(
            {path + QLatin1Char(':') + name, zip_uint64_t(i), (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0});
    }
    // Makes the reading order independent of the order inside the archive. It is plain text order,
    // so "a_10.csv" comes before "a_2.csv". Dated rows do not depend on it, as all parts share one
    // import ID and ties go by sequence number, but a row with no date at all overwrites whatever
    // was read before it.
    std::sort(input.parts.begin(), input.parts.end(), [](const Part &a, const Part &b) { return a.label < b.label; });
    if (input.parts.empty()) {
        error = QStringLiteral("zip ファイルに CSV がありません: ") + path;
        return false;
    }
    return true;
}

std::unique_ptr<Source> openPart(const Input &input, const Part &part, QString &error) {
    if (input.zip) {
        zip_file_t *file = zip_fopen_index(input.zip.get(), part.index, 0);
        if (!file) {
            error = QStringLiteral("zip ファイルを読めません: ") + part.label;
            return nullptr;
        }
        return std::make_unique<ZipMemberSource>(file);
    }
    int err = 0;
    const int fd = platform::openRegularFile(input.path, true, &err);
    if (fd < 0) {
        error = QStringLiteral("ファイルを読めません: ") + input.path + QStringLiteral(" (") +
                platform::readErrorText(err) + QLatin1Char(')');
        return nullptr;
    }
    return std::make_unique<FileSource>(fd);
}

// The fields of one CSV record, unquoted, in one buffer.
struct Record {
    std::string text;
    // Offsets rather than pointers, because `text` may move as it grows. The record 1,T12 is kept
    // as "1T12" with the fields (0,1) and (1,4); an empty field has equal ends. The accessors
    // below do not check the index, so the column count has to be tested first.
    std::vector<std::pair<size_t, size_t>> fields; // begin, end in `text`
    qint64 line = 0;                               // the line it starts on
    const char *data(int i) const { return text.data() + fields[size_t(i)].first; }
    int size(int i) const { return int(fields[size_t(i)].second - fields[size_t(i)].first); }
    bool is(int i, const char *value) const {
        const size_t n = std::strlen(value);
        return size_t(size(i)) == n && std::memcmp(data(i), value, n) == 0;
    }
};

bool allDigits(const char *p, int n) {
    // An empty field is not a number, so a missing sequence number is refused instead of being
    // read as 0.
    if (n == 0)
        return false;
    for (int i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

// A date field in the data's form "yyyy-MM-dd" (also read from "yyyy/MM/dd" and "yyyyMMdd");
// false when it is none. Empty stays empty.
bool normalDate(const char *p, int n, char out[10], int &outSize) {
    outSize = 0;
    if (n == 0)
        return true;
    char d[8];
    if (n == 8 && allDigits(p, 8)) {
        std::memcpy(d, p, 8);
    } else if (n == 10 && (p[4] == '-' || p[4] == '/') && p[7] == p[4] && allDigits(p, 4) && allDigits(p + 5, 2) &&
               allDigits(p + 8, 2)) {
        std::memcpy(d, p, 4);
        std::memcpy(d + 4, p + 5, 2);
        std::memcpy(d + 6, p + 8, 2);
    } else {
        return false;
    }
    const int year = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
    const int month = (d[4] - '0') * 10 + (d[5] - '0');
    const int day = (d[6] - '0') * 10 + (d[7] - '0');
    if (!QDate::isValid(year, month, day))
        return false;
    std::memcpy(out, d, 4);
    out[4] = '-';
    std::memcpy(out + 5, d + 4, 2);
    out[7] = '-';
    std::memcpy(out + 8, d + 6, 2);
    outSize = 10;
    return true;
}

class Sqlite {
public:
    ~Sqlite() {
        // The statement has to go first: sqlite3_close refuses to close a connection that still
        // has unfinalized statements. Finalizing a null pointer does nothing.
        sqlite3_finalize(upsert);
        if (db)
            sqlite3_close(db);
    }
    bool exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    QString message() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(); }
    sqlite3 *db = nullptr;
    sqlite3_stmt *upsert = nullptr;
};

// The WHERE clause keeps the stored row when it is newer. A stored 2024-05-02 survives an incoming
// 2024-04-30; on equal dates the higher or equal ORD wins, so importing the same row again is
// accepted. An incoming row with an empty date always replaces the stored one, and a stored empty
// date loses to any real date.
const char kUpsert[] =
    "INSERT INTO ISSUER(NUMBER, ORD, PROCESS, CORRECT, KIND, COUNTRY, LATEST, REGISTERED, UPDATED, CANCELLED,"
    " EXPIRED, ADDRESS, KANA, NAME, TRADE_NAME, POPULAR_NAME)"
    " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"
    " ON CONFLICT(NUMBER) DO UPDATE SET ORD = excluded.ORD, PROCESS = excluded.PROCESS,"
    " CORRECT = excluded.CORRECT, KIND = excluded.KIND, COUNTRY = excluded.COUNTRY, LATEST = excluded.LATEST,"
    " REGISTERED = excluded.REGISTERED, UPDATED = excluded.UPDATED, CANCELLED = excluded.CANCELLED,"
    " EXPIRED = excluded.EXPIRED, ADDRESS = excluded.ADDRESS, KANA = excluded.KANA, NAME = excluded.NAME,"
    " TRADE_NAME = excluded.TRADE_NAME, POPULAR_NAME = excluded.POPULAR_NAME"
    " WHERE excluded.UPDATED = '' OR excluded.UPDATED > ISSUER.UPDATED"
    " OR (excluded.UPDATED = ISSUER.UPDATED AND excluded.ORD >= ISSUER.ORD)";

// Applies the rows of the inputs to the working copy.
class Importer {
public:
    Importer(Sqlite &db, const ImportOptions &options, ImportResult &result)
        : db_(db), options_(options), result_(result) {}

    bool run(std::vector<Input> &inputs);
    bool stopped() const { return stopped_; }

private:
    bool importInput(Input &input, qint64 id);
    bool importPart(const Input &input, const Part &part, qint64 id, ImportedFile &file);
    bool apply(const Record &r, qint64 id, ImportedFile &file, QString &why);
    bool fail(const QString &why) {
        result_.error = why;
        return false;
    }

    Sqlite &db_;
    const ImportOptions &options_;
    ImportResult &result_;
    // Progress runs over all inputs together, so neither this nor the total is reset between
    // files.
    qint64 done_ = 0;
    qint64 total_ = 0;
    bool stopped_ = false;
    QDate fileDate_;        // the date in the current file's name
    // Ten characters without a terminating zero. It is zeroed for each input, so the first dated
    // row compares greater.
    char updatedMax_[10]{}; // the current file's newest 更新年月日
};

bool Importer::run(std::vector<Input> &inputs) {
    for (const Input &input : inputs)
        for (const Part &part : input.parts)
            total_ += part.size;
    sqlite3_stmt *st = nullptr;
    qint64 id = 1;
    // IDs go on from the highest one recorded: with 7 in the table, these inputs get 8, 9 and so
    // on. Later inputs therefore get higher ORD values than anything already stored.
    if (sqlite3_prepare_v2(db_.db, "SELECT coalesce(max(ID), 0) + 1 FROM IMPORT", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        id = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db_.db, kUpsert, -1, &db_.upsert, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("公表データの登録簿に書けません: ") + db_.message());
    for (Input &input : inputs) {
        if (!importInput(input, id++))
            return false;
    }
    return true;
}

bool Importer::importInput(Input &input, qint64 id) {
    ImportedFile file;
    file.name = input.path;
    fileDate_ = input.nameDate;
    std::memset(updatedMax_, 0, sizeof updatedMax_);
    for (const Part &part : input.parts)
        if (!importPart(input, part, id, file))
            return false;
    // For answers the date stays invalid and is stored below as empty text. That sorts under every
    // real date, so it cannot move the max(DATA_DATE) that ImportIssuers reads at the end.
    if (!options_.answers)
        file.dataDate = input.nameDate.isValid() ? input.nameDate : DataDate(QString::fromLatin1(updatedMax_, 10));
    sqlite3_stmt *st = nullptr;
    bool ok =
        sqlite3_prepare_v2(db_.db, "INSERT INTO IMPORT(ID, FILE, ROWS, DATA_DATE, IMPORTED) VALUES(?1, ?2, ?3, ?4, ?5)",
                           -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        const QByteArray name = QFileInfo(input.path).fileName().toUtf8();
        const QByteArray date = file.dataDate.isValid() ? file.dataDate.toString(Qt::ISODate).toUtf8() : QByteArray();
        const QByteArray now = datetext::dateTime(datetext::now()).toUtf8();
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, file.rows);
        sqlite3_bind_text(st, 4, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, now.constData(), int(now.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    if (!ok)
        return fail(QStringLiteral("公表データの登録簿に書けません: ") + db_.message());
    result_.files << file;
    return true;
}

// Splits the part into records in a single pass, one byte at a time. The parser's state lives
// outside the read loop, because a block may end anywhere, even within a quoted field or between
// two doubled quotes.
bool Importer::importPart(const Input &input, const Part &part, qint64 id, ImportedFile &file) {
    QString error;
    const std::unique_ptr<Source> source = openPart(input, part, error);
    if (!source)
        return fail(error);
    std::vector<char> block(kBlock);
    Record r;
    qint64 line = 1;
    bool quoted = false;      // inside a quoted field
    bool quoteClosed = false; // just after the closing quote of a quoted field
    bool first = true;
    size_t fieldBegin = 0;
    r.line = 1;
    // Closes the current field at the end of the text so far; the next one starts there, as
    // separators are not stored.
    const auto endField = [&] {
        r.fields.emplace_back(fieldBegin, r.text.size());
        fieldBegin = r.text.size();
    };
    const auto endRecord = [&]() -> bool {
        endField();
        bool ok = true;
        QString why;
        // An empty line still yields one empty field, so it is recognised by having no text
        // either, and is skipped.
        const bool blank = r.fields.size() == 1 && r.text.empty();
        // A heading line, should a file carry one, has no sequence number.
        const bool heading = r.line == 1 && !allDigits(r.data(kSeq), r.size(kSeq));
        if (!blank && !heading)
            ok = apply(r, id, file, why);
        if (!ok)
            result_.error =
                part.label + QStringLiteral(" の ") + QString::number(r.line) + QStringLiteral(" 行目: ") + why;
        r.text.clear();
        r.fields.clear();
        fieldBegin = 0;
        r.line = line;
        return ok;
    };
    for (;;) {
        qint64 n = source->read(block.data(), qint64(block.size()));
        if (n < 0)
            return fail(QStringLiteral("ファイルを読めません: ") + part.label);
        if (n == 0)
            break;
        const char *p = block.data();
        // Only the first block of a part can carry the mark. Left in, it would become part of the
        // first sequence number, and the first row would be taken for a heading and dropped.
        if (first && n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) { // a byte order mark
            p += 3;
            n -= 3;
        }
        first = false;
        for (const char *end = p + n; p < end; ++p) {
            const char c = *p;
            if (quoted) {
                if (c == '"') {
                    quoted = false;
                    quoteClosed = true;
                } else {
                    if (c == '\n')
                        ++line;
                    r.text.push_back(c);
                }
                continue;
            }
            // Takes "a""b" to a"b: the second quote closes the field, the third finds quoteClosed
            // set, adds one quote and opens the field again. Any other character clears the flag,
            // so only adjacent quotes count as doubled.
            if (c == '"') {
                if (quoteClosed) // a doubled quote inside a quoted field
                    r.text.push_back('"');
                quoted = true;
                quoteClosed = false;
                continue;
            }
            quoteClosed = false;
            if (c == ',') {
                endField();
            } else if (c == '\n') {
                ++line;
                if (!endRecord())
                    return false;
                if (stopped_)
                    return fail(QStringLiteral("取り込みを中断しました"));
            } else if (c != '\r') {
                r.text.push_back(c);
            }
        }
        done_ += n;
        // The total can be too low when a zip member has no recorded size, so the larger figure is
        // passed and done never exceeds total.
        if (options_.progress)
            options_.progress(done_, std::max(done_, total_));
    }
    if (quoted)
        return fail(part.label + QStringLiteral(" の ") + QString::number(r.line) +
                    QStringLiteral(" 行目: 引用符が閉じていません"));
    // The last record may lack its newline. Testing the fields as well catches a line that
    // consists only of commas and so has no text.
    if (!r.text.empty() || !r.fields.empty())
        return endRecord();
    return true;
}

// Checks one record, then binds and runs the upsert. A false return with `why` set ends the whole
// import, so one bad row means that nothing of these files reaches the registry.
bool Importer::apply(const Record &r, qint64 id, ImportedFile &file, QString &why) {
    // Must come before any other column is touched. Extra columns are accepted and ignored.
    if (r.fields.size() < size_t(kColumns)) {
        why = QStringLiteral("列が %1 個です(%2 個のはずです)").arg(r.fields.size()).arg(kColumns);
        return false;
    }
    // Ten digits are enough for the largest allowed value, 4294967295, and keep the conversion
    // from overflowing; the range itself is tested after it.
    if (!allDigits(r.data(kSeq), r.size(kSeq)) || r.size(kSeq) > 10) {
        why = QStringLiteral("一連番号が読めません");
        return false;
    }
    const qint64 seq = QByteArray::fromRawData(r.data(kSeq), r.size(kSeq)).toLongLong();
    if (seq > kMaxSequence) {
        why = QStringLiteral("一連番号が大きすぎます");
        return false;
    }
    const QString number = QString::fromLatin1(r.data(kNumber), r.size(kNumber));
    if (!isNumberText(number)) {
        why = QStringLiteral("登録番号が読めません");
        return false;
    }
    static const char *const kProcesses[] = {"01", "02", "03", "04", schema::kRemoved};
    const bool removed = r.is(kProcess, schema::kRemoved);
    if (std::none_of(std::begin(kProcesses), std::end(kProcesses), [&](const char *p) { return r.is(kProcess, p); })) {
        why = QStringLiteral("事業者処理区分が読めません");
        return false;
    }
    if (!checkDigitOk(QStringView(number).mid(1)))
        ++result_.badCheckDigits;
    char dates[4][10];
    int dateSizes[4];
    const int dateColumns[4] = {kRegistered, kUpdated, kCancelled, kExpired};
    for (int i = 0; i < 4; ++i) {
        if (!normalDate(r.data(dateColumns[i]), r.size(dateColumns[i]), dates[i], dateSizes[i])) {
            why = QStringLiteral("日付が読めません");
            return false;
        }
    }
    // Without this the empty date would win every comparison in the upsert. With it, a row from a
    // file dated 20240430 leaves a stored row of 2024-05-02 alone.
    if (dateSizes[1] == 0 && fileDate_.isValid()) { // a row without 更新年月日 is as new as its file
        const QByteArray d = fileDate_.toString(Qt::ISODate).toLatin1();
        std::memcpy(dates[1], d.constData(), 10);
        dateSizes[1] = 10;
    }
    if (dateSizes[1] == 10 && std::memcmp(dates[1], updatedMax_, 10) > 0)
        std::memcpy(updatedMax_, dates[1], 10);

    sqlite3_stmt *st = db_.upsert;
    // A removed number keeps its row, but with these fields emptied.
    const auto bindField = [&](int at, int column) {
        if (removed)
            sqlite3_bind_text(st, at, "", 0, SQLITE_STATIC);
        else
            sqlite3_bind_text(st, at, r.data(column), r.size(column), SQLITE_STATIC);
    };
    sqlite3_bind_text(st, 1, r.data(kNumber), r.size(kNumber), SQLITE_STATIC);
    // Import 3 with sequence number 5 gives 3 × 4294967296 + 5 = 12884901893, so any row of import
    // 4 ranks above it.
    sqlite3_bind_int64(st, 2, (id << 32) | seq);
    sqlite3_bind_text(st, 3, r.data(kProcess), r.size(kProcess), SQLITE_STATIC);
    bindField(4, kCorrect);
    bindField(5, kKind);
    bindField(6, kCountry);
    bindField(7, kLatest);
    // These are parameters 8 to 11. A removal keeps only the update date (i = 1), so that an older
    // row read later cannot bring the number back.
    for (int i = 0; i < 4; ++i)
        sqlite3_bind_text(st, 8 + i, dates[i], removed && i != 1 ? 0 : dateSizes[i], SQLITE_STATIC);
    bindField(12, kAddress);
    bindField(13, kKana);
    bindField(14, kName);
    bindField(15, kTradeName);
    bindField(16, kPopularName);
    const int rc = sqlite3_step(st);
    // The static bindings point into `r` and `dates`, which are gone or reused after this call.
    // That holds because all sixteen parameters are bound anew before the next step.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        why = QStringLiteral("登録簿に書けません: ") + db_.message();
        return false;
    }
    // Counts rows that were accepted, including those where the upsert kept the newer stored row,
    // as that too ends in SQLITE_DONE.
    ++file.rows;
    ++result_.rows;
    if (options_.stopAfterRows >= 0 && result_.rows >= options_.stopAfterRows)
        stopped_ = true;
    return true;
}

// Makes `part` (open as `fd`) a copy of the registry, or empty when there is none.
bool startCopy(const QString &registry, int fd, QString &error) {
    // A killed import may have left a longer file behind, whose tail would otherwise remain after
    // the copied bytes.
    if (::ftruncate(fd, 0) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // SQLite takes a file of zero length as a new, empty database, so a first import needs nothing
    // more here.
    if (!QFileInfo::exists(registry))
        return true;
    int err = 0;
    const int from = platform::openRegularFile(registry, true, &err);
    if (from < 0) {
        error = platform::readErrorText(err);
        return false;
    }
    bool ok = true;
    std::vector<char> block(kBlock);
    for (;;) {
        const ssize_t n = ::read(from, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write may take only part of the block, so the rest is offered again from `off`.
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(fd, block.data() + off, size_t(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok)
            break;
    }
    // The message is built before the descriptor is closed, because close may change errno.
    if (!ok)
        error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(from);
    return ok;
}

} // namespace

ImportResult ImportIssuers(const QString &registryPath, const QStringList &files, const ImportOptions &options) {
    ImportResult result;
    std::vector<Input> inputs(size_t(files.size()));
    // All inputs are opened before the working copy exists, so a missing file or a zip without CSV
    // fails with nothing created.
    for (qsizetype i = 0; i < files.size(); ++i)
        if (!openInput(files[i], inputs[size_t(i)], result.error))
            return result;
    // One undated name turns sorting off for all of them. The sort is stable, so files of the same
    // date stay in the order given.
    if (std::all_of(inputs.begin(), inputs.end(), [](const Input &in) { return in.nameDate.isValid(); }))
        std::stable_sort(inputs.begin(), inputs.end(),
                         [](const Input &a, const Input &b) { return a.nameDate < b.nameDate; });

    const QString partPath = registryPath + QStringLiteral(".part");
    const QByteArray part = QFile::encodeName(partPath);
    // Opened without O_TRUNC on purpose: until the lock is held, the file may be another import's
    // working copy. Emptying it is left to startCopy.
    const int fd = ::open(part.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        result.error = QStringLiteral("公表データの登録簿を作れません: ") + partPath + QStringLiteral(" (") +
                       QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')');
        return result;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Does not wait. On failure the file is not unlinked, since it belongs to the import holding
    // the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        result.error = QStringLiteral("公表データの取り込みがほかで実行中です: ") + partPath;
        return result;
    }
    QString why;
    if (!startCopy(registryPath, fd, why)) {
        result.error = QStringLiteral("公表データの登録簿を写せません: ") + why;
        ::unlink(part.constData());
        return result;
    }

    bool stopped = false;
    {
        // The inner block closes the database before the file is synced and renamed below. With
        // the journal off there is nothing to roll back to, so any failure throws away the whole
        // copy.
        Sqlite db;
        bool ok = sqlite3_open_v2(part.constData(), &db.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
                      SQLITE_OK &&
                  db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
                          " PRAGMA cache_size=-65536;") &&
                  db.exec(schema::kCreate) && db.exec("BEGIN");
        if (!ok) {
            result.error =
                QStringLiteral("公表データの登録簿ではありません: ") + registryPath + QLatin1Char('\n') + db.message();
        } else {
            Importer importer(db, options, result);
            ok = importer.run(inputs);
            stopped = importer.stopped();
            if (ok && !db.exec("COMMIT")) {
                result.error = QStringLiteral("公表データの登録簿に書けません: ") + db.message();
                ok = false;
            }
            if (ok) {
                sqlite3_stmt *st = nullptr;
                if (sqlite3_prepare_v2(db.db, "SELECT max(DATA_DATE) FROM IMPORT", -1, &st, nullptr) == SQLITE_OK &&
                    sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                    result.dataDate =
                        DataDate(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
                sqlite3_finalize(st);
            }
        }
        result.ok = ok;
    }
    if (stopped) // as a killed import would, it leaves its working copy
        return result;
    // The sync comes first, and the rename runs only if it succeeded, so the registry's name never
    // points to data not yet forced to disk. `fd` is the same file SQLite wrote through its own
    // descriptor, so syncing it covers those writes.
    if (result.ok &&
        (::fsync(fd) != 0 || ::rename(part.constData(), QFile::encodeName(registryPath).constData()) != 0)) {
        result.ok = false;
        result.error =
            QStringLiteral("公表データの登録簿を置き換えられません: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!result.ok) {
        ::unlink(part.constData());
        return result;
    }
    platform::syncFolderHolding(registryPath);
    return result;
}

} // namespace issuers
