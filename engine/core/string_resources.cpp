/*
 * Stores string blocks by block number and language, and turns their 16-bit text into narrow
 * strings. A block is a run of entries, each a two-byte length in characters followed by that many
 * two-byte characters, low byte first. MakeStringBlock writes this form and ReadStringBlockEntry
 * reads it back. LoadString copies a text into a caller's buffer, and LoadStringResource builds on
 * it to return a whole string.
 */
#include "engine/core/string_resources.h"

#include "engine/core/text_forms.h"

#include <cstring>

void GStringModule::AddBlock(uint16_t block, uint16_t language, std::vector<uint8_t> bytes) {
    mBlocks[{block, language}] = std::move(bytes);
}

const std::vector<uint8_t>* GStringModule::FindBlock(uint16_t block, uint16_t language) const {
    const auto it = mBlocks.find({block, language});
    return it != mBlocks.end() ? &it->second : nullptr;
}

// Entries vary in length, so reaching entry 2 means stepping over 0 and 1. An empty entry gives
// false, just as a damaged or short block does, and leaves out empty.
bool ReadStringBlockEntry(const std::vector<uint8_t>& block, int index, std::u16string& out) {
    out.clear();
    size_t at = 0;
    for (int i = 0; i <= index; ++i) {
        if (at + 2 > block.size())
            return false;
        // The low byte comes first: bytes 5 and 1 give 5 + 256 = 261 characters.
        const size_t length = size_t{block[at]} | size_t{block[at + 1]} << 8;
        at += 2;
        // A length that runs past the block is damaged data, not a longer text.
        if (length * 2 > block.size() - at)
            return false;
        if (i == index) {
            for (size_t k = 0; k < length; ++k)
                out += static_cast<char16_t>(block[at + 2 * k] | block[at + 2 * k + 1] << 8);
            return length > 0;
        }
        at += length * 2;
    }
    return false;
}

// Always writes 16 entries: missing ones get length zero, those beyond the sixteenth are ignored,
// and a text is cut at 0xFFFF units, the most its length field can hold.
std::vector<uint8_t> MakeStringBlock(const std::vector<std::u16string>& entries) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < 16; ++i) {
        const std::u16string text = i < entries.size() ? entries[i] : std::u16string();
        const size_t n = text.size() > 0xFFFF ? 0xFFFF : text.size();
        bytes.push_back(static_cast<uint8_t>(n & 0xFF));
        bytes.push_back(static_cast<uint8_t>(n >> 8));
        for (size_t k = 0; k < n; ++k) {
            bytes.push_back(static_cast<uint8_t>(text[k] & 0xFF));
            bytes.push_back(static_cast<uint8_t>(text[k] >> 8));
        }
    }
    return bytes;
}

int GStringModule::LoadString(unsigned id, char* buffer, int size) const {
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    // Sixteen ids share a block and block numbers start at 1: id 35 is entry 3 of block 3.
    const uint16_t block = static_cast<uint16_t>(id / 16 + 1);
    const std::vector<uint8_t>* bytes = FindBlock(block, mDefaultLanguage);
    if (bytes == nullptr) {
        // Without a block in the default language, the first one met with the same number serves,
        // whatever its language.
        for (const auto& [key, data] : mBlocks) {
            if (key.first == block) {
                bytes = &data;
                break;
            }
        }
    }
    std::u16string entry;
    if (bytes == nullptr || !ReadStringBlockEntry(*bytes, static_cast<int>(id % 16), entry))
        return 0;
    const std::string text = WideToString(entry.c_str(), static_cast<int>(entry.size()));
    const size_t n =
        text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int LoadText(const GStringModule* module, unsigned id, char* buffer, int size) {
    // Done before the module test, so a null module also leaves a terminated, empty text.
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    return module != nullptr ? module->LoadString(id, buffer, size) : 0;
}

std::string LoadStringResource(const GStringModule* module, unsigned id, unsigned language) {
    if (module == nullptr)
        return {};
    // Once a block in the requested language exists, its entry is final: an empty one returns an
    // empty string without trying the default language.
    if (language != 0) {
        const std::vector<uint8_t>* block =
            module->FindBlock(static_cast<uint16_t>(id / 16 + 1), static_cast<uint16_t>(language));
        if (block != nullptr) {
            std::u16string entry;
            ReadStringBlockEntry(*block, static_cast<int>(id % 16), entry);
            return WideToString(entry.c_str(), static_cast<int>(entry.size()));
        }
    }
    // A text that fills the buffer may have been cut: try again with twice the room until it
    // is at least two characters shorter than the buffer.
    std::vector<char> buffer(256);
    for (;;) {
        const int n = module->LoadString(id, buffer.data(), static_cast<int>(buffer.size()));
        // With 256 bytes, a result of 253 is accepted while 254 or 255 leads to a retry with 512;
        // the size test ends the doubling.
        if (n < static_cast<int>(buffer.size()) - 2 || buffer.size() >= (1u << 20))
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}
