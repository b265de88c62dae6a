#pragma once
#include "core/filestamp.h"
#include "db/den_data.h"
#include "db/result_list.h"
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

struct ZepContext;
struct sql_data;

// The change check: makes the stamp of every record's file in the saved folder and sets
// `changed` when it differs from the recorded FTSP, or when the file's size (from the same
// stat call) differs from the size recorded for its SDID in `recordedSizes` (documents
// without a recorded size are judged by the stamp alone). `progress` (may be empty) is called
// after every record with its number from 1 and the count; the caller decides how often
// it shows it.
void CheckTimeStamps(ResultList &list, const QString &dataPathSetting, const QHash<qint64, qint64> &recordedSizes,
                     const std::function<void(int i, int n)> &progress);
void CheckTimeStamps(ResultList &list, const QString &dataPathSetting,
                     const std::function<void(int i, int n)> &progress);

// The recorded file sizes of the listed documents, read with one query (empty when the
// register keeps none).
QHash<qint64, qint64> RecordedSizesOf(sql_data &s, const ResultList &list);

// "ﾁｪｯｸ中 ( i / n )" for the status bar.
QString CheckProgressText(int i, int n);

// Releases the change of result row `index`: asks, then records the file's current stamp
// and today as the change date and writes the record; the file's size and SHA-256 as it now
// is are recorded too. Nothing happens while the deleted
// list is ticked or for an index outside the list; a row not found changed gets a message.
// True when the caller must refill the grid.
bool ReleaseChange(ZepContext &ctx, int index, bool deletedListTicked);
