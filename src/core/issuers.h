#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

struct system_data;
struct sqlite3;

// The registry of qualified invoice issuers (適格請求書発行事業者) as the National Tax Agency
// publishes them: an SQLite file of its own (ZEP_NTA.SDB beside the register, or in the folder
// [SYS] NTAPATH names), written only by the import (core/issuerimport.h) and read-only for
// everyone else. One row per registration number: its latest published state, enough to say
// whether the number was valid on a date.
namespace issuers {

inline const QString kRegistryFile = QStringLiteral("ZEP_NTA.SDB");

// True when the first of thirteen digits is the check digit of the other twelve: 9 − (Σ Pn×Qn
// mod 9), Pn the n-th digit counted from the right of the twelve, Qn 1 for odd n and 2 for even
// n. Corporations' numbers follow it; individuals' numbers may not, so a failure only warns.
bool checkDigitOk(QStringView digits);

// True for "T" followed by thirteen ASCII digits.
bool isNumberText(QStringView text);

// The OS path of the registry for the settings: [SYS] NTAPATH when set, else the register's folder.
QString RegistryPath(const system_data &sys);

// A number's state on a date.
enum class Status {
    Registered, // 登録: registered on the date
    Expired,    // 失効: its registration had lapsed by the date
    Cancelled,  // 取消: its registration had been cancelled by the date
    NotYet,     // 未登録: published, but registered after the date
    Unknown,    // 公表データなし: not in the published data (or removed from it)
};
QString StatusText(Status status);

// One published issuer; dates invalid when the data leaves them empty.
struct Issuer {
    QString number;
    bool found = false;  // false: the registry has no row for the number, or it was removed (99)
    int kind = 0;        // 人格区分: 1 個人, 2 法人
    QString name;        // 氏名又は名称
    QString kana;        // フリガナ
    QString tradeName;   // 主たる屋号
    QString popularName; // 通称・旧姓
    QString address;     // 本店又は主たる事務所の所在地
    QDate registered;    // 登録年月日
    QDate updated;       // 更新年月日
    QDate cancelled;     // 取消年月日
    QDate expired;       // 失効年月日
};

// The state on `date`: a registration stops having effect on its cancellation or expiry date.
Status StatusOn(const Issuer &issuer, const QDate &date);

// "個人", "法人" or empty.
QString KindText(int kind);

// The name to show: a corporation's name; a person's name followed by the trade name and the
// popular name in brackets when published ("山田 太郎 (山田商店)").
QString DisplayName(const Issuer &issuer);

// Names compared as a counterparty is written: both folded (NFKC, case, no blanks) and the
// corporate form ("株式会社", "(株)", "有限会社" ...) left out. For a person the trade name and
// popular name count too.
enum class NameMatch { Same, Different, Unknown };
NameMatch CompareName(const Issuer &issuer, const QString &counterparty);
QString NameMatchText(NameMatch match); // 一致 / 相違 / 不明

// The counterparty for a document of this issuer: the register's own spelling when one of its
// past counterparties names the issuer (CompareName), else the published name (for a person the
// trade name when one is published, as it is what the documents show). Empty when unpublished.
QString IssuerCounterparty(const Issuer &issuer, const QStringList &past);

// Why a number is not valid on `date`, for a question: "T… は 2024/05/01 に有効ではありません(失効
// 2024/03/31)". Empty when it is valid.
QString NotValidReason(const Issuer &issuer, const QDate &date);

// The tax agency's Web-API, for numbers the registry does not publish: the address that asks for
// `number`'s state on `day` (the answer as CSV in the published layout, after a line of its own
// with the data's date and counts), and the notice its terms of use require to be shown.
QUrl ApiUrl(const QString &base, const QString &appId, const QString &number, const QDate &day);
inline const QString kApiNotice = QStringLiteral(
    "このサービスは、国税庁適格請求書発行事業者公表システムのWeb-API機能を利用して取得した情報を基に作成して"
    "いますが、サービスの内容は国税庁によって保証されたものではありません。");

// The registry opened read-only.
class Registry {
public:
    Registry();
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // Opens the file read-only; false with `error` set when it is missing or no registry.
    bool open(const QString &osPath, QString *error = nullptr);
    bool isOpen() const { return db_ != nullptr; }
    void close();

    // The published state of `number` ("T" + 13 digits). `issuer.found` false when the
    // registry holds none. False with `error` set when the registry cannot be read.
    bool lookup(const QString &number, Issuer &issuer, QString *error = nullptr);

    // The date of the newest data imported (the data's "as of" date); invalid when none.
    QDate dataDate() const { return dataDate_; }

private:
    sqlite3 *db_ = nullptr;
    struct Statement;
    std::unique_ptr<Statement> select_;
    QDate dataDate_;
};

// A date of the data ("2024-03-31", also "2024/03/31" or "20240331"); invalid when it is none.
QDate DataDate(QStringView text);

} // namespace issuers
