#pragma once
#include "db/den_data.h"
#include <QString>

struct ZepContext;

class SqlDialect;

enum class DeleteOutcome {
    Declined,
    UpdateFailed,
    ChangedElsewhere,
    MoveFailed,
    Deleted,
    Unsettled, // the commit's answer was lost and the register could not be read again
};

// The UPDATE that marks document `sdid` deleted on `day` (its first ten characters,
// yyyy/mm/dd).
QString DeleteStatement(qint64 sdid, const QString &day);
// The same for the row `read` was read from, under RowAsRead: on PostgreSQL it marks the row
// only while it still holds the values read.
QString DeleteStatement(const SqlDialect &dialect, const den_data &read, const QString &day);

// データの削除 of one stored document: asks SFNA + "を削除しますか？", marks the row deleted
// and moves its file from the saved folder to the deleted folder under the same name, never
// replacing a file there. All or nothing: the row change is held in a transaction until the
// file has moved, so when the move fails the row keeps its FDEL and CDTE and the file stays
// where it was ("データの移動に失敗しました"); when the commit fails after the move, the file
// is moved back ("削除できませんでした"). When the commit's answer is lost (a connection cut,
// a disk I/O error), the row is read again: a row marked deleted keeps its file in the deleted
// folder ("データ削除完了"), a live one gets it back; a register that cannot be read leaves the
// file in the deleted folder and says so. A row that another PC deleted or changed since it was
// read is left alone and its file stays ("他の端末で変更されています"). Every message carries
// the caption "データの削除".
DeleteOutcome DeleteDocument(ZepContext &ctx, const den_data &rec, const QString &day);
