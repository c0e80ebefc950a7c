// Text saves from outside: parse, then read values through every kind of scope and helper.
// Missing or malformed values give defaults; nothing may crash, hang or grow without bound.

#include "engine/core/rect.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/persist_header.h"
#include "engine/storage/text_persist.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GMemoryInputStream in(data, static_cast<int32_t>(size));
    GTextPersistReader reader(nullptr, in);
    try {
        GPersistHeader header(0, 0, 0, "");
        header.Persist(reader, true);
    } catch (GPersistState::X) {
    }
    try {
        for (const char* cls : {"Thing", "PNode", "Multilink"}) {
            reader.BeginClass(cls);
            for (int k = 0; k < 4; ++k) {
                reader.BeginInstance(k);
                int i = 0;
                std::string s;
                unsigned char blob[100];
                GRect r;
                std::deque<int> d;
                std::map<std::string, int> m;
                PersistInt(reader, "i", i, 0);
                reader.PersistString("s", s);
                reader.PersistString("multi", s, true);
                reader.PersistBytes("blob", blob, sizeof blob);
                PersistRect(reader, "r", r, GRect());
                {
                    GPersistScope member(reader, "member", GPersistScope::kMember);
                    PersistInt(reader, "x", i, 0);
                    reader.PersistString("y", s);
                }
                PersistSequence(reader, "d", d);
                PersistMap(reader, "m", m);
                void* p = nullptr;
                reader.PersistPointer("p", p, nullptr);
                reader.EndInstance();
            }
            reader.EndClass();
        }
    } catch (GPersistState::X) {
    }
    return 0;
}
