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
    for (uint16_t block : blocks) {
        // Every entry of the block (ids (block - 1) * 16 on), and one on either side.
        const int first = (block - 1) * 16;
        for (int at = first - 1; at <= first + 16; ++at) {
            const auto id = static_cast<unsigned>(at < 0 ? 0 : at);
            for (int capacity : {0, 2, 64})
                LoadText(&module, id, buffer, capacity);
            (void)LoadStringResource(&module, id, at % 2);
        }
    }
    return 0;
}
