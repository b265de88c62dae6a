#pragma once
// A throwaway X server with a window manager, for the tests of where windows go: Xvfb on a
// display number it picks itself (-displayfd), openbox on it. Both are stopped when the object
// goes, also when a test failed. The programs are looked up on PATH; without them the tests
// that need a window manager are skipped.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace support {

class WmServer {
public:
    // True when Xvfb and openbox are installed.
    static bool available() {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
    }

    // A screen of `width` × `height` pixels.
    explicit WmServer(int width = 1280, int height = 1024) {
        if (!available() || !dir_.isValid())
            return;
        xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
        xvfb_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")});
        // Xvfb writes the number of the display it took, once it accepts clients.
        const QDeadlineTimer deadline(kStartTime);
        QByteArray number;
        while (!number.contains('\n') && !deadline.hasExpired() && xvfb_.state() != QProcess::NotRunning) {
            if (xvfb_.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1))))
                number += xvfb_.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            failure_ = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(xvfb_.readAllStandardError());
            return;
        }
        display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        // openbox runs its start-up command once it manages the screen.
        const QString ready = dir_.filePath(QStringLiteral("ready"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("HOME"), dir_.path()); // its settings and session files stay here
        openbox_.setProcessEnvironment(env);
        openbox_.setProcessChannelMode(QProcess::MergedChannels);
        openbox_.start(QStringLiteral("openbox"),
                       {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
        while (!QFile::exists(ready) && !deadline.hasExpired() && openbox_.state() != QProcess::NotRunning)
            QThread::msleep(20);
        started_ = QFile::exists(ready);
        if (!started_)
            failure_ = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(openbox_.readAll());
    }
    ~WmServer() {
        stop(openbox_);
        stop(xvfb_);
    }
    WmServer(const WmServer &) = delete;
    WmServer &operator=(const WmServer &) = delete;

    bool started() const { return started_; }
    // The display (":N") to give the windows.
    const QString &display() const { return display_; }
    // What went wrong when the server did not start.
    const QString &failure() const { return failure_; }

private:
    static constexpr int kStartTime = 10000;

    static void stop(QProcess &process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    QTemporaryDir dir_;
    QProcess xvfb_;
    QProcess openbox_;
    QString display_;
    QString failure_;
    bool started_ = false;
};

} // namespace support
