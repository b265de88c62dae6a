/*
 * Turns one registry lookup into a line of text and a colour. showFor stores its result in known_
 * and issuer_, and questionFor later judges that stored result without reading the registry again.
 * showAsking and showUnreachable replace the text while the Web-API is at work or has failed.
 */
#include "edit/issuerline.h"
#include "core/datetext.h"
#include "ui/look.h"

IssuerLine::IssuerLine(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("issuerLine"));
    setTextFormat(Qt::PlainText);
    setContentsMargins(8, 2, 8, 2);
    setAutoFillBackground(true);
    hide();
}

void IssuerLine::showFor(const QString &registryPath, const QString &number, const QDate &date) {
    // Reset first, so a lookup that fails leaves nothing of the previous number for published() or
    // questionFor.
    known_ = false;
    issuer_ = issuers::Issuer();
    issuers::Registry registry;
    if (!issuers::isNumberText(number) || !registry.open(registryPath) || !registry.lookup(number, issuer_)) {
        hide();
        return;
    }
    // The registry answered, even if it does not publish the number; issuer_.found tells the two
    // apart.
    known_ = true;
    QStringList parts = {number};
    QColor colour = kUnpublished;
    if (issuer_.found) {
        const QString kind = issuers::KindText(issuer_.kind);
        parts << issuers::DisplayName(issuer_) +
                     (kind.isEmpty() ? QString() : QStringLiteral("(") + kind + QLatin1Char(')'));
    }
    // A published number without a valid date shows its name alone, in grey. An unpublished one
    // gets its state even then. For a number expired on 2024/03/31 and a slip of 2024/05/01, the
    // part holds the slip date, the state and the expiry date, on red.
    if (date.isValid() || !issuer_.found) {
        const issuers::Status status = issuers::StatusOn(issuer_, date);
        QString text =
            (date.isValid() ? datetext::shortDate(date) + QLatin1Char(' ') : QString()) + issuers::StatusText(status);
        if (status == issuers::Status::Expired)
            text += QLatin1Char(' ') + datetext::shortDate(issuer_.expired);
        else if (status == issuers::Status::Cancelled)
            text += QLatin1Char(' ') + datetext::shortDate(issuer_.cancelled);
        parts << text;
        if (status == issuers::Status::Registered)
            colour = kValid;
        else if (status != issuers::Status::Unknown)
            colour = kNotValid;
    }
    if (registry.dataDate().isValid())
        setToolTip(QStringLiteral("公表データの日付 ") + datetext::shortDate(registry.dataDate()));
    look::setBackground(this, colour);
    setText(parts.join(QStringLiteral("　")));
    show();
}

QString IssuerLine::questionFor(const QDate &date) const {
    if (!known_ || !date.isValid())
        return QString();
    const QString reason = issuers::NotValidReason(issuer_, date);
    return reason.isEmpty() ? QString() : reason + QStringLiteral("\nこのまま設定しますか？");
}

// known_ and issuer_ stay as showFor left them, so questionFor still works while the answer is
// awaited.
void IssuerLine::showAsking(const QString &number) {
    look::setBackground(this, kUnpublished);
    setText(number + QStringLiteral("　国税庁に確認しています…"));
    show();
}

void IssuerLine::showUnreachable(const QString &number) {
    // With known_ off, questionFor returns nothing until showFor has run again.
    known_ = false;
    look::setBackground(this, kUnpublished);
    setText(number + QStringLiteral("　確認できません"));
    show();
}
