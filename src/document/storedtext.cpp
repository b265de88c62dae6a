#include "document/storedtext.h"
#include "document/documentfile.h"
#include "document/documenttext.h"

namespace {

// Pages read of one document: enough for a search to find what a document is about, bounded
// for a long one.
constexpr int kPages = 30;
// Of those, pages that may go to OCR (several seconds each).
constexpr int kOcrPages = 3;

} // namespace

StoredText ReadStoredText(const QString &path, OcrReader *ocr, DocText &text, QString *why, const StopCheck &stop) {
    DocumentOptions options;
    options.followLinks = false;
    DocumentFile file(path, options, stop);
    text = DocText();
    if (file.kind() == DocKind::Other)
        return StoredText::NoDocument;
    if (file.kind() == DocKind::Unreadable || file.pageCount() == 0) {
        if (why)
            *why = file.note();
        return StoredText::Unreadable;
    }
    TextReading how;
    how.maxPages = kPages;
    how.maxOcrPages = ocr ? kOcrPages : 0;
    text = ReadDocumentText(file, ocr, how, stop);
    return StoredText::Read;
}
