// Long lines of a message box's text are broken so the box stays on the screen.
#include "platform/os/dialog.h"

#include <gtest/gtest.h>

namespace {

TEST(WrapMessageText, BreaksLongLinesAtSpacesOrAtTheLimitAndKeepsShortOnes) {
    struct Case {
        const char* text;
        std::size_t columns;
        const char* wrapped;
    };
    const Case cases[] = {
        {"short line", 20, "short line"},
        {"", 10, ""},
        {"one two three four", 9, "one two\nthree\nfour"},
        // The space right at the limit ends the piece.
        {"abcd efgh", 4, "abcd\nefgh"},
        // A word longer than the limit is cut at the limit.
        {"/a/very/long/path rest", 8, "/a/very/\nlong/pat\nh rest"},
        // Lines the text already breaks are wrapped one by one, blank lines kept.
        {"aaa bbb\n\nccc ddd eee", 7, "aaa bbb\n\nccc ddd\neee"},
        // Characters, not bytes: two-byte letters count once.
        {"\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9", 4,
         "\xc3\xa9\xc3\xa9\xc3\xa9\n\xc3\xa9\xc3\xa9"},
        {"no wrap wanted", 0, "no wrap wanted"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::WrapMessageText(c.text, c.columns), c.wrapped) << c.text;
}

} // namespace
