/*
 * Returns the version text compiled in through the ZEP_FILE_VERSION macro.
 */
#include "platform/fileversion.h"

namespace platform {

QString fileVersion() { return QStringLiteral(ZEP_FILE_VERSION); }

} // namespace platform
