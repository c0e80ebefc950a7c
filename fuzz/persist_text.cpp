// Text saves from outside: parse, then read values through every kind of scope and helper.
// Missing or malformed values give defaults; nothing may crash, hang or grow without bound.
// The save is read twice, from its memory block and through a stream that hands out lines in
// pieces, and both readings must agree.

#include "engine/core/rect.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/persist_header.h"
#include "engine/storage/text_persist.h"
#include "tests/support/piece_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>

namespace {

// Everything read, as text.
std::string ReadAll(GTextPersistReader& reader) {
    // Builds one string from what the reader returns, errors included, so the caller can compare
    // two readings with a single string comparison.
    std::string seen;
    try {
        // The header has its own try, so a header that fails adds its code to the text and the
        // classes below are still read from the same reader.
        GPersistHeader header(0, 0, 0, "");
        header.Persist(reader, true);
        seen += std::to_string(header.mProductId) + "," + std::to_string(header.mSaveId);
    } catch (GPersistState::X x) {
        seen += "header error " + std::to_string(x);
    }
    try {
        for (const char* cls : {"Thing", "PNode", "Multilink"}) {
            reader.BeginClass(cls);
            for (int k = 0; k < 4; ++k) {
                reader.BeginInstance(k);
                int i = 0;
                std::string s;
                // Zeroed because all 100 bytes go into the text however many were read; leftover
                // stack bytes would make two equal readings differ.
                unsigned char blob[100] = {};
                GRect r;
                std::deque<int> d;
                std::map<std::string, int> m;
                PersistInt(reader, "i", i, 0);
                seen += "|" + std::to_string(i);
                reader.PersistString("s", s);
                seen += "|" + s;
                reader.PersistString("multi", s, true);
                seen += "|" + s;
                reader.PersistBytes("blob", blob, sizeof blob);
                // Appended with an explicit length, so zero bytes inside the blob are compared
                // too.
                seen.append(reinterpret_cast<const char*>(blob), sizeof blob);
                PersistRect(reader, "r", r, GRect());
                seen += "|" + std::to_string(r.left) + "," + std::to_string(r.bottom);
                {
                    // The scope object has to end before "d" and "m" are read, as those belong to
                    // the instance and not to the member.
                    GPersistScope member(reader, "member", GPersistScope::kMember);
                    PersistInt(reader, "x", i, 0);
                    reader.PersistString("y", s);
                    seen += "|" + std::to_string(i) + "|" + s;
                }
                PersistSequence(reader, "d", d);
                PersistMap(reader, "m", m);
                // Only the element counts are compared, not the contents.
                seen += "|" + std::to_string(d.size()) + "|" + std::to_string(m.size());
                void* p = nullptr;
                reader.PersistPointer("p", p, nullptr);
                reader.EndInstance();
            }
            reader.EndClass();
        }
    } catch (GPersistState::X x) {
        seen += "error " + std::to_string(x);
    }
    // The reported problems count as well, in their order.
    for (const std::string& problem : reader.GetProblems())
        seen += "|" + problem;
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GMemoryInputStream in(data, static_cast<int32_t>(size));
    GTextPersistReader fromMemory(nullptr, in);
    PieceStream pieces(std::string_view(reinterpret_cast<const char*>(data), size));
    GTextPersistReader fromPieces(nullptr, pieces);
    // Each reader has its own stream over the same bytes, so it does not matter which call runs
    // first.
    if (ReadAll(fromMemory) != ReadAll(fromPieces))
        std::abort();
    return 0;
}
