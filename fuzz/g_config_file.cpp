// The ini reader over arbitrary bytes through a memory stream; what it writes must read back
// to the same content (the written form is a fixed point).
#include "engine/storage/g_config_file.h"
#include "engine/storage/memory_input_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24))
        return 0;
    GMemoryInputStream stream(data, static_cast<int32_t>(size));
    GConfigFile file("fuzz.ini");
    file.Parse(stream);
    const std::string once = file.WriteToString();
    GMemoryInputStream again(once.data(), static_cast<int32_t>(once.size()));
    GConfigFile reread("fuzz.ini");
    reread.Parse(again);
    if (reread.WriteToString() != once)
        std::abort();
    GConfigFile::SectionIter it;
    for (const char* name = reread.GetFirstSection(it); name; name = reread.GetNextSection(it)) {
        reread.SetCurrentSection(it);
        GConfigFile::KeyIter k;
        for (const char* key = reread.GetFirstKey(k); key; key = reread.GetNextKey(k)) {
            float x, y, z;
            (void)reread.GetInt(key, 0);
            (void)reread.GetFloat(key, 0.0f);
            (void)reread.GetVector(key, x, y, z);
        }
    }
    return 0;
}
