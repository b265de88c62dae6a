/*
 * Reads the published issuer registry and answers whether a number was valid on a date and whether
 * a counterparty's name fits it. Registry::open prepares one query, which each lookup reuses to
 * fill an Issuer; the functions that judge or word an Issuer work on that struct alone and need no
 * open file. StatusOn is where dates become a state, and NotValidReason builds on it, as
 * IssuerCounterparty builds on CompareName. A number that is not published is a normal result with
 * found false, not an error.
 */
#include "core/issuers.h"
#include "core/datetext.h"
#include "core/issuerschema.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>
#include <sqlite3.h>

namespace issuers {

// Weights alternate 1, 2 from the right end, so n = 1 reads index 12 and n = 12 reads index 1. For
// "8000000000001" the sum is 1, and 9 - 1 % 9 gives the leading 8.
bool checkDigitOk(QStringView digits) {
    if (digits.size() != 13)
        return false;
    int sum = 0;
    for (int n = 1; n <= 12; ++n) { // the n-th of the twelve digits counted from the right
        const int digit = digits[13 - n].unicode() - u'0';
        if (digit < 0 || digit > 9)
            return false;
        sum += digit * (n % 2 ? 1 : 2);
    }
    // The right side runs from 1 to 9 (a sum divisible by 9 gives 9), so a leading 0 or non-digit,
    // which the loop does not look at, fails here.
    return digits[0].unicode() - u'0' == 9 - sum % 9;
}

bool isNumberText(QStringView text) {
    if (text.size() != 14 || text[0] != u'T')
        return false;
    for (qsizetype i = 1; i < 14; ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

QString RegistryPath(const system_data &sys) {
    const QString folder = sys.nta_path.isEmpty() ? sys.db_path : sys.nta_path;
    return QFileInfo(platform::osPath(folder, kRegistryFile)).absoluteFilePath();
}

QString StatusText(Status status) {
    switch (status) {
    case Status::Registered:
        return QStringLiteral("登録");
    case Status::Expired:
        return QStringLiteral("失効");
    case Status::Cancelled:
        return QStringLiteral("取消");
    case Status::NotYet:
        return QStringLiteral("未登録");
    case Status::Unknown:
        break;
    }
    return QStringLiteral("公表データなし");
}

// Without a row nothing else counts, and a row without a valid registration date is NotYet
// whatever its end dates say.
Status StatusOn(const Issuer &issuer, const QDate &date) {
    if (!issuer.found)
        return Status::Unknown;
    if (!issuer.registered.isValid() || date < issuer.registered)
        return Status::NotYet;
    // When both are published, the earlier one ended the registration.
    const bool cancelled = issuer.cancelled.isValid() && date >= issuer.cancelled;
    const bool expired = issuer.expired.isValid() && date >= issuer.expired;
    // Expired 2024-03-31 and cancelled 2024-05-01: on 2024-04-10 only the expiry has come; on
    // 2024-06-01 both have, and the earlier expiry still wins. Equal dates give Cancelled.
    if (cancelled && expired)
        return issuer.cancelled <= issuer.expired ? Status::Cancelled : Status::Expired;
    if (cancelled)
        return Status::Cancelled;
    if (expired)
        return Status::Expired;
    return Status::Registered;
}

QString KindText(int kind) {
    if (kind == 1)
        return QStringLiteral("個人");
    if (kind == 2)
        return QStringLiteral("法人");
    return QString();
}

// The brackets depend on which fields are filled, not on kind; with both filled the result reads
// "name (trade / popular)".
QString DisplayName(const Issuer &issuer) {
    QStringList extra;
    if (!issuer.tradeName.isEmpty())
        extra << issuer.tradeName;
    if (!issuer.popularName.isEmpty())
        extra << issuer.popularName;
    if (extra.isEmpty())
        return issuer.name;
    return issuer.name + QStringLiteral(" (") + extra.join(QStringLiteral(" / ")) + QLatin1Char(')');
}

namespace {

// The corporate forms left out of a name before it is compared, in their folded spelling
// (NFKC turns "㈱" and "(株)" into "(株)").
const QStringList &corporateForms() {
    static const QStringList forms = {
        QStringLiteral("株式会社"),     QStringLiteral("有限会社"),
        QStringLiteral("合同会社"),     QStringLiteral("合名会社"),
        QStringLiteral("合資会社"),     QStringLiteral("一般社団法人"),
        QStringLiteral("一般財団法人"), QStringLiteral("公益社団法人"),
        QStringLiteral("公益財団法人"), QStringLiteral("特定非営利活動法人"),
        QStringLiteral("医療法人"),     QStringLiteral("社会福祉法人"),
        QStringLiteral("(株)"),         QStringLiteral("(有)"),
        QStringLiteral("(同)"),         QStringLiteral("(名)"),
        QStringLiteral("(資)"),         QStringLiteral("(医)"),
        QStringLiteral("(一社)"),       QStringLiteral("(一財)"),
        QStringLiteral("(特非)"),
    };
    return forms;
}

// The order matters: NFKC first, so that bracketed forms match the list and the ideographic space
// becomes one that \s finds; then blanks, so that a form written with a gap is still recognised.
// "㈱ ABC 商事" becomes "(株) abc 商事", "(株)abc商事" and at last "abc商事".
QString foldedName(const QString &name) {
    QString folded = name.normalized(QString::NormalizationForm_KC).toCaseFolded();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    folded.remove(blanks);
    for (const QString &form : corporateForms())
        folded.remove(form);
    return folded;
}

} // namespace

NameMatch CompareName(const Issuer &issuer, const QString &counterparty) {
    const QString ours = foldedName(counterparty);
    // A counterparty that is nothing but a corporate form folds to empty and is Unknown, not
    // Different.
    if (!issuer.found || ours.isEmpty() || issuer.name.isEmpty())
        return NameMatch::Unknown;
    for (const QString *published : {&issuer.name, &issuer.tradeName, &issuer.popularName})
        if (!published->isEmpty() && foldedName(*published) == ours)
            return NameMatch::Same;
    return NameMatch::Different;
}

QString IssuerCounterparty(const Issuer &issuer, const QStringList &past) {
    if (!issuer.found || issuer.name.isEmpty())
        return QString();
    // The first match in the order of `past` wins and is returned as written, not folded.
    for (const QString &spelling : past)
        if (CompareName(issuer, spelling) == NameMatch::Same)
            return spelling;
    return issuer.kind == 1 && !issuer.tradeName.isEmpty() ? issuer.tradeName : issuer.name;
}

QString NameMatchText(NameMatch match) {
    switch (match) {
    case NameMatch::Same:
        return QStringLiteral("一致");
    case NameMatch::Different:
        return QStringLiteral("相違");
    case NameMatch::Unknown:
        break;
    }
    return QStringLiteral("不明");
}

QString NotValidReason(const Issuer &issuer, const QDate &date) {
    const Status status = StatusOn(issuer, date);
    QString why;
    switch (status) {
    case Status::Registered:
        return QString();
    case Status::Expired:
        why = StatusText(status) + QLatin1Char(' ') + datetext::shortDate(issuer.expired);
        break;
    case Status::Cancelled:
        why = StatusText(status) + QLatin1Char(' ') + datetext::shortDate(issuer.cancelled);
        break;
    case Status::NotYet:
        // NotYet also covers a row without a registration date, so there may be no date to show.
        // The two end dates above need no such test: StatusOn reports those states only when their
        // date is valid.
        why = issuer.registered.isValid() ? QStringLiteral("登録 ") + datetext::shortDate(issuer.registered)
                                          : StatusText(status);
        break;
    case Status::Unknown:
        why = StatusText(status);
        break;
    }
    return issuer.number + QStringLiteral(" は ") + datetext::shortDate(date) +
           QStringLiteral(" に有効ではありません(") + why + QLatin1Char(')');
}

QUrl ApiUrl(const QString &base, const QString &appId, const QString &number, const QDate &day) {
    QUrl url(base);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), appId);
    query.addQueryItem(QStringLiteral("number"), number);
    query.addQueryItem(QStringLiteral("day"), day.toString(Qt::ISODate));
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("01")); // CSV
    query.addQueryItem(QStringLiteral("history"), QStringLiteral("0"));
    // Replaces any query `base` already carries.
    url.setQuery(query);
    return url;
}

QDate DataDate(QStringView text) {
    if (text.size() == 8)
        return QDate::fromString(text.toString(), QStringLiteral("yyyyMMdd"));
    if (text.size() != 10)
        return QDate();
    // Both separators must agree, so "2024-03/31" is refused; the first one then picks the format.
    const QChar sep = text[4];
    if ((sep != u'-' && sep != u'/') || text[7] != sep)
        return QDate();
    return QDate::fromString(text.toString(),
                             sep == u'-' ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy/MM/dd"));
}

struct Registry::Statement {
    sqlite3_stmt *st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

// Defined here and not in the header because destroying select_ needs the complete Statement type.
Registry::Registry() = default;
Registry::~Registry() { close(); }

// The statement goes first: sqlite3_close refuses with SQLITE_BUSY while one is unfinalized, and
// the connection would leak. Calling this on a closed registry does nothing harmful.
void Registry::close() {
    select_.reset();
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
    dataDate_ = QDate();
}

bool Registry::open(const QString &osPath, QString *error) {
    close();
    // Every failure goes through here, so a failed open leaves the registry closed; SQLite usually
    // hands back a handle even when opening fails, and it has to be closed too.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        close();
        return false;
    };
    if (!QFileInfo(osPath).isFile())
        return fail(QStringLiteral("公表データの登録簿がありません: ") + osPath);
    // NOMUTEX leaves out SQLite's own locking of the connection, so one Registry must not be used
    // by two threads at once.
    if (sqlite3_open_v2(osPath.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        return fail(QStringLiteral("公表データの登録簿を開けません: ") + osPath);
    // Waits up to five seconds for a lock held by another connection, such as a running import,
    // before giving up.
    sqlite3_busy_timeout(db_, 5000);
    select_ = std::make_unique<Statement>();
    // SQLite opens files lazily, so a file that is no database, or lacks the ISSUER table, is
    // first noticed here. lookup reads the columns by position, 0 for PROCESS to 10 for
    // POPULAR_NAME; change both together.
    if (sqlite3_prepare_v2(db_,
                           "SELECT PROCESS, KIND, REGISTERED, UPDATED, CANCELLED, EXPIRED, ADDRESS, KANA, NAME,"
                           " TRADE_NAME, POPULAR_NAME FROM ISSUER WHERE NUMBER = ?1",
                           -1, &select_->st, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("公表データの登録簿ではありません: ") + osPath);
    sqlite3_stmt *st = nullptr;
    // The data date is optional: when it cannot be read, open still succeeds and dataDate_ stays
    // invalid. max() over an empty table yields one row holding NULL, hence the test of the text
    // pointer.
    if (sqlite3_prepare_v2(db_, "SELECT max(DATA_DATE) FROM IMPORT", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        dataDate_ = DataDate(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    return true;
}

bool Registry::lookup(const QString &number, Issuer &issuer, QString *error) {
    // Cleared before anything can fail, so the caller never sees fields of an earlier lookup.
    issuer = Issuer();
    issuer.number = number;
    if (!db_) {
        if (error)
            *error = QStringLiteral("公表データの登録簿が開かれていません");
        return false;
    }
    sqlite3_stmt *st = select_->st;
    const QByteArray key = number.toUtf8();
    sqlite3_reset(st);
    // SQLITE_STATIC makes SQLite use the bytes of `key` without copying them; `key` has to live
    // until the bindings are cleared below.
    sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    const auto text = [st](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                 sqlite3_column_bytes(st, column));
    };
    // A removed number still has a row, but it is reported like a missing one: true is returned
    // with found false.
    if (rc == SQLITE_ROW && text(0) != QLatin1String(schema::kRemoved)) {
        issuer.found = true;
        issuer.kind = text(1).toInt();
        issuer.registered = DataDate(text(2));
        issuer.updated = DataDate(text(3));
        issuer.cancelled = DataDate(text(4));
        issuer.expired = DataDate(text(5));
        issuer.address = text(6);
        issuer.kana = text(7);
        issuer.name = text(8);
        issuer.tradeName = text(9);
        issuer.popularName = text(10);
    }
    const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    // Resetting at once ends the read, so no lock stays held between lookups, and the pointer to
    // `key` is dropped before `key` goes.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (!ok && error)
        *error = QStringLiteral("公表データの登録簿を読めません: ") + QString::fromUtf8(sqlite3_errmsg(db_));
    return ok;
}

} // namespace issuers
