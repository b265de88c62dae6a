// zep-docread: reads one document for the program, in a process of its own, so that a file
// that takes too long to draw or read can be stopped by ending the process, and a file that
// crashes a decoder crashes this process only. Started by DocumentFile (document/documentfile.h),
// never by hand: the document is open on descriptor 3, and descriptor 0 is a stream socket
// that carries the requests and the answers (document/readerchannel.h).
#include "docread/documentreader.h"
#include "document/readerchannel.h"
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kChannel = 0;
constexpr int kDocument = 3;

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
    // A program that ends while this reader works on a page ends the reader too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication app(argc, argv); // for the image plugins
    // The descriptor may come from an earlier reader that left its offset anywhere.
    QFile document;
    if (::lseek(kDocument, 0, SEEK_SET) != 0 ||
        !document.open(kDocument, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return 2;
    DocumentReader reader(&document);

    QByteArray opened;
    QDataStream out(&opened, QIODevice::WriteOnly);
    out << qint32(reader.kind()) << qint32(reader.pageCount()) << reader.note();
    if (!readerchannel::send(kChannel, opened))
        return 1;
    QByteArray request;
    while (readerchannel::receive(kChannel, request) == readerchannel::Received::Frame) {
        QDataStream in(request);
        quint8 ask = 0;
        qint32 page = 0;
        double number = 0;
        in >> ask >> page >> number;
        QByteArray answer;
        switch (readerchannel::Ask(ask)) {
        case readerchannel::Ask::PageSize:
            answer = pageSizeAnswer(reader, page);
            break;
        case readerchannel::Ask::Draw:
            answer = drawAnswer(reader, page, number);
            break;
        case readerchannel::Ask::Words:
            answer = wordsAnswer(reader, page);
            break;
        default:
            return 2;
        }
        if (!readerchannel::send(kChannel, answer))
            return 1;
    }
    return 0;
}
