#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <array>

// SHA-256 of data handed in pieces, by OpenSSL's libcrypto, which uses the processor's SHA
// instructions where it has them (several times the speed of a plain implementation: the
// backup, verify --hash and export read every stored file through it).
class Sha256 {
public:
    using Digest = std::array<char, 32>;
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView data);
    // The digest of everything added; the object then starts again empty.
    Digest result();
    // The same in lower-case hex.
    QByteArray hexResult();
    // The hex digest of `data` alone.
    static QByteArray hex(QByteArrayView data);

private:
    struct evp_md_ctx_st *ctx_;
};
