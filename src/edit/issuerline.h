#pragma once
#include "core/issuers.h"
#include <QColor>
#include <QDate>
#include <QLabel>

// The issuer registry's word on a document's registration number, a line under its page in the
// edit dialog: the published name and the number's state on 伝票日, coloured (green: registered
// on the date; red: not valid on it; grey: not published). Hidden while there is no number or
// no registry. The lookup is one indexed read of the registry file, quick enough for the UI
// thread; the registry is opened afresh for each lookup, so a newer import is seen at once.
class IssuerLine : public QLabel {
    Q_OBJECT
public:
    static inline const QColor kValid{0xD4, 0xF0, 0xD4};
    static inline const QColor kNotValid{0xF8, 0xD0, 0xD0};
    static inline const QColor kUnpublished{0xE4, 0xE4, 0xE4};

    explicit IssuerLine(QWidget *parent = nullptr);

    // Looks `number` ("T" + 13 digits; empty hides the line) up in the registry at `registryPath`
    // for the slip date `date` (invalid: the name alone, no state).
    void showFor(const QString &registryPath, const QString &number, const QDate &date);

    // True when a registry answered for the number shown.
    bool known() const { return known_; }
    // True when the registry publishes the number shown.
    bool published() const { return known_ && issuer_.found; }
    // While the Web-API is asked for `number`, and when it could not be reached.
    void showAsking(const QString &number);
    void showUnreachable(const QString &number);
    const issuers::Issuer &issuer() const { return issuer_; }

    // The question 設定 asks of a qualified invoice dated `date` whose number the registry does
    // not show valid on that date, naming the reason ("T… は 2024/05/01 に有効ではありません(失効
    // 2024/03/31)"); empty when there is nothing to ask.
    QString questionFor(const QDate &date) const;

private:
    bool known_ = false;
    issuers::Issuer issuer_;
};
