/*
 * Carries length-prefixed frames and open descriptors over a stream socket. A frame is a four-byte
 * length in the machine's own byte order, then its bytes; both directions loop, since one call may
 * move only part. A descriptor travels with one plain byte in the same stream, so the receiver
 * must call receiveDescriptor exactly where the sender called sendDescriptor. A read that is
 * stopped midway leaves the stream between frame boundaries, so the next receive would take
 * leftover bytes for a length.
 */
#include "document/readerchannel.h"
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace readerchannel {

namespace {

// Goes out in pieces of at most 1 MiB, so 2.5 MiB takes at least three calls. No stop check is
// asked here.
bool sendAll(int socket, const char *data, qint64 size) {
    while (size > 0) {
        // MSG_NOSIGNAL: a reader that has died is an error here, not a SIGPIPE.
        const ssize_t n = ::send(socket, data, size_t(std::min<qint64>(size, 1 << 20)), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Waits until `socket` has data; false when `stop` said so first.
bool waitReadable(int socket, const StopCheck &stop) {
    for (;;) {
        if (stop && stop())
            return false;
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, stop ? 20 : -1);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return true; // data, an end or an error: the read that follows tells
    }
}

enum class Read { Done, Closed, Stopped };

Read readAll(int socket, char *data, qint64 size, const StopCheck &stop) {
    while (size > 0) {
        if (!waitReadable(socket, stop))
            return Read::Stopped;
        // MSG_DONTWAIT keeps a false wake-up from poll from blocking here, where stop would go
        // unasked; EAGAIN leads back to the wait.
        const ssize_t n = ::recv(socket, data, size_t(std::min<qint64>(size, 1 << 20)), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return Read::Closed;
        data += n;
        size -= n;
    }
    return Read::Done;
}

} // namespace

bool send(int socket, const QByteArray &frame) {
    const quint32 size = quint32(frame.size());
    // Too large a frame is refused before its length is written, which keeps the stream in step.
    return frame.size() <= kMaxFrame && sendAll(socket, reinterpret_cast<const char *>(&size), sizeof size) &&
           sendAll(socket, frame.constData(), frame.size());
}

bool sendDescriptor(int socket, int fd) {
    // A stream socket needs at least one byte of ordinary data to carry a descriptor.
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    for (;;) {
        const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1;
    }
}

int receiveDescriptor(int socket) {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    // The descriptor arrives close-on-exec, so programs this process starts do not inherit it. The
    // caller owns it and has to close it.
    while ((n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    const cmsghdr *header = CMSG_FIRSTHDR(&message);
    if (n != 1 || !header || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS ||
        header->cmsg_len != CMSG_LEN(sizeof(int)))
        return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
    return fd;
}

Received receive(int socket, QByteArray &frame, const StopCheck &stop) {
    frame.clear();
    quint32 size = 0;
    Read read = readAll(socket, reinterpret_cast<char *>(&size), sizeof size, stop);
    if (read == Read::Done) {
        // Checked before the resize, so a garbled length cannot ask for up to 4 GiB of memory.
        if (size > kMaxFrame)
            return Received::Closed;
        frame.resize(qsizetype(size));
        read = readAll(socket, frame.data(), size, stop);
    }
    // Unless the result is Frame, `frame` may be empty or only partly filled.
    if (read == Read::Stopped)
        return Received::Stopped;
    return read == Read::Done ? Received::Frame : Received::Closed;
}

} // namespace readerchannel
