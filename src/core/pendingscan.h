#pragma once
#include "db/den_data.h"
#include <QList>
#include <QString>
#include <functional>

// The files waiting in the unprocessed folder, one record each.

// The record of a waiting entry named `name`, as the scan makes it: every number 0, every
// text empty and nothing selected, except FDTE (registration date `today`) and SFNA.
den_data PendingRecord(const QString &name, const QString &today);

// Rebuilds `list` from the unprocessed folder `nonPathSetting` (a folder setting): one record
// per entry in the order the file system lists them, without "." , ".." and "Thumbs.db" (that
// exact spelling only). Entries are not looked at, so a sub-folder is listed too. A folder that
// cannot be read leaves the list empty. `each` (may be empty) is called after every record
// appended, so a window can stay painted during a long scan; it decides how often to paint.
void ScanUnprocessed(QList<den_data> &list, const QString &nonPathSetting, const std::function<void()> &each = {});
