#pragma once
#include <QString>
#include <QStringList>

// Files dropped onto the main window go into the unprocessed folder (the folder setting
// `nonPath`) under their own names; the originals stay. A name already waiting there is left
// alone and the file is not counted, nor is a folder, a file that cannot be read, or a name the
// folder scan would pass over. Each copy appears under its name only when complete. Returns the
// number of files copied.
int TakeDroppedFiles(const QStringList &paths, const QString &nonPath);
