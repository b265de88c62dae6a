#pragma once
#include <QString>

namespace platform {

// Hands the file to the desktop's associated program (xdg-open). Returns whether the
// opener could be started; what the opener does with the file is its own affair.
bool openWithAssociatedProgram(const QString &path);

} // namespace platform
