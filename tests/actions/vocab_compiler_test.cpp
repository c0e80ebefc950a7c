// The list compiler: the demo's lists compile, and lists that would move a fixed row, change
// a table's size or repeat a name are refused with the file and line.
#include "tools/vocab_tools/vocab_compiler.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// The demo's lists, with some files replaced.
VocabReader Lists(std::map<std::string, std::string> replaced = {}) {
    // The map is captured by value, so the reader still works after Lists has returned. A file
    // named in the map gets its text from there and the disk is not touched; any other file name
    // is read from the demo's folder.
    return [replaced](const std::string& file, std::string& text) {
        const auto it = replaced.find(file);
        if (it != replaced.end()) {
            text = it->second;
            return true;
        }
        std::ifstream in(std::string(TQ5_VOCAB_LISTS) + "/" + file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
        // Streaming from rdbuf() leaves the state of the ifstream alone, so this is false when the
        // file could not be opened. An empty file still counts as read.
        return static_cast<bool>(in);
    };
}

// The demo's list, with one text replaced when given.
std::string Demo(const std::string& file, const std::string& from = "",
                 const std::string& to = "") {
    std::string text;
    Lists()(file, text);
    // An empty search text is turned into npos here, because find("") would match at 0 and put the
    // replacement at the front. A search text the list does not contain also leaves the list as it
    // was, and a refusal case built on it then fails because the lists compile.
    const std::size_t at = from.empty() ? std::string::npos : text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(VocabCompiler, DemoListsCompileWithFixedRowsInPlace) {
    std::string source;
    std::string error;
    ASSERT_TRUE(CompileVocabulary(Lists(), source, error)) << error;
    EXPECT_NE(source.find("kNounNames[kNounCount]"), std::string::npos);
    EXPECT_NE(source.find("\"Madame Roux\""), std::string::npos);
}

TEST(VocabCompiler, RefusesBadListsNamingFileAndLine) {
    const struct {
        const char* label;
        const char* file;
        std::string text;
        // Compared as a prefix, so a case may give just the file name where the line depends on
        // the length of the demo's list.
        const char* expected; // start of the error
    } cases[] = {
        {"wrong size", "nouns.txt", "size 1362\nalias A B\n", "nouns.txt:1: size 1362"},
        {"moved fixed id", "verb_names.txt", "size 346\n@5 ANY_INV_ITEM\n",
         "verb_names.txt:2: ANY_INV_ITEM must stay at id 4"},
        {"duplicate ignoring case", "cases.txt", Demo("cases.txt") + "crate_open\n", "cases.txt:"},
        {"missing fixed name", "flags.txt", "size 187\nCrossedBridge\n",
         "flags.txt: the fixed name Egg"},
        {"fixed id under another name", "nouns.txt",
         Demo("nouns.txt", "@1289 VOICEOVER", "@1289 NARRATOR"),
         "nouns.txt:23: id 1289 must be VOICEOVER, not NARRATOR"},
        {"any character moved", "nouns.txt", Demo("nouns.txt", "@61 ANY_CHAR", "@62 ANY_CHAR"),
         "nouns.txt:9: ANY_CHAR must stay at id 61"},
        // Ids 1 to 3 stand before ANY_INV_ITEM: a fourth name that sorts before it has no row
        // left in order.
        {"no room in order", "verb_names.txt",
         Demo("verb_names.txt") + "AARDVARK\nABACUS\nABBEY\nABBOT\n", "verb_names.txt:"},
        {"item with a bad state", "items.txt", "size 142\nKEY Lost\n", "items.txt:2:"},
        {"fixed location moved", "locations.txt", Demo("locations.txt", "@47 map", "@47 mpp"),
         "locations.txt:8: row 47 must be map"},
        {"priority of a fixed case", "cases.txt", Demo("cases.txt", "@83 ALL 0", "@83 ALL 3"),
         "cases.txt:9: ALL has priority 0"},
        {"too many pairs", "groups.txt",
         [] {
             std::string t = "size 99\n";
             for (int i = 0; i < 100; ++i)
                 t += "FRONT_DOOR DOORS\n";
             return t;
         }(),
         "groups.txt:101: more than 99 pairs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string source;
        std::string error;
        EXPECT_FALSE(CompileVocabulary(Lists({{c.file, c.text}}), source, error));
        // With 0 as the last position to try, rfind can match only at the very start, which makes
        // this a test for the prefix.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
    std::string source;
    std::string error;
    // The table checks this list only for the prefix "cases.txt:", which another complaint about
    // the same file would also meet. Compiling it again pins down the reason.
    EXPECT_FALSE(CompileVocabulary(Lists({{"cases.txt", Demo("cases.txt") + "crate_open\n"}}),
                                   source, error));
    EXPECT_NE(error.find("listed twice"), std::string::npos) << error;
}

} // namespace
