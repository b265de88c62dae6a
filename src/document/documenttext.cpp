#include "document/documenttext.h"
#include "document/docnotes.h"
#include "document/documentfile.h"
#include "document/ocrreader.h"
#include "document/textquality.h"

namespace {

bool hasWords(const DocPage &page) { return !page.lines.isEmpty(); }

// Page `page` of `file` drawn and read by OCR; `page` stays as it is when OCR finds no word.
// True when it found words.
bool readByOcr(DocumentFile &file, OcrReader &ocr, const TextReading &how, const StopCheck &stop, DocPage &page,
               QString &note) {
    if (how.ocrStarting)
        how.ocrStarting(page.number);
    const QImage image = file.renderPageAtDpi(page.number, how.ocrDpi, stop);
    if (image.isNull() || page.size.isEmpty())
        return false;
    // The drawing may have been made smaller than asked, to keep within its pixel limit.
    const double dpi = 72.0 * image.width() / page.size.width();
    OcrReader::Result read = ocr.read(image, dpi, page.number, stop);
    if (read.timedOut)
        note = docnote::tooSlow();
    if (!hasWords(read.page))
        return false;
    read.page.size = page.size;
    page = std::move(read.page);
    return true;
}

} // namespace

DocText ReadDocumentText(DocumentFile &file, OcrReader *ocr, const TextReading &how, const StopCheck &stop) {
    DocText text;
    if (file.pageCount() < 1) {
        text.note = file.note();
        return text;
    }
    bool anyOcr = false;
    int ocrPages = 0;
    const int pages = std::min(file.pageCount(), how.maxPages);
    for (int number = 1; number <= pages && !(stop && stop()); ++number) {
        DocPage page = file.textPage(number, stop);
        if (!IsUsableText(page) && ocrPages < how.maxOcrPages) {
            if (ocr && ocr->available()) {
                ++ocrPages;
                anyOcr = readByOcr(file, *ocr, how, stop, page, text.note) || anyOcr;
            } else {
                text.note = docnote::noOcrData();
            }
        }
        text.pages.append(std::move(page));
    }
    if (anyOcr)
        text.source = DocSource::Ocr;
    else if (std::any_of(text.pages.cbegin(), text.pages.cend(), hasWords))
        text.source = DocSource::Text;
    return text;
}
