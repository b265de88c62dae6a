#pragma once
#include "core/doctext.h"
#include "document/stopcheck.h"
#include <functional>

class DocumentFile;
class OcrReader;

// How much of a document is read for its text.
struct TextReading {
    int maxPages = 3;    // the first pages only: what suggestions need is on them
    int maxOcrPages = 1; // of those, how many may go to OCR (a few seconds each)
    double ocrDpi = 200; // resolution a page is drawn at for OCR, lowered where the page would
                         // have more than maxOcrPixels (A4 at 300 dpi has 8.7 million)
    qint64 maxOcrPixels = 12'000'000;
    // Called on the reading thread just before a page goes to OCR (may be empty).
    std::function<void(int page)> ocrStarting;
};

// The text of `file`'s first pages: each page's text layer where it is usable (textquality.h),
// else the page drawn and read by `ocr` (none: no OCR), which replaces the layer when it finds
// what the layer lacks. The source is Ocr when any page was read by OCR, Text when the text
// layer gave words, None otherwise. The note says why text is missing: the file's own note,
// the missing Japanese OCR data, a page that took too long (its text layer, which then goes to
// no OCR, or its OCR). A stopped reading returns what was read before it stopped.
DocText ReadDocumentText(DocumentFile &file, OcrReader *ocr, const TextReading &how = {}, const StopCheck &stop = {});
