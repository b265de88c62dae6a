#pragma once
#include <QtGlobal>
#include <memory>
#include <vector>

namespace platform {

// Storage handed out piece by piece from large blocks that never move: a piece stays where it
// is while more are taken, so a large result costs no allocation or copy per piece. Blocks
// double from `firstBlock` up to `largestBlock` (a larger piece gets a block of its own), and
// the kernel is asked to back large blocks with huge pages, which makes filling a few hundred
// megabytes take a few hundred page faults instead of tens of thousands.
class BlockArena {
public:
    explicit BlockArena(qsizetype firstBlock = qsizetype(64) << 10, qsizetype largestBlock = qsizetype(16) << 20)
        : first_(firstBlock), largest_(largestBlock) {}

    // `size` bytes, 8-byte aligned and uninitialised, valid until clear() or the arena's end.
    char *take(qsizetype size);
    // Frees every block.
    void clear();

private:
    qsizetype first_;
    qsizetype largest_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *free_ = nullptr;
    qsizetype room_ = 0;
};

} // namespace platform
