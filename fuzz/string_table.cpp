// String tables from outside: the input is cut into blocks (a block number, a language and a
// length before each), and every entry is looked up through each loader with buffers of many
// sizes. Short or damaged blocks must give empty texts, never reads past their end.
#include "engine/core/string_resources.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GStringModule module;
    size_t at = 0;
    auto byte = [&]() -> unsigned { return at < size ? data[at++] : 0u; };
    module.mDefaultLanguage = static_cast<uint16_t>(byte() | byte() << 8);
    std::vector<uint16_t> blocks;
    while (at < size && blocks.size() < 8) {
        const auto block = static_cast<uint16_t>(byte() % 8);
        const auto language = static_cast<uint16_t>(byte() % 3);
        const size_t length = byte() | byte() << 8;
        const size_t take = length < size - at ? length : size - at;
        module.AddBlock(block, language, std::vector<uint8_t>(data + at, data + at + take));
        at += take;
        blocks.push_back(block);
    }
    for (uint16_t block : blocks) {
        if (const std::vector<uint8_t>* bytes = module.FindBlock(block, module.mDefaultLanguage)) {
            for (int index = -1; index <= 16; ++index) {
                std::u16string entry;
                ReadStringBlockEntry(*bytes, index, entry);
            }
        }
    }
    char buffer[64];
    for (unsigned id = 0; id < 8 * 16 + 2; ++id) {
        for (int capacity : {0, 1, 2, 17, 64}) {
            module.LoadString(id, buffer, capacity);
            LoadText(&module, id, buffer, capacity);
        }
        (void)LoadStringResource(&module, id, 0);
        (void)LoadStringResource(&module, id, 1);
    }
    return 0;
}
