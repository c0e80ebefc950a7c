/*
 * Checks that INI content survives parsing, editing, saving and reading back. A parse keeps the
 * order of sections, keys and comments; getters and setters then work on the current section, and
 * Write produces the text again. The first write normalises the layout, so several tests compare a
 * second write with the first instead of with the source. A key may stand without a value, which
 * differs from an empty value, and sections may share a name.
 */
#include "engine/storage/file_mgr.h"
#include "engine/storage/g_config_file.h"

#include "engine/storage/memory_input_stream.h"
#include "engine/storage/simple_file_mgr.h"
#include "platform/os/native_path.h"
#include "tests/support/headless_session.h"
#include "tests/support/persist_roundtrip.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Written(const GConfigFile& file) {
    std::string out;
    // Write hands over pieces with a size, so they are appended by length and NUL bytes are kept.
    file.Write([&](const char* data, std::size_t size) { out.append(data, size); });
    return out;
}

// Records each section the parse announces and refuses the one with the given name. Returning
// false from OnSectionAdded ends the parse.
class RefusingFile : public GConfigFile {
public:
    explicit RefusingFile(std::string refused) : GConfigFile("r.ini"), mRefused(refused) {}
    bool OnSectionAdded(Section& section) override {
        mSeen.push_back(section.name);
        return section.name != mRefused;
    }
    std::string mRefused;
    std::vector<std::string> mSeen;
};

} // namespace

TEST(GConfigFile, RoundTripKeepsLayoutAndIsAFixedPoint) {
    const std::string longValue(20000, 'v');
    const std::string text = "top = 1\r\n"
                             "; leading comment\n"
                             "\n"
                             "[ Spaced]   ; lost comment\n"
                             "bare key   \n"
                             "k =\n"
                             "=only\n"
                             "// slashes\n"
                             "[Dup]\n"
                             "a=1\n"
                             "[dup]\n"
                             "a=2\n"
                             "long=" +
                             longValue + "\n";
    GConfigFile file("t.ini");
    ASSERT_TRUE(file.ParseText(text));
    // The first write trims around keys and values, ends lines with CR LF and closes each section
    // with a blank line. The comment after the header is dropped, =only becomes the bare key only,
    // and the sections Dup and dup stay apart.
    const std::string once = Written(file);
    EXPECT_TRUE(once == "top=1\r\n; leading comment\r\n\r\n"
                        "[ Spaced]\r\nbare key\r\nk=\r\nonly\r\n// slashes\r\n\r\n"
                        "[Dup]\r\na=1\r\n\r\n"
                        "[dup]\r\na=2\r\nlong=" +
                            longValue + "\r\n\r\n");
    // 7 + 19 + 2 + 11 = 39 characters, up to the end of the first header. EXPECT_EQ prints them on
    // failure, while the comparison above only says false.
    EXPECT_EQ(once.substr(0, 39), "top=1\r\n; leading comment\r\n\r\n[ Spaced]\r\n");
    GConfigFile again("t.ini");
    again.ParseText(once);
    EXPECT_TRUE(Written(again) == once);

    // A lookup by name ignores case and takes the first match, so the second section, which holds
    // long, is out of reach here.
    again.SetSection("DUP");
    EXPECT_EQ(again.GetInt("a", 0), 1);
    EXPECT_EQ(again.GetString("long", nullptr), nullptr);
    again.SetSection(" spaced");
    // A key without a value gives null and not the default, k= gives an empty string, and GetInt
    // falls back to its default for the bare key.
    EXPECT_EQ(again.GetString("bare key", "d"), nullptr);
    EXPECT_EQ(std::string(again.GetString("k", "d")), "");
    EXPECT_EQ(again.GetInt("bare key", 5), 5);
    EXPECT_TRUE(again.HasKey(" Spaced", "only"));
    EXPECT_FALSE(again.HasKey(" Spaced", "// slashes"));

    GConfigFile::SectionIter it;
    std::vector<std::string> names;
    for (const char* n = again.GetFirstSection(it); n; n = again.GetNextSection(it))
        names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"", " Spaced", "Dup", "dup"}));
    EXPECT_EQ(again.GetNextSection(it), nullptr);
    // The iterator reaches what SetSection cannot: the exact comparison passes over Dup and stops
    // at dup, the second section, where a is 2.
    again.GetFirstSection(it);
    while (again.GetNextSection(it) != std::string("dup")) {
    }
    again.SetCurrentSection(it);
    EXPECT_EQ(again.GetInt("a", 0), 2);
    EXPECT_TRUE(std::string(again.GetString("long", "")) == longValue);
}

// The engine log gets the line as read, its end included; the report names file and line.
TEST(GConfigFile, BrokenHeaderIsReportedAndSkipped) {
    HeadlessSession session;
    TempDir dir;
    // Declared after dir, so the engine is gone before the directory with its log file is removed.
    TestEngine engine;
    engine.SetLogFile((dir / "log.txt").c_str());
    engine.m_DebugCategories |= kDebugEnableLogs;
    GConfigFile file("bad.ini");
    file.ParseText("[A]\nx=1\n  [Broken\r\ny=2\n");
    ASSERT_EQ(file.GetProblems().size(), 1u);
    EXPECT_EQ(file.GetProblems()[0], "bad.ini(3): Error in INI section header: \"  [Broken\"");
    // Binary mode keeps the CR LF that the search below looks for, also where text mode would
    // translate line ends.
    std::ifstream in(dir / "log.txt", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(": Error in INI section header: \"  [Broken\r\n\""), std::string::npos)
        << log;
    file.SetSection("A");
    // The broken header opens no section, so y=2 lands in A, which was still current.
    EXPECT_EQ(file.GetInt("y", 0), 2);
}

TEST(GConfigFile, SettersKeepPlacesAndFormats) {
    GConfigFile file("s.ini");
    file.ParseText("[S]\n; c1\nA=1\n; c2\nB=2\n");
    file.SetSection("s");
    // Matches A whatever the case. The entry keeps its place under c1 but takes the new spelling
    // a, while unknown keys go to the end of the section in the order they are set.
    file.SetString("a", "new");
    file.SetHex("h", 255);
    file.SetHex("m", -1);
    file.SetFloat("f", 1.5f);
    file.SetVector("v", 1, -2, 0.5f);
    file.SetInt("i", -7);
    // The first CR LF closes the unnamed section, which is empty.
    EXPECT_EQ(Written(file), "\r\n[S]\r\n; c1\r\na=new\r\n; c2\r\nB=2\r\nh=0xff\r\nm=0xffffffff\r\n"
                             "f=1.500000\r\nv=1.000000,-2.000000,0.500000\r\ni=-7\r\n\r\n");
    EXPECT_EQ(file.GetInt("h", 0), 255);
    // 0xffffffff comes back as -1, so this hex value is taken as 32 bits and not cut to the int
    // limit as a large decimal is.
    EXPECT_EQ(file.GetInt("m", 0), -1);
    float x = 0, y = 0, z = 0;
    EXPECT_TRUE(file.GetVector("v", x, y, z));
    EXPECT_FLOAT_EQ(y, -2.0f);
    EXPECT_FALSE(file.GetVector("f", x, y, z));
    file.SetString("n", "1,nan,3");
    EXPECT_FALSE(file.GetVector("n", x, y, z));
    EXPECT_FLOAT_EQ(x, 1.0f); // a partial match has written the first component
    file.RemoveKey("A");
    // A null string does not delete the key: b stays as a key without a value, so the default d is
    // not used.
    file.SetString("b", nullptr);
    EXPECT_EQ(file.GetString("b", "d"), nullptr);
    file.StripComments();
    GConfigFile::KeyIter k;
    std::vector<std::string> keys;
    for (const char* n = file.GetFirstKey(k); n; n = file.GetNextKey(k))
        keys.push_back(n);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "h", "m", "f", "v", "i", "n"}));
}

TEST(GConfigFile, NumbersReadWithAutomaticBase) {
    GConfigFile file("n.ini");
    // No header comes first, so the keys fall into the unnamed section, which is current after the
    // parse.
    file.ParseText("a=0x1F\nb=010\nc= -12z\nd=junk\ne=99999999999\nf=2.5e1\n");
    EXPECT_EQ(file.GetInt("a", 0), 31);
    // The leading zero makes 010 octal: 1 * 8 + 0.
    EXPECT_EQ(file.GetInt("b", 0), 8);
    EXPECT_EQ(file.GetInt("c", 0), -12);
    // Text without a number reads as 0, not as the default 5. GetBool follows the same rule below:
    // junk gives false though its default is true.
    EXPECT_EQ(file.GetInt("d", 5), 0);
    EXPECT_EQ(file.GetInt("e", 0), 2147483647);
    EXPECT_FLOAT_EQ(file.GetFloat("f", 0), 25.0f);
    EXPECT_TRUE(file.GetBool("a", false));
    EXPECT_FALSE(file.GetBool("d", true));
}

// A number too large for an int is read as the limit and named; digits inside a path or a word
// are text (a save folder named after a run's number must not be reported as clamped).
TEST(GConfigFile, OnlyNumbersPastAnIntAreNamedAsCut) {
    GConfigFile file("n.ini");
    // 2454560839 and 2147483648 are both past 2147483647, but they sit in a path and in a word and
    // so go unreported.
    file.ParseText("[N]\npath=/tmp/tq5-fuzz-2454560839\nword=take2147483648\nsmall=7\n"
                   "big=99999999999\nnegative= -99999999999\nlist=1,2,99999999999\n");
    std::vector<std::string> named;
    // Cutting at " holds" leaves the file, line and key, so the rest of the message is not pinned
    // down here.
    for (const std::string& problem : file.GetProblems())
        named.push_back(problem.substr(0, problem.find(" holds")));
    EXPECT_EQ(named, (std::vector<std::string>{"n.ini(5): \"big\"", "n.ini(6): \"negative\"",
                                               "n.ini(7): \"list\""}));
    file.SetSection("N");
    EXPECT_STREQ(file.GetString("path", ""), "/tmp/tq5-fuzz-2454560839");
    EXPECT_EQ(file.GetInt("big", 0), 2147483647);
}

TEST(GConfigFile, SectionOperations) {
    GConfigFile file("o.ini");
    EXPECT_EQ(file.GetCurrentSectionName(), nullptr);
    EXPECT_EQ(file.GetInt("x", 3), 3);
    file.SetInt("x", 1); // ignored: no section is current
    file.SetSection("A");
    file.SetInt("x", 1);
    file.ClearSection("a");
    EXPECT_FALSE(file.HasKey("A", "x"));
    // There is no B yet: ClearSection adds it and leaves it current.
    file.ClearSection("B");
    EXPECT_STREQ(file.GetCurrentSectionName(), "B");
    // B was current, yet removing A leaves no section current, so callers have to choose one again
    // before they set keys.
    file.RemoveSection("a");
    EXPECT_FALSE(file.HasSection("A"));
    EXPECT_EQ(file.GetCurrentSectionName(), nullptr);
    file.RemoveSection("missing");
    EXPECT_EQ(file.GetCurrentSectionName(), nullptr);
}

TEST(GConfigFile, RefusedSectionStopsTheParse) {
    RefusingFile top("");
    top.ParseText("a=1\n[S]\nb=2\n");
    // The unnamed section is announced before any key is stored in it, so refusing it drops a=1
    // and the rest.
    EXPECT_EQ(top.mSeen, std::vector<std::string>{""});
    EXPECT_EQ(top.GetInt("a", 0), 0);
    // The refused section is still there: being empty, it writes only its closing blank line.
    EXPECT_EQ(Written(top), "\r\n");

    RefusingFile later("T");
    later.ParseText("a=1\n[T]\nb=2\n[U]\n");
    // T was refused but stays in the file and is current; the later section U is never reached.
    EXPECT_STREQ(later.GetCurrentSectionName(), "T");
    EXPECT_FALSE(later.HasSection("U"));
}

// Notes whether it was the current manager whenever a line was read through it.
class WatchedFiles : public GSimpleFileMgr {
public:
    int32_t ReadLine(uint32_t file, char* buffer, int32_t bufferSize) override {
        ++lines;
        // Once false it stays false, so a single read under another manager is enough to fail the
        // test.
        alwaysCurrent = alwaysCurrent && gFileMgr == this;
        return GSimpleFileMgr::ReadLine(file, buffer, bufferSize);
    }
    int lines = 0;
    bool alwaysCurrent = true;
};

TEST(GConfigFile, ALoadReadsThroughItsManagerMadeCurrentForTheCall) {
    TempDir dir;
    const std::string path = dir.Write("cd.ini", "[Disc1]\nlabel=ONE\n");
    WatchedFiles files;
    GSimpleFileMgr other;
    GFileMgr* const previous = gFileMgr;
    gFileMgr = &other;
    GConfigFile file(path.c_str());
    EXPECT_TRUE(file.Load(&files));
    // alwaysCurrent starts true and would also hold if no line had been read, so the count is
    // checked too.
    EXPECT_GT(files.lines, 0);
    EXPECT_TRUE(files.alwaysCurrent);
    EXPECT_EQ(gFileMgr, &other); // given back, also after a file that does not open
    GConfigFile missing((dir / "missing.ini").c_str());
    EXPECT_FALSE(missing.Load(&files));
    EXPECT_EQ(gFileMgr, &other);
    // files and other are locals, so the global must stop pointing at them before the test
    // returns.
    gFileMgr = previous;
    file.SetSection("Disc1");
    EXPECT_STREQ(file.GetString("label", ""), "ONE");
}

TEST(GConfigFile, LoadAndSaveThroughAFileManager) {
    TempDir dir;
    GSimpleFileMgr files;
    const std::string longLine = "long=" + std::string(20000, 'z');
    const std::string path = dir.Write("disc.ini", "; maps\n[Disc1]\nlabel = ONE\n" + longLine +
                                                       "\nbare\n[Disc1]\nlabel=dup\n");
    GConfigFile file(path.c_str());
    ASSERT_TRUE(file.Load(&files));
    file.SetSection("disc1");
    // Two sections are named Disc1, and the first one answers.
    EXPECT_STREQ(file.GetString("label", ""), "ONE");
    EXPECT_EQ(std::string(file.GetString("long", "")).size(), 20000u);
    // Taken before the label changes, to compare with the content after it is changed, saved,
    // loaded and changed back.
    const std::string first = file.WriteToString();
    file.SetString("label", "TWO");
    ASSERT_TRUE(file.Save(&files));

    GConfigFile again(path.c_str());
    ASSERT_TRUE(again.Load(&files));
    again.SetSection("Disc1");
    EXPECT_STREQ(again.GetString("label", ""), "TWO");
    again.SetString("label", "ONE");
    EXPECT_TRUE(again.WriteToString() == first);
    // Only the target is left: the temporary file was renamed over it.
    std::vector<plat::DirEntry> entries;
    ASSERT_TRUE(plat::ListDirectory(dir.Path(), entries));
    EXPECT_EQ(entries.size(), 3u); // ".", ".." and the file

    GConfigFile missing((dir / "missing.ini").c_str());
    missing.SetSection("Kept");
    EXPECT_FALSE(missing.Load(&files));
    // A load that fails leaves the content in memory as it was.
    EXPECT_TRUE(missing.HasSection("Kept"));
    GConfigFile nowhere((dir / "no/such/dir/x.ini").c_str());
    EXPECT_FALSE(nowhere.Save(&files));
}

TEST(GConfigFile, ParsesFromAStream) {
    // The value is 13000 characters long and the last line has no line end. Both must arrive
    // whole, and the CR must not end up in the value.
    const std::string text = "[S]\nk=" + std::string(13000, 'q') + "\r\nz=1";
    GMemoryInputStream stream(text.data(), static_cast<int32_t>(text.size()));
    GConfigFile file("m.ini");
    ASSERT_TRUE(file.Parse(stream));
    file.SetSection("S");
    EXPECT_EQ(std::string(file.GetString("k", "")), std::string(13000, 'q'));
    EXPECT_EQ(file.GetInt("z", 0), 1);
}

TEST(GConfigFile, EveryParsedFileWritesBackToTheSameContent) {
    // Keys without a value that look like other lines, and an unnamed section after the
    // first, survive a second read.
    for (const std::string& text :
         {std::string("=[x\n"), std::string("=[x]\n"), std::string("=;c\n"), std::string("=//c\n"),
          std::string("=a=b\n"), std::string("=\n"), std::string("[A]\nx=1\n[]\ny=2\n"),
          std::string("k=v\n[]\n[ ]\n"), std::string("// c\v\0\0\n", 9),
          std::string("=\r\tkey\n")}) {
        GConfigFile file("f.ini");
        file.ParseText(text);
        // In =[x the name is empty, so [x is a key without a value. Written bare it would read
        // back as a broken header, so the writer has to give it a form that parses to the same
        // key.
        const std::string once = file.WriteToString();
        GConfigFile again("f.ini");
        again.ParseText(once);
        EXPECT_EQ(again.WriteToString(), once) << text;
        EXPECT_TRUE(again.GetProblems().empty()) << text;
    }
    GConfigFile file("f.ini");
    file.ParseText("=[x\n=a=b\n");
    EXPECT_TRUE(file.HasKey("", "[x"));
    // The first = follows an empty name, and the rest, with its own =, is the key a=b without a
    // value.
    EXPECT_EQ(file.GetString("a=b", "d"), nullptr);
}

TEST(GConfigFile, SaveGamesCarryTheWholeContentButNotTheFileName) {
    const std::string text = "top=1\r\n; note\r\n\r\n[A]\r\nk = v;w\r\nbare\r\n=\"q\"\r\n"
                             "[A]\r\nx=\r\n";
    for (bool asText : {false, true}) {
        GConfigFile saved("saved.ini");
        saved.ParseText(text);
        const std::string data = PersistWrite(asText, "GConfigFile", [&](GPersistState& s) {
            EXPECT_TRUE(GConfigFile::PersistMembers(&saved, s, 1));
        });
        GConfigFile loaded("other.ini");
        // Content of its own, to show that a load replaces what was there and does not merge with
        // it.
        loaded.ParseText("[Old]\r\ngone=1\r\n");
        PersistRead(data, asText, "GConfigFile", [&](GPersistState& s) {
            EXPECT_TRUE(GConfigFile::PersistMembers(&loaded, s, 1));
        });
        EXPECT_EQ(Written(loaded), Written(saved)) << asText;
        EXPECT_FALSE(loaded.HasSection("Old"));
        EXPECT_EQ(loaded.GetFileName(), "other.ini");
        // The load leaves the unnamed section current, as a parse does.
        EXPECT_STREQ(loaded.GetCurrentSectionName(), "");
    }
    // A save without the member leaves the content as it was.
    GConfigFile kept("kept.ini");
    kept.ParseText("[K]\r\na=1\r\n");
    const std::string before = Written(kept);
    // The writer stores nothing, so PersistMembers finds no member, returns false and has to leave
    // the file untouched.
    PersistRead(PersistWrite(true, "GConfigFile", [](GPersistState&) {}), true, "GConfigFile",
                [&](GPersistState& s) { EXPECT_FALSE(GConfigFile::PersistMembers(&kept, s, 1)); });
    EXPECT_EQ(Written(kept), before);
}
