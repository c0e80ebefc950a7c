/*
 * Checks how path text is taken apart and put together again. Set splits it into a root, a list of
 * directory names and a file name, and the getters rebuild text from those parts. Set takes
 * malformed text too, and IsValid then judges the result. Exists goes to the disk and ignores
 * letter case.
 */
#include "engine/storage/file_path.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(FilePath, SplitsADrivePath) {
    FilePath path;
    path.Set("c:\\data\\maps\\level.bsp");
    EXPECT_EQ(path.GetRoot().mKind, PathRoot::kDrive);
    EXPECT_EQ(path.GetRoot().mDrive, "c:");
    EXPECT_EQ(path.GetList().GetNames(), (std::vector<std::string>{"data", "maps"}));
    EXPECT_EQ(path.GetName().GetBase(), "level");
    EXPECT_EQ(path.GetName().GetExtension(), "bsp");
    EXPECT_EQ(path.GetDirectory(true), "c:\\data\\maps\\");
    EXPECT_EQ(path.GetDirectory(false), "c:\\data\\maps");
    EXPECT_EQ(path.GetFullPath(), "c:\\data\\maps\\level.bsp");
    EXPECT_TRUE(path.IsValid());
}

TEST(FilePath, SplitsAShareAndANativePath) {
    FilePath share;
    share.Set("\\\\srv\\pub\\dir\\x.txt");
    EXPECT_EQ(share.GetRoot().mKind, PathRoot::kShare);
    // The server keeps its two leading backslashes and the share has none, so GetFullPath has to
    // add the separator between them.
    EXPECT_EQ(share.GetRoot().mServer, "\\\\srv");
    EXPECT_EQ(share.GetRoot().mShare, "pub");
    EXPECT_EQ(share.GetFullPath(), "\\\\srv\\pub\\dir\\x.txt");
    EXPECT_TRUE(share.IsValid());

    FilePath native;
    native.Set("/tmp/saves/slot1.tq5");
    EXPECT_EQ(native.GetRoot().mKind, PathRoot::kSystem);
    EXPECT_EQ(native.GetDirectory(true), "/tmp/saves/");
    EXPECT_EQ(native.GetFullPath(), "/tmp/saves/slot1.tq5");
    EXPECT_TRUE(native.IsValid());
    DirectoryPath root;
    root.Set("/");
    EXPECT_FALSE(root.IsEmpty());
    // The root keeps its slash even when no trailing separator is asked for, as dropping it would
    // leave empty text.
    EXPECT_EQ(root.GetDirectory(false), "/");
}

TEST(FilePath, ValidityFollowsTheWindowsRules) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"c:\\data\\x.txt", true},       {"c:\\da?ta\\x.txt", false},   {"c:\\data\\x?.txt", false},
        {"\\\\srv\\pu;b\\x.txt", false}, {"\\\\srv\\pub\\x.txt", true}, {"data\\x.txt", false},
        {"c:\\data\\x.t.x", true},       {"1c:\\x.txt", true},          {"c-d:\\x.txt", false},
        {"\\\\\\pub\\x.txt", false},     {"c:\\data\\x\t.txt", false},  {"/tmp/a<b/x.txt", false},
    };
    for (const Case& c : cases) {
        FilePath path;
        path.Set(c.text);
        EXPECT_EQ(path.IsValid(), c.valid) << c.text;
    }
    FilePath relative;
    relative.Set("data\\x.txt");
    // Without a root the directory text still starts with a separator, so it differs from the text
    // that was set.
    EXPECT_EQ(relative.GetDirectory(true), "\\data\\");

    // The whole path must stay below 260 characters.
    std::string longName(250, 'n');
    // fits has 3 + 250 + 4 = 257 characters. tooLong has 3 + 250 + 1 + 10 = 264, though each of
    // its names alone is below the limit.
    FilePath fits, tooLong;
    fits.Set("c:\\" + longName + ".txt");
    tooLong.Set("c:\\" + longName + "\\abcdef.txt");
    EXPECT_TRUE(fits.IsValid());
    EXPECT_FALSE(tooLong.IsValid());
}

TEST(FilePath, NamesSplitAtTheLastDot) {
    FileName name;
    name.Set("archive.tar.gz");
    EXPECT_EQ(name.GetBase(), "archive.tar");
    EXPECT_EQ(name.GetExtension(), "gz");
    name.Set("README");
    EXPECT_EQ(name.GetExtension(), "");
    // README comes back without a dot while "name." below keeps its dot, so FileName has to tell a
    // missing extension from an empty one.
    EXPECT_EQ(name.GetText(), "README");
    EXPECT_TRUE(name.IsValid());
    name.Set("name."); // a trailing dot names another file here
    EXPECT_EQ(name.GetBase(), "name");
    EXPECT_EQ(name.GetText(), "name.");
    FilePath withNul;
    // The length 12 carries the NUL into the path; built from the bare literal, the string would
    // end at c:\a.
    withNul.Set(std::string("c:\\a\0b\\x.txt", 12));
    EXPECT_FALSE(withNul.IsValid());
    FilePath driveOnly;
    driveOnly.Set("d:setup.exe");
    EXPECT_EQ(driveOnly.GetRoot().mDrive, "d:");
    EXPECT_EQ(driveOnly.GetFileName(), "setup.exe");
}

TEST(FilePath, DotIsTheEmptyPath) {
    // Both spellings mean the same, and GetDirectory gives the dot back although the path counts
    // as empty.
    for (const char* text : {".", ".\\"}) {
        DirectoryPath path;
        path.Set(text);
        EXPECT_TRUE(path.IsEmpty()) << text;
        EXPECT_TRUE(path.IsValid());
        EXPECT_EQ(path.GetDirectory(false), ".");
        EXPECT_EQ(path.GetDirectory(true), ".\\");
        EXPECT_FALSE(path.Exists());
    }
}

TEST(FilePath, ExistsLooksAtTheDisk) {
    TempDir dir;
    dir.Write("Sub/File.txt", "x");
    FilePath file;
    file.Set(dir / "sub/FILE.TXT");
    EXPECT_TRUE(file.Exists());
    file.Set(dir / "sub/none.txt");
    EXPECT_FALSE(file.Exists());
    DirectoryPath directory;
    directory.Set(dir / "SUB");
    EXPECT_TRUE(directory.Exists());
}

} // namespace
