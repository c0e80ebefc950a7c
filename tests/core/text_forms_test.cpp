/*
 * Checks the engine's text conversions by turning values into text, reading them back and
 * comparing, and by giving the parsers exact inputs whose results are known. Readers report
 * success through their return value and fill an output argument, so many cases check both,
 * including what the output holds after a refusal. Float cases compare exactly, so a writer that
 * drops digits fails them. The field token test depends on call order: its first read is handed a
 * line and the later ones carry on from there.
 */
#include "engine/core/field_tokens.h"
#include "engine/core/float_point.h"
#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/core/shared_constants.h"
#include "engine/core/text_forms.h"
#include "engine/core/text_parsers.h"
#include "engine/core/vector3.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The 32-bit readers are lenient: they stop at the first character that does not fit, clamp large
// values and return true even when there is no number. The byte and 16-bit readers refuse values
// outside their range instead.
TEST(TextForms, IntegerReaders) {
    struct {
        const char* text;
        int32_t value;
    } ints[] = {{"0x1F", 31},
                {"0X10", 16},
                {"12abc", 12},
                {"abc", 0},
                {"  -42", -42},
                {"+7", 7},
                {"3000000000", INT32_MAX},
                {"-3000000000", INT32_MIN},
                {"", 0}};
    for (const auto& c : ints) {
        // 99 is none of the expected values, so a reader that returned true without writing would
        // be caught.
        int32_t v = 99;
        EXPECT_TRUE(StringToInt(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    uint32_t u = 0;
    EXPECT_TRUE(StringToUInt("0xFFFFFFFF", u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_TRUE(StringToUInt("99999999999", u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_TRUE(StringToUnsigned("-1", u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    // Negative text wraps modulo 2^32, so -5 becomes 4294967291, or 0xFFFFFFFB, while positive
    // text that is too large stops at the maximum.
    EXPECT_TRUE(StringToUInt("-5", u));
    EXPECT_EQ(u, 0xFFFFFFFBu);

    uint8_t b = 7;
    // 256 is one past the largest byte; a refusal must leave the earlier 7 in place.
    EXPECT_FALSE(StringToByte("256", b));
    EXPECT_EQ(b, 7);
    EXPECT_TRUE(StringToByte("255", b));
    EXPECT_EQ(b, 255);
    EXPECT_FALSE(StringToByte("-1", b));
    int16_t s = 0;
    EXPECT_TRUE(StringToShort("-32768", s));
    EXPECT_EQ(s, -32768);
    EXPECT_FALSE(StringToShort("32768", s));
    uint16_t us = 0;
    EXPECT_TRUE(StringToUShort("65535", us));
    EXPECT_FALSE(StringToUShort("65536", us));
}

TEST(TextForms, BoolsAndChars) {
    for (const char* yes : {"yes", "Y", "1", "true", "T", "12"}) {
        // Each loop starts from the opposite of the expected value, so the reader has to write its
        // result.
        bool v = false;
        EXPECT_TRUE(StringToBool(yes, v)) << yes;
        EXPECT_TRUE(v) << yes;
    }
    for (const char* no : {"0", "no", "False", "f"}) {
        bool v = true;
        EXPECT_TRUE(StringToBool(no, v)) << no;
        EXPECT_FALSE(v) << no;
    }
    bool v = false;
    EXPECT_FALSE(StringToBool("maybe", v));
    EXPECT_FALSE(StringToBool("", v));
    EXPECT_FALSE(StringToBool(nullptr, v));
    EXPECT_EQ(BoolToString(true), "true");
    char c = 0;
    EXPECT_FALSE(StringToChar("", c));
    EXPECT_TRUE(StringToChar(CharToString('q').c_str(), c));
    EXPECT_EQ(c, 'q');
}

TEST(TextForms, ScalarsRoundTrip) {
    for (int32_t i : {0, 1, -1, INT32_MAX, INT32_MIN, 123456}) {
        int32_t back = 0;
        StringToInt(IntToString(i).c_str(), back);
        EXPECT_EQ(back, i);
    }
    for (uint32_t i : {0u, 1u, 0xFFFFFFFFu}) {
        uint32_t back = 0;
        StringToUInt(UIntToString(i).c_str(), back);
        EXPECT_EQ(back, i);
        StringToUnsigned(ULongToString(i).c_str(), back);
        EXPECT_EQ(back, i);
    }
    // Plain values get six decimals, but 1e-8f below would then read as zero, so the writer needs
    // more digits whenever six decimals lose the value.
    EXPECT_EQ(FloatToString(1.5f), "1.500000");
    EXPECT_EQ(DoubleToString(-2.25), "-2.250000");
    const float floats[] = {
        0.0f,    -0.0f,   1.0f / 3.0f, 1e-8f, -123456.789f,
        FLT_MAX, FLT_MIN, 0.1f,        3e38f, std::numeric_limits<float>::infinity()};
    for (float f : floats) {
        float back = 0;
        StringToFloat(FloatToString(f).c_str(), back);
        // -0.0f compares equal to 0.0f, so this does not check that the sign of zero survives.
        EXPECT_EQ(back, f) << FloatToString(f);
    }
    // NaN is not equal even to itself, so it cannot go through the loop above.
    float nan = 0;
    StringToFloat(FloatToString(std::nanf("")).c_str(), nan);
    EXPECT_TRUE(std::isnan(nan));
    // 1e-300 and -DBL_MAX lie outside the float range, so a detour through float would lose them.
    for (double d : {0.1, 1.0 / 3.0, 1e-300, -DBL_MAX}) {
        double back = 0;
        StringToDouble(DoubleToString(d).c_str(), back);
        EXPECT_EQ(back, d) << DoubleToString(d);
    }
    uint8_t b = 0;
    // 200 is above 127: handled as a signed byte it would be written as -56. 60000 below does the
    // same for 16 bits, where it would become -5536.
    StringToByte(ByteToString(200).c_str(), b);
    EXPECT_EQ(b, 200);
    int16_t s = 0;
    StringToShort(ShortToString(-300).c_str(), s);
    EXPECT_EQ(s, -300);
    uint16_t us = 0;
    StringToUShort(UShortToString(60000).c_str(), us);
    EXPECT_EQ(us, 60000);
}

TEST(TextForms, CompoundValues) {
    GRect r;
    EXPECT_TRUE(StringToRect("1, 2, 3, 4", r));
    EXPECT_EQ(r, GRect(1, 2, 3, 4));
    // Spaces may follow a comma but cannot replace it.
    EXPECT_FALSE(StringToRect("1 2 3 4", r));
    EXPECT_EQ(RectToString(GRect(-1, 2, 30, 40)), "-1,2,30,40");
    EXPECT_EQ(Vector3ToString(GVector3(1, 2.5f, -3)), "1.000000,2.500000,-3.000000");
    EXPECT_EQ(PointToString(GPoint(5, -6)), "5,-6");
    EXPECT_EQ(SizeToString(GSize(640, 480)), "640,480");

    // The second component would read back as zero if it were written with only six decimals.
    const GVector3 v(0.1f, -1e-9f, 12345.678f);
    GVector3 vb;
    ASSERT_TRUE(StringToVector3(Vector3ToString(v).c_str(), vb));
    EXPECT_EQ(vb, v);
    const GFloatPoint p(1.0f / 3.0f, -7.0f);
    GFloatPoint pb;
    ASSERT_TRUE(StringToFloatPoint(FloatPointToString(p).c_str(), pb));
    EXPECT_EQ(pb, p);
    const GFloatRect fr(-1.5f, 2.25f, 1e20f, 0.3f);
    GFloatRect frb;
    ASSERT_TRUE(StringToFloatRect(FloatRectToString(fr).c_str(), frb));
    EXPECT_EQ(frb, fr);
    GPoint pt;
    // INT32_MIN has no positive counterpart, so reading the digits first and negating them
    // afterwards in 32 bits would overflow.
    ASSERT_TRUE(StringToPoint(PointToString(GPoint(INT32_MIN, 9)).c_str(), pt));
    EXPECT_EQ(pt, GPoint(INT32_MIN, 9));
    GSize sz;
    ASSERT_TRUE(StringToSize("3,4", sz));
    EXPECT_EQ(sz, GSize(3, 4));
    EXPECT_FALSE(StringToSize("3", sz));
    EXPECT_FALSE(StringToVector3(nullptr, vb));
}

// A handle is written as two numbers from 0 to 65535 joined by a colon, and the zero handle as
// empty text, which is valid input too.
TEST(TextForms, HandlesAndNames) {
    EXPECT_EQ(HandleToString(0), "");
    EXPECT_EQ(HandleToString(MakeHandle(12, 345)), "12:345");
    // Starts at 1 so that reading the empty text must actually store zero.
    GHandle h = 1;
    EXPECT_TRUE(StringToHandle("", h));
    EXPECT_EQ(h, 0u);
    EXPECT_TRUE(StringToHandle("12:345", h));
    EXPECT_EQ(h, MakeHandle(12, 345));
    // These put 0xFFFF in the low half, the high half and both. A signed 16-bit step would write
    // such a half as -1, which the reader refuses.
    for (GHandle any : {GHandle{0x0001FFFF}, GHandle{0xFFFF0001}, GHandle{0xFFFFFFFF}}) {
        GHandle back = 0;
        EXPECT_TRUE(StringToHandle(HandleToString(any).c_str(), back));
        EXPECT_EQ(back, any);
    }
    for (const char* bad : {"70000:1", "1:70000", "-1:2", "1", "a:b", "1:"}) {
        EXPECT_FALSE(StringToHandle(bad, h)) << bad;
    }
    std::string name;
    int creator = 0;
    EXPECT_EQ(NameWithCreatorToString("walk", 3), "walk/3");
    ASSERT_TRUE(StringToNameWithCreator("walk/3", name, creator));
    EXPECT_EQ(name, "walk");
    EXPECT_EQ(creator, 3);
    EXPECT_FALSE(StringToNameWithCreator("walk", name, creator));
}

TEST(TextForms, WideTextsAndGuids) {
    // The spaces after the hex escapes matter: an escape takes every hex digit that follows, so
    // "\x805" would be one oversized character.
    const std::string ansi = "Caf\xE9 \x80 5";
    char16_t wide[32];
    ASSERT_TRUE(StringToWide(ansi.c_str(), wide, 32));
    EXPECT_EQ(wide[3], u'\u00E9');
    // Byte 0x80 is the euro sign, as in Windows-1252; plain widening would give U+0080.
    EXPECT_EQ(wide[5], u'\u20AC');
    EXPECT_EQ(WideToString(wide), ansi);
    // Four units hold three characters and the terminator. The call reports the cut by returning
    // false but still leaves usable text.
    char16_t small[4];
    EXPECT_FALSE(StringToWide("abcdef", small, 4));
    EXPECT_EQ(WideToString(small), "abc");
    EXPECT_EQ(WideToString(u"\u4E2D"), "?");

    GGuid g;
    g.data1 = 0x12345678;
    g.data2 = 0x9ABC;
    g.data3 = 0xDEF0;
    // Gives 0x00, 0x11 up to 0x77, so two swapped bytes would show in the text.
    for (int i = 0; i < 8; ++i)
        g.data4[i] = static_cast<uint8_t>(0x10 * i + i);
    const std::string text = GuidToString(g);
    EXPECT_EQ(text, "{12345678-9ABC-DEF0-0011-223344556677}");
    GGuid back;
    ASSERT_TRUE(StringToGuid(text.c_str(), back));
    EXPECT_EQ(back, g);
    // Lower-case digits are accepted, though the writer produces upper case.
    EXPECT_TRUE(StringToGuid("{12345678-9abc-def0-0011-223344556677}", back));
    for (const char* bad :
         {"", "12345678-9ABC-DEF0-0011-223344556677", "{12345678-9ABC-DEF0-0011-22334455667G}",
          "{12345678+9ABC-DEF0-0011-223344556677}"})
        EXPECT_FALSE(StringToGuid(bad, back)) << bad;
}

// With anyChar true, each character of delims separates tokens; with false, the whole string is
// one separator, so "b:c" stays together. Empty tokens in the middle are kept, but a separator at
// the end adds none.
TEST(TextParsers, TokenizerModes) {
    struct Case {
        const char* delims;
        const char* text;
        bool anyChar;
        std::vector<std::string> tokens;
    } cases[] = {
        {"|", "Begin | End", true, {"Begin", "End"}},
        {"|", "a||b", true, {"a", "", "b"}},
        {"|", "a|", true, {"a"}},
        {",;", "1,2;3", true, {"1", "2", "3"}},
        {"::", "a::b:c::", false, {"a", "b:c"}},
        {"", "whole text", false, {"whole text"}},
        {"|", "", true, {}},
    };
    for (const auto& c : cases) {
        GTokenizer tok(c.delims, c.text, c.anyChar);
        std::vector<std::string> got;
        std::string t;
        while (tok.NextToken(t, true))
            got.push_back(t);
        EXPECT_EQ(got, c.tokens) << c.text;
    }
    GTokenizer nums(",", " 12 , ,3.5", true);
    int i = -1;
    bool found = true;
    EXPECT_TRUE(nums.NextInt(i, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(i, 12);
    // The return value says a token was there, and found says it held a number. A blank field
    // gives true with found false, and i keeps 12.
    EXPECT_TRUE(nums.NextInt(i, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(i, 12);
    float f = 0;
    EXPECT_TRUE(nums.NextFloat(f, &found));
    EXPECT_FLOAT_EQ(f, 3.5f);
    EXPECT_FALSE(nums.NextFloat(f));
}

TEST(TextParsers, WordsEscapesKeysPositionsAndCodes) {
    std::vector<std::string> words;
    EXPECT_EQ(SplitWords("a  b //c", words), 2);
    EXPECT_EQ(words, (std::vector<std::string>{"a", "b"}));
    // Words are appended to the two already in the vector, while the return value counts only this
    // call's three.
    EXPECT_EQ(SplitWords("\t-window -x 5", words), 3);
    EXPECT_EQ(words.size(), 5u);

    EXPECT_EQ(UnescapeString("a\\nb\\tc\\\\d\\re"), "a\nb\tc\\d\re");
    // An unknown escape and a lone backslash at the end are kept as written.
    EXPECT_EQ(UnescapeString("\\q"), "\\q");
    EXPECT_EQ(UnescapeString("end\\"), "end\\");

    const char* cursor = "a,b";
    EXPECT_TRUE(SkipPast(cursor, ','));
    EXPECT_STREQ(cursor, "b");
    // When the character is missing the cursor becomes null, so it must not be read after a false
    // result.
    EXPECT_FALSE(SkipPast(cursor, ','));
    EXPECT_EQ(cursor, nullptr);

    EXPECT_EQ(GetKeyCode("F1"), 0x70);
    EXPECT_EQ(GetKeyCode("f1"), 0x70);
    EXPECT_EQ(GetKeyCode("NumPad+"), 0x6B);
    EXPECT_EQ(GetKeyCode("nothing"), 0);
    EXPECT_EQ(GetKeyCode(nullptr), 0);
    EXPECT_STREQ(GetKeyName(0x20), "space");
    EXPECT_EQ(GetKeyName(0x41), nullptr);
    // Many codes have no name. Those that do must give a name that leads back to the same code.
    for (int code = 0; code < 256; ++code) {
        if (const char* name = GetKeyName(code)) {
            EXPECT_EQ(GetKeyCode(name), code) << name;
        }
    }

    EXPECT_EQ(ParseWindowPosition("-20"), -20);
    EXPECT_EQ(ParseWindowPosition("Center"), 0x40000000);
    // Unknown words and null fall back to the same value as Center.
    EXPECT_EQ(ParseWindowPosition("left"), 0x40000000);
    EXPECT_EQ(ParseWindowPosition(nullptr), 0x40000000);
    EXPECT_EQ(static_cast<uint32_t>(ParseWindowPosition("DEFAULT")), 0x80000000u);

    uint32_t code = 0xAABBCCDD;
    EXPECT_TRUE(StringToFourCC("abcd", code, true));
    EXPECT_EQ(code, 0x61626364u);
    // A short code replaces only the low bytes: "ab" turns 0xAABBCCDD into 0xAABB6162, so the
    // caller's starting value matters. Passing true demands all four characters.
    code = 0xAABBCCDD;
    EXPECT_TRUE(StringToFourCC("ab", code, false));
    EXPECT_EQ(code, 0xAABB6162u);
    EXPECT_FALSE(StringToFourCC("ab", code, true));
    EXPECT_FALSE(StringToFourCC("abcde", code, false));
    EXPECT_FALSE(StringToFourCC("", code, false));
}

// Later calls take no line and continue behind the previous group, skipping the labels in between,
// so the reads must follow the order of the text.
TEST(FieldTokens, CompoundGroups) {
    char line[] = "pos {1, 2, 3} area {10, 5, -10, 0} at {4,5} box {1,2,3,4}";
    GVector3 v;
    ASSERT_TRUE(ReadVectorToken(v, line));
    EXPECT_EQ(v, GVector3(1, 2, 3));
    GFloatRect r;
    ASSERT_TRUE(ReadFloatRectToken(r));
    // The corners come in the wrong order, 10 before -10 and 5 before 0, and the reader sorts
    // them.
    EXPECT_EQ(r, GFloatRect(-10, 0, 10, 5));
    GPoint p;
    ASSERT_TRUE(ReadPointToken(p));
    EXPECT_EQ(p, GPoint(4, 5));
    GRect rect;
    ASSERT_TRUE(ReadRectToken(rect));
    EXPECT_EQ(rect, GRect(1, 2, 3, 4));
    EXPECT_FALSE(ReadPointToken(p));
}

TEST(SharedConstants, Values) {
    EXPECT_EQ(kUnsetPoint, GPoint(0xFFFF, 0xFFFF));
    EXPECT_EQ(kUnsetRect.bottom, 0xFFFF);
    EXPECT_EQ(kZeroRect, GRect());
    EXPECT_EQ(kOriginPoint, GPoint());
}

} // namespace
