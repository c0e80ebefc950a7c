/*
 * Tests string lookup in blocks of sixteen entries, kept by block number and language. The tests
 * build blocks in memory, add them to a module and read them back by id, including cut, missing
 * and damaged texts.
 */
#include "engine/core/string_resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringResources, BlocksByLanguageAndTheLoader) {
    GStringModule module;
    module.mDefaultLanguage = 0x409;
    // Entries 16..31 live in block 2.
    module.AddBlock(2, 0x409, MakeStringBlock({u"zero", u"", u"Caf\u00E9"}));
    module.AddBlock(2, 0x407, MakeStringBlock({u"null", u"eins"}));
    // Id 16 divided by 16, plus 1, gives block 2; the remainder 0 picks its first entry.
    EXPECT_EQ(LoadStringResource(&module, 16, 0x407), "null");
    EXPECT_EQ(LoadStringResource(&module, 17, 0x407), "eins");
    EXPECT_EQ(LoadStringResource(&module, 18, 0x409), "Caf\xE9");
    EXPECT_EQ(LoadStringResource(&module, 18, 0), "Caf\xE9");
    // A language without the block falls back to the loader.
    EXPECT_EQ(LoadStringResource(&module, 16, 0x40C), "zero");
    EXPECT_EQ(LoadStringResource(&module, 17, 0), "");
    EXPECT_EQ(LoadStringResource(&module, 400, 0), "");
    EXPECT_EQ(LoadStringResource(nullptr, 16, 0), "");
    char small[3];
    // Three bytes hold two characters and the terminator; the result counts the characters.
    EXPECT_EQ(LoadText(&module, 16, small, sizeof small), 2);
    EXPECT_STREQ(small, "ze");
    EXPECT_EQ(LoadText(nullptr, 16, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

TEST(StringResources, LongTextsAndDamagedBlocks) {
    GStringModule module;
    const std::u16string longText(700, u'x');
    module.AddBlock(1, 0, MakeStringBlock({longText, std::u16string(254, u'y')}));
    EXPECT_EQ(LoadStringResource(&module, 0, 0), std::string(700, 'x'));
    EXPECT_EQ(LoadStringResource(&module, 1, 0), std::string(254, 'y'));
    // A length that claims more than the block holds reads as missing.
    std::vector<uint8_t> damaged = {0xFF, 0x7F, 'a', 0};
    // The first two bytes claim 0x7FFF characters, but one follows.
    module.AddBlock(3, 0, damaged);
    EXPECT_EQ(LoadStringResource(&module, 32, 0), "");
    std::u16string entry;
    EXPECT_FALSE(ReadStringBlockEntry(damaged, 5, entry));
}

} // namespace
