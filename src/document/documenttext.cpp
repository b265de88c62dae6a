#include "document/documenttext.h"
#include "document/docnotes.h"
#include "document/documentfile.h"
#include "document/ocrreader.h"
#include "document/textquality.h"
#include <cmath>

namespace {

bool hasWords(const DocPage &page) { return !page.lines.isEmpty(); }

// The first reason text is missing is the one told.
void noteOnce(QString &note, const QString &reason) {
    if (note.isEmpty())
        note = reason;
}

// Page `page` of `file` drawn and read by OCR; the reading replaces `page` when it finds what
// the text layer lacks (textquality.h). True when it did.
bool readByOcr(DocumentFile &file, OcrReader &ocr, const TextReading &how, const StopCheck &stop, DocPage &page,
               QString &note) {
    if (page.size.isEmpty())
        return false;
    if (how.ocrStarting)
        how.ocrStarting(page.number);
    const double pixels = page.size.width() * page.size.height() * std::pow(how.ocrDpi / 72.0, 2);
    const double bounded = pixels > how.maxOcrPixels ? how.ocrDpi * std::sqrt(how.maxOcrPixels / pixels) : how.ocrDpi;
    const QImage image = file.renderPageAtDpi(page.number, bounded, stop);
    if (image.isNull()) {
        noteOnce(note, file.note());
        return false;
    }
    // The drawing may have been made smaller than asked, to keep within its pixel limit.
    const double dpi = 72.0 * image.width() / page.size.width();
    OcrReader::Result read = ocr.read(image, dpi, page.number, stop);
    if (read.timedOut)
        noteOnce(note, docnote::tooSlow());
    if (!hasWords(read.page) || !QualityOf(page).replacedBy(QualityOf(read.page)))
        return false;
    // The drawn page's size, upright as the page was read.
    read.page.size = read.page.turn % 180 ? page.size.transposed() : page.size;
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
        // A page whose text layer took too long (or broke its reader) would take as long to draw.
        const bool unread = file.kind() == DocKind::Pdf && !file.note().isEmpty();
        if (unread)
            noteOnce(text.note, file.note());
        if (!unread && !IsUsableText(page) && ocrPages < how.maxOcrPages) {
            if (ocr && ocr->available()) {
                ++ocrPages;
                anyOcr = readByOcr(file, *ocr, how, stop, page, text.note) || anyOcr;
            } else {
                noteOnce(text.note, docnote::noOcrData());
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
