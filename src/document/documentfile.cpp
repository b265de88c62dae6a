#include "document/documentfile.h"
#include "document/docnotes.h"
#include "document/readerchannel.h"
#include "document/textlines.h"
#include "platform/fileops.h"
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <csignal>
#include <functional>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The reader program: beside this program, else where the build made it (tests, benchmarks).
QByteArray readerProgram() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/zep-docread");
    if (QFileInfo(beside).isExecutable())
        return QFile::encodeName(beside);
    return QByteArrayLiteral(ZEP_DOCREAD_BUILT);
}

QByteArray request(readerchannel::Ask what, int page, double number = 0) {
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint8(what) << qint32(page) << number;
    return frame;
}

// The image of a drawing answer: its pixels copied line by line into an image of their own.
QImage imageOf(QDataStream &in, qsizetype bytesLeft) {
    qint32 width = 0, height = 0, format = 0;
    qint64 bytesPerLine = 0;
    in >> width >> height >> format >> bytesPerLine;
    if (in.status() != QDataStream::Ok || width <= 0 || height <= 0 || format <= QImage::Format_Invalid ||
        format >= QImage::NImageFormats || qint64(width) * height > DocumentFile::kMaxPagePixels)
        return {};
    QImage image(width, height, QImage::Format(format));
    const qint64 line = std::min<qint64>(bytesPerLine, image.bytesPerLine());
    if (image.isNull() || bytesPerLine < line || bytesLeft < bytesPerLine * height)
        return {};
    for (int y = 0; y < height; ++y) {
        if (in.readRawData(reinterpret_cast<char *>(image.scanLine(y)), int(line)) != line ||
            in.skipRawData(int(bytesPerLine - line)) != bytesPerLine - line)
            return {};
    }
    return image;
}

// A reader process and the socket to it.
struct Reader {
    pid_t pid = -1;
    int socket = -1;
};

// Readers that served a document and wait for the next one: starting a process costs more than
// reading a small document, and a program reads one document after another.
class ReaderPool {
public:
    ~ReaderPool();
    Reader take(); // an idle reader, or none
    void giveBack(const Reader &reader);

private:
    static constexpr size_t kIdleReaders = 2;
    QMutex mutex_;
    std::vector<Reader> idle_;
};

Reader startReaderProcess() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves the copy open across exec; every other descriptor of ours closes there.
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const QByteArray program = readerProgram();
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (spawned != 0) {
        ::close(pair[0]);
        return {};
    }
    return {pid, pair[0]};
}

void endReaderProcess(const Reader &reader) {
    if (reader.socket >= 0)
        ::close(reader.socket);
    if (reader.pid > 0) {
        ::kill(reader.pid, SIGKILL);
        while (::waitpid(reader.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

ReaderPool::~ReaderPool() {
    for (const Reader &reader : idle_)
        endReaderProcess(reader);
}

Reader ReaderPool::take() {
    QMutexLocker lock(&mutex_);
    if (idle_.empty())
        return {};
    const Reader reader = idle_.back();
    idle_.pop_back();
    return reader;
}

void ReaderPool::giveBack(const Reader &reader) {
    QMutexLocker lock(&mutex_);
    if (idle_.size() < kIdleReaders) {
        idle_.push_back(reader);
        return;
    }
    lock.unlock();
    endReaderProcess(reader);
}

ReaderPool &readers() {
    static ReaderPool pool;
    return pool;
}

} // namespace

DocumentFile::DocumentFile(const QString &path, const Options &options, const StopCheck &stop)
    : path_(path), options_(options) {
    fd_ = platform::openRegularFile(path, options.followLinks);
    if (fd_ < 0) {
        note_ = docnote::cannotOpen();
        return;
    }
    BoundedStop bounded(stop, options_.pageTimeLimitMs);
    if (!startReader(std::ref(bounded))) {
        interrupted_ = bounded.stopped();
        if (!interrupted_)
            note_ = bounded.timedOut() ? docnote::tooSlow() : docnote::cannotOpen();
    }
}

DocumentFile::~DocumentFile() {
    // A reader that is not in the middle of anything serves the next document.
    if (socket_ >= 0 && readerchannel::send(socket_, request(readerchannel::Ask::Close, 0))) {
        readers().giveBack({reader_, socket_});
        socket_ = -1;
        reader_ = -1;
    }
    endReader();
    if (fd_ >= 0)
        ::close(fd_);
}

bool DocumentFile::fail(const QString &note) {
    note_ = note;
    return false;
}

// Hands a reader the checked descriptor and takes what it found in the file: an idle reader
// when there is one, else a new one (also when the idle one turns out to have died). The first
// opening sets the kind and the pages; a later one (after a page that was stopped) finds the same.
bool DocumentFile::startReader(const StopCheck &stop) {
    for (const bool idle : {true, false}) {
        const Reader reader = idle ? readers().take() : startReaderProcess();
        if (reader.pid < 0)
            continue;
        reader_ = reader.pid;
        socket_ = reader.socket;
        QByteArray frame;
        const bool sent = readerchannel::send(socket_, request(readerchannel::Ask::Open, 0)) &&
                          readerchannel::sendDescriptor(socket_, fd_);
        const readerchannel::Received got =
            sent ? readerchannel::receive(socket_, frame, stop) : readerchannel::Received::Closed;
        if (got == readerchannel::Received::Frame) {
            if (kind_ == DocKind::Unreadable) {
                qint32 kind = 0, pages = 0;
                QDataStream in(frame);
                in >> kind >> pages >> note_;
                kind_ =
                    kind >= int(DocKind::Unreadable) && kind <= int(DocKind::Other) ? DocKind(kind) : DocKind::Other;
                pageCount_ = std::max(0, pages);
            }
            return true;
        }
        endReader();
        if (got == readerchannel::Received::Stopped)
            return false;
    }
    return false;
}

// Ends the reader at once, whatever it is doing.
void DocumentFile::endReader() {
    endReaderProcess({reader_, socket_});
    socket_ = -1;
    reader_ = -1;
}

DocumentFile::Asked DocumentFile::ask(const QByteArray &question, QByteArray &answer, const StopCheck &stop) {
    // Passed on by reference: the check remembers whether it stopped or ran out of time.
    BoundedStop bounded(stop, options_.pageTimeLimitMs);
    bool sent = reader_ > 0 && readerchannel::send(socket_, question);
    if (!sent && !bounded()) {
        // The reader was ended (a page stopped before this one) or has died: a new one.
        endReader();
        sent = startReader(std::ref(bounded)) && readerchannel::send(socket_, question);
    }
    if (sent && readerchannel::receive(socket_, answer, std::ref(bounded)) == readerchannel::Received::Frame)
        return Asked::Answered;
    endReader();
    if (bounded.stopped())
        return Asked::Stopped;
    // Out of time, or the reader died on the page (a decoder that crashed on it).
    fail(bounded.timedOut() ? docnote::tooSlow() : docnote::damaged());
    return Asked::Failed;
}

QSizeF DocumentFile::pageSize(int page) {
    if (page < 1 || page > pageCount_)
        return {};
    const auto known = sizes_.constFind(page);
    if (known != sizes_.constEnd())
        return *known;
    QByteArray answer;
    if (ask(request(readerchannel::Ask::PageSize, page), answer, {}) != Asked::Answered)
        return {};
    QSizeF size;
    QDataStream in(answer);
    in >> size;
    sizes_.insert(page, size);
    return size;
}

QImage DocumentFile::renderPage(int page, int width, const StopCheck &stop) {
    if (page < 1 || page > pageCount_ || width < 1)
        return {};
    const QSizeF size = pageSize(page);
    if (size.isEmpty())
        return fail(docnote::damaged()), QImage();
    return render(page, std::min(width, kMaxWidth) / size.width(), stop);
}

QImage DocumentFile::renderPageAtDpi(int page, double dpi, const StopCheck &stop) {
    const double scale = dpi / 72.0;
    if (page < 1 || page > pageCount_ || !(scale > 0))
        return {};
    return render(page, scale, stop);
}

QImage DocumentFile::render(int page, double scale, const StopCheck &stop) {
    QByteArray answer;
    if (ask(request(readerchannel::Ask::Draw, page, scale), answer, stop) != Asked::Answered)
        return {};
    QDataStream in(answer);
    QString note;
    in >> note;
    const QImage image = imageOf(in, answer.size());
    note_ = image.isNull() && note.isEmpty() ? docnote::damaged() : note;
    return image;
}

DocPage DocumentFile::textPage(int page, const StopCheck &stop) {
    DocPage result;
    result.number = page;
    result.size = pageSize(page);
    if (kind_ != DocKind::Pdf || result.size.isEmpty())
        return result;
    QByteArray answer;
    if (ask(request(readerchannel::Ask::Words, page), answer, stop) != Asked::Answered)
        return result;
    QDataStream in(answer);
    qint32 count = 0;
    in >> count;
    QVector<DocWord> words;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        DocWord word;
        in >> word.text >> word.box;
        words.append(word);
    }
    if (in.status() != QDataStream::Ok)
        return fail(docnote::damaged()), result;
    note_.clear();
    result.lines = GroupLines(std::move(words));
    return result;
}
