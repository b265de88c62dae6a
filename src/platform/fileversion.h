#pragma once
#include <QString>

namespace platform {

// The build's file version, four numbers separated by "." (from the build system).
QString fileVersion();

} // namespace platform
