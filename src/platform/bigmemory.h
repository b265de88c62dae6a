#pragma once
#include <QtGlobal>

namespace platform {

// Asks the kernel to back a large buffer with huge pages where it can (transparent huge
// pages in "madvise" mode). Filling a fresh buffer of a few hundred megabytes then takes a
// few hundred page faults instead of tens of thousands, which is most of the cost of
// filling it. Only the whole 2 MiB blocks inside the buffer are advised; a small buffer or
// a kernel without the feature is left as it is. Call it again when the buffer moved or grew.
void adviseHugePages(const void *data, qsizetype size);

} // namespace platform
