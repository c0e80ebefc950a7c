/*
 * Checks how configuration text is split into sections, keys and values, which malformed input is
 * reported, and how the typed getters turn stored text into numbers, colours, points and
 * rectangles. Most tests feed a string through Scan by way of the Scanned helper, so no disk is
 * involved; only the Parse test writes real files. Reads depend on a current section held in the
 * ConfigFile: SetSection selects it, and later getters look there. Section and key names match
 * without regard to case, which many cases rely on by querying in a different case than the text
 * uses.
 */
#include "engine/storage/config_file.h"

#include "engine/core/float_point.h"
#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include "engine/storage/file_mgr.h"
#include "engine/storage/simple_file_mgr.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The name given here is what the problem messages start with, so expectations elsewhere in these
// tests spell out "test.cfg(line)". No file of that name is opened: Scan reads the text passed in.
ConfigFile Scanned(std::string_view text) {
    ConfigFile file("test.cfg", nullptr);
    file.Scan(text);
    return file;
}

// Leaves the file on the section it selected. The result of SetSection is ignored, so a section
// that does not exist reads from the unnamed one instead. The "<absent>" default keeps a missing
// key distinct from a key stored with an empty value.
std::string Value(ConfigFile& file, const std::string& section, const std::string& key) {
    file.SetSection(section);
    return file.GetString(key, "<absent>");
}

} // namespace

TEST(ConfigParser, BasenameIsTheNameBeforeItsLastDot) {
    EXPECT_EQ(ConfigParser("game.cfg", nullptr).GetBasename(), "game");
    EXPECT_EQ(ConfigParser("a.b.cfg", nullptr).GetBasename(), "a.b");
    EXPECT_EQ(ConfigParser("noext", nullptr).GetBasename(), "noext");
    // A second argument that is not null replaces the name derived from the file name.
    EXPECT_EQ(ConfigParser("x.cfg", "base").GetBasename(), "base");
    EXPECT_EQ(ConfigParser(nullptr, nullptr).GetFilename(), "");
}

struct ScanCase {
    const char* text;
    const char* section;
    const char* key;
    const char* expected; // "<absent>" when nothing is stored
};

class ConfigScan : public ::testing::TestWithParam<ScanCase> {};

// The text is streamed into the failure message because the cases carry no names of their own.
TEST_P(ConfigScan, StoresWhatTheSyntaxSays) {
    const ScanCase& c = GetParam();
    ConfigFile file = Scanned(c.text);
    EXPECT_EQ(Value(file, c.section, c.key), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, ConfigScan,
    ::testing::Values(
        ScanCase{"k = v\n[S]\nk = w\n", "", "k", "v"},
        ScanCase{"k = v\n[S]\nk = w\n", "s", "K", "w"},
        ScanCase{"[  Spaced Name  ]\nk=1\n", "Spaced Name", "k", "1"},
        ScanCase{"[S]\nk=1\n[]\nk=2\n", "", "k", "2"}, ScanCase{"[S\nk=1\n", "", "k", "1"},
        ScanCase{"[S]\na=1\n[T]\n[s]\nb=2\n", "S", "a", "1"},
        ScanCase{"[S]\na=1\n[T]\n[s]\nb=2\n", "S", "b", "2"}, ScanCase{"k=1\nk=2\n", "", "k", "2"},
        ScanCase{"k=\nnext=1\n", "", "k", ""}, ScanCase{"k=\nnext=1\n", "", "next", "1"},
        ScanCase{"k=;comment\n", "", "k", "<absent>"},
        ScanCase{"k=// comment\n", "", "k", "<absent>"},
        ScanCase{"k=/* c */\n", "", "k", "<absent>"}, ScanCase{"a=1\nk=", "", "k", "<absent>"},
        ScanCase{"a=1\nk=\n", "", "k", "<absent>"}, ScanCase{"k=a;b\n", "", "k", "a;b"},
        ScanCase{"k=a ;b\n", "", "k", "a"}, ScanCase{"k=a\t// note\n", "", "k", "a"},
        ScanCase{"k=http://x/y\n", "", "k", "http://x/y"},
        ScanCase{"k=a /* b */\n", "", "k", "a /* b */"},
        ScanCase{"k = a   b  \r\n", "", "k", "a   b"}, ScanCase{"/* c */ k = v\n", "", "k", "v"},
        ScanCase{"/* a\nk = v\n*/ j = w\n", "", "k", "<absent>"},
        ScanCase{"/* a\nk = v\n*/ j = w\n", "", "j", "w"},
        ScanCase{"a[1] = 2\nk=3\n", "1", "k", "3"}, ScanCase{"a[1] = 2\n", "", "a", "<absent>"},
        ScanCase{"; c\n// d\nk=v", "", "k", "v"},
        ScanCase{"[S] trailing = x\nk=v\n", "S", "k", "v"},
        ScanCase{"[S] trailing = x\nk=v\n", "S", "trailing", "<absent>"},
        ScanCase{"[a/b]\nk=v\n", "a/b", "k", "v"}, ScanCase{"[//x]\nk=v\n", "", "k", "v"},
        ScanCase{"path/name = v\n", "", "path/name", "v"}, ScanCase{"= v\nk=1\n", "", "k", "1"},
        ScanCase{"  =\n", "", "", "<absent>"}, ScanCase{"k=v", "", "k", "v"},
        ScanCase{"/* never closed\nk=v\n", "", "k", "<absent>"}, ScanCase{"[", "", "k", "<absent>"},
        ScanCase{"k", "", "k", "<absent>"}));

TEST(ConfigScan, NulEndsTheTextAndIsNamed) {
    // The explicit length is needed because construction from a plain literal would stop at the
    // NUL. It counts 4 characters for the first line, 3 for "b=2", 1 for the NUL and 4 for "c=3"
    // with its line end.
    const std::string text("a=1\nb=2\0c=3\n", 12);
    ConfigFile file = Scanned(text);
    EXPECT_EQ(file.GetString("b", "-"), "2");
    EXPECT_FALSE(file.HasKey("c"));
    const std::vector<std::string> expected = {
        "test.cfg(2): a NUL byte ends the text here, the rest is not read"};
    EXPECT_EQ(file.GetProblems(), expected);
}

TEST(ConfigScan, UnterminatedTextStaysInsideTheBuffer) {
    // The scanner must not read past the view even when the text is cut mid-construct.
    const std::string backing = "k = value ; x\n[Sec]\n/* open";
    // The bound is inclusive, so the empty text and the complete text are scanned too. There are
    // no expectations on the result: the test is about the reads themselves.
    for (std::size_t n = 0; n <= backing.size(); ++n) {
        const std::string copy = backing.substr(0, n); // exact-size heap buffer for ASan
        ConfigFile file("cut.cfg", nullptr);
        file.Scan(std::string_view(copy.data(), copy.size()));
    }
}

TEST(ConfigScan, MalformedLinesAreNamedWithFileAndLine) {
    ConfigFile file = Scanned("a=1\n[Broken\nplain words\n= 3\n/* open\n");
    // Must be an ASSERT: the lines below index the list, which would be out of range if fewer
    // problems were recorded.
    ASSERT_EQ(file.GetProblems().size(), 4u);
    EXPECT_EQ(file.GetProblems()[0], "test.cfg(2): section header without \"]\" ignored");
    EXPECT_EQ(file.GetProblems()[1], "test.cfg(3): line without \"=\" ignored");
    EXPECT_EQ(file.GetProblems()[2], "test.cfg(4): entry without a key ignored");
    // An unclosed block comment is reported at the line where it opens, not where the text ends.
    EXPECT_EQ(file.GetProblems()[3], "test.cfg(5): block comment without its end");
    EXPECT_EQ(file.GetString("a", ""), "1");
}

// A copy that stopped early leaves a file whose keys all parse; a comment, a key or a header
// running into the end of the text shows the cut, and the line is read as it stands.
TEST(ConfigScan, ALineCutByTheEndOfTheTextIsNamedAtItsLine) {
    struct Case {
        std::string_view text;
        std::vector<std::string> problems;
    };
    const std::string cut =
        "test.cfg(3): comment without its line end: the text was cut short here";
    const std::string line = "test.cfg(3): line without its line end: the text was cut short here";
    const Case cases[] = {
        {"[S]\nk=1\n// the next character's sec", {cut}},
        {"[S]\nk=1\n; the next char", {cut}},
        {"[S]\nk=1\nj=2 // a note cut sh", {cut}},
        {"[S]\nk=1\n// a whole comment\n", {}},
        {"[S]\nk=1\nj=2", {line}},
        {"[S]\nk=1\nj =", {line}},
        {"[S]\nk=1\n[T]", {line}},
        {"[S]\nk=1\nj=2\n", {}},
        // The NUL is named on its own; the comment it ends is not cut.
        {std::string_view("[S]\nk=1\n// note\0rest", 20),
         {"test.cfg(3): a NUL byte ends the text here, the rest is not read"}},
    };
    for (const Case& c : cases) {
        ConfigFile file = Scanned(c.text);
        EXPECT_EQ(file.GetProblems(), c.problems) << c.text;
        file.SetSection("S");
        // The entry before the damaged tail must survive in every case.
        EXPECT_EQ(file.GetString("k", ""), "1") << c.text;
    }
}

TEST(ConfigFile, MissingSectionFallsBackToTheUnnamedOne) {
    ConfigFile file = Scanned("k=top\n[S]\nk=inner\n");
    EXPECT_TRUE(file.SetSection("S"));
    EXPECT_EQ(file.GetString("k", ""), "inner");
    // A failed SetSection still changes the state: it leaves section "S" and selects the unnamed
    // one, so the next read gives "top" rather than "inner".
    EXPECT_FALSE(file.SetSection("Missing"));
    EXPECT_EQ(file.GetSectionName(), "");
    EXPECT_EQ(file.GetString("k", ""), "top");
}

TEST(ConfigFile, TypedGetters) {
    ConfigFile file = Scanned("[V]\n"
                              "int = -42x\nnodigits = abc\nempty =\n"
                              "b1 = Yes\nb2 = no\nb3 = 0\nb4 = 7\nbad = maybe\n"
                              "f = -1.5e2junk\nf2 = .25\nfnone = x\nfnan = nan\nfhex = 0x10\n"
                              "color = 255/128/0\ncolor2 = 255/128\ncolor3 = 511 / 1 / 2\n"
                              "color4 = 1//2\n");
    file.SetSection("v");
    EXPECT_EQ(file.GetInt("int", 0), -42);
    // The default stands in for an absent or empty value only. Text that is present but has no
    // leading number reads as 0, so 9 is not returned here.
    EXPECT_EQ(file.GetInt("nodigits", 9), 0);
    EXPECT_EQ(file.GetInt("empty", 9), 9);
    // The empty value is stored, so GetString returns it, while the numeric getters treat the same
    // key as having no value.
    EXPECT_EQ(file.GetString("empty", "d"), "");
    EXPECT_EQ(file.GetInt("absent", 9), 9);
    EXPECT_TRUE(file.GetBool("b1", false));
    EXPECT_FALSE(file.GetBool("b2", true));
    EXPECT_FALSE(file.GetBool("b3", true));
    EXPECT_TRUE(file.GetBool("b4", false));
    // A word that is neither a known yes or no nor a number gives the default, unlike GetInt,
    // which gives 0.
    EXPECT_TRUE(file.GetBool("bad", true));
    EXPECT_FALSE(file.GetBool("bad", false));
    EXPECT_FLOAT_EQ(file.GetFloat("f", 0), -150.0f);
    EXPECT_FLOAT_EQ(file.GetFloat("f2", 0), 0.25f);
    EXPECT_FLOAT_EQ(file.GetFloat("fnone", 3), 0.0f);
    EXPECT_EQ(file.GetFloat("fnan", 3), 0.0f); // decimal numbers only: never a NaN
    EXPECT_EQ(file.GetFloat("fhex", 3), 0.0f);
    EXPECT_FLOAT_EQ(file.GetFloat("empty", 3), 3.0f);
    // The first part lands in the lowest byte: 255 is 0x0000FF, 128 shifted by 8 is 0x008000, and
    // 0 is the top byte, together 0x0080FF.
    EXPECT_EQ(file.GetColor("color", 1), 0x0080FFu);
    EXPECT_EQ(file.GetColor("color2", 1), 1u);
    // 511 does not spill into the next part: the low byte comes out as FF, then 1 and 2 fill the
    // bytes above it.
    EXPECT_EQ(file.GetColor("color3", 1), 0x0201FFu);
    EXPECT_EQ(file.GetColor("color4", 1), 1u);
}

TEST(ConfigFile, MultiPartGetters) {
    ConfigFile file = Scanned("p = 1, 2, 3\nsize = 640 x 480\nsize2 = 3X4\nr = 1,2,3,4\n"
                              "fp = 1.5, -2\nfr = 1,2,3,4.5\nv = 1, 2, 3\n"
                              "short = 1\nhole = 1,,3\n");
    // The third part is ignored, since a point needs two. The same key read as a rectangle below
    // lacks a fourth part and gives the default.
    EXPECT_EQ(file.GetPoint("p", GPoint(9, 9)), GPoint(1, 2));
    EXPECT_EQ(file.GetSize("size", GSize()), GSize(640, 480));
    EXPECT_EQ(file.GetSize("size2", GSize()), GSize(3, 4));
    EXPECT_EQ(file.GetRect("r", GRect()), GRect(1, 2, 3, 4));
    EXPECT_EQ(file.GetFloatPoint("fp", GFloatPoint()), GFloatPoint(1.5f, -2.0f));
    EXPECT_EQ(file.GetFloatRect("fr", GFloatRect()), GFloatRect(1, 2, 3, 4.5f));
    EXPECT_EQ(file.GetVector("v", GVector3()), GVector3(1, 2, 3));
    EXPECT_EQ(file.GetPoint("short", GPoint(9, 9)), GPoint(9, 9));
    // One empty part rejects the whole value; the parts that could be read are not mixed with the
    // default.
    EXPECT_EQ(file.GetVector("hole", GVector3(7)), GVector3(7));
    EXPECT_EQ(file.GetRect("p", GRect(5, 5, 5, 5)), GRect(5, 5, 5, 5));
}

TEST(ConfigFile, MergeCopiesMissingSectionsAndKeys) {
    ConfigFile mine = Scanned("[A]\nx=1\n");
    ConfigFile other = Scanned("[a]\nx=2\ny=3\n[B]\nz=4\n");
    // With false, keys already present keep their value and only missing ones are added; with
    // true, the other file's values win. "[a]" merges into "[A]" instead of making a second
    // section.
    mine.Merge(other, false);
    EXPECT_EQ(Value(mine, "A", "x"), "1");
    EXPECT_EQ(Value(mine, "A", "y"), "3");
    EXPECT_EQ(Value(mine, "B", "z"), "4");
    mine.Merge(other, true);
    EXPECT_EQ(Value(mine, "A", "x"), "2");
}

TEST(ConfigFile, TypedValuesFollowTheLastTextOfAKey) {
    ConfigFile file = Scanned("[Long Section Name]\nSome Long Key Name = 1\n"
                              "[long section NAME]\nsome long key name = 2.5\n");
    ASSERT_TRUE(file.SetSection("LONG SECTION name"));
    // Both getters read the one text "2.5" left by the second entry: the integer stops at the dot,
    // the float takes it whole.
    EXPECT_EQ(file.GetInt("SOME LONG KEY NAME", 0), 2);
    EXPECT_FLOAT_EQ(file.GetFloat("Some Long Key Name", 0), 2.5f);
    ConfigFile other = Scanned("[Long Section Name]\nsome long key name = 7\nnew = 8\n");
    // The key already read as 2 must now read as 7, so an earlier typed read may not outlive the
    // text it came from.
    file.Merge(other, true);
    ASSERT_TRUE(file.SetSection("long section name"));
    EXPECT_EQ(file.GetInt("Some Long Key Name", 0), 7);
    EXPECT_EQ(file.GetInt("NEW", 0), 8);
    file.Clear();
    EXPECT_FALSE(file.SetSection("long section name"));
    EXPECT_EQ(file.GetInt("new", -1), -1);
}

TEST(ConfigFile, ParseReadsThroughTheFileManagerOrFromDisk) {
    TempDir dir;
    const std::string path = dir.Write("Game.cfg", "[Sound]\nMin = 200\n");
    ConfigFile byPath(path.c_str());
    ASSERT_TRUE(byPath.Parse(true));
    byPath.SetSection("sound");
    EXPECT_EQ(byPath.GetInt("min", 0), 200);

    GSimpleFileMgr files;
    GFileMgr* const saved = gFileMgr;
    gFileMgr = &files;
    // A bare name goes through the current manager, which resolves it as it likes: here
    // the simple manager resolves it against the current directory, where it is missing.
    ConfigFile bare("no-such-file-here.cfg");
    // Keep this an EXPECT: a failing ASSERT would return before the manager is restored, leaving
    // gFileMgr pointing at a destroyed local.
    EXPECT_FALSE(bare.Parse(true));
    gFileMgr = saved;

    ConfigFile empty(dir.Write("empty.cfg", "").c_str());
    // An existing file with no content makes Parse fail just as a missing one does.
    EXPECT_FALSE(empty.Parse(true));
    ConfigFile missing((dir / "missing.cfg").c_str());
    EXPECT_FALSE(missing.Parse(true));
}

TEST(ConfigFile, MultiPartValuesSplitAtEachSeparatorAndTrimEachPart) {
    ConfigFile file = Scanned("trail = 1,2,\nend = 1,\nblank = 1, \t ,3\nmixed = 7 X 8x9\n"
                              "slash = \t 1 / 2 /3 / 4\n");
    // A separator after the last part needed changes nothing; one with nothing after it
    // leaves a part missing; a part of white space only is an empty part.
    EXPECT_EQ(file.GetPoint("trail", GPoint(9, 9)), GPoint(1, 2));
    EXPECT_EQ(file.GetPoint("end", GPoint(9, 9)), GPoint(9, 9));
    EXPECT_EQ(file.GetVector("blank", GVector3(7)), GVector3(7));
    // The separator is accepted in either case within one value, and the third part, 9, is
    // ignored.
    EXPECT_EQ(file.GetSize("mixed", GSize()), GSize(7, 8));
    // Parts 1, 2 and 3 fill the bytes from the lowest up, giving 0x030201; the fourth part is
    // dropped.
    EXPECT_EQ(file.GetColor("slash", 5), 0x030201u);
}
