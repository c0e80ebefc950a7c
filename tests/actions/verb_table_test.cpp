// "verbs.txt": defaults, fallbacks and lines that end early.
#include "app/actions/verb_table.h"

#include "engine/core/line_reader.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

VerbTable Loaded(const std::string& text) {
    VerbTable table;
    TextLineSource lines(text);
    table.Load(lines, "verbs.txt");
    return table;
}

TEST(VerbTableFile, DefaultsAndFallbacks) {
    const VerbTable t = Loaded("// verb art\n"
                               "[Verbs]\n"
                               "OPEN, cursor = c_open, up = i_openu, type = normal\n"
                               "CLOSE, up = i_closeu, down = i_closed\n"
                               "NONE, type = normal\n");
    const int open = VerbTable::GetId("OPEN");
    const int close = VerbTable::GetId("CLOSE");
    const int talk = VerbTable::GetId("TALK");
    EXPECT_EQ(t.GetCursorName(open), "c_open");
    EXPECT_EQ(t.GetType(open), VerbType_Normal);
    EXPECT_TRUE(t.HasButton(open));
    // Without "type" a verb stays coded, never offered as a button of its own.
    EXPECT_TRUE(t.IsCoded(close));
    EXPECT_EQ(t.GetHoverSprite(close), "i_closeu");
    EXPECT_EQ(t.GetDisableSprite(close), "i_closeu");
    EXPECT_EQ(t.GetDownSprite(close), "i_closed");
    // A verb the file leaves out.
    EXPECT_EQ(t.GetCursorName(talk), "c_zoom");
    EXPECT_EQ(t.GetUpSprite(talk), "i_unknownu");
    EXPECT_EQ(t.GetDownSprite(talk), "i_unknownd");
    EXPECT_EQ(t.GetHoverSprite(talk), "i_unknownu");
    EXPECT_FALSE(t.HasButton(talk));
    EXPECT_TRUE(t.IsCoded(0));
}

TEST(VerbTableFile, AnUnknownTypeWordMakesTheVerbCodedAndEndsTheLine) {
    const VerbTable t = Loaded("PUSH, cursor = c_push, type = shove, up = i_pushu\n"
                               "T_WEATHER, type = topic\n"
                               "T_GOSSIPS, type = RECURRINGTOPIC\n"
                               "READ, cursor = c_read, up\n");
    const int push = VerbTable::GetId("PUSH");
    EXPECT_EQ(t.GetCursorName(push), "c_push");
    EXPECT_TRUE(t.IsCoded(push));
    EXPECT_FALSE(t.HasButton(push));
    EXPECT_TRUE(t.IsTopic(VerbTable::GetId("T_WEATHER")));
    EXPECT_FALSE(t.IsRecurringTopic(VerbTable::GetId("T_WEATHER")));
    EXPECT_TRUE(t.IsRecurringTopic(VerbTable::GetId("T_GOSSIPS")));
    EXPECT_TRUE(t.IsTopic(VerbTable::GetId("T_GOSSIPS")));
    // A field without "=" ends the line; what came before stays.
    EXPECT_EQ(t.GetCursorName(VerbTable::GetId("READ")), "c_read");
    EXPECT_FALSE(t.HasButton(VerbTable::GetId("READ")));
}

} // namespace

// The one table answers for the game's files: a file manager that takes over (a game started
// again, on other files, even one made where the last one was) has its own "verbs.txt" read,
// while a table loaded by hand stays as loaded for the manager it was loaded under.
TEST(VerbTableFile, TheOneTableIsReadAgainThroughEachNewFileManager) {
    GFileMgr* const saved = gFileMgr;
    const int open = VerbTable::GetId("OPEN");
    std::optional<PathFileMgr> files;
    for (const char* cursor : {"c_first", "c_second"}) {
        SCOPED_TRACE(cursor);
        TempDir dir;
        dir.Write("verbs.txt", std::string("[Verbs]\nOPEN, cursor = ") + cursor + "\n");
        files.emplace();
        files->AddSearchPathEntry(PathFileMgr::kMainList, dir.Path().c_str(), 0,
                                  PathFileMgr::kUnindexed, false);
        files->RebuildSearchPaths();
        gFileMgr = &*files;
        EXPECT_EQ(VerbTable::Get().GetCursorName(open), cursor);
        TextLineSource lines("[Verbs]\nOPEN, cursor = c_by_hand\n");
        VerbTable::Get().Load(lines, "verbs.txt");
        EXPECT_EQ(VerbTable::Get().GetCursorName(open), "c_by_hand");
    }
    gFileMgr = saved;
    VerbTable::Get().Reset();
}
