// The key of a character on the headless backend's keyboard (the US layout): the key in the
// low byte, Shift in the high byte, -1 for characters no key types.
#include "platform/os/key_of_char.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyOfCharacter, UsLayoutTable) {
    const struct {
        char character;
        short key;
    } cases[] = {
        {'a', 'A'},         {'Z', 0x100 | 'Z'},  {'7', '7'},          {'&', 0x100 | '7'},
        {')', 0x100 | '0'}, {'=', 0xBB},         {'+', 0x100 | 0xBB}, {'-', 0xBD},
        {'`', 0xC0},        {'~', 0x100 | 0xC0}, {'"', 0x100 | 0xDE}, {' ', 0x20},
        {'\0', -1},         {'\x7f', -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.character));
        EXPECT_EQ(plat::VkKeyScan(c.character), c.key);
    }
}

} // namespace

namespace {

// The other way: the unshifted character of a key, letters in upper case, 0 for keys that
// type nothing (arrows, function keys) and for translations other than key to character.
TEST(KeyOfCharacter, CharacterOfKeyOnTheUsLayout) {
    const struct {
        unsigned key;
        unsigned character;
    } cases[] = {
        {'A', 'A'}, {'Z', 'Z'}, {'0', '0'}, {0xBB, '='}, {0xDE, '\''}, {0x20, ' '},
        {0x0D, 13}, {0x08, 8},  {0x25, 0},  {0x70, 0},   {0, 0},       {0x1FF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(plat::MapVirtualKey(c.key, plat::MAPVK_VK_TO_CHAR), c.character);
    }
    EXPECT_EQ(plat::MapVirtualKey('A', 0), 0u);
}

TEST(KeyOfCharacter, TheCaretBlinksEvery530MsWhereTheSystemSaysNothing) {
    EXPECT_EQ(plat::GetCaretBlinkTime(), 530u);
}

} // namespace
