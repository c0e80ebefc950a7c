// A save and load with the display started, as in a running game: the display's own objects
// (screen sprites, the pause cookie, the cursor's painter) go through the save and back.
#include "engine/core/display_services.h"
#include "engine/display/auto_sprite.h"
#include "engine/savegame/save_game.h"
#include "tests/display/display_fixture.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>

namespace {
class QuietHost : public SaveGameHost {
public:
    std::vector<std::string> messages;
    void ReleaseGame() override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};
class DisplaySaveTest : public DisplayTest {};
} // namespace

TEST_F(DisplaySaveTest, AGameSavedWithTheDisplayUpLoadsAgain) {
    Start(kRasterDetect, 640, 480, false);
    TempDir dir;
    QuietHost host;
    PCore core;
    persist_fixture::Graph graph;
    persist_fixture::Build(graph, 50, &core, nullptr);
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string path = dir / "running.tq5";
        SaveJournal journal;
        ASSERT_TRUE(SaveGame(host, journal, path, "running", binary, 0));
        graph.nodes.clear();
        EXPECT_TRUE(LoadGame(host, journal, path))
            << (host.messages.empty() ? "" : host.messages[0]);
        std::vector<PNode*> loaded;
        for (const auto& [address, record] : PNode::sRuntimeClass.GetInstances())
            loaded.push_back(static_cast<PNode*>(const_cast<void*>(address)));
        EXPECT_EQ(loaded.size(), 50u);
        for (PNode* node : loaded)
            node->mShared = nullptr;
        for (PNode* node : loaded)
            delete node;
        persist_fixture::Build(graph, 50, &core, nullptr);
    }
}

TEST_F(DisplaySaveTest, TheAutoSpriteCounterComesBackWithASaveAndNeverGoesBack) {
    Start(kRasterDetect, 640, 480, false);
    TempDir dir;
    QuietHost host;
    SaveJournal journal;
    const std::string path = dir / "counter.tq5";
    GAutoSprite::SetCounter(10);
    ASSERT_TRUE(SaveGame(host, journal, path, "counter", true, 0));
    for (const int running : {3, 12}) {
        SCOPED_TRACE(running);
        GAutoSprite::SetCounter(running);
        ASSERT_TRUE(LoadGame(host, journal, path))
            << (host.messages.empty() ? "" : host.messages[0]);
        // The load's own header thumbnail may take one more.
        EXPECT_GE(GAutoSprite::GetCounter(), std::max(running, 10));
        EXPECT_LE(GAutoSprite::GetCounter(), std::max(running, 10) + 1);
    }
    // A holder made after the load takes a number no holder of the saved game had.
    GAutoSprite::SetCounter(3);
    ASSERT_TRUE(LoadGame(host, journal, path));
    GAutoSprite holder;
    holder.SetSize("caption", 4, 4, 0);
    char name[32] = {};
    engine->GetSpriteName(holder.GetHandle(), name, sizeof name);
    EXPECT_GE(std::atoi(name + 1), 10) << name;
}
