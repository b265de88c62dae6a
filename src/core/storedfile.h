#pragma once
#include <QString>

struct den_data;
struct system_data;

// The OS path of a document's file `name` inside the folder setting `folder` (saved folder
// for live documents, deleted folder for deleted ones). Empty when the name is not one plain
// file name, so a name taken from data never reaches outside its folder.
QString StoredFilePath(const QString &folder, const QString &name);

// The folder setting that holds the files of deleted documents (`deleted`, their FDEL) or of
// live ones: the deleted folder DELPATH or the saved folder DATAPATH.
const QString &DocumentFolder(const system_data &sys, bool deleted);

// The OS path of a stored document's file: its SFNA in the folder its FDEL names. Empty when
// the name is not one plain file name.
QString DocumentFilePath(const system_data &sys, const den_data &rec);
