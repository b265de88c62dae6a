/*
 * Narrows a buffer to the whole 2 MiB blocks inside it and advises the kernel on those.
 */
#include "platform/bigmemory.h"
#include <cstdint>
#include <sys/mman.h>

namespace platform {

void adviseHugePages(const void *data, qsizetype size) {
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    if (!data || size < qsizetype(2 * kHuge))
        return;
    // The start is rounded up and the end down: 6 MiB beginning at 3 MiB gives 4 to 8 MiB.
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(size)) & ~(kHuge - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE); // a refusal changes nothing
}

} // namespace platform
