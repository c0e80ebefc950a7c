/*
 * Checks a store of typed values under backslash-separated keys, first in memory through its text
 * form and then backed by a file. A hive opened for writing saves on each successful Set, so
 * persistence is checked by opening a second hive on the same path or by reading the raw bytes.
 * Two rules guard the user's data: a failed save leaves both file and memory at the old value, and
 * a file that cannot be read whole is moved aside before a new one is written. Some tests change
 * process-wide state, such as the environment or the file-size limit, and put it back for those
 * that follow.
 */
#include "platform/os/settings_hive.h"

#include "platform/os/atomic_file.h"
#include "platform/os/process_paths.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using plat::HiveValueType;
using plat::SettingsHive;

namespace {

// A file that does not exist reads as "", the same as an empty one; the test of stale temporaries
// uses this to see that a file is gone.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(SettingsHive, TypedValuesSurviveTheFileFormat) {
    SettingsHive hive;
    // The zero byte is appended as a char because a literal converted to std::string would end at
    // it. The text thus holds a quote, a backslash, line and tab breaks, a control byte, a byte
    // above 0x7F and a zero, all of which must survive a line-based format.
    const std::string odd = std::string("q\"uote\\ back\nline\ttab\x01 \xe9nd") + '\0' + "x";
    ASSERT_TRUE(hive.SetString("Software\\Maker\\App", "Text", odd));
    ASSERT_TRUE(hive.SetString("Software\\Maker\\App", "Empty", ""));
    ASSERT_TRUE(hive.SetDWord("Software\\Maker\\App\\Engine\\Hardware", "Lod", 0xFFFFFFFFu));
    ASSERT_TRUE(hive.SetOther("Software\\Maker\\App", "Blob", "hex:01,02"));
    ASSERT_TRUE(hive.SetString("Software\\Maker\\App", "Name \"with\" = sign", "v"));

    SettingsHive copy;
    copy.Parse(hive.Serialize(), "copy");
    EXPECT_TRUE(copy.GetProblems().empty());
    // Equal text covers what the queries below leave out, such as the content of Blob, of which
    // only the type is queried. The queries are still needed, since a value lost by Serialize
    // itself would be missing on both sides.
    EXPECT_EQ(copy.Serialize(), hive.Serialize());
    const plat::HiveValue text = copy.Query("software\\MAKER\\app", "text");
    EXPECT_EQ(text.type, HiveValueType::String);
    EXPECT_EQ(text.text, odd);
    // An empty string is still a value: its type tells it from a missing one, whose text is empty
    // too.
    EXPECT_EQ(copy.Query("Software\\Maker\\App", "Empty").type, HiveValueType::String);
    // Lookups ignore case in keys and names, and a backslash at either end of the key path makes
    // no difference.
    const plat::HiveValue lod = copy.Query("\\Software\\Maker\\App\\Engine\\Hardware\\", "LOD");
    EXPECT_EQ(lod.type, HiveValueType::DWord);
    EXPECT_EQ(lod.dword, 0xFFFFFFFFu);
    EXPECT_EQ(copy.Query("Software\\Maker\\App", "Blob").type, HiveValueType::Other);
    EXPECT_EQ(copy.Query("Software\\Maker\\App", "Name \"with\" = sign").text, "v");
    EXPECT_EQ(copy.Query("Software\\Maker\\App", "Missing").type, HiveValueType::Absent);
    EXPECT_EQ(copy.Query("Software\\Other", "Text").type, HiveValueType::Absent);
    // Every level of a written key exists.
    EXPECT_TRUE(copy.HasKey("Software"));
    // Engine was given no value of its own; it exists only as the parent of Hardware.
    EXPECT_TRUE(copy.HasKey("software\\maker\\app\\engine"));
}

TEST(SettingsHive, MalformedLinesAreNamedAndSkipped) {
    SettingsHive hive;
    hive.Parse("TQ5 settings hive 1\n"
               "\"Orphan\"=\"x\"\n"
               "[Key\n"
               "[Key]\n"
               "\"Good\"=dword:0000000a\n"
               "\"Bad escape\"=\"a\\qb\"\n"
               "\"Open\"=\"never closed\n"
               "NoQuotes=1\n"
               "\"Long\"=dword:1234567890\n"
               "\"After\"=\"a\" junk\n"
               "\"Last\"=\"ok\"",
               "user.hive");
    EXPECT_EQ(hive.Query("Key", "Good").dword, 10u);
    EXPECT_EQ(hive.Query("Key", "Last").text, "ok");
    // Ten digits are more than a 32-bit number can hold, so the value is dropped whole and not cut
    // to its first eight.
    EXPECT_EQ(hive.Query("Key", "Long").type, HiveValueType::Absent);
    const std::vector<std::string> expected = {
        "user.hive(2): value outside a key",
        "user.hive(3): key line without \"]\"",
        "user.hive(6): unknown escape",
        "user.hive(7): text without its closing quote",
        "user.hive(8): expected a quoted name",
        "user.hive(9): a number is \"dword:\" and 1 to 8 hex digits",
        "user.hive(10): text after the closing quote",
    };
    // Comparing the whole list also proves that the good lines report nothing and that problems
    // come in file order.
    EXPECT_EQ(hive.GetProblems(), expected);
}

TEST(SettingsHive, FileBackedHiveWritesThroughAndReadOnlyRefuses) {
    TempDir dir;
    // The test makes neither config nor tq5, so opening or saving has to create them.
    const std::string path = dir / "config/tq5/user.hive";
    SettingsHive user;
    ASSERT_TRUE(user.Open(path, true)); // missing: an empty hive
    ASSERT_TRUE(user.SetString("Software\\A", "Rasterizer", "hardware"));
    ASSERT_TRUE(user.SetDWord("Software\\A", "Width", 800));

    // The first hive is still alive here, so the values can only have reached the file through the
    // Set calls, not through its destruction.
    SettingsHive fresh;
    ASSERT_TRUE(fresh.Open(path, false));
    EXPECT_EQ(fresh.Query("software\\a", "rasterizer").text, "hardware");
    EXPECT_EQ(fresh.Query("Software\\A", "Width").dword, 800u);
    EXPECT_FALSE(fresh.SetDWord("Software\\A", "Width", 1));
    // A refused Set must not change the value in memory either.
    EXPECT_EQ(fresh.Query("Software\\A", "Width").dword, 800u);
}

TEST(SettingsHive, FailedSaveKeepsThePreviousFile) {
    TempDir dir;
    const std::string path = dir / "user.hive";
    SettingsHive user;
    ASSERT_TRUE(user.Open(path, true));
    ASSERT_TRUE(user.SetString("Software\\A", "Key", "before"));
    const std::string before = ReadAll(path);

    // A file-size limit makes the write of the temporary file fail part-way, as a full
    // disk would (and works for every user, unlike permissions).
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The signal ignored above would by default end the process at the first write past the limit;
    // ignored, it lets the write fail with an error that the save can report.
    rlimit oldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit small = oldLimit;
    // Only the soft limit is lowered, so it can be raised again without privileges. The old
    // content would fit with 16 bytes to spare, while the 4096 characters set below cannot.
    small.rlim_cur = before.size() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = user.SetString("Software\\A", "Key", std::string(4096, 'x'));
    // The limit goes back before the handler and before any check, so that reading, reporting and
    // later tests run under normal conditions.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(path), before);
    // Memory returns to the old value as well; otherwise the program would go on with a setting
    // that is gone at the next start.
    EXPECT_EQ(user.Query("Software\\A", "Key").text, "before");
    SettingsHive fresh;
    ASSERT_TRUE(fresh.Open(path, false));
    EXPECT_EQ(fresh.Query("Software\\A", "Key").text, "before");
}

TEST(SettingsHive, PathsFollowTheEnvironment) {
    const std::string old = plat::GetEnv("XDG_CONFIG_HOME");
    // The slash at the end must not become a double one in the resulting path.
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-test/", 1);
    EXPECT_EQ(plat::UserSettingsHivePath(), "/tmp/xdg-test/tq5/user.hive");
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    EXPECT_EQ(plat::UserSettingsHivePath(), plat::GetEnv("HOME") + "/.config/tq5/user.hive");
    if (old.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", old.c_str(), 1);
    const std::string machine = plat::MachineSettingsHivePath();
    EXPECT_EQ(machine.substr(machine.rfind('/') + 1), "machine.hive");
}

// What a kill between writing and renaming leaves behind goes when the hive is next opened
// for writing; files of other names stay.
TEST(SettingsHive, StaleTemporariesGoAtOpen) {
    TempDir dir;
    const std::string path = dir / "user.hive";
    // The two names to be removed have six letters or digits after ".user.hive."; "keep" has four,
    // and the last name belongs to a different hive.
    dir.Write(".user.hive.Ab12Cd", "half");
    dir.Write(".user.hive.zz99zz", "half");
    dir.Write(".user.hive.keep", "not ours");
    dir.Write(".other.hive.Ab12Cd", "another file's");
    dir.Write("user.hive", "[Software\\Maker]\n");
    SettingsHive readOnly;
    readOnly.Open(path, false);
    EXPECT_EQ(ReadAll(dir / ".user.hive.Ab12Cd"), "half") << "only a writer clears them";
    SettingsHive hive;
    ASSERT_TRUE(hive.Open(path, true));
    // Both files held "half", so an empty result means that they are gone.
    EXPECT_EQ(ReadAll(dir / ".user.hive.Ab12Cd"), "");
    EXPECT_EQ(ReadAll(dir / ".user.hive.zz99zz"), "");
    EXPECT_EQ(ReadAll(dir / ".user.hive.keep"), "not ours");
    EXPECT_EQ(ReadAll(dir / ".other.hive.Ab12Cd"), "another file's");
    ASSERT_TRUE(hive.SetString("Software\\Maker", "Key", "v"));
    EXPECT_EQ(plat::RemoveStaleTemporaries(path), 0) << "a finished save leaves none";
}

// A settings file the hive cannot read whole is never saved over: it is renamed beside
// itself with ".bad" and the first free number, and what could be read starts a fresh file.
TEST(SettingsHive, AnUnreadableFileIsKeptAsBadAndAFreshOneStarts) {
    const std::string good = "TQ5 settings hive 1\n[Software\\A]\n\"Kept\"=\"yes\"\n";
    // In the cases that keep the good value, the damaged line follows it: "32g" has a character
    // that is no hex digit, and "000000320" has nine digits where eight are allowed.
    const struct {
        const char* what;
        std::string content; // "fifo": a FIFO; "large": a file past the size limit
        bool keepsGoodValue;
    } cases[] = {
        {"random bytes", std::string("\x8f\x01\xfe[\x00\x7f\"=\x13", 10) + "\n\xff\xfe", false},
        {"one damaged line", good + "\"Broken\"=\"no end\n", true},
        {"a number with a letter in it", good + "\"Width\"=dword:32g\n", true},
        {"a number too long", good + "\"Width\"=dword:000000320\n", true},
        {"a number without its \"dword:\"", good + "\"Volume\"=50\n", true},
        {"a FIFO", "fifo", false},
        {"too large", "large", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "user.hive";
        // With number 1 taken, the file must become ".bad2", and the earlier copy must not be
        // overwritten.
        dir.Write("user.hive.bad1", "an earlier one");
        if (c.content == "fifo") {
            // A plain open of a FIFO for reading waits until a writer comes, so a hive that did
            // not look at the file type first would hang here.
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (c.content == "large") {
            dir.Write("user.hive", "x");
            // Truncating upwards gives a file of 17 MiB without writing that much data.
            ASSERT_EQ(truncate(path.c_str(), 17 << 20), 0);
        } else {
            dir.Write("user.hive", c.content);
        }
        SettingsHive hive;
        hive.Open(path, true);
        EXPECT_EQ(hive.GetSetAside(), path + ".bad2");
        // This has to stop the test when the list is empty, because back() on an empty vector is
        // undefined. The notice about the renamed file is expected last, after any problems from
        // parsing.
        ASSERT_FALSE(hive.GetProblems().empty());
        EXPECT_NE(hive.GetProblems().back().find("kept as " + path + ".bad2"), std::string::npos)
            << hive.GetProblems().back();
        EXPECT_EQ(ReadAll(dir / "user.hive.bad1"), "an earlier one");
        struct stat kept {};
        ASSERT_EQ(stat((path + ".bad2").c_str(), &kept), 0);
        // The FIFO is checked by type, since reading it would block, and the large file by size;
        // the others must match byte for byte.
        if (c.content == "fifo")
            EXPECT_TRUE(S_ISFIFO(kept.st_mode));
        else if (c.content == "large")
            EXPECT_EQ(kept.st_size, 17 << 20);
        else
            EXPECT_EQ(ReadAll(path + ".bad2"), c.content);
        EXPECT_EQ(hive.Query("Software\\A", "Kept").text, c.keepsGoodValue ? "yes" : "");
        // This first save creates the new file from memory, so Kept must be carried over with New,
        // while the damaged line must not: the reopened file reports no problems.
        ASSERT_TRUE(hive.SetString("Software\\A", "New", "v"));
        SettingsHive fresh;
        ASSERT_TRUE(fresh.Open(path, false));
        EXPECT_TRUE(fresh.GetProblems().empty());
        EXPECT_EQ(fresh.Query("Software\\A", "New").text, "v");
        EXPECT_EQ(fresh.Query("Software\\A", "Kept").text, c.keepsGoodValue ? "yes" : "");
    }
}
