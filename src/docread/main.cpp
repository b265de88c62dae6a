// zep-docread: reads documents for the program, in a process of its own, so that a file that
// takes too long to draw or read can be stopped by ending the process, and a file that crashes a
// decoder crashes this process only. Started by DocumentFile (document/documentfile.h), never by
// hand: descriptor 0 is a stream socket that carries the requests, the answers and the
// descriptors of the documents, which the program has opened and checked
// (document/readerchannel.h). One document at a time; ends when the socket closes.
#include "docread/documentreader.h"
#include "document/readerchannel.h"
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kChannel = 0;

// The document being read: the file on its descriptor and the reader over it.
struct Open {
    QFile file;
    std::unique_ptr<DocumentReader> reader;
};

// Takes the descriptor that follows an Open request; null when none came.
std::unique_ptr<Open> openPassed() {
    const int fd = readerchannel::receiveDescriptor(kChannel);
    if (fd < 0)
        return nullptr;
    auto open = std::make_unique<Open>();
    // The descriptor shares its offset with the program's and earlier readers': from the start.
    if (::lseek(fd, 0, SEEK_SET) != 0 || !open->file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        open->reader = std::make_unique<DocumentReader>(nullptr);
    } else {
        open->reader = std::make_unique<DocumentReader>(&open->file);
    }
    return open;
}

QByteArray openAnswer(const DocumentReader &reader) {
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << qint32(reader.kind()) << qint32(reader.pageCount()) << reader.note();
    return frame;
}

QByteArray pageSizeAnswer(const DocumentReader &reader, int page) {
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << reader.pageSize(page);
    return frame;
}

// The image's pixels as they are in memory, with its size and format.
QByteArray drawAnswer(DocumentReader &reader, int page, double scale) {
    const QImage image = reader.draw(page, scale);
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << reader.note() << qint32(image.width()) << qint32(image.height()) << qint32(image.format())
        << qint64(image.bytesPerLine());
    out.writeRawData(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
    return frame;
}

QByteArray wordsAnswer(DocumentReader &reader, int page) {
    const QVector<DocWord> words = reader.words(page);
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << qint32(words.size());
    for (const DocWord &word : words)
        out << word.text << word.box;
    return frame;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv); // for the image plugins
    std::unique_ptr<Open> open;
    QByteArray request;
    while (readerchannel::receive(kChannel, request) == readerchannel::Received::Frame) {
        QDataStream in(request);
        quint8 ask = 0;
        qint32 page = 0;
        double number = 0;
        in >> ask >> page >> number;
        const readerchannel::Ask what = readerchannel::Ask(ask);
        if (what == readerchannel::Ask::Close) {
            open.reset();
            continue;
        }
        if (what == readerchannel::Ask::Open) {
            open.reset();
            open = openPassed();
            if (!open)
                return 2;
        }
        if (!open)
            return 2;
        QByteArray answer;
        switch (what) {
        case readerchannel::Ask::Open:
            answer = openAnswer(*open->reader);
            break;
        case readerchannel::Ask::PageSize:
            answer = pageSizeAnswer(*open->reader, page);
            break;
        case readerchannel::Ask::Draw:
            answer = drawAnswer(*open->reader, page, number);
            break;
        case readerchannel::Ask::Words:
            answer = wordsAnswer(*open->reader, page);
            break;
        default:
            return 2;
        }
        if (!readerchannel::send(kChannel, answer))
            return 1;
    }
    return 0;
}
