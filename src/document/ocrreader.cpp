#include "document/ocrreader.h"
#include "document/textlines.h"
#include <QFile>
#include <QTransform>
#include <mutex>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace {

// Tesseract asks for OpenMP threads with explicit counts, which only OMP_THREAD_LIMIT caps, and
// that is read when the OpenMP library loads, long before main(). No nested level allowed at
// all makes every parallel region run on the calling thread alone.
void oneThreadOnly() {
    static std::once_flag once;
    std::call_once(once, [] { omp_set_max_active_levels(0); });
}

bool cancelRequested(void *stop, int) { return (*static_cast<BoundedStop *>(stop))(); }

// Tesseract's words, as runs of characters without a space: it splits Japanese into words of a
// character or two but leaves the space out between them in its line's text, which is where
// the words of the page really break. Boxes in points (`points` per pixel).
QVector<DocWord> wordsOf(tesseract::TessBaseAPI &api, double points) {
    QVector<DocWord> words;
    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return words;
    QString line;
    qsizetype at = 0;
    bool joins = false; // the word goes on the previous run
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            line = QString::fromUtf8(text.get());
            at = 0;
            joins = false;
        }
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        const QString word = QString::fromUtf8(text.get()).trimmed();
        int left = 0, top = 0, right = 0, bottom = 0;
        if (word.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) {
            joins = false;
            continue;
        }
        const qsizetype found = line.indexOf(word, at);
        joins = joins && found == at;
        at = found < 0 ? at : found + word.size();
        const QRectF box(left * points, top * points, (right - left) * points, (bottom - top) * points);
        if (joins) {
            words.last().text += word;
            words.last().box = words.last().box.united(box);
        } else {
            words.append({word, box});
        }
        joins = true;
    } while (it->Next(tesseract::RIL_WORD));
    return words;
}

bool loaded(tesseract::TessBaseAPI &api, const char *language) {
    std::vector<std::string> languages;
    api.GetLoadedLanguagesAsVector(&languages);
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

} // namespace

OcrReader::OcrReader(const QString &dataPath) : dataPath_(dataPath) {}

OcrReader::~OcrReader() {
    if (api_)
        api_->End();
    if (osd_)
        osd_->End();
}

bool OcrReader::available() {
    if (state_ != State::Unknown)
        return state_ == State::Ready;
    oneThreadOnly();
    state_ = State::Missing;
    const QByteArray path = QFile::encodeName(dataPath_);
    const char *pathArg = dataPath_.isEmpty() ? nullptr : path.constData();
    for (const char *languages : {"jpn+eng", "jpn"}) {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        api->SetVariable("debug_file", "/dev/null"); // its complaints go nowhere
        if (api->Init(pathArg, languages) == 0 && loaded(*api, "jpn")) {
            api->SetPageSegMode(tesseract::PSM_AUTO);
            api_ = std::move(api);
            state_ = State::Ready;
            break;
        }
        api->End();
    }
    return state_ == State::Ready;
}

int OcrReader::turnOf(const QImage &gray, double dpi) {
    if (!osdTried_) {
        osdTried_ = true;
        const QByteArray path = QFile::encodeName(dataPath_);
        auto osd = std::make_unique<tesseract::TessBaseAPI>();
        osd->SetVariable("debug_file", "/dev/null");
        if (osd->Init(dataPath_.isEmpty() ? nullptr : path.constData(), "osd") == 0 && loaded(*osd, "osd")) {
            osd->SetPageSegMode(tesseract::PSM_OSD_ONLY);
            osd_ = std::move(osd);
        } else {
            osd->End();
        }
    }
    if (!osd_)
        return 0;
    osd_->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    osd_->SetSourceResolution(int(dpi + 0.5));
    int degrees = 0;
    float confidence = 0;
    const char *script = nullptr;
    float scriptConfidence = 0;
    const bool found = osd_->DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
    osd_->Clear();
    return found && confidence >= kTurnConfidence && degrees % 90 == 0 ? (degrees % 360 + 360) % 360 : 0;
}

OcrReader::Result OcrReader::read(const QImage &image, double dpi, int number, const StopCheck &stop) {
    Result result;
    result.page.number = number;
    result.page.size = QSizeF(image.size()) * (72.0 / dpi);
    if (image.isNull() || !available())
        return result;
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // A page scanned sideways or upside down is read turned upright.
    result.page.turn = turnOf(gray, dpi);
    if (result.page.turn) {
        gray = gray.transformed(QTransform().rotate(-result.page.turn));
        result.page.size = QSizeF(gray.size()) * (72.0 / dpi);
    }
    api_->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    api_->SetSourceResolution(int(dpi + 0.5));

    BoundedStop bounded(stop, kPageTimeLimitMs);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = cancelRequested;
    monitor.cancel_this = &bounded;
    monitor.set_deadline_msecs(int(kPageTimeLimitMs));
    const bool done = api_->Recognize(&monitor) == 0;
    result.stopped = bounded.stopped();
    result.timedOut = bounded.timedOut() || (!done && !result.stopped);
    if (!done || result.stopped || result.timedOut) {
        api_->Clear();
        return result;
    }

    result.page.lines = GroupLines(wordsOf(*api_, 72.0 / dpi));
    api_->Clear();
    return result;
}
