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
