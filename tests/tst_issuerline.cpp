// The edit dialog with the issuer registry: the published name and state under the page, the
// counterparty it suggests, and the question 設定 asks of an invoice whose number was not valid.
#include "core/context.h"
#include "core/issuerimport.h"
#include "db/document_table.h"
#include "db/session.h"
#include "document/documentfile.h"
#include "document/documenttext.h"
#include "edit/fmedit.h"
#include "edit/issuerline.h"
#include "fakeinteraction.h"
#include "preview/previewpane.h"
#include "support/clock.h"
#include "support/docdraw.h"
#include "support/files.h"
#include "support/issuerrows.h"
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

namespace {

const QString kNumber = QStringLiteral("T7123456789012"); // on the drawn invoice, dated 2024/11/05
const QString kPending = QStringLiteral("Data/未処理/");

// A working folder with the program's folders and register, a pending invoice drawn in it, and
// the registry beside the register when `rows` is given.
struct Fixture {
    // Members are destroyed in reverse order, so the folder outlives the context and the
    // interaction object that the context points to.
    support::WorkFolder dir;
    FakeInteraction ui;
    ZepContext ctx{&ui};
    // Each name in `past` becomes a registered document with that counterparty, which gives the
    // dialog earlier spellings to prefer. With the default empty list the register holds no
    // documents.
    explicit Fixture(const QStringList &past = {}) {
        system_data &sys = ctx.sys;
        sys.exe_dir = dir.path() + QLatin1Char('/');
        sys.db_path = QStringLiteral(".\\");
        sys.non_path = QStringLiteral(".\\Data\\未処理\\");
        sys.data_path = QStringLiteral(".\\Data\\保存\\");
        sys.del_path = QStringLiteral(".\\Data\\削除\\");
        sys.stat_name[1] = QStringLiteral("請求書");
        sys.user_name[0] = QStringLiteral("佐藤");
        for (const char *folder : {"Data/未処理", "Data/保存", "Data/削除"})
            QDir().mkpath(QString::fromUtf8(folder));
        OpenDatabase(ctx.sql, sys, ui);
        for (const QString &name : past) {
            den_data rec;
            rec.FDTE = QStringLiteral("2024/01/05");
            rec.DATE = rec.FDTE;
            rec.AITE = name;
            rec.SFNA = name + QStringLiteral(".pdf");
            InsertDocument(ctx.sql, rec);
        }
        // Drops whatever opening the database and inserting records left in the fake, so tests can
        // count messages from zero and read the first confirmation at index 0. This assigns to the
        // same object, so the pointer held by ctx stays valid.
        ui = FakeInteraction();
        support::drawPdf(kPending + QStringLiteral("inv.pdf"), {support::reiwaInvoicePage()});
        den_data rec;
        rec.FDTE = QStringLiteral("2024/11/20");
        rec.SFNA = QStringLiteral("inv.pdf");
        // The dialog works on the pending entry at pending_index and on work_data, so both start
        // as copies of one record. A test that presets a field has to set it in both, as
        // typedNumberNamesItsIssuer does.
        ctx.pending_list = {rec};
        ctx.pending_index = 0;
        ctx.work_data = rec;
    }
    // The destructor body runs before any member is destroyed, so the database is closed while its
    // folder still exists.
    ~Fixture() { SqlClose(ctx.sql); }
    // Builds the registry from a one-line CSV by way of the real importer. The import is skipped
    // when the file cannot be written, and either failure returns false. The 20241031 in the file
    // name agrees with the data date webApiAsked expects at its end.
    bool publish(const support::IssuerRow &row) {
        const QString csv = dir.filePath(QStringLiteral("zenken_20241031.csv"));
        return support::writeFile(csv, support::csvLine(row)) &&
               issuers::ImportIssuers(dir.filePath(QStringLiteral("ZEP_NTA.SDB")), {csv}).ok;
    }
};

// Gives a row for the number on the drawn invoice. The process code changes only together with an
// expiry date; otherwise the row keeps its default.
support::IssuerRow published(const QString &name, const QString &expired = QString()) {
    support::IssuerRow row;
    row.number = kNumber;
    row.name = name;
    row.expired = expired;
    if (!expired.isEmpty())
        row.process = QStringLiteral("03");
    return row;
}

// Reads the text from the drawn PDF itself, so the suggestions under test start from what the
// reader extracts and not from prepared strings. The path is relative, so the working folder must
// be current.
DocText readPending() {
    DocumentFile file(kPending + QStringLiteral("inv.pdf"));
    return ReadDocumentText(file, nullptr);
}

// A stand-in for the tax agency's Web-API on 127.0.0.1: answers every request with `body`
// (status 200) and keeps the request lines.
class MockApi : public QObject {
public:
    explicit MockApi(const QByteArray &body) : body_(body) {
        // No port is given, so the system picks a free one; url() can report it only because
        // listening starts here in the constructor.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, hence the loop
            // until none is left. The sockets are children of server_ and go with it at the
            // latest.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    // A request can arrive in pieces. Nothing is answered until the blank line
                    // that ends the headers is in the buffer; then the first line is kept and the
                    // buffer emptied for the next request.
                    if (!request_.contains("\r\n\r\n"))
                        return;
                    requests << QString::fromUtf8(request_.left(request_.indexOf("\r\n")));
                    request_.clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                    // Closes only after the bytes still waiting have been written, so the answer
                    // is not cut short.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/1/valid").arg(server_.serverPort()); }
    QStringList requests;

private:
    QTcpServer server_;
    QByteArray body_;
    QByteArray request_;
};

} // namespace

class IssuerLineTest : public QObject {
    Q_OBJECT
private slots:
    // Today is fixed at 2024/11/20, fifteen days after the invoice's own date of 2024/11/05. A
    // check that used today instead of the slip date would therefore show up in the expected
    // texts.
    void init() { now_ = new support::FixedNow(QDateTime(QDate(2024, 11, 20), QTime(10, 0))); }
    void cleanup() { delete now_; }
    void lineAndCounterparty_data();
    void lineAndCounterparty();
    void dateChangesTheState();
    void typedNumberNamesItsIssuer();
    void setAsksWhenNotValid_data();
    void setAsksWhenNotValid();
    void webApiAsked_data();
    void webApiAsked();

private:
    support::FixedNow *now_ = nullptr;
};

void IssuerLineTest::lineAndCounterparty_data() {
    QTest::addColumn<QString>("name");    // empty: the registry does not publish the number
    QTest::addColumn<QString>("expired"); // the published expiry
    QTest::addColumn<QStringList>("past");
    QTest::addColumn<bool>("registry");
    QTest::addColumn<QString>("line"); // empty: hidden
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("counterparty");
    QTest::newRow("registered, published name")
        << "株式会社サンプル本社"
        << "" << QStringList() << true << kNumber + "　株式会社サンプル本社(法人)　2024/11/05 登録"
        << IssuerLine::kValid << "株式会社サンプル本社";
    // The registered half-width name without 株式会社 is matched to the published one and wins as the
    // counterparty, while the line under the page keeps the published spelling.
    QTest::newRow("the register's spelling")
        << "株式会社サンプル本社"
        << "" << QStringList{"ｻﾝﾌﾟﾙ本社"} << true << kNumber + "　株式会社サンプル本社(法人)　2024/11/05 登録"
        << IssuerLine::kValid << "ｻﾝﾌﾟﾙ本社";
    QTest::newRow("expired before the slip date")
        << "株式会社サンプル本社"
        << "2024-10-01" << QStringList() << true << kNumber + "　株式会社サンプル本社(法人)　2024/11/05 失効 2024/10/01"
        << IssuerLine::kNotValid << "株式会社サンプル本社";
    // Without a published name the counterparty is the same as in the row without any registry, so
    // it does not depend on registry data.
    QTest::newRow("not published") << ""
                                   << "" << QStringList() << true << kNumber + "　2024/11/05 公表データなし"
                                   << IssuerLine::kUnpublished << "有限会社サンプル工房";
    QTest::newRow("no registry") << ""
                                 << "" << QStringList() << false << "" << QColor() << "有限会社サンプル工房";
}

void IssuerLineTest::lineAndCounterparty() {
    QFETCH(QString, name);
    QFETCH(QString, expired);
    QFETCH(QStringList, past);
    QFETCH(bool, registry);
    QFETCH(QString, line);
    Fixture f(past);
    if (registry) {
        support::IssuerRow row = published(name.isEmpty() ? QStringLiteral("株式会社ベツ") : name, expired);
        // An empty name still imports a row, but under another number. The registry then exists
        // and lacks kNumber, which must give 公表データなし and not a hidden line.
        if (name.isEmpty())
            row.number = support::issuerNumber(5);
        QVERIFY(f.publish(row));
    }
    TfmEdit edit(f.ctx);
    edit.show();
    QTRY_VERIFY(edit.initialised());
    edit.suggestFrom(readPending());
    QTEST(edit.edAite->text(), "counterparty");
    // A hidden line is compared as an empty string, so one column covers both text and visibility.
    // The colour is checked only for a visible line, so the invalid QColor() of the last row is
    // never compared.
    QCOMPARE(edit.issuerLine->isVisible() ? edit.issuerLine->text() : QString(), line);
    if (!line.isEmpty())
        QTEST(edit.issuerLine->palette().color(QPalette::Window), "colour");
    QVERIFY(edit.issuerLine->parentWidget() == edit.pane); // under the page
    edit.pbtCancelClick();
}

void IssuerLineTest::dateChangesTheState() {
    Fixture f;
    QVERIFY(f.publish(published(QStringLiteral("株式会社サンプル本社"), QStringLiteral("2024-10-01"))));
    TfmEdit edit(f.ctx);
    edit.show();
    QTRY_VERIFY(edit.initialised());
    edit.suggestFrom(readPending());
    QVERIFY(edit.issuerLine->text().endsWith(QStringLiteral("失効 2024/10/01")));
    // The expiry is 2024/10/01, so 2024/09/30 is one day before it and the number counts as valid
    // again. The checks follow without waiting, so the line has to be updated within setText().
    edit.edDate->setText(QStringLiteral("2024/09/30"));
    QVERIFY(edit.issuerLine->text().endsWith(QStringLiteral("2024/09/30 登録")));
    QCOMPARE(edit.issuerLine->palette().color(QPalette::Window), IssuerLine::kValid);
    edit.pbtCancelClick();
}

// A number typed into the registration number's field is looked up as one read from the page.
void IssuerLineTest::typedNumberNamesItsIssuer() {
    Fixture f;
    QVERIFY(f.publish(published(QStringLiteral("株式会社サンプル本社"))));
    // Fields filled already: the page is not read, so the number comes from the keyboard alone.
    f.ctx.work_data.AITE = f.ctx.pending_list[0].AITE = QStringLiteral("取引先");
    TfmEdit edit(f.ctx);
    edit.show();
    QTRY_VERIFY(edit.initialised());
    edit.edRegno->setFocus();
    edit.edRegno->clear();
    // The first 8 characters are T7123456, the remaining 6 are 789012. An incomplete number may
    // show some line, but must not name the issuer yet.
    QTest::keyClicks(edit.edRegno, kNumber.left(8));
    QVERIFY(!edit.issuerLine->isVisible() || !edit.issuerLine->text().contains(QStringLiteral("サンプル本社")));
    QTest::keyClicks(edit.edRegno, kNumber.mid(8));
    QTRY_VERIFY(edit.issuerLine->isVisible());
    QVERIFY2(edit.issuerLine->text().contains(QStringLiteral("株式会社サンプル本社")),
             qPrintable(edit.issuerLine->text()));
    edit.pbtCancelClick();
}

void IssuerLineTest::setAsksWhenNotValid_data() {
    QTest::addColumn<QString>("expired");
    QTest::addColumn<int>("invoice"); // cmbInvo's index at 設定
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("saved");
    const QString asked = kNumber + " は 2024/11/05 に有効ではありません(失効 2024/10/01)\nこのまま設定しますか？";
    // The rows that expect no question carry the answer false and still expect a save, while the
    // same answer to a question that is asked prevents it.
    QTest::newRow("valid: nothing asked") << "" << 1 << false << "" << true;
    QTest::newRow("expired, kept") << "2024-10-01" << 1 << true << asked << true;
    QTest::newRow("expired, not kept") << "2024-10-01" << 1 << false << asked << false;
    QTest::newRow("no invoice: nothing asked") << "2024-10-01" << 0 << false << "" << true;
}

void IssuerLineTest::setAsksWhenNotValid() {
    QFETCH(QString, expired);
    QFETCH(int, invoice);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    Fixture f;
    QVERIFY(f.publish(published(QStringLiteral("株式会社サンプル本社"), expired)));
    TfmEdit edit(f.ctx);
    edit.show();
    QTRY_VERIFY(edit.initialised());
    edit.suggestFrom(readPending());
    edit.cmbInvo->setCurrentIndex(invoice);
    edit.edUser->setCurrentText(QStringLiteral("佐藤"));
    // The first answer is the one under test; the two true values after it are there for later
    // confirmations, so that these do not stop the save.
    f.ui.confirmAnswers = {answer, true, true};
    edit.pbtSetClick();
    // value(0) is empty when nothing was asked, and a first confirmation about something else also
    // counts as empty. Only the validity question is compared word for word.
    QCOMPARE(f.ui.confirms.value(0).contains(QStringLiteral("有効ではありません")) ? f.ui.confirms.value(0) : QString(),
             question);
    QTEST(f.ctx.sys.edit_ok, "saved");
    if (edit.isVisible())
        edit.pbtCancelClick();
}

void IssuerLineTest::webApiAsked_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("cached"); // the registry publishes the number afterwards
    support::IssuerRow row = published(QStringLiteral("株式会社サンプル本社"));
    // The answer's date, 2024-11-19, is later than the registry's 2024-10-31 on purpose: the test
    // ends by checking that storing an answer does not move the registry's date.
    QTest::newRow("published") << "2024-11-19,1,1,1\n" + support::csvLine(row) << false
                               << kNumber + "　株式会社サンプル本社(法人)　2024/11/05 登録" << true;
    QTest::newRow("not published") << QByteArray("2024-11-19,0,1,1\n") << false
                                   << kNumber + "　2024/11/05 公表データなし" << false;
    QTest::newRow("offline") << QByteArray() << true << kNumber + "　確認できません" << false;
}

void IssuerLineTest::webApiAsked() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, offline);
    QFETCH(QString, line);
    Fixture f;
    support::IssuerRow other = published(QStringLiteral("株式会社ベツ"));
    other.number = support::issuerNumber(5);
    QVERIFY(f.publish(other)); // a registry without the number
    // Held by pointer so that the offline row can destroy the server before the dialog asks. Its
    // address has to be read before that.
    auto api = std::make_unique<MockApi>(answer);
    f.ctx.sys.nta_app_id = QStringLiteral("app-1");
    f.ctx.sys.nta_api_url = api->url();
    if (offline)
        api.reset(); // nobody listens there any more
    TfmEdit edit(f.ctx);
    edit.show();
    QTRY_VERIFY(edit.initialised());
    edit.suggestFrom(readPending());
    // Request and reply pass through the event loop, so both the request count and the line's text
    // are polled for, not read at once.
    if (api)
        QTRY_COMPARE(api->requests.size(), 1);
    QTRY_COMPARE(edit.issuerLine->text(), line);
    QCOMPARE(f.ui.messages.size(), 1); // the notice, once
    QCOMPARE(f.ui.messages[0].text, issuers::kApiNotice);
    if (api) {
        // The day asked about is the invoice's 2024-11-05, not the fixed today of 2024-11-20, and
        // the id is the one set in nta_app_id.
        QCOMPARE(api->requests[0],
                 "GET /1/valid?id=app-1&number=" + kNumber + "&day=2024-11-05&type=01&history=0 HTTP/1.1");
    }
    issuers::Registry registry;
    issuers::Issuer issuer;
    // Opens the registry file afresh, so this sees what was stored and not what the dialog
    // remembers. lookup() must succeed even for an unknown number; whether it is published is told
    // by issuer.found alone.
    QVERIFY(registry.open(f.dir.filePath(QStringLiteral("ZEP_NTA.SDB"))) && registry.lookup(kNumber, issuer));
    QTEST(issuer.found, "cached");
    QCOMPARE(registry.dataDate(), QDate(2024, 10, 31)); // an answer leaves the data's date
    edit.pbtCancelClick();
}

QTEST_MAIN(IssuerLineTest)
#include "tst_issuerline.moc"
