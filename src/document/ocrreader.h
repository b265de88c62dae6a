#pragma once
#include "core/doctext.h"
#include "document/stopcheck.h"
#include <QImage>
#include <QString>
#include <memory>

namespace tesseract {
class TessBaseAPI;
}

// Reads the words of a page image with Tesseract: Japanese data ("jpn"), with English ("eng")
// when it is there too; a page scanned sideways or upside down is turned upright first, when
// Tesseract's orientation data ("osd") is there. Tesseract runs on the calling thread alone (its OpenMP threads are
// turned off for the whole process: on a busy machine they made a page several times slower).
// Not thread-safe: one thread uses one reader.
class OcrReader {
public:
    // Time allowed for recognising one page.
    static constexpr qint64 kPageTimeLimitMs = 60'000;

    // Uses the trained data in the folder `dataPath`; an empty path: Tesseract's own place.
    explicit OcrReader(const QString &dataPath = {});
    ~OcrReader();
    OcrReader(const OcrReader &) = delete;
    OcrReader &operator=(const OcrReader &) = delete;

    // True when the Japanese data could be loaded (loads it on the first call).
    bool available();

    struct Result {
        DocPage page;          // the words found, in lines, boxes in points
        bool stopped = false;  // the stop check ended it: no words
        bool timedOut = false; // the time limit ended it: no words
    };
    // The words of `image`, page `number` drawn at `dpi` dots per inch: runs of characters
    // without a space, in lines (textlines.h). All words are kept, however unsure Tesseract
    // is of them: it rates parts of amounts and registration numbers on a photographed receipt
    // as low as seals and rules read as letters.
    Result read(const QImage &image, double dpi, int number, const StopCheck &stop = {});

private:
    // How far the page in `gray` is turned clockwise (0, 90, 180 or 270), by Tesseract's
    // orientation data ("osd"); 0 when that is missing or unsure.
    int turnOf(const QImage &gray, double dpi);
    // Below this Tesseract's orientation is a guess (a page of a few words); the page is read as it is.
    static constexpr float kTurnConfidence = 2.0f;

    QString dataPath_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    std::unique_ptr<tesseract::TessBaseAPI> osd_;
    bool osdTried_ = false;
    enum class State { Unknown, Ready, Missing } state_ = State::Unknown;
};
