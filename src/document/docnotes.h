#pragma once
#include <QString>

// The short notes a preview pane shows in place of a page, and what the text reader says when
// it reads nothing. One home for their wording.
namespace docnote {

// A file of a kind that is not shown (shown with its name).
inline QString cannotPreview() { return QStringLiteral("プレビューできません"); }
// The file is gone or cannot be read.
inline QString cannotOpen() { return QStringLiteral("ファイルを開けないため、プレビューできません"); }
// A PDF or an image that does not read as one.
inline QString damaged() { return QStringLiteral("ファイルが壊れているため、プレビューできません"); }
// A PDF that asks for a password.
inline QString encrypted() { return QStringLiteral("暗号化されているため、プレビューできません"); }
// An image larger than the pixels the preview allows.
inline QString tooLarge() { return QStringLiteral("画像が大きすぎるため、プレビューできません"); }
// A PDF without a page.
inline QString noPages() { return QStringLiteral("ページがないため、プレビューできません"); }
// Drawing or reading a page took longer than allowed.
inline QString tooSlow() { return QStringLiteral("時間がかかりすぎるため、中止しました"); }
// Text reading: a scan while Tesseract's Japanese data is missing.
inline QString noOcrData() { return QStringLiteral("日本語OCRデータがないため、スキャン画像は読み取れません"); }

} // namespace docnote
