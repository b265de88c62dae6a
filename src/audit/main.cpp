// zep-audit: checks and hands out the register for an audit, and keeps backups of it, from the
// command line (the commands in kUsage).
// It reads the same settings file as the program (default: ZEP_SET.ini beside this program)
// and resolves relative folders against the current folder, as the program does; with
// [SYS] DBSERVER set the register is the one on that PostgreSQL server. verify-backup and
// restore work on a backup alone; migrate copies a register file onto a server.
// Exit status: 0 nothing wrong, 1 problems found (one line each), 2 could not run.
#include "audit/audit.h"
#include "audit/issuers.h"
#include "audit/reindex.h"
#include "backup/backup.h"
#include "backup/migrate.h"
#include "backup/openregister.h"
#include "core/datetext.h"
#include "core/issuers.h"
#include "db/session.h"
#include "platform/terminal.h"
#include "settings/settings.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <climits>
#include <cstdio>

namespace {

const char kUsage[] = "usage: zep-audit [--settings FILE] verify [--hash]\n"
                      "       zep-audit [--settings FILE] export DIR\n"
                      "       zep-audit [--settings FILE] record-hashes\n"
                      "       zep-audit [--settings FILE] history SDID\n"
                      "       zep-audit [--settings FILE] backup DIR [--hash] [--keep N]\n"
                      "       zep-audit verify-backup DIR [GENERATION]\n"
                      "       zep-audit restore GENERATION TARGET\n"
                      "       zep-audit [--settings FILE] retention [--years 7|10]\n"
                      "       zep-audit [--settings FILE] migrate CONNINFO\n"
                      "       zep-audit [--settings FILE] issuers import FILE...\n"
                      "       zep-audit [--settings FILE] issuers lookup T... [--date yyyy/mm/dd]\n"
                      "       zep-audit [--settings FILE] invoice-check [--from yyyy/mm/dd] [--to yyyy/mm/dd]\n"
                      "       zep-audit [--settings FILE] reindex [--ocr]\n";

// A command line as read: the command, its arguments and its options.
struct Command {
    QString name;
    QStringList args;
    bool hash = false;
    bool ocr = false;
    int keep = 0;
    int years = 7;
    qint64 sdid = 0;
    QDate date = datetext::currentDate(); // issuers lookup --date
    QDate from, to;                       // invoice-check --from, --to

    bool is(const char *command) const { return name == QLatin1String(command); }
    // verify-backup and restore work on a backup alone, without settings or register.
    bool needsRegister() const { return !is("verify-backup") && !is("restore") && !is("issuers"); }
    bool needsSettings() const { return needsRegister() || is("issuers"); }
};

// The date after an option (yyyy/mm/dd); false when there is none.
bool optionDate(QStringList &args, qsizetype at, QDate &date) {
    if (at + 1 >= args.size())
        return false;
    date = issuers::DataDate(args[at + 1]);
    args.remove(at, 2);
    return date.isValid();
}

// The number after an option, within [least, most]; false when there is none.
bool optionNumber(QStringList &args, qsizetype at, int least, int most, int &value) {
    if (at + 1 >= args.size())
        return false;
    bool ok = false;
    value = args[at + 1].toInt(&ok);
    args.remove(at, 2);
    return ok && value >= least && value <= most;
}

// Reads the command line after the settings option; false when it is no command of kUsage.
bool readCommand(QStringList args, Command &c) {
    if (args.isEmpty())
        return false;
    c.name = args.takeFirst();
    for (qsizetype i = 0; i < args.size();) {
        const QString option = args[i];
        if (option == QLatin1String("--hash") && (c.is("verify") || c.is("backup"))) {
            c.hash = true;
            args.removeAt(i);
        } else if (option == QLatin1String("--ocr") && c.is("reindex")) {
            c.ocr = true;
            args.removeAt(i);
        } else if (option == QLatin1String("--keep") && c.is("backup")) {
            if (!optionNumber(args, i, 1, 100000, c.keep))
                return false;
        } else if (option == QLatin1String("--years") && c.is("retention")) {
            if (!optionNumber(args, i, 7, 10, c.years) || (c.years != 7 && c.years != 10))
                return false;
        } else if (option == QLatin1String("--date") && c.is("issuers")) {
            if (!optionDate(args, i, c.date))
                return false;
        } else if (option == QLatin1String("--from") && c.is("invoice-check")) {
            if (!optionDate(args, i, c.from))
                return false;
        } else if (option == QLatin1String("--to") && c.is("invoice-check")) {
            if (!optionDate(args, i, c.to))
                return false;
        } else if (option.startsWith(QLatin1String("--")) || option.isEmpty()) {
            return false;
        } else {
            ++i;
        }
    }
    c.args = args;
    // The arguments each command takes: at least, at most.
    static const QHash<QString, QPair<int, int>> counts = {
        {QStringLiteral("verify"), {0, 0}},        {QStringLiteral("export"), {1, 1}},
        {QStringLiteral("record-hashes"), {0, 0}}, {QStringLiteral("history"), {1, 1}},
        {QStringLiteral("backup"), {1, 1}},        {QStringLiteral("verify-backup"), {1, 2}},
        {QStringLiteral("restore"), {2, 2}},       {QStringLiteral("retention"), {0, 0}},
        {QStringLiteral("migrate"), {1, 1}},       {QStringLiteral("issuers"), {2, INT_MAX}},
        {QStringLiteral("invoice-check"), {0, 0}}, {QStringLiteral("reindex"), {0, 0}}};
    const auto count = counts.constFind(c.name);
    if (count == counts.cend() || args.size() < count->first || args.size() > count->second)
        return false;
    bool ok = true;
    if (c.is("history"))
        c.sdid = args[0].toLongLong(&ok);
    if (c.is("issuers"))
        ok = args[0] == QLatin1String("import") || args[0] == QLatin1String("lookup");
    return ok;
}

// Runs a command on the register (open in `s`).
int runOnRegister(const Command &c, sql_data &s, const system_data &sys, const QString &settingsPath,
                  const audit::Output &out) {
    if (c.is("verify"))
        return audit::Verify(s, sys, c.hash, out);
    if (c.is("export"))
        return audit::Export(s, sys, c.args[0], out);
    if (c.is("record-hashes"))
        return audit::RecordMissingHashes(s, sys, out);
    if (c.is("backup")) {
        backup::BackupOptions options;
        options.hash = c.hash;
        options.keep = c.keep;
        options.settingsFile = settingsPath;
        return backup::makeGeneration(s, sys, c.args[0], options, out);
    }
    if (c.is("retention"))
        return audit::Retention(s, c.years, out);
    if (c.is("migrate"))
        return backup::migrate(s, sys, c.args[0], out);
    if (c.is("invoice-check"))
        return audit::InvoiceCheck(s, sys, c.from, c.to, out);
    if (c.is("reindex")) {
        audit::ReindexOptions options;
        options.ocr = c.ocr;
        return audit::Reindex(s, sys, options, out);
    }
    return audit::History(s, c.sdid, out);
}

void put(std::FILE *stream, const QString &line) {
    std::fputs(line.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

// The progress line on a terminal: rewritten in place a few times a second, and wiped before
// any other line is written.
class Progress {
public:
    Progress() : shown_(platform::standardErrorIsTerminal()) { since_.start(); }
    void update(qint64 i, qint64 n) {
        if (!shown_ || (i != n && since_.elapsed() < 200))
            return;
        since_.restart();
        std::fprintf(stderr, "\r%lld / %lld", static_cast<long long>(i), static_cast<long long>(n));
        std::fflush(stderr);
        dirty_ = true;
    }
    void wipe() {
        if (!dirty_)
            return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        dirty_ = false;
    }

private:
    bool shown_;
    bool dirty_ = false;
    QElapsedTimer since_;
};

int usage() {
    std::fputs(kUsage, stderr);
    return audit::kFailed;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString settingsPath = SettingsBesideProgram();
    if (args.value(0) == QLatin1String("--settings")) {
        if (args.size() < 2)
            return usage();
        settingsPath = args[1];
        if (!QFileInfo(settingsPath).isFile()) {
            put(stderr, QStringLiteral("設定ファイルがありません: ") + settingsPath);
            return audit::kFailed;
        }
        args = args.mid(2);
    }
    Command command;
    if (!readCommand(args, command))
        return usage();

    system_data sys;
    sql_data s;
    if (command.needsSettings()) {
        sys.exe_dir = QFileInfo(settingsPath).absolutePath() + QLatin1Char('/');
        LoadSettingsFrom(sys, settingsPath);
    }
    if (command.needsRegister()) {
        QString error;
        if (!backup::openRegister(s, sys, command.is("record-hashes") || command.is("reindex"), &error)) {
            put(stderr, error);
            return audit::kFailed;
        }
    }

    Progress progress;
    audit::Output out;
    out.problem = [&progress](const QString &line) {
        progress.wipe();
        put(stdout, line);
    };
    out.progress = [&progress](qint64 i, qint64 n) { progress.update(i, n); };
    // The summary goes last, to standard error when the command could not run; the status is
    // known only once the command returns, so the summary is held until then.
    QString summary;
    out.summary = [&summary](const QString &line) { summary = line; };

    int status = audit::kFailed;
    if (command.is("verify-backup"))
        status = backup::verifyGeneration(command.args[0], command.args.value(1), out);
    else if (command.is("restore"))
        status = backup::restoreGeneration(command.args[0], command.args[1], out);
    else if (command.is("issuers") && command.args[0] == QLatin1String("import"))
        status = audit::IssuersImport(issuers::RegistryPath(sys), command.args.mid(1), out);
    else if (command.is("issuers"))
        status = audit::IssuersLookup(issuers::RegistryPath(sys), command.args.mid(1), command.date, out);
    else
        status = runOnRegister(command, s, sys, settingsPath, out);

    progress.wipe();
    std::fflush(stdout);
    put(status == audit::kFailed ? stderr : stdout, summary);
    SqlClose(s);
    return status;
}
