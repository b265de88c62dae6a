// zep-audit: checks and hands out the register for an audit, from the command line.
//   zep-audit [--settings FILE] verify [--hash] | export DIR | record-hashes | history SDID
// It reads the same settings file as the program (default: ZEP_SET.ini beside this program)
// and resolves relative folders against the current folder, as the program does.
// Exit status: 0 nothing wrong, 1 problems found (one line each), 2 could not run.
#include "audit/audit.h"
#include "db/session.h"
#include "platform/terminal.h"
#include "settings/settings.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

const char kUsage[] = "usage: zep-audit [--settings FILE] verify [--hash]\n"
                      "       zep-audit [--settings FILE] export DIR\n"
                      "       zep-audit [--settings FILE] record-hashes\n"
                      "       zep-audit [--settings FILE] history SDID\n";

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

    QString settingsPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ZEP_SET.ini"));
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
    const QString command = args.value(0);
    bool withHash = false;
    qint64 sdid = 0;
    if (command == QLatin1String("verify") && args.size() <= 2) {
        withHash = args.value(1) == QLatin1String("--hash");
        if (args.size() == 2 && !withHash)
            return usage();
    } else if (command == QLatin1String("export") && args.size() == 2 && !args[1].isEmpty()) {
    } else if (command == QLatin1String("record-hashes") && args.size() == 1) {
    } else if (command == QLatin1String("history") && args.size() == 2) {
        bool ok = false;
        sdid = args[1].toLongLong(&ok);
        if (!ok)
            return usage();
    } else {
        return usage();
    }

    system_data sys;
    sys.exe_dir = QFileInfo(settingsPath).absolutePath() + QLatin1Char('/');
    LoadSettingsFrom(sys, settingsPath);

    sql_data s;
    QString error;
    if (!audit::OpenRegister(s, sys, command == QLatin1String("record-hashes"), &error)) {
        put(stderr, error);
        return audit::kFailed;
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
    if (command == QLatin1String("verify"))
        status = audit::Verify(s, sys, withHash, out);
    else if (command == QLatin1String("export"))
        status = audit::Export(s, sys, args[1], out);
    else if (command == QLatin1String("record-hashes"))
        status = audit::RecordMissingHashes(s, sys, out);
    else
        status = audit::History(s, sdid, out);

    progress.wipe();
    std::fflush(stdout);
    put(status == audit::kFailed ? stderr : stdout, summary);
    SqlClose(s);
    return status;
}
