/*
 * Feeds data piece by piece into one OpenSSL digest context, which the object creates, starts and
 * finally frees.
 */
#include "platform/sha256.h"
#include <openssl/evp.h>

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::addData(QByteArrayView data) { EVP_DigestUpdate(ctx_, data.data(), size_t(data.size())); }

Sha256::Digest Sha256::result() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_, reinterpret_cast<unsigned char *>(digest.data()), &length);
    // A finished context takes no more data until it is started again; without this the object
    // could not be reused.
    EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr);
    return digest;
}

QByteArray Sha256::hexResult() {
    const Digest digest = result();
    return QByteArray(digest.data(), qsizetype(digest.size())).toHex();
}

QByteArray Sha256::hex(QByteArrayView data) {
    Sha256 hash;
    hash.addData(data);
    return hash.hexResult();
}
