#pragma once
#include "document/stopcheck.h"
#include <QByteArray>

// The exchange between a DocumentFile and a reader process (zep-docread) over a stream socket:
// frames of a length and that many bytes, written with QDataStream. Each request is answered by
// one frame, in order, except Close. A reader serves one document at a time and may serve
// another one after it.
namespace readerchannel {

// What a request asks for; each is followed by the page (from 1) and one number.
enum class Ask : quint8 {
    Open = 1,     // the document whose descriptor follows (sendDescriptor): what it found in it
    PageSize = 2, // the page's size in points
    Draw = 3,     // the page drawn at the number's pixels per point
    Words = 4,    // the words of the page's text layer
    Close = 5,    // let the document go (no answer)
};

// Largest frame taken: a drawn page is at most 40 million pixels of four bytes.
constexpr qint64 kMaxFrame = 256 * 1024 * 1024;

// Writes one frame; false when the other side is gone.
bool send(int socket, const QByteArray &frame);

// Passes the open descriptor `fd` to the other side (which gets a descriptor of its own of the
// same open file); false when that fails.
bool sendDescriptor(int socket, int fd);
// Takes a descriptor passed by sendDescriptor: it, or -1.
int receiveDescriptor(int socket);

enum class Received { Frame, Closed, Stopped };
// Reads one frame into `frame`, asking `stop` about every 20 ms while waiting (empty: waits as
// long as it takes). Closed: the other side ended, or sent no frame this side takes.
Received receive(int socket, QByteArray &frame, const StopCheck &stop = {});

} // namespace readerchannel
