#pragma once
#include <QString>

// The OS path of a document's file `name` inside the folder setting `folder` (saved folder
// for live documents, deleted folder for deleted ones). Empty when the name is not one plain
// file name, so a name taken from data never reaches outside its folder.
QString StoredFilePath(const QString &folder, const QString &name);
