/*
 * Tests the text helpers: comparing and hashing names without regard to case, bounded copies,
 * reading of tokens and lines, name tables, time text and colour ramps. The token readers come in
 * two styles. The comma parsers return the rest of the text, which the caller passes to the next
 * one, while the field readers keep a hidden position that a call without text goes on from. Line
 * readers draw from a source object and count the lines they pass. Many cases probe the edges:
 * null, empty, cut, overflowing and malformed input.
 */
#include "engine/core/color_ramp.h"
#include "engine/core/field_tokens.h"
#include "engine/core/line_reader.h"
#include "engine/core/no_case_hash.h"
#include "engine/core/string_utils.h"
#include "engine/core/system_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The limit n counts the characters compared: -1 means the whole text and 0 makes any two equal,
// as x and y show. Null counts as an empty text.
struct CompareCase {
    const char* a;
    const char* b;
    int n;
    bool equalNoCase;
    bool equal;
};

TEST(StringCompare, TableOfCases) {
    const CompareCase cases[] = {
        {nullptr, "", -1, true, true},     {"", nullptr, -1, true, true},
        {"Abc", "aBd", 2, true, false},    {"Abc", "aBd", -1, false, false},
        {"abc", "abc", -1, true, true},    {"abc", "ABC", -1, true, false},
        {"abc", "abcd", -1, false, false}, {"abc", "abcd", 3, true, true},
        {nullptr, "x", -1, false, false},  {"x", "y", 0, true, true},
    };
    for (const auto& c : cases) {
        // Building a std::string from a null pointer is undefined, so null is given a printable
        // name.
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(StrEqualNoCase(c.a, c.b, c.n), c.equalNoCase);
        EXPECT_EQ(StrNotEqualNoCase(c.a, c.b, c.n), !c.equalNoCase);
        EXPECT_EQ(StrCompareNoCase(c.a, c.b, c.n) == 0, c.equalNoCase);
        EXPECT_EQ(StrEqual(c.a, c.b, c.n), c.equal);
    }
    EXPECT_LT(StrCompareNoCase("apple", "Banana"), 0);
    EXPECT_GT(StrCompareNoCase("b", "A"), 0);
    EXPECT_TRUE(IsEqualNoCase("Fatal", "fATAL"));
}

// Names longer than a machine word, with the characters beside the letters and bytes past
// ASCII, which fold to nothing.
TEST(StringCompare, LongNamesFoldOnlyAsciiLetters) {
    struct Case {
        std::string a, b;
        int order;
    };
    // The pairs @ and `, [ and {, and \xC9 and \xE9 differ in bit 5 alone, just as upper and lower
    // case letters do. Folding by that bit without first checking for a letter would call them
    // equal. Several differences sit at or past the eighth character, where a comparison by whole
    // words ends.
    const Case cases[] = {
        {"Some Key Name 20", "some key name 20", 0},
        {"Some Key Name 20", "SOME KEY NAME 21", -1},
        {"abcdefgh@", "ABCDEFGH`", -1},
        {"abcdefgh[", "ABCDEFGH{", -1},
        {"abcdefgZ", "abcdefgz", 0},
        {"abcdefg\xC9", "abcdefg\xE9", -1},
        {"\xC9\xC9\xC9\xC9\xC9\xC9\xC9\xC9", "\xC9\xC9\xC9\xC9\xC9\xC9\xC9\xC9", 0},
        {"abcdefghijklmnop", "ABCDEFGHIJKLMNO", 1},
        {"ABCDEFGH", "abcdefgh\x01", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        const int order = CompareNoCase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since its sign is what counts.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        EXPECT_EQ(CompareNoCase(c.b, c.a) < 0, c.order > 0);
        EXPECT_EQ(EqualNoCase(c.a, c.b), c.order == 0);
        EXPECT_EQ(StrCompareNoCase(c.a.c_str(), c.b.c_str()) == 0, c.order == 0);
    }
}

TEST(StringCompare, MapOfNamesIgnoresCase) {
    EXPECT_TRUE(LessNoCase("alpha", "BETA"));
    // Names that differ in case are not less than each other in either direction, which makes
    // std::map treat them as one key.
    EXPECT_FALSE(LessNoCase("Beta", "beta"));
    std::map<std::string, int, NoCaseLess> names;
    names["Scene"] = 1;
    EXPECT_EQ(names.count("SCENE"), 1u);
    EXPECT_EQ(names.find("scene")->second, 1);
}

// A hashed map of names finds a name in any letter case, whether its letters sit in the
// whole words the hash reads or in the tail after them; names that differ in more than case
// (bit 5 of a character that is no letter included) stay apart.
TEST(StringCompare, HashedMapOfNamesIgnoresCaseOnlyInLetters) {
    struct Case {
        const char* stored;
        const char* asked;
        bool found;
    };
    const Case cases[] = {
        {"", "", true},
        {"a", "A", true},
        {"Scene01", "sCENE01", true},
        {"SCENE_01", "scene_01", true},
        {"E_210A_R29_EXIT_BALCONY", "e_210a_r29_exit_balcony", true},
        {"E_210A_R29_EXIT_BALCONY", "E_210A_R29_EXIT_BALCONX", false},
        {"abcdefgh@", "ABCDEFGH`", false},
        {"key[", "KEY{", false},
        {"abcdefg\xC9", "ABCDEFG\xE9", false},
        {"name", "names", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " asked as " + c.asked);
        // The keys are views that do not own their text; the string literals in the table outlive
        // the map.
        const std::unordered_map<std::string_view, int, NoCaseHash, NoCaseEqual> names{
            {c.stored, 7}};
        EXPECT_EQ(names.count(c.asked), c.found ? 1u : 0u);
        if (c.found) {
            // Equal keys must hash alike, or the lookup may search the wrong bucket. Unequal
            // hashes are not demanded of different names, because collisions are allowed.
            EXPECT_EQ(NoCaseHash{}(c.stored), NoCaseHash{}(c.asked));
        }
    }
}

TEST(StringCopy, BoundedCopies) {
    char buf[5];
    // The result is false when the text was cut. The buffer is terminated either way, so five
    // bytes hold four characters, and a null source leaves an empty text.
    EXPECT_FALSE(CopyTextBounded(buf, "0123456789", sizeof buf));
    EXPECT_STREQ(buf, "0123");
    EXPECT_TRUE(CopyTextBounded(buf, "abcd", sizeof buf));
    EXPECT_STREQ(buf, "abcd");
    // Only `length` characters are taken even when the source goes on.
    EXPECT_TRUE(CopyTextBounded(buf, "abcdefgh", sizeof buf, 2));
    EXPECT_STREQ(buf, "ab");
    EXPECT_TRUE(CopyTextBounded(buf, nullptr, sizeof buf));
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(CopyStringToBuffer(buf, std::string("hello"), sizeof buf));
    EXPECT_STREQ(buf, "hell");
}

TEST(StringEdit, TrimCaseAndRight) {
    std::string s = " \t value x \r\n";
    TrimString(s);
    EXPECT_EQ(s, "value x");
    s = "   ";
    TrimString(s);
    EXPECT_EQ(s, "");
    s = "MiXed";
    LowerString(s);
    EXPECT_EQ(s, "mixed");
    EXPECT_TRUE(HasNoUpperCase(s));
    UpperString(s);
    EXPECT_EQ(s, "MIXED");
    EXPECT_TRUE(HasNoLowerCase(s));
    EXPECT_FALSE(HasNoUpperCase(s));
    EXPECT_EQ(StringRight("abcdef", 2), "ef");
    // A negative count, or one longer than the text, gives the whole text.
    EXPECT_EQ(StringRight("abcdef", -1), "abcdef");
    EXPECT_EQ(StringRight("ab", 10), "ab");
}

TEST(CommaTokens, ParsersConsumeTokens) {
    char text[] = "  1, -25 , 2.5,x,0";
    bool b = false;
    int i = 7;
    float f = 0;
    // Each parser returns the place after the comma it consumed, which is handed to the next call.
    char* rest = ParseBoolToken(b, text);
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(b);
    rest = ParseIntToken(i, rest);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(i, -25);
    rest = ParseFloatToken(f, rest);
    ASSERT_NE(rest, nullptr);
    EXPECT_FLOAT_EQ(f, 2.5f);
    // The token x is no number: the result is null and i goes from -25 to 0, so a caller cannot
    // rely on its old value after a failure.
    EXPECT_EQ(ParseIntToken(i, rest), nullptr);
    EXPECT_EQ(i, 0);

    char tok[4];
    char text2[] = "toolong  ,b";
    // The token is cut to three characters, but the whole of it is consumed, so the rest starts
    // after the comma and not in the middle of the word.
    rest = NextCommaToken(tok, sizeof tok, text2);
    EXPECT_STREQ(tok, "too");
    EXPECT_STREQ(rest, "b");
    EXPECT_EQ(NextCommaToken(tok, sizeof tok, nullptr), nullptr);
    char blank[] = "   ";
    EXPECT_EQ(NextCommaToken(tok, sizeof tok, blank), nullptr);

    char vec[] = "1,2,3";
    float v[3];
    EXPECT_NE(ParseVector3Token(v, vec), nullptr);
    EXPECT_FLOAT_EQ(v[2], 3.0f);
}

TEST(LineReader, SkipsBlankAndCommentLinesButCountsThem) {
    TextLineSource src("first\r\n\n   // only a comment\r\nvalue // note\n  last  ");
    char buf[64];
    int count = 0;
    ASSERT_TRUE(ReadSourceLine(src, buf, sizeof buf, &count));
    EXPECT_STREQ(buf, "first");
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(ReadSourceLine(src, buf, sizeof buf, &count));
    EXPECT_STREQ(buf, "value");
    EXPECT_EQ(count, 4);
    ASSERT_TRUE(ReadSourceLine(src, buf, sizeof buf, &count));
    EXPECT_STREQ(buf, "last");
    EXPECT_FALSE(ReadSourceLine(src, buf, sizeof buf, &count));
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(count, 5);
}

TEST(LineReader, WithoutStrippingKeepsCommentsAndBlankLines) {
    TextLineSource src("\n a // b \n");
    char buf[64];
    int count = 0;
    // With the last argument false the blank line comes back as an empty text and the comment
    // stays, though the blanks around the line are still trimmed.
    ASSERT_TRUE(ReadSourceLineEx(src, buf, sizeof buf, &count, false));
    EXPECT_STREQ(buf, "");
    ASSERT_TRUE(ReadSourceLineEx(src, buf, sizeof buf, &count, false));
    EXPECT_STREQ(buf, "a // b");
}

TEST(LineReader, OverLongLineIsCutAndReadOnce) {
    std::string longLine(3000, 'x');
    TextLineSource src(longLine + "\nnext\n");
    char buf[2000];
    int count = 0;
    ASSERT_TRUE(ReadSourceLine(src, buf, sizeof buf, &count));
    EXPECT_EQ(std::strlen(buf), static_cast<size_t>(kMaxSourceLine));
    ASSERT_TRUE(ReadSourceLine(src, buf, sizeof buf, &count));
    EXPECT_STREQ(buf, "next");
    EXPECT_EQ(count, 2);
    // A small caller buffer cuts the result too.
    TextLineSource small("abcdef");
    char tiny[4];
    ASSERT_TRUE(ReadSourceLine(small, tiny, sizeof tiny, nullptr));
    EXPECT_STREQ(tiny, "abc");
}

TEST(LineReader, ScannedLines) {
    TextLineSource src("// header\n42\n-1.5\n1 2 3\n4 5\nnot a number\n[Section]\nSECTION\n");
    int i = 0;
    float f = 0, a = 0, b = 0, v[3] = {};
    int count = 0;
    EXPECT_TRUE(ReadLineInt(src, i, &count));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(ReadLineFloat(src, f, &count));
    EXPECT_FLOAT_EQ(f, -1.5f);
    EXPECT_TRUE(ReadLineVector3(src, v, &count));
    EXPECT_FLOAT_EQ(v[1], 2.0f);
    EXPECT_TRUE(ReadLineFloatPair(src, a, b, &count));
    EXPECT_FLOAT_EQ(b, 5.0f);
    EXPECT_FALSE(ReadLineInt(src, i, &count));
    EXPECT_TRUE(SkipToLine(src, "section", &count));
    EXPECT_EQ(count, 8);
    EXPECT_FALSE(SkipToLine(src, "section", &count));
}

TEST(FieldTokens, LineKinds) {
    EXPECT_TRUE(IsBlankLine(" \t\r\n"));
    EXPECT_FALSE(IsBlankLine(" x"));
    EXPECT_TRUE(IsCommentLine("// c"));
    // A comment must start at the first character, while a section line may have blanks before its
    // bracket.
    EXPECT_FALSE(IsCommentLine(" // c"));
    EXPECT_TRUE(IsSectionLine(" \t[Scene]"));
    EXPECT_FALSE(IsSectionLine("x[Scene]"));
}

TEST(FieldTokens, FieldsRespectBraces) {
    char line[] = "a, {1,2,3}, b";
    std::vector<std::string> fields;
    // Works like strtok: the first call passes the text, later ones pass null to go on from a
    // position kept between calls. Starting a second text gives up the first. Commas inside braces
    // do not split a field; a line end does.
    for (char* f = NextFieldToken(line); f != nullptr; f = NextFieldToken(nullptr))
        fields.push_back(f);
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "{1,2,3}", "b"}));
    char two[] = "x\ny";
    EXPECT_STREQ(NextFieldToken(two), "x");
    EXPECT_STREQ(NextFieldToken(nullptr), "y");
    EXPECT_EQ(NextFieldToken(nullptr), nullptr);
}

TEST(FieldTokens, KeyValueAndBracedGroups) {
    char line[] = " name = door , 12, 2.5 , {1, 2} , { -3, 4.5 },{ 7 , 8 ,9,10}";
    std::string s;
    // Sets the text for all the reads below, which share one position and must run in the order of
    // the fields. The key ends at the equals sign, with the blanks around it removed.
    ASSERT_TRUE(ReadKeyToken(line, s));
    EXPECT_EQ(s, "name");
    ASSERT_TRUE(ReadNextToken(s));
    EXPECT_EQ(s, "door");
    int i = 0;
    float f = 0;
    ASSERT_TRUE(ReadIntToken(i));
    EXPECT_EQ(i, 12);
    ASSERT_TRUE(ReadFloatToken(f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    // Hands back the inside of the group without its braces, where NextFieldToken() keeps them.
    ASSERT_TRUE(ReadBracedToken(s));
    EXPECT_EQ(s, "1, 2");
    float a = 0, b = 0;
    ASSERT_TRUE(ReadFloatPairToken(a, b));
    EXPECT_FLOAT_EQ(a, -3.0f);
    EXPECT_FLOAT_EQ(b, 4.5f);
    int r[4];
    ASSERT_TRUE(ReadBracedInts(r, 4));
    EXPECT_EQ(r[3], 10);
    EXPECT_FALSE(ReadNextToken(s));
    char missing[] = "{1}";
    // Passing a text starts over on it. One number where two are wanted fails, and so does a group
    // whose brace is not closed.
    EXPECT_FALSE(ReadFloatPairToken(a, b, missing));
    char unclosed[] = "{1, 2";
    EXPECT_FALSE(ReadFloatPairToken(a, b, unclosed));
}

TEST(FieldTokens, AnglesAreReducedAndHostileValuesFail) {
    struct {
        const char* text;
        float degrees;
    } cases[] = {{"540", 180},  {"-180", 180},   {"190", -170}, {"0", 0},
                 {"-540", 180}, {"720.5", 0.5f}, {"1e30", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string copy = c.text;
        float rad = 0;
        // Degrees are reduced to the range above -180 up to and including 180, then turned into
        // radians: 540 less 360 is 180, 190 becomes -170, and -180 becomes 180.
        ASSERT_TRUE(ReadAngleToken(rad, copy.data()));
        // Floats near 1e30 lie far more than a full turn apart, so no exact angle can be expected;
        // the range is checked instead.
        if (std::strcmp(c.text, "1e30") == 0) {
            EXPECT_GT(rad, -3.1416f);
            EXPECT_LE(rad, 3.1416f);
        } else {
            EXPECT_NEAR(rad, c.degrees * 0.017453292f, 1e-5);
        }
    }
    for (const char* bad : {"inf", "-inf", "nan", "1e999"}) {
        std::string copy = bad;
        // Starts at 1 so that the check below shows a failed read writes 0.
        float rad = 1;
        EXPECT_FALSE(ReadAngleToken(rad, copy.data())) << bad;
        EXPECT_EQ(rad, 0.0f);
    }
    char pair[] = "{540, 90}";
    float a = 0, b = 0;
    ASSERT_TRUE(ReadAnglePairToken(a, b, pair));
    EXPECT_NEAR(a, 3.1415927f, 1e-5);
    EXPECT_NEAR(b, 1.5707964f, 1e-5);
}

TEST(NameTables, LookupsAndSmallTexts) {
    const char* sorted[] = {"alpha", "beta", "Gamma", "delta"};
    // The last argument makes case count. The linear search needs no order, as delta stands after
    // Gamma here; the binary search needs names sorted without regard to case, as in bin.
    EXPECT_EQ(FindNameLinear(sorted, 4, "GAMMA", false), 2);
    EXPECT_EQ(FindNameLinear(sorted, 4, "GAMMA", true), -1);
    const char* bin[] = {"alpha", "Beta", "delta", "gamma"};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(FindNameBinary(bin, 4, bin[k], false), k);
    EXPECT_EQ(FindNameBinary(bin, 4, "BETA", false), 1);
    EXPECT_EQ(FindNameBinary(bin, 4, "omega", false), -1);
    // A bound of 2 covers a and b, so c is not reached. With 5 it is found before the text ends.
    EXPECT_EQ(FindCharBounded("abc", 'c', 2), nullptr);
    EXPECT_STREQ(FindCharBounded("abc", 'c', 5), "c");
    EXPECT_STREQ(YesNoText(true), "yes");
    EXPECT_STREQ(TrueFalseText(false), "false");
    // Values past the range of int stop at its limits. A decimal too large for float becomes
    // infinity instead.
    EXPECT_EQ(ParseDecimalInt("99999999999"), 2147483647);
    EXPECT_EQ(ParseDecimalInt("-99999999999"), -2147483647 - 1);
    EXPECT_TRUE(std::isinf(ParseDecimalFloat("1e300")));
}

TEST(SystemTime, FormatAndOrder) {
    GSystemTime t;
    t.wYear = 2000;
    t.wMonth = 1;
    t.wDay = 5;
    t.wHour = 7;
    t.wMinute = 3;
    t.wSecond = 9;
    EXPECT_EQ(FormatDateTime(t), "01/05/2000 07:03:09");
    GSystemTime later = t;
    // Asks whether the first time is the same as or later than the second. One millisecond is
    // enough to change the answer, and an earlier year outweighs it.
    EXPECT_TRUE(IsSameOrLaterTime(t, later));
    later.wMilliseconds = 1;
    later.wDayOfWeek = 6;
    EXPECT_FALSE(IsSameOrLaterTime(t, later));
    EXPECT_TRUE(IsSameOrLaterTime(later, t));
    later.wYear = 1999;
    EXPECT_FALSE(IsSameOrLaterTime(later, t));
}

TEST(ColorRampTest, StepsAndDegenerateRamps) {
    // The step is 255 / 4 = 63.75, cut to whole numbers: 0, 63, 127. The fourth would be 191, but
    // the last colour is the end colour itself, so the ramp reaches 255.
    ColorRamp ramp(0x000000, 0x0000FF, 4);
    EXPECT_EQ(ramp.Next(), 0u);
    EXPECT_EQ(ramp.Next(), 63u);
    EXPECT_EQ(ramp.Next(), 127u);
    EXPECT_EQ(ramp.Next(), 255u);
    ColorRamp down(0x20FF00, 0x200000, 2);
    EXPECT_EQ(down.At(0), 0x20FF00u);
    EXPECT_EQ(down.At(1), 0x200000u);
    // With no steps there is nothing to divide by, and the end colour is returned.
    ColorRamp none(0x123456, 0xABCDEF, 0);
    EXPECT_EQ(none.At(0), 0xABCDEFu);
}

} // namespace
