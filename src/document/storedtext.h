#pragma once
#include "core/doctext.h"
#include "document/stopcheck.h"
#include <QString>

class OcrReader;

// How a stored file was read for the register's text.
enum class StoredText { Read, NoDocument, Unreadable };

// Reads the text of the stored file `path` for the register: the text layer of its pages (a
// bounded number, without following a symbolic link), OCR of a few pages without one when `ocr`
// is given. A file that is no document (neither PDF nor image) gives no text (NoDocument); one
// that cannot be opened is Unreadable, with the reason in `why`.
StoredText ReadStoredText(const QString &path, OcrReader *ocr, DocText &text, QString *why = nullptr,
                          const StopCheck &stop = {});
