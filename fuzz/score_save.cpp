// Saves of the score manager from outside, both forms: the event count is capped, rows are
// read by event name and unknown names are skipped.
#include "app/world/story/score_mgr.h"
#include "tests/support/persist_roundtrip.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0 || size > 200000)
        return 0;
    const bool text = (bytes[0] & 1) == 0;
    const std::string data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    ScoreMgr scores;
    try {
        PersistRead(data, text, "ScoreMgr",
                    [&](GPersistState& s) { ScoreMgr::PersistMembers(&scores, s, 2); });
    } catch (GPersistState::X) {
    }
    for (int i = -1; i <= kScoreEventCount; ++i)
        scores.Award(i);
    return 0;
}
