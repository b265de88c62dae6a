#pragma once
#include "db/result_list.h"
#include <QList>
#include <QString>

// File submission: the stored files of the marked records, copied from the saved folder
// `dataPath` into the folder setting `destination` (a prefix the name is glued onto), in list
// order. A copy never replaces a file, keeps the source's last-write time and appears under its
// name only when complete. Returns the number of files copied; a copy that fails (missing
// source, name already there, no room) is passed over.
int SubmitFiles(const ResultList &list, const QString &dataPath, const QString &destination);

// The folder setting of a folder chosen in the folder dialog (an OS path without a trailing
// separator): the path followed by "\".
QString ChosenFolderSetting(const QString &chosen);
