// zep-suggest: what the edit dialog would suggest for each document, one line per file.
//   zep-suggest [--settings FILE] [--register DB] [--issuers REGISTRY] FILE...
// Each line holds, tab-separated: the file name, the date (yyyy/mm/dd), the counterparty, the
// amount, the registration number, the type name, where the text came from (text, ocr or
// none), the milliseconds the file took, and where the counterparty came from when the register
// gave it (「台帳 No.12 と同じ登録番号」). Empty fields: nothing trustworthy was found.
// The settings (default: ZEP_SET.ini beside this program, when it exists) give the own
// company and the type names; --register DB adds the register's past counterparties, and its
// documents with their text teach the counterparty, type and 発行 as in the edit dialog. The
// issuer registry (--issuers, else the one the settings name when it exists) gives the
// counterparty of a document with a published registration number: its published name, unless
// the register knows its own spelling of it.
// Exit status: 0 every file was read, 1 some file could not be read (no regular file, damaged,
// too large, or a page that took longer than its limit), 2 could not run.
#include "core/issuerblock.h"
#include "core/issuers.h"
#include "core/textrecord.h"
#include "db/document_table.h"
#include "db/session.h"
#include "document/docnotes.h"
#include "document/documentfile.h"
#include "document/documenttext.h"
#include "document/ocrreader.h"
#include "settings/settings.h"
#include "suggest/issuername.h"
#include "suggest/learning.h"
#include "suggest/pastcounterparties.h"
#include "suggest/pastdocuments.h"
#include "suggest/suggestion.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

const char kUsage[] = "usage: zep-suggest [--settings FILE] [--register DB] [--issuers REGISTRY] FILE...\n";

void put(std::FILE *stream, const QString &line) {
    std::fputs(line.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// A value on one line of the output: no tab or line break inside.
QString field(QString text) {
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

QString sourceName(const DocText &text) {
    switch (text.source) {
    case DocSource::Text:
        return QStringLiteral("text");
    case DocSource::Ocr:
        return QStringLiteral("ocr");
    case DocSource::None:
        break;
    }
    return QStringLiteral("none");
}

bool readRegister(const QString &path, QStringList &past, QVector<PastDocument> &documents) {
    sql_data s;
    if (!OpenRegisterForReading(s, path, kToolLockWaitMs))
        return false;
    past = PastCounterparties(s);
    documents = PastDocuments(s);
    SqlClose(s);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString settingsPath = SettingsBesideProgram();
    bool settingsGiven = false;
    QString registerPath;
    QString issuersPath;
    while (!args.isEmpty() && args[0].startsWith(QLatin1String("--"))) {
        if (args.size() < 2 || (args[0] != QLatin1String("--settings") && args[0] != QLatin1String("--register") &&
                                args[0] != QLatin1String("--issuers")))
            return usage();
        if (args[0] == QLatin1String("--settings")) {
            settingsPath = args[1];
            settingsGiven = true;
        } else if (args[0] == QLatin1String("--register")) {
            registerPath = args[1];
        } else {
            issuersPath = args[1];
        }
        args = args.mid(2);
    }
    if (args.isEmpty())
        return usage();

    system_data sys;
    if (settingsGiven && !QFileInfo(settingsPath).isFile()) {
        put(stderr, QStringLiteral("設定ファイルがありません: ") + settingsPath);
        return 2;
    }
    if (QFileInfo(settingsPath).isFile()) {
        LoadSettingsFrom(sys, settingsPath);
        if (issuersPath.isEmpty() && QFileInfo(issuers::RegistryPath(sys)).isFile())
            issuersPath = issuers::RegistryPath(sys);
    }
    issuers::Registry registry;
    QString error;
    if (!issuersPath.isEmpty() && !registry.open(issuersPath, &error)) {
        put(stderr, error);
        return 2;
    }
    QStringList past;
    QVector<PastDocument> documents;
    if (!registerPath.isEmpty() && !readRegister(registerPath, past, documents)) {
        put(stderr, QStringLiteral("台帳を読めません: ") + registerPath);
        return 2;
    }
    const SuggestContext context = MakeSuggestContext(sys, past);

    OcrReader ocr;
    int status = 0;
    for (const QString &path : std::as_const(args)) {
        QElapsedTimer took;
        took.start();
        DocumentFile file(path);
        const DocText text = ReadDocumentText(file, &ocr);
        DocSuggestion s = SuggestFields(text, context);
        suggest::TakeRegisteredCounterparty(s, registry, past);
        LearnFromRegister(s, IssuerBlock(BodyOf(text)), documents);
        // Unreadable: not opened (no regular file, damaged, too large) or a page stopped at its
        // time limit.
        if (file.pageCount() == 0 || text.note == docnote::tooSlow())
            status = 1;
        const QString type = s.type.found() ? context.typeNames[size_t(s.type.value)] : QString();
        const QStringList line = {field(QFileInfo(path).fileName()),
                                  s.date.value,
                                  field(s.counterparty.value),
                                  s.amount.found() ? QString::number(s.amount.value) : QString(),
                                  s.registration.value,
                                  field(type),
                                  sourceName(text),
                                  QString::number(took.elapsed()),
                                  OriginText(s.counterparty.origin)};
        put(stdout, line.join(QLatin1Char('\t')));
    }
    return status;
}
