#pragma once
// String tables of a program module by language. A table is cut into blocks of 16 entries:
// entry id lives in block id / 16 + 1 at position id % 16, and each entry is a 16-bit length
// followed by that many UTF-16 characters.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class GStringModule {
public:
    void AddBlock(uint16_t block, uint16_t language, std::vector<uint8_t> bytes);
    const std::vector<uint8_t>* FindBlock(uint16_t block, uint16_t language) const;
    // The system's loader: the entry in the module's own language (else any language that has
    // the block), cut to size - 1 characters and terminated; the characters copied.
    int LoadString(unsigned id, char* buffer, int size) const;

    uint16_t mDefaultLanguage = 0;

private:
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> mBlocks;
};

// Entry `index` of a block; false when the block ends before it (or the entry is empty).
bool ReadStringBlockEntry(const std::vector<uint8_t>& block, int index, std::u16string& out);
// Builds a block from up to 16 entries (tests and the resource generator).
std::vector<uint8_t> MakeStringBlock(const std::vector<std::u16string>& entries);

// The entry as the system's loader returns it; "" when missing.
int LoadText(const GStringModule* module, unsigned id, char* buffer, int size);
// With a language, the entry of that language's block; without one, or when that block is
// missing, the system's loader with a buffer that grows until the text fits.
std::string LoadStringResource(const GStringModule* module, unsigned id, unsigned language);
