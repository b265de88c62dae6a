/*
 * Keeps the line under the page in step with the number in registration_ and the date in edDate.
 * setRegistration, an edit of the date and the Web-API's answer all lead to showIssuer, which
 * reads the registry again and may start an asynchronous ask for an unpublished number. asked_
 * holds what was asked, asking_ what is still awaited. buildIssuerLine has to run before
 * showIssuer, which uses the objects it creates.
 */
#include "core/context.h"
#include "core/datetext.h"
#include "core/issuers.h"
#include "edit/fmedit.h"
#include "edit/issuerapi.h"
#include "edit/issuerline.h"
#include "platform/interaction.h"
#include "preview/previewpane.h"
#include "suggest/issuername.h"
#include <QComboBox>
#include <QLineEdit>

// The edit dialog's use of the issuer registry: the line under the page, the counterparty it
// names, the Web-API for numbers it does not publish, and the question at 設定.

void TfmEdit::buildIssuerLine() {
    issuerLine = new IssuerLine;
    pane->addLine(issuerLine);
    issuerApi_ = new IssuerApi(this);
    // An answer for a number since replaced is not shown. The published flag is not needed, as
    // showIssuer looks the number up afresh.
    connect(issuerApi_, &IssuerApi::answered, this, [this](const QString &number) {
        asking_.clear();
        if (number == registration_)
            showIssuer();
    });
    connect(issuerApi_, &IssuerApi::failed, this, [this](const QString &number) {
        asking_.clear();
        if (number == registration_)
            issuerLine->showUnreachable(number);
    });
    connect(edDate, &QLineEdit::textChanged, this, [this] {
        if (!registration_.isEmpty())
            showIssuer();
    });
}

void TfmEdit::takeRegisteredCounterparty(DocSuggestion &found) {
    issuers::Registry registry;
    // The test order keeps the registry closed for anything but an invoice, and the past
    // counterparties unread until it opens.
    if (found.invoice() && registry.open(issuers::RegistryPath(ctx_.sys)))
        suggest::TakeRegisteredCounterparty(found, registry, pastCounterparties());
}

void TfmEdit::setRegistration(const QString &number) {
    registration_ = number;
    showIssuer();
}

QDate TfmEdit::slipDate() const { return QDate::fromString(edDate->displayText(), QStringLiteral("yyyy/MM/dd")); }

void TfmEdit::showIssuer() {
    const QString registry = issuers::RegistryPath(ctx_.sys);
    issuerLine->showFor(registry, registration_, slipDate());
    // showFor has just replaced the waiting text, so it is put back. Two empty strings compare
    // equal, hence the isEmpty test.
    if (!issuerLine->published() && asking_ == registration_ && !asking_.isEmpty())
        issuerLine->showAsking(registration_); // still waiting for the answer
    // A number the registry does not publish is asked of the Web-API once per opening.
    if (issuerLine->published() || ctx_.sys.nta_app_id.isEmpty() || !issuers::isNumberText(registration_) ||
        asked_.contains(registration_))
        return;
    if (!ctx_.sys.nta_notice_shown) {
        ctx_.sys.nta_notice_shown = true;
        ctx_.ui->ShowMsg(issuers::kApiNotice, QStringLiteral("国税庁 Web-API"));
    }
    // Noted before asking: the answer comes back through showIssuer, which would otherwise ask
    // again for a number still unpublished.
    asked_ << registration_;
    asking_ = registration_;
    // While 伝票日 is incomplete, the question is put for today.
    const QDate day = slipDate().isValid() ? slipDate() : datetext::currentDate();
    issuerApi_->ask(ctx_.sys.nta_api_url, ctx_.sys.nta_app_id, registry, registration_, day);
    issuerLine->showAsking(registration_);
}

void TfmEdit::forgetIssuer() {
    registration_.clear();
    asked_.clear();
    asking_.clear();
    issuerLine->hide();
}

bool TfmEdit::issuerAllowsSet() {
    if (cmbInvo->currentIndex() != 1 || registration_.isEmpty())
        return true;
    // questionFor judges what the last showFor found, and showUnreachable discards that, so the
    // lookup is repeated first.
    showIssuer();
    const QString question = issuerLine->questionFor(slipDate());
    return question.isEmpty() || ctx_.ui->Confirm(question);
}
