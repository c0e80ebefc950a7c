// Binary persistence streams from outside: every helper reads what it can; a short or corrupt
// stream must end in a GPersistState::X, never a crash, a hang or an allocation beyond the input.

#include "engine/core/rect.h"
#include "engine/core/vector3.h"
#include "engine/storage/binary_persist.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/persist_header.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace {
void ReadAll(GPersistState& s) {
    GPersistHeader header(0, 0, 0, "");
    try {
        header.Persist(s, true);
    } catch (GPersistState::X) {
    }
    for (int round = 0; round < 64; ++round) {
        bool b = false;
        int i = 0;
        std::string str;
        char buffer[32];
        char* alloc = nullptr;
        GRect rect;
        GVector3 v;
        std::deque<int> d;
        std::map<std::string, int> m;
        std::vector<std::pair<std::string, int>> pairs;
        PersistBool(s, "b", b, false);
        PersistInt(s, "i", i, 0);
        s.PersistString("s", str);
        s.PersistStringBuffer("buffer", buffer, sizeof buffer);
        s.PersistStringAlloc("alloc", alloc);
        delete[] alloc;
        PersistRect(s, "r", rect, GRect());
        PersistVector(s, "v", v, GVector3());
        PersistSequence(s, "d", d);
        PersistMap(s, "m", m);
        PersistPairSequence(s, "p", pairs);
        int noun = 0;
        s.PersistNounAsText("noun", noun, 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GMemoryInputStream in(data, static_cast<int32_t>(size));
    GBinaryPersistReader reader(nullptr, in);
    try {
        ReadAll(reader);
    } catch (GPersistState::X) {
    }
    return 0;
}
