#pragma once
// Cut points for fault tests: through the session's lose_answer seam, the answer of one
// statement text is lost after the statement has run, as when the connection is cut after a
// COMMIT was sent and before its answer came.
#include <QByteArray>
#include <functional>
#include <memory>

namespace support {

struct LostAnswer {
    explicit LostAnswer(const QByteArray &statement, int nth = 1) : prefix(statement), occurrence(nth) {}

    QByteArray prefix;           // the cut statement begins so
    int occurrence = 1;          // the n-th text that begins so
    std::function<void()> onCut; // what happens to the register right after the cut (it goes away)
    std::shared_ptr<bool> cut = std::make_shared<bool>(false);

    std::function<bool(const QByteArray &)> seam() const {
        auto seen = std::make_shared<int>(0);
        return [prefix = prefix, occurrence = occurrence, onCut = onCut, seen, cut = cut](const QByteArray &text) {
            if (*cut || !text.startsWith(prefix) || ++*seen != occurrence)
                return false;
            *cut = true;
            if (onCut)
                onCut();
            return true;
        };
    }
    bool happened() const { return *cut; }
};

} // namespace support
