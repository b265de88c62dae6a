#pragma once
#include "document/stopcheck.h"
#include <QByteArray>

// The exchange between a DocumentFile and its reader process (zep-docread) over a stream socket:
// frames of a length and that many bytes, written with QDataStream. The reader first sends what
// it found in the file, then answers each request with one frame, in order.
namespace readerchannel {

// What a request asks for; each is followed by the page (from 1) and one number.
enum class Ask : quint8 {
    PageSize = 1, // the page's size in points
    Draw = 2,     // the page drawn at the number's pixels per point
    Words = 3,    // the words of the page's text layer
};

// Largest frame taken: a drawn page is at most 40 million pixels of four bytes.
constexpr qint64 kMaxFrame = 256 * 1024 * 1024;

// Writes one frame; false when the other side is gone.
bool send(int socket, const QByteArray &frame);

enum class Received { Frame, Closed, Stopped };
// Reads one frame into `frame`, asking `stop` about every 20 ms while waiting (empty: waits as
// long as it takes). Closed: the other side ended, or sent no frame this side takes.
Received receive(int socket, QByteArray &frame, const StopCheck &stop = {});

} // namespace readerchannel
