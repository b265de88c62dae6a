/*
 * Builds sample documents from their numbers and writes them as an SQLite register, as rows of a
 * PostgreSQL table or as files on disk. SampleDocument seeds a generator with the document number
 * and draws the field values from it in turn, so the order of the draws is part of the result:
 * adding or moving one changes what is drawn after it. The writers call it for 1 up to their count
 * and keep one record at a time. The total matters too, because it decides how the registration
 * dates are spread.
 */
#include "sampledata.h"
#include "core/context.h"
#include "core/datetext.h"
#include "db/document_table.h"
#include "db/sd_columns.h"
#include "db/session.h"
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace bench {
namespace {

// splitmix64: small, fast and good enough to pick sample values from a document number.
class Rng {
public:
    // The seed is mixed once, so neighbouring document numbers get unrelated streams.
    explicit Rng(quint64 seed) : state_(seed) { state_ = next(); }
    // The state moves on by a fixed step and a mixed copy of it is returned. The arithmetic relies
    // on unsigned overflow wrapping around at 64 bits.
    quint64 next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n of 0 or less it gives 0 without drawing, so the stream does not move
    // on. The remainder is taken unsigned, so it cannot be negative.
    int below(int n) { return n > 0 ? int(next() % quint64(n)) : 0; }
    // Small indexes far more often than large ones, as with customers and suppliers.
    int skewed(int n) { return below(below(n) + 1); }
    template <size_t N> const char *pick(const char *const (&items)[N]) { return items[below(int(N))]; }

private:
    quint64 state_;
};

const char *const kSurnames[] = {"山田", "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "中村",   "小林", "加藤",
                                 "吉田", "山本", "松本", "井上", "木村", "林",   "清水", "斎藤",   "山口", "森",
                                 "池田", "橋本", "石川", "前田", "藤田", "岡田", "後藤", "長谷川", "村上", "近藤"};
const char *const kTrades[] = {"商事", "物産",   "工業",   "建設",       "電機",       "印刷",   "運輸", "食品",
                               "産業", "製作所", "不動産", "設計事務所", "システムズ", "テクノ", "商会", "事務機"};
const char *const kTypeNames[] = {"請求書", "領収書", "見積書", "納品書",   "注文書",
                                  "契約書", "受領書", "検収書", "支払通知", "その他"};
const char *const kOperators[] = {"経理", "佐藤 花子", "鈴木 一郎", "田中", "総務 山本", "高橋 美咲"};
const char *const kItems[] = {"事務用品", "業務委託料", "サーバー利用料", "保守料", "広告掲載料", "通信費",
                              "消耗品",   "書籍購入",   "修繕工事",       "運送料", "リース料",   "会議室利用料"};
const char *const kReasons[] = {"重複登録のため", "誤登録", "取引取消", "差替えのため"};
// Indexed by type number, in step with kTypeNames. The weights add up to 100, the range of the
// roll in type().
const int kTypeWeights[] = {40, 25, 10, 8, 5, 3, 3, 2, 2, 2}; // per cent

const QDate kFirst(2015, 1, 5);
const QDate kLast(2024, 12, 27);

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

QString counterparty(Rng &rng) {
    // Skewed over surname x trade, so a few names come back often and many seldom.
    const int count = int(std::size(kSurnames) * std::size(kTrades));
    // 30 surnames by 16 trades make 480 combinations. The one number drawn settles surname, trade
    // and company form, so a number that comes back gives exactly the same name. For example 65
    // gives surname 65 % 30 = 5, trade 65 / 30 = 2 and form 65 % 7 = 2.
    const int which = rng.skewed(count);
    const QString name = text(kSurnames[which % std::size(kSurnames)]) + text(kTrades[which / std::size(kSurnames)]);
    switch (which % 7) {
    case 0:
        return name + QStringLiteral("株式会社");
    case 1:
        return QStringLiteral("有限会社") + name;
    case 2:
        return QStringLiteral("合同会社") + name;
    default:
        return QStringLiteral("株式会社") + name;
    }
}

QString remark(Rng &rng, const QDate &date) {
    switch (rng.below(8)) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("交通費精算");
    case 2:
        return QStringLiteral("打合せ飲食代 %1名").arg(2 + rng.below(6));
    case 3:
        return QStringLiteral("%1 %2年%3月分").arg(text(rng.pick(kItems))).arg(date.year()).arg(date.month());
    case 4:
        return QStringLiteral("%1 第%2回").arg(text(rng.pick(kItems))).arg(1 + rng.below(12));
    default:
        return QStringLiteral("%1月分 %2").arg(date.month()).arg(text(rng.pick(kItems)));
    }
}

// The file's name as it arrived in the unprocessed folder.
QString arrivedName(Rng &rng, int sdid) {
    switch (rng.below(7)) {
    case 0:
        return QStringLiteral("invoice.pdf");
    case 1:
        return QStringLiteral("請求書.pdf");
    case 2:
        return QStringLiteral("領収書_%1.pdf").arg(1 + rng.below(300));
    case 3:
        return QStringLiteral("scan_%1.pdf").arg(sdid % 10000, 4, 10, QLatin1Char('0'));
    case 4:
        return QStringLiteral("見積書(改).pdf");
    case 5:
        return QStringLiteral("receipt.pdf");
    default:
        return QStringLiteral("INV-%1.pdf").arg(100000 + rng.below(900000));
    }
}

// The first draw picks the band, with shares of 40, 40, 15 and 5 per cent; the second picks the
// amount within it. A kind of 85 and a second draw of 200 give (300 + 200) * 1000 = 500,000.
int amount(Rng &rng) {
    const int kind = rng.below(100);
    if (kind < 40)
        return (10 + rng.below(990)) * 10; // 100 to 9,990
    if (kind < 80)
        return (100 + rng.below(2900)) * 100; // 10,000 to 299,900
    if (kind < 95)
        return (300 + rng.below(2700)) * 1000; // 300,000 to 2,999,000
    return (1 + rng.below(500)) * 110;         // tax-inclusive amounts such as 3,300 or 55,000
}

// Walks through the weights, taking each one off the roll until the rest falls inside the next. A
// roll of 70 becomes 30 after type 0 and 5 after type 1, which is below 10, so the type is 2.
int type(Rng &rng) {
    int roll = rng.below(100);
    for (int t = 0; t < 10; ++t) {
        if (roll < kTypeWeights[t])
            return t;
        roll -= kTypeWeights[t];
    }
    // Reached only if the weights add up to less than 100.
    return 9;
}

// The moment of registration: a working-day hour with even seconds, as stamps have them.
QDateTime registeredAt(Rng &rng, const QDate &day) {
    return QDateTime(day, QTime(9 + rng.below(10), rng.below(60), rng.below(30) * 2), Qt::LocalTime);
}

void bindText(sqlite3_stmt *statement, int column, const QString &value) {
    const QByteArray bytes = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because bytes is gone when
    // this function returns, before the statement is stepped.
    sqlite3_bind_text(statement, column, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// Returns false in every case, so that a caller can set the message and leave in one statement. A
// null error drops the message.
bool fail(QString *error, const QString &message) {
    if (error)
        *error = message;
    return false;
}

} // namespace

den_data SampleDocument(int sdid, int total) {
    Rng rng{quint64(sdid)};
    den_data rec;
    rec.SDID = sdid;
    const qint64 span = kFirst.daysTo(kLast);
    // Spreads the numbers evenly from kFirst to kLast, 3644 days apart. With a total of 3,
    // document 1 falls on the first day, document 2 on day 1 * 3644 / 2 = 1822 and document 3 on
    // the last. A total of 1 would divide by zero and so gets the first day. The product is formed
    // in 64 bits before the division.
    const QDate registered = kFirst.addDays(total > 1 ? qint64(sdid - 1) * span / (total - 1) : 0);
    // The slip is dated up to 44 days before registration, but not before kFirstDay, where the
    // search range begins.
    const QDate slip = qMax(registered.addDays(-rng.below(45)), QDate(2015, 1, 1));
    rec.STAT = type(rng);
    rec.FDTE = datetext::shortDate(registered);
    rec.DATE = datetext::shortDate(slip);
    rec.AITE = counterparty(rng);
    rec.TITL = remark(rng, slip);
    rec.USER = text(rng.pick(kOperators));
    rec.PRIC = amount(rng);
    rec.JITA = rng.below(5) == 0 ? 1 : 0;
    rec.INVO = rng.below(100) < 65 ? 1 : 0;
    // Uses the slip date, PRIC and AITE, so those must be settled first. The document number keeps
    // the names in a register apart even when the arrived names are the same.
    rec.SFNA = slip.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') + QString::number(rec.PRIC) +
               QLatin1Char('_') + rec.AITE + QLatin1Char('_') + QString::number(sdid) + QLatin1Char('_') +
               arrivedName(rng, sdid);
    rec.FTSP = datetext::dateTime(registeredAt(rng, registered));
    if (rng.below(100) == 0) {
        rec.FDEL = true;
        // The cap keeps the date within the sample period; close to its end that can bring it back
        // to the day of registration.
        rec.CDTE = datetext::shortDate(qMin(registered.addDays(1 + rng.below(200)), kLast));
        rec.CHMM = text(rng.pick(kReasons));
    } else if (rng.below(40) == 0) {
        rec.CDTE = datetext::shortDate(qMin(registered.addDays(1 + rng.below(400)), kLast)); // a released change
    }
    return rec;
}

std::array<QString, 10> SampleTypeNames() {
    std::array<QString, 10> names;
    for (int t = 0; t < 10; ++t)
        names[t] = text(kTypeNames[t]);
    return names;
}

QString FolderSetting(const QString &folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool WriteSampleRegister(const QString &folder, int total, QString *error) {
    AnswerOk ok;
    ZepContext ctx(&ok);
    ctx.sys.db_path = FolderSetting(folder);
    if (!OpenDatabase(ctx.sql, ctx.sys, ok))
        return fail(error, QStringLiteral("cannot create the register in ") + folder);

    sqlite3 *db = ctx.sql.db;
    sqlite3_stmt *insert = nullptr;
    // Without an explicit transaction SQLite would commit every insert separately, which is far
    // slower for a large register.
    if (sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT INTO SD VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);", -1, &insert, nullptr) !=
            SQLITE_OK)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(db)));
    for (int sdid = 1; sdid <= total; ++sdid) {
        const den_data rec = SampleDocument(sdid, total);
        // Parameters count from 1. The INSERT names no columns, so these numbers must follow the
        // column order of SD.
        sqlite3_bind_int64(insert, 1, rec.SDID);
        sqlite3_bind_int(insert, 2, rec.STAT);
        bindText(insert, 3, rec.FDTE);
        bindText(insert, 4, rec.SFNA);
        bindText(insert, 5, rec.DATE);
        bindText(insert, 6, rec.AITE);
        bindText(insert, 7, rec.TITL);
        bindText(insert, 8, rec.USER);
        sqlite3_bind_int64(insert, 9, rec.PRIC);
        sqlite3_bind_int(insert, 10, rec.JITA);
        bindText(insert, 11, rec.CDTE);
        bindText(insert, 12, rec.FTSP);
        sqlite3_bind_int(insert, 13, rec.INVO);
        bindText(insert, 14, rec.CHMM);
        sqlite3_bind_int(insert, 15, rec.FDEL ? 1 : 0);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            // The text is copied before sqlite3_finalize, since later calls on the connection may
            // overwrite it.
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(insert);
            return fail(error, message);
        }
        // Makes the statement ready to run again. Old bindings survive a reset, but all 15 are
        // bound anew in each pass.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(db)));
    if (!SqlClose(ctx.sql))
        return fail(error, QStringLiteral("cannot close the register"));
    return true;
}

namespace {

// A value in COPY's text form: backslash, tab and line breaks escaped.
void appendCopyText(QByteArray &line, const QString &value) {
    // Going byte by byte is sound in UTF-8: the four escaped characters are ASCII and cannot occur
    // inside a multi-byte character. Unescaped, a tab would start a new column and a line feed a
    // new row.
    for (const char c : value.toUtf8()) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

bool pgFail(sql_data &s, QString *error) { return fail(error, QString::fromUtf8(PQerrorMessage(s.pg)).trimmed()); }

} // namespace

bool WriteSamplePgRows(sql_data &s, int total, QString *error) {
    PGresult *started = PQexec(s.pg, "COPY SD FROM STDIN;");
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying)
        return pgFail(s, error);
    QByteArray line;
    for (int sdid = 1; sdid <= total; ++sdid) {
        const den_data rec = SampleDocument(sdid, total);
        line.clear();
        for (int c = 0; c < sd::kColumnCount; ++c) {
            if (c > 0)
                line += '\t';
            // A column with a text member is written from that string field; a null member pointer
            // marks a numeric column, whose value comes from sd::number.
            if (QString den_data::*field = sd::kColumns[size_t(c)].text)
                appendCopyText(line, rec.*field);
            else
                line += QByteArray::number(sd::number(rec, sd::Column(c)));
        }
        line += '\n';
        // A 1 means only that the data was queued. What the server thinks of the rows shows in the
        // results read after PQputCopyEnd.
        if (PQputCopyData(s.pg, line.constData(), int(line.size())) != 1)
            return pgFail(s, error);
    }
    if (PQputCopyEnd(s.pg, nullptr) != 1)
        return pgFail(s, error);
    bool ok = true;
    // Results must be read until null before the connection takes another command, so the loop
    // goes on after a failed one and ok remembers the failure.
    while (PGresult *result = PQgetResult(s.pg)) {
        ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    if (!ok)
        return pgFail(s, error);
    // Sent after the COPY has finished, as a command of its own, because PostgreSQL refuses VACUUM
    // inside a transaction block.
    s.sql = QStringLiteral("VACUUM ANALYZE SD;");
    return SqlExec(s) || fail(error, s.error_text);
}

bool WriteSampleFiles(const QString &folder, int count, QString *error) {
    const QString setting = FolderSetting(folder);
    for (int sdid = 1; sdid <= count; ++sdid) {
        const den_data rec = SampleDocument(sdid, count);
        const QString path = setting + rec.SFNA;
        QFile file(path);
        // NewOnly makes the open fail if the file exists, so a second run into the same folder
        // stops instead of overwriting.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(error, QStringLiteral("cannot create ") + path);
        file.write("%PDF-1.4\n% sample document " + QByteArray::number(sdid) + "\n%%EOF\n");
        // Closing flushes the buffered bytes. If that happened after utimensat, the write would
        // replace the time set there.
        file.close();

        // The stamp's moment; every hundredth file was saved again a day later.
        QDateTime written = QDateTime::fromString(rec.FTSP, QStringLiteral("yyyy/MM/dd H:mm:ss"));
        if (sdid % 100 == 0)
            written = written.addDays(1);
        // The first entry is the access time and the second the last-write time, both in whole
        // seconds as FTSP records them.
        const struct timespec times[2] = {{written.toSecsSinceEpoch(), 0}, {written.toSecsSinceEpoch(), 0}};
        if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
            return fail(error, QStringLiteral("cannot set the time of ") + path);
    }
    return true;
}

} // namespace bench
