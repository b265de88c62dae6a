#pragma once
#include <QString>
#include <functional>

namespace platform {

// Calls `each` with the name of every entry of the folder (an OS path), in the order the file
// system returns them, "." and ".." included, without looking at what the entries are.
// False when the folder cannot be read (missing, no folder, no permission); nothing is called then.
bool forEachFolderEntry(const QString &folder, const std::function<void(const QString &name)> &each);

} // namespace platform
