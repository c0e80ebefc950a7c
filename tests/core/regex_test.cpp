/*
 * Checks a backtracking regular expression matcher through its whole cycle: compile a pattern,
 * match a text, then read the group positions or fill a template from that match. Compile returns
 * null for a bad pattern and Match returns -1 when nothing fits. The later tests bound the work
 * and program size that difficult input can cause.
 */
#include "engine/core/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An offset of -1 with length 0 means no match. Length 0 with a real offset is an empty match, as
// for "$" on "abc", found at 3.
struct MatchCase {
    const char* pattern;
    const char* text;
    int offset;
    int length;
};

TEST(RegexTest, TableOfMatches) {
    const MatchCase cases[] = {
        {"ab*", "xabbbc", 1, 4},
        {"^ab", "cab", -1, 0},
        {"ab$", "abab", 2, 2},
        {"a.c", "xxabcx", 2, 3},
        {"[]a]+", "xx]a]b", 2, 3},
        {"[^0-9]+", "123abc456", 3, 3},
        {"[a-c]*d", "zzabcabd", 2, 6},
        {"(ab)+c", "xababcd", 1, 5},
        {"colou?r", "the color", 4, 5},
        {"colou?r", "the colour", 4, 6},
        {"a|bc|d", "xxbc", 2, 2},
        {"\\.txt$", "file.txt", 4, 4},
        {"\\.txt$", "filetxt", -1, 0},
        {"x*", "abc", 0, 0},
        {"$", "abc", 3, 0},
        {".*\\.cfg", "dir/a.cfg", 0, 9},
        {"[-a]+", "b-a-c", 1, 3},
        {"(a*b)*c", "aababc", 0, 6},
        {"hello", "say hello", 4, 5},
        {"abc", "ab", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        // The count includes slot 0 for the whole match, so 3 leaves room for two groups.
        Regex re(3);
        ASSERT_NE(re.Compile(c.pattern), nullptr);
        EXPECT_EQ(re.Match(c.text), c.offset);
        EXPECT_EQ(re.GetMatchLength(), c.length);
    }
}

TEST(RegexTest, TableOfCompileErrors) {
    // Repeating something that can match nothing, as in (a*)*, is refused because such a loop
    // could go round without consuming text. The rest are repeats with no operand, unclosed or
    // unopened brackets, a reversed range and a trailing backslash.
    const char* bad[] = {"a**", "(a*)*", "(a*)+", "a+?", "*a",  "+",   "(ab",
                         "ab)", "[abc",  "[z-a]", "a\\", "()*", "a|*", "(|)+"};
    for (const char* p : bad) {
        Regex re(10);
        EXPECT_EQ(re.Compile(p), nullptr) << p;
        EXPECT_EQ(re.Match("anything"), -1) << p;
    }
    Regex re(2);
    EXPECT_EQ(re.Compile(nullptr), nullptr);
    EXPECT_NE(re.Compile("(a*)?"), nullptr) << "an empty-able group may be optional";
}

TEST(RegexTest, GroupCountLimitsParentheses) {
    Regex one(1);
    EXPECT_EQ(one.Compile("(a|b)+c"), nullptr);
    Regex two(2);
    ASSERT_NE(two.Compile("(a|b)+c"), nullptr);
    // The match is "abac" at 2: the group takes a, b and a in turn, then c follows.
    EXPECT_EQ(two.Match("xxabac"), 2);
    EXPECT_EQ(two.GetMatchLength(), 4);
    // A slot is set only while unset, and the deepest repetition succeeds first: the
    // group holds its last iteration.
    EXPECT_EQ(two.GroupStart(1), 4);
    EXPECT_EQ(two.GroupEnd(1), 5);
}

TEST(RegexTest, SubstituteTemplates) {
    Regex re(3);
    ASSERT_NE(re.Compile("([a-z]+)=([0-9]+)"), nullptr);
    EXPECT_FALSE(re.Substitute("&").has_value()) << "no match yet";
    ASSERT_EQ(re.Match("  key=42;"), 2);
    EXPECT_EQ(*re.Substitute("[&]"), "[key=42]");
    EXPECT_EQ(*re.Substitute("\\2:\\1"), "42:key");
    EXPECT_EQ(*re.Substitute("\\\\ \\& x"), "\\ & x");
    // Groups beyond the slots are empty rather than read out of bounds.
    EXPECT_EQ(*re.Substitute("<\\9\\0>"), "<key=42>");
    // A failed match also discards the earlier result, so the template below yields nothing.
    EXPECT_EQ(re.Match("none"), -1);
    EXPECT_FALSE(re.Substitute("&").has_value());
}

TEST(RegexTest, HostileInputsStayBounded) {
    Regex re(2);
    ASSERT_NE(re.Compile("(a|aa)+b"), nullptr);
    EXPECT_EQ(re.Match(std::string(60, 'a').c_str()), -1);
    std::string huge(40000, 'x');
    EXPECT_EQ(re.Compile(huge.c_str()), nullptr) << "program larger than its offsets can link";
    std::string longText(100000, 'a');
    Regex star(1);
    ASSERT_NE(star.Compile("a*$"), nullptr);
    EXPECT_EQ(star.Match(longText.c_str()), 0);
}

// Alternatives that match the same text make backtracking exponential: such a pattern fails
// once its step budget is spent instead of running for ages, and ordinary names still match.
TEST(Regex, ExponentialPatternGivesUpInsteadOfHanging) {
    Regex re(10);
    ASSERT_NE(re.Compile("^(a|a|.)*b$"), nullptr);
    // Each a can be taken in three ways, so 60 of them allow 3 to the power 60 paths before
    // failure is certain.
    EXPECT_EQ(re.Match(std::string(60, 'a').c_str()), -1);
    // The same object must match again, so a spent budget may not carry over to the next call.
    EXPECT_EQ(re.Match("aaab"), 0);
    EXPECT_EQ(re.GetMatchLength(), 4);
}

} // namespace
