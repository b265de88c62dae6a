#include "platform/blockarena.h"
#include <cstdint>
#include <sys/mman.h>

namespace platform {

namespace {

// Advises the whole 2 MiB blocks inside a buffer for transparent huge pages ("madvise" mode).
// A small buffer, or a kernel without the feature, is left as it is.
void adviseHugePages(char *data, qsizetype size) {
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    if (size < qsizetype(2 * kHuge))
        return;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(size)) & ~(kHuge - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE); // a refusal changes nothing
}

} // namespace

char *BlockArena::take(qsizetype size) {
    size = (size + 7) & ~qsizetype(7);
    if (size > room_) {
        qsizetype block = first_;
        for (size_t i = 0; i < blocks_.size() && block < largest_; ++i)
            block *= 2;
        block = qMax(qMin(block, largest_), size);
        blocks_.emplace_back(new char[size_t(block)]);
        free_ = blocks_.back().get();
        room_ = block;
        adviseHugePages(free_, block);
    }
    char *piece = free_;
    free_ += size;
    room_ -= size;
    return piece;
}

void BlockArena::clear() {
    blocks_.clear();
    free_ = nullptr;
    room_ = 0;
}

} // namespace platform
