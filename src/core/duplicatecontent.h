#pragma once
#include "db/den_data.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

struct ZepContext;
struct sql_data;

// Content registered already: a file about to be registered whose SHA-256 the register holds for
// a stored document (SD_FILE), or that another file of the same run has. Documents registered
// before the register kept hashes (and not given one by record-hashes since) are not found.

// A document whose stored file has a given content.
struct RegisteredCopy {
    qint64 sdid = 0;
    QString fdte; // its registration date
    bool deleted = false;
};

// "管理No 123 (2026/12/01)", with " 削除済み" after the date for a deleted document.
QString RegisteredCopyText(const RegisteredCopy &copy);

// The documents whose recorded SHA-256 is one of `hashes` (lower-case hex), by hash, each list in
// SDID order; one query per 500 hashes. `ok` is false when the register could not be asked (a
// register without SD_FILE, say): then nothing is found.
QHash<QByteArray, QList<RegisteredCopy>> RegisteredWithContent(sql_data &s, const QList<QByteArray> &hashes,
                                                               bool *ok = nullptr);

// The line that names them: 「登録済みと同じ内容: 管理No 123 (2026/12/01)」, several joined by "、";
// empty for none.
QString RegisteredContentNote(const QList<RegisteredCopy> &copies);

// One file of a run whose content is registered already or is an earlier file's of the run.
struct DuplicateFile {
    QString name; // its name in the unprocessed folder
    QList<RegisteredCopy> registered;
    QString sameAs; // the first file of the run with the same content; empty when none came before
};

// The files of `pending` that a run would register (selected, with valid dates) whose content is
// registered already or is that of an earlier such file, in list order. Only those files are
// read; one that cannot be read is left to the run, which reports it.
QList<DuplicateFile> FindDuplicateContent(sql_data &s, const QList<den_data> &pending, const QString &nonPath);

// The question that names them (at most kNamedDuplicates lines, then how many more).
inline constexpr int kNamedDuplicates = 20;
QString DuplicateQuestion(const QList<DuplicateFile> &duplicates);

// Before a run: asks once, through ctx.ui->Confirm, whether to register such files anyway. True
// when there are none or the user agrees.
bool ConfirmDuplicateContent(ZepContext &ctx);
