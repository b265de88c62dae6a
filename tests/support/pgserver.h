#pragma once
// A throwaway PostgreSQL server for the tests: initdb and pg_ctl run as an unprivileged user
// (nobody, through setpriv, when the tests run as root), data, socket and log in a temporary
// folder that user owns, no TCP, no fsync (unless made durable, for the benchmarks). The server
// is stopped and its folder removed when the object goes, also when a test failed. Each test
// asks for a fresh, empty database of its own.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <unistd.h>

namespace support {

class PgServer {
public:
    static QString binDir() { return QStringLiteral("/usr/lib/postgresql/15/bin"); }
    // True when PostgreSQL's server programs are installed.
    static bool available() {
        return QFileInfo(binDir() + QStringLiteral("/initdb")).isExecutable() &&
               QFileInfo(binDir() + QStringLiteral("/pg_ctl")).isExecutable();
    }

    // `durable`: the server syncs its writes as an office's server does (the benchmarks); the
    // tests' server does not.
    explicit PgServer(bool durable = false) {
        if (!available() || !dir_.isValid())
            return;
        if (::geteuid() == 0 && ::chown(QFile::encodeName(dir_.path()).constData(), kNobody, kNobody) != 0)
            return;
        const QString data = dir_.filePath(QStringLiteral("data"));
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                  QStringLiteral("zep"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                  QStringLiteral("--no-sync")}))
            return;
        options_ = QStringLiteral("-c listen_addresses='' -k ") + dir_.path();
        if (!durable)
            options_ += QStringLiteral(" -c fsync=off -c synchronous_commit=off -c full_page_writes=off");
        start();
    }
    ~PgServer() { stop(QStringLiteral("immediate")); }

    // Stops the server as an administrator does (`mode` "fast": its connections are told and
    // closed, what was committed stays) or as a crash would ("immediate"). True when it was
    // running and is stopped.
    bool stop(const QString &mode = QStringLiteral("fast")) {
        if (!started_)
            return false;
        started_ = !run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")),
                                                   QStringLiteral("-m"), mode, QStringLiteral("stop")});
        return !started_;
    }
    // Starts the stopped server again on its data; true when it runs.
    bool start() {
        if (!started_)
            started_ = run(QStringLiteral("pg_ctl"),
                           {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                            dir_.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-o"), options_,
                            QStringLiteral("start")});
        return started_;
    }
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    bool started() const { return started_; }
    // What went wrong when the server did not start (the programs' output and the server log).
    QString failure() const { return output_ + QString::fromLocal8Bit(readAll(dir_.filePath(QStringLiteral("log")))); }

    // The connection string of database `name` on this server.
    QString connInfo(const QString &name = QStringLiteral("postgres")) const {
        return QStringLiteral("host=") + dir_.path() + QStringLiteral(" dbname=") + name + QStringLiteral(" user=zep");
    }

    // Creates a new empty database and returns its connection string; empty on failure.
    QString freshDatabase() {
        const QString name = QStringLiteral("reg") + QString::number(++databases_);
        return execute(QStringLiteral("CREATE DATABASE ") + name + QLatin1Char(';')) ? connInfo(name) : QString();
    }

    // Runs `statement` on the maintenance database; true when it succeeded.
    bool execute(const QString &statement, const QString &db = QStringLiteral("postgres")) const {
        PGconn *conn = PQconnectdb(connInfo(db).toUtf8().constData());
        bool ok = PQstatus(conn) == CONNECTION_OK;
        if (ok) {
            PGresult *result = PQexec(conn, statement.toUtf8().constData());
            ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
            PQclear(result);
        }
        PQfinish(conn);
        return ok;
    }

private:
    static constexpr uid_t kNobody = 65534;

    static QByteArray readAll(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs one of PostgreSQL's programs as the unprivileged user, in the server's folder.
    bool run(const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString path = binDir() + QLatin1Char('/') + program;
        if (::geteuid() == 0)
            process.start(QStringLiteral("setpriv"),
                          QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                      QStringLiteral("--clear-groups"), path} +
                              arguments);
        else
            process.start(path, arguments);
        const bool ok =
            process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        output_ += QString::fromLocal8Bit(process.readAll());
        return ok;
    }

    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/zep-pg-XXXXXX")};
    QString options_;
    bool started_ = false;
    int databases_ = 0;
    QString output_;
};

} // namespace support
