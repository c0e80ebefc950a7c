// Save game files through the real file layer: header, thumbnail and object graph; saves
// killed part-way; damaged files refused before the game is touched.
#include "engine/display/display_state.h"
#include "engine/display/pixel_format.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/savegame/save_game.h"
#include "engine/savegame/save_game_header.h"
#include "platform/display/display_device.h"
#include "tests/support/headless_session.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SaveEngine : public TestEngine {
public:
    std::vector<std::string> boxes;
    int MessageBox(const char* text, const char*, unsigned) override {
        boxes.emplace_back(text ? text : "");
        return 1;
    }
};

// The game: a ring of nodes; releasing it deletes them, so a load rebuilds them.
class GraphHost : public SaveGameHost {
public:
    persist_fixture::Graph graph;
    PCore core;
    std::vector<int> broadcasts;
    std::vector<std::string> messages;
    int releases = 0;
    int pipe = -1; // told when a save starts

    void CaptureGameState(SaveGameHeader& header) override {
        header.mLocation = 12;
        header.mTimeBlock = 3;
        header.mScore = 40;
        header.mMaxScore = 100;
    }
    void Broadcast(int message, int, int) override {
        broadcasts.push_back(message);
        if (pipe >= 0 && message == kMsgSaveStarting) {
            const char byte = 1;
            (void)!write(pipe, &byte, 1);
        }
    }
    void ReleaseGame() override {
        ++releases;
        graph.nodes.clear();
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The nodes a load made, by their values; deleting them afterwards.
std::vector<int> TakeLoadedNodes() {
    std::vector<PNode*> nodes;
    for (const auto& [address, record] : PNode::sRuntimeClass.GetInstances())
        nodes.push_back(static_cast<PNode*>(const_cast<void*>(address)));
    std::vector<int> values;
    for (PNode* node : nodes)
        values.push_back(node->mValue * 1000 + node->mNext->mValue);
    std::sort(values.begin(), values.end());
    for (PNode* node : nodes)
        node->mShared = nullptr;
    for (PNode* node : nodes)
        delete node;
    return values;
}

class SaveGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        GDisplayState& d = GetDisplayState();
        ASSERT_EQ(plat::DisplayDevice::Create(nullptr, d.mDirectDraw), plat::DD_OK);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        plat::SurfaceDesc desc;
        desc.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
        desc.width = 320;
        desc.height = 240;
        ASSERT_EQ(d.mDirectDraw->CreateSurface(desc, d.mScreen), plat::DD_OK);
        // A screen of four coloured quarters.
        GSurface screen(true);
        screen.Attach(d.mScreen);
        const std::uint32_t colours[] = {0x0000F8, 0x00F800, 0xF80000, 0xF8F8F8};
        for (int q = 0; q < 4; ++q) {
            const GRect r((q % 2) * 160, (q / 2) * 120, (q % 2) * 160 + 160, (q / 2) * 120 + 120);
            ASSERT_TRUE(screen.Fill(colours[q], &r, nullptr));
        }
        persist_fixture::Build(host.graph, 30, &host.core, nullptr);
        path = dir / "slot1.tq5";
    }
    void TearDown() override {
        engine.m_Sprites.Clear();
        GDisplayState& d = GetDisplayState();
        d.mScreen.reset();
        d.mDirectDraw.reset();
        host.graph.nodes.clear();
    }

    HeadlessSession session;
    SaveEngine engine;
    TempDir dir;
    GraphHost host;
    std::string path;
};

} // namespace

TEST_F(SaveGameTest, ASaveCarriesHeaderThumbnailAndGraphInBothForms) {
    persist_fixture::Graph original;
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        persist_fixture::Build(host.graph, 30, &host.core, nullptr);
        SaveJournal journal;
        ASSERT_TRUE(SaveGame(host, journal, path, "By the well", binary, 0)) << host.messages[0];
        EXPECT_TRUE(journal.mSuccess);
        EXPECT_EQ(journal.mName, path);
        EXPECT_TRUE(IsSaveFile(path));

        SaveGameHeader header;
        ASSERT_TRUE(ReadSaveHeader(path, header));
        EXPECT_EQ(header.mUserDescription, "By the well");
        EXPECT_EQ(header.mLocation, 12);
        EXPECT_EQ(header.mScore, 40);
        // The thumbnail is the screen halved: its quarters keep their colours.
        EXPECT_EQ(engine.GetSpritePixel(header.GetThumbnail(), 10, 10), 0x0000F8u);
        EXPECT_EQ(engine.GetSpritePixel(header.GetThumbnail(), 150, 10), 0x00F800u);
        EXPECT_EQ(engine.GetSpritePixel(header.GetThumbnail(), 10, 110), 0xF80000u);
        EXPECT_EQ(engine.GetSpritePixel(header.GetThumbnail(), 150, 110), 0xF8F8F8u);
        if (binary) { // text saves carry the PNG in base 64
            EXPECT_NE(ReadFile(path).find("\x89PNG"), std::string::npos);
        }

        const std::vector<int> before = [&] {
            std::vector<int> v;
            for (const auto& n : host.graph.nodes)
                v.push_back(n->mValue * 1000 + n->mNext->mValue);
            std::sort(v.begin(), v.end());
            return v;
        }();
        host.releases = 0;
        ASSERT_TRUE(LoadGame(host, journal, path)) << host.messages[0];
        EXPECT_EQ(host.releases, 1);
        EXPECT_EQ(TakeLoadedNodes(), before);
        EXPECT_TRUE(host.messages.empty());
    }
    EXPECT_EQ(host.broadcasts[0], kMsgSaveStarting);
    EXPECT_EQ(host.broadcasts[1], kMsgSaveFinished);
}

TEST_F(SaveGameTest, DamagedSavesAreRefusedWithAMessageAndTheGameUntouched) {
    SaveJournal journal;
    ASSERT_TRUE(SaveGame(host, journal, path, "good", true, 0));
    const std::string good = ReadFile(path);
    SaveGameHeader header;
    ASSERT_TRUE(ReadSaveHeader(path, header));
    const std::size_t data = header.mDataOffset;
    ASSERT_GT(good.size(), data + 10);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::string flipped = good;
    flipped[data + (good.size() - data) / 2] ^= 0x40;
    std::string wrongProduct = good;
    wrongProduct[0] ^= 1;
    const Case cases[] = {
        {"19 bytes", good.substr(0, 19), "Unrecognized format"},
        {"truncated", good.substr(0, good.size() - 7), "Corruption detected"},
        {"half", good.substr(0, data + (good.size() - data) / 2), "Corruption detected"},
        {"altered", flipped, "Corruption detected"},
        {"another product", wrongProduct, "Unrecognized format"},
        {"empty", "", "Unrecognized format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.bytes);
        host.messages.clear();
        host.releases = 0;
        EXPECT_FALSE(LoadGame(host, journal, path));
        EXPECT_FALSE(journal.mSuccess);
        EXPECT_EQ(host.releases, 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("An error occurred while loading the game: '"),
                  std::string::npos);
        EXPECT_NE(host.messages[0].find(c.reason), std::string::npos) << host.messages[0];
        EXPECT_EQ(host.graph.nodes.size(), 30u);
    }
    host.messages.clear();
    EXPECT_FALSE(LoadGame(host, journal, dir / "missing.tq5"));
    EXPECT_NE(host.messages[0].find("File not found"), std::string::npos);
}

TEST_F(SaveGameTest, ASaveKilledAtAnyPointLeavesThePreviousSaveWhole) {
    SaveJournal journal;
    ASSERT_TRUE(SaveGame(host, journal, path, "previous", true, 0));
    const std::string previous = ReadFile(path);
    persist_fixture::Build(host.graph, 3000, &host.core, nullptr);
    for (int round = 0; round < 12; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            host.pipe = fds[1];
            for (;;)
                SaveGame(host, journal, path, "next", true, 0);
        }
        close(fds[1]);
        char byte = 0;
        // Killed once it is inside a save, a little later each round.
        ASSERT_EQ(read(fds[0], &byte, 1), 1);
        std::atomic<int> spin{0};
        while (spin.fetch_add(1, std::memory_order_relaxed) < round * round * 20000) {
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(fds[0]);
        SaveGameHeader header;
        ASSERT_TRUE(ReadSaveHeader(path, header)) << "round " << round;
        EXPECT_TRUE(header.mUserDescription == "previous" || header.mUserDescription == "next");
        if (header.mUserDescription == "previous") {
            EXPECT_EQ(ReadFile(path), previous);
        }
    }
    host.graph.nodes.clear();
    ASSERT_TRUE(LoadGame(host, journal, path)) << host.messages[0];
    TakeLoadedNodes();
}

TEST(SavePath, NamesGetTheExtensionAndTheSaveDirectory) {
    const struct {
        const char* name;
        const char* dir;
        const char* path;
    } cases[] = {
        {"slot1", "c:\\saves", "c:\\saves\\slot1.tq5"},
        {"slot1", "c:\\saves\\", "c:\\saves\\slot1.tq5"},
        {"slot1", "d:", "d:slot1.tq5"},
        {"slot1.sav", "", "slot1.sav"},
        {"c:\\x\\slot.tq5", "c:\\saves", "c:\\x\\slot.tq5"},
        {"a:b.tq5", "c:\\saves", "a:b.tq5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildSavePath(c.name, c.dir), c.path) << c.name;
}

TEST(SaveJournalText, PrintsSixLinesOrNoData) {
    SaveJournal journal;
    EXPECT_EQ(journal.Print(), "<No recorded journal data>\n");
    journal.mName = "x.tq5";
    journal.mWarnings = 2;
    const std::string text = journal.Print();
    EXPECT_NE(text.find("Name:                 x.tq5\n"), std::string::npos);
    EXPECT_NE(text.find("Warnings Encountered: 2\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
}
