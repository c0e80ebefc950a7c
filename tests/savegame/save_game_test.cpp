// Save game files through the real file layer: header, thumbnail and object graph; saves
// killed part-way; damaged files refused before the game is touched.
#include "engine/core/main_window.h"
#include "engine/display/display_state.h"
#include "engine/display/pixel_format.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/savegame/save_game.h"
#include "engine/savegame/save_game_header.h"
#include "engine/savegame/save_packing.h"
#include "engine/storage/compressed_streams.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/string_output_stream.h"
#include "engine/storage/version_info.h"
#include "platform/display/display_device.h"
#include "platform/os/local_time.h"
#include "tests/support/headless_session.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
        steps.push_back(std::to_string(message));
        if (pipe >= 0 && message == kMsgSaveStarting) {
            const char byte = 1;
            (void)!write(pipe, &byte, 1);
        }
    }
    void ReleaseGame() override {
        ++releases;
        steps.emplace_back("release");
        graph.nodes.clear();
    }
    void OnGameLoaded() override { steps.emplace_back("loaded"); }
    void ResumeAfterLoad() override { steps.emplace_back("resume"); }
    // Broadcasts by number and the game's hooks by name, in the order they came.
    std::vector<std::string> steps;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void Linger(int ms) override { lingered.push_back(ms); }
    void KeepGivenUpLoad(std::unique_ptr<GPersistLoader> loader) override {
        givenUp = std::move(loader);
    }
    std::vector<int> lingered;
    std::unique_ptr<GPersistLoader> givenUp;
    // The progress screen comes up only after the local clock moved on (what a slow screen
    // does to a save).
    bool clockMovesUnderProgress = false;
    GPersistProgress* BeginProgress(bool) override {
        const plat::LocalTime start = plat::GetLocalTime();
        while (clockMovesUnderProgress && plat::GetLocalTime().milliseconds == start.milliseconds)
            std::this_thread::yield();
        return nullptr;
    }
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

    // Writes `bytes` as the save and loads it: refused with the failure message giving
    // `reason`, the running game never released.
    void ExpectRefused(const std::string& bytes, const char* reason) {
        WriteFile(path, bytes);
        host.messages.clear();
        host.releases = 0;
        SaveJournal journal;
        EXPECT_FALSE(LoadGame(host, journal, path));
        EXPECT_FALSE(journal.mSuccess);
        EXPECT_EQ(host.releases, 0);
        EXPECT_EQ(host.givenUp, nullptr) << "a refused load gave the game up";
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find(std::string("An error occurred while loading the game: '") +
                                        reason),
                  std::string::npos)
            << host.messages[0];
    }

    // A binary save's bytes; `data` is where its objects begin.
    std::string SavedBinary(const char* description, std::size_t& data) {
        SaveJournal journal;
        EXPECT_TRUE(SaveGame(host, journal, path, description, true, 0));
        SaveGameHeader header;
        EXPECT_TRUE(ReadSaveHeader(path, header));
        data = header.mDataOffset;
        return ReadFile(path);
    }

    // The objects of a binary save whose objects begin at `data`, inflated.
    static std::string InflatedObjects(const std::string& save, std::size_t data) {
        GMemoryInputStream packed(save.data() + data,
                                  static_cast<std::int32_t>(save.size() - data));
        GInflateInputStream inflate(&packed);
        if (!inflate.BeginDecompression())
            return {};
        std::string objects;
        char byte;
        while (inflate.Read(&byte, 1, 1) == 1)
            objects += byte;
        return objects;
    }

    // Puts `packed` in place of the objects of `save` (whose objects begin at `data`), fixes
    // the size the header records and loads it: the graph that was saved comes back.
    void ExpectLoadsWithObjects(const std::string& save, std::size_t data,
                                const std::string& packed) {
        // The header records the file's size, followed by a checksum of 0.
        auto sizeField = [](std::size_t size) {
            std::string field;
            for (int shift = 0; shift < 32; shift += 8)
                field += static_cast<char>((size >> shift) & 0xFF);
            return field + std::string(4, '\0');
        };
        std::string bytes = save.substr(0, data) + packed;
        const std::size_t at = bytes.find(sizeField(save.size()));
        ASSERT_LT(at, data);
        bytes.replace(at, 8, sizeField(bytes.size()));
        WriteFile(path, bytes);

        std::vector<int> before;
        for (const auto& n : host.graph.nodes)
            before.push_back(n->mValue * 1000 + n->mNext->mValue);
        std::sort(before.begin(), before.end());
        SaveJournal journal;
        ASSERT_TRUE(LoadGame(host, journal, path)) << host.messages[0];
        EXPECT_EQ(TakeLoadedNodes(), before);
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
        EXPECT_EQ(header.mExecutableBuild,
                  static_cast<std::uint32_t>(VersionInfo().GetBuildNumber()));
        EXPECT_EQ(journal.mExecutableBuild, VersionInfo().GetBuildNumber());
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
    std::size_t data = 0;
    const std::string good = SavedBinary("good", data);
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
        ExpectRefused(c.bytes, c.reason);
        EXPECT_EQ(host.graph.nodes.size(), 30u);
    }
    host.messages.clear();
    EXPECT_FALSE(LoadGame(host, journal, dir / "missing.tq5"));
    EXPECT_NE(host.messages[0].find("File not found"), std::string::npos);
    // Only a name that is not there is "not found": a device, a FIFO or a folder in its place
    // is there, and is no save.
    ASSERT_EQ(mkfifo((dir / "fifo.tq5").c_str(), 0600), 0);
    dir.MakeDir("folder.tq5");
    // A device named as a save is (a name without a dot would be given the extension).
    ASSERT_EQ(symlink("/dev/zero", (dir / "device.tq5").c_str()), 0);
    for (const std::string& there : {dir / "device.tq5", dir / "fifo.tq5", dir / "folder.tq5"}) {
        SCOPED_TRACE(there);
        host.messages.clear();
        EXPECT_FALSE(LoadGame(host, journal, there));
        ASSERT_FALSE(host.messages.empty());
        EXPECT_NE(host.messages[0].find("Unrecognized format"), std::string::npos)
            << host.messages[0];
    }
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

// Earlier builds deflated a save's objects piece by piece as they were written; such a save
// (the same objects, zlib's own stream) loads to the same graph.
TEST_F(SaveGameTest, ASaveWhoseObjectsWereDeflatedPieceByPieceLoads) {
    std::size_t data = 0;
    const std::string ours = SavedBinary("earlier build", data);
    const std::string objects = InflatedObjects(ours, data);
    ASSERT_FALSE(objects.empty());
    GStringOutputStream earlier;
    GDeflateOutputStream deflate(&earlier);
    ASSERT_TRUE(deflate.BeginCompression());
    for (std::size_t at = 0; at < objects.size(); at += 100)
        ASSERT_EQ(deflate.Write(
                      objects.data() + at,
                      static_cast<std::int32_t>(std::min<std::size_t>(100, objects.size() - at)),
                      1),
                  1);
    ASSERT_TRUE(deflate.EndCompression());
    ExpectLoadsWithObjects(ours, data, earlier.GetData());
}

// Builds without libdeflate deflate saves with zlib; this build runs both.
TEST_F(SaveGameTest, ASaveDeflatedByEitherCompressorLoads) {
    std::size_t data = 0;
    const std::string ours = SavedBinary("either", data);
    const std::string objects = InflatedObjects(ours, data);
    ASSERT_FALSE(objects.empty());
    for (const SaveDeflater deflater : {SaveDeflater::kLibdeflate, SaveDeflater::kZlib}) {
        const bool zlib = deflater == SaveDeflater::kZlib;
        SCOPED_TRACE(zlib ? "zlib" : "libdeflate");
        if (!IsSaveDeflaterBuilt(deflater)) {
            EXPECT_EQ(DefaultSaveDeflater(), SaveDeflater::kZlib);
            continue;
        }
        GStringOutputStream packed;
        GSaveDeflateStream stream(&packed, deflater);
        stream.BeginCompression();
        ASSERT_EQ(stream.Write(objects.data(), static_cast<std::int32_t>(objects.size()), 1), 1);
        ASSERT_TRUE(stream.EndCompression());
        // A zlib stream: deflate, a 32 KB window, a header check that holds.
        const std::string& bytes = packed.GetData();
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
        EXPECT_EQ(
            (static_cast<unsigned char>(bytes[0]) * 256 + static_cast<unsigned char>(bytes[1])) %
                31,
            0);
        ExpectLoadsWithObjects(ours, data, bytes);
        persist_fixture::Build(host.graph, 30, &host.core, nullptr);
    }
}

// The smallest change that shows each fault, made to saves our writers wrote: a flipped byte
// at a named place or a cut at a named length. Each is refused with the failure message
// before the running game is released; a changed value is data and loads.
TEST_F(SaveGameTest, AlteredSavesAreRefusedBeforeTheRunningGameIsReleased) {
    persist_fixture::Build(host.graph, 4, &host.core, nullptr);
    SaveJournal journal;
    ASSERT_TRUE(SaveGame(host, journal, path, "binary", true, 0));
    const std::string binary = ReadFile(path);
    SaveGameHeader header;
    ASSERT_TRUE(ReadSaveHeader(path, header));
    ASSERT_TRUE(SaveGame(host, journal, path, "text", false, 0));
    const std::string text = ReadFile(path);

    // "Compressed Data" follows "TQ5 Save Version" (1) and comes before "Data Offset".
    std::string flagged("\x01\x00\x00\x00\x01", 5);
    for (int shift = 0; shift < 32; shift += 8)
        flagged += static_cast<char>((header.mDataOffset >> shift) & 0xFF);
    ASSERT_NE(binary.find(flagged), std::string::npos);
    const std::size_t compressedAt = binary.find(flagged) + 4;
    auto flip = [](std::string bytes, std::size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    // The text with `from` (the first after `after`) replaced by `to`.
    auto edit = [&](const std::string& after, const std::string& from, const std::string& to) {
        std::string bytes = text;
        const std::size_t at = bytes.find(from, bytes.find(after));
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
    };
    struct Case {
        std::string what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"binary: \"Compressed Data\" 1 -> 0 at byte " + std::to_string(compressedAt),
         flip(binary, compressedAt)},
        {"text: the class map's \"PNode\" -> \"PNodf\"",
         edit("[Class Map]", "name=PNode;", "name=PNodf;")},
        {"text: the first class id of the instance map -> 9999...",
         edit("[Instance Map]", "0 = class id=", "0 = class id=9999")},
        {"text: \"[Instance Map]\" -> \"[Instance Mbp]\"",
         edit("", "[Instance Map]", "[Instance Mbp]")},
        {"text: a node's contained leaf offset gains a leading 1",
         edit("isCore=false;contained count=1;", ";0o=", ";0o=1")},
        {"text: the first node's serial -> 999...",
         edit("[Instance:PNode:0]", "@ Serial ID = ", "@ Serial ID = 999")},
        {"text: the closing line cut off (23 bytes)", text.substr(0, text.size() - 23)},
    };
    for (std::size_t cut = 4; cut <= 8; ++cut)
        cases.push_back(
            {"text: cut by " + std::to_string(cut) + " bytes", text.substr(0, text.size() - cut)});
    std::vector<int> before;
    for (const auto& node : host.graph.nodes)
        before.push_back(node->mValue * 1000 + node->mNext->mValue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.bytes, "Corruption detected in save file'");
        std::vector<int> now;
        for (const auto& node : host.graph.nodes)
            now.push_back(node->mValue * 1000 + node->mNext->mValue);
        EXPECT_EQ(now, before);
    }

    // A value is data: a changed one loads.
    WriteFile(path, edit("[Instance:PNode:0]", "mValue = 1\r\n", "mValue = 2\r\n"));
    host.messages.clear();
    ASSERT_TRUE(LoadGame(host, journal, path)) << host.messages[0];
    const std::vector<int> loaded = TakeLoadedNodes();
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), 2 * 1000 + 8), loaded.end());
    EXPECT_EQ(host.lingered, std::vector<int>(3, 250)); // two saves and this load
}

// The screen-change message follows the screen as it is: after a fall-back from the mode the
// game asked for, a save made on that screen loads without one.
TEST_F(SaveGameTest, AScreenChangeIsSentOnlyWhenTheSavedScreenDiffers) {
    const int width = gScreenWidth, height = gScreenHeight;
    engine.m_DisplayMode.mWidth = 1024; // asked for; the screen fell back
    engine.m_DisplayMode.mHeight = 768;
    SaveJournal journal;
    ASSERT_TRUE(SaveGame(host, journal, path, "fallen back", true, 0));
    host.broadcasts.clear();
    ASSERT_TRUE(LoadGame(host, journal, path)) << host.messages[0];
    TakeLoadedNodes();
    EXPECT_EQ(std::count(host.broadcasts.begin(), host.broadcasts.end(), kMsgScreenChange), 0);
    gScreenWidth = width + 160;
    ASSERT_TRUE(LoadGame(host, journal, path)) << host.messages[0];
    TakeLoadedNodes();
    gScreenWidth = width;
    gScreenHeight = height;
    EXPECT_EQ(std::count(host.broadcasts.begin(), host.broadcasts.end(), kMsgScreenChange), 1);
}

// The loaded game takes the player's input up again only once its interface knows the screen
// it now runs on, and before the load is announced finished.
TEST_F(SaveGameTest, TheLoadedGameResumesItsInputAfterTheScreenChange) {
    const int width = gScreenWidth;
    SaveJournal journal;
    ASSERT_TRUE(SaveGame(host, journal, path, "narrower", true, 0));
    for (const bool otherScreen : {false, true}) {
        SCOPED_TRACE(otherScreen ? "another screen" : "the same screen");
        gScreenWidth = otherScreen ? width + 160 : width;
        host.steps.clear();
        ASSERT_TRUE(LoadGame(host, journal, path)) << host.messages[0];
        TakeLoadedNodes();
        gScreenWidth = width;
        std::vector<std::string> expected = {std::to_string(kMsgLoadStarting), "release", "loaded"};
        if (otherScreen)
            expected.push_back(std::to_string(kMsgScreenChange));
        expected.insert(expected.end(), {"resume", std::to_string(kMsgLoadFinished)});
        EXPECT_EQ(host.steps, expected);
    }
}

// A save naming a class this build does not have (an older or newer build's) is refused
// before the game is released, binary or text.
TEST_F(SaveGameTest, ASaveOfAClassThisBuildLacksIsRefusedBeforeTheGameIsReleased) {
    std::string saves[2];
    {
        GRuntimeClass gone(
            "PGone", 1, 8, 500, nullptr, nullptr,
            [](GPersistState& state, int) {
                int value = 7;
                return PersistInt(state, "value", value, 0);
            },
            0, nullptr);
        SaveJournal journal;
        for (const bool binary : {true, false}) {
            ASSERT_TRUE(SaveGame(host, journal, path, "with PGone", binary, 0));
            saves[binary ? 0 : 1] = ReadFile(path);
        }
    }
    for (const std::string& bytes : saves) {
        ExpectRefused(bytes, "Corruption detected in save file'");
        EXPECT_EQ(host.graph.nodes.size(), 30u);
    }
}

// A FIFO where the save should be neither hangs the load nor is taken for a save.
TEST_F(SaveGameTest, AFifoInPlaceOfTheSaveIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    SaveJournal journal;
    EXPECT_FALSE(LoadGame(host, journal, path));
    EXPECT_EQ(host.releases, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("An error occurred while loading the game"), std::string::npos);
    EXPECT_FALSE(IsSaveFile(path));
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

// The journal of a save names the time its file carries, however long the save took before
// the header was written.
TEST_F(SaveGameTest, TheJournalsTimeStampIsTheSaveFiles) {
    host.clockMovesUnderProgress = true;
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SaveJournal journal;
        ASSERT_TRUE(SaveGame(host, journal, path, "", binary, 0));
        SaveGameHeader header;
        ASSERT_TRUE(ReadSaveHeader(path, header));
        const auto fields = [](const GSystemTime& t) {
            return std::vector<int>{t.wYear,   t.wMonth,  t.wDay,         t.wHour,
                                    t.wMinute, t.wSecond, t.wMilliseconds};
        };
        EXPECT_EQ(fields(journal.mTimestamp), fields(header.mTimestamp));
    }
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
    // The time stamp as the engine's date and time text gives it.
    journal.mTimestamp = GSystemTime{2001, 3, 0, 9, 14, 5, 7, 0};
    EXPECT_NE(journal.Print().find("Timestamp:            03/09/2001 14:05:07\n"),
              std::string::npos)
        << journal.Print();
}

// A save whose objects end half-way (kept uncompressed, so the whole-file checks let it
// through) gives up the running game: the objects its load had made are freed, none is left
// registered for the next save to write, and the failure is reported. The loader goes to the
// game, to free what the game's objects took once they let go: here nothing was taken.
TEST_F(SaveGameTest, ALoadCutAmongTheObjectsLeavesNoneOfItsObjects) {
    std::size_t data = 0;
    const std::string ours = SavedBinary("cut", data);
    const std::string objects = InflatedObjects(ours, data);
    ASSERT_FALSE(objects.empty());
    std::string bytes = ours.substr(0, data) + objects.substr(0, objects.size() * 3 / 4);
    // "Compressed Data" 1 -> 0, just before the data offset; then the size the header records.
    std::string flagged("\x01\x00\x00\x00\x01", 5);
    for (int shift = 0; shift < 32; shift += 8)
        flagged += static_cast<char>((data >> shift) & 0xFF);
    const std::size_t flag = bytes.find(flagged);
    ASSERT_LT(flag, data);
    bytes[flag + 4] = '\0';
    auto sizeField = [](std::size_t size) {
        std::string field;
        for (int shift = 0; shift < 32; shift += 8)
            field += static_cast<char>((size >> shift) & 0xFF);
        return field + std::string(4, '\0');
    };
    const std::size_t size = bytes.find(sizeField(ours.size()));
    ASSERT_LT(size, data);
    bytes.replace(size, 8, sizeField(bytes.size()));
    WriteFile(path, bytes);

    host.messages.clear();
    SaveJournal journal;
    EXPECT_THROW(LoadGame(host, journal, path), int);
    EXPECT_EQ(host.releases, 1);
    ASSERT_NE(host.givenUp, nullptr);
    EXPECT_TRUE(host.givenUp->GetCreated().empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("An error occurred while loading the game"), std::string::npos)
        << host.messages[0];
    EXPECT_EQ(PNode::sRuntimeClass.GetInstanceCount(), 0u);
    EXPECT_EQ(PShared::sRuntimeClass.GetInstanceCount(), 0u);
    EXPECT_EQ(SRepRttiBase::sRuntimeClass.GetInstanceCount(), 0u);
}

// The objects are inflated a piece at a time after what `out` already holds: sizes at and
// around the piece's edge come back whole, and a stream that is cut, damaged or longer than
// the limit is refused.
TEST(InflateWholeTest, InflatesAfterThePrefixAndRefusesCutDamagedOrOverlongStreams) {
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(16383),
                                   std::size_t(16384), std::size_t(32768), std::size_t(100001)}) {
        std::string plain(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            plain[i] = static_cast<char>((i * 7919) >> 5);
        const std::string packed = DeflateWhole(plain.data(), plain.size());
        ASSERT_FALSE(packed.empty());
        std::string out = "header";
        EXPECT_TRUE(InflateWhole(packed.data(), packed.size(), size + 1, out)) << size;
        EXPECT_EQ(out, "header" + plain) << size;
        if (size > 0) {
            out.clear();
            EXPECT_FALSE(InflateWhole(packed.data(), packed.size(), size - 1, out)) << size;
        }
        out.clear();
        EXPECT_FALSE(InflateWhole(packed.data(), packed.size() - 1, size + 1, out)) << size;
        std::string damaged = packed;
        damaged[damaged.size() - 2] = static_cast<char>(damaged[damaged.size() - 2] ^ 0x10);
        out.clear();
        EXPECT_FALSE(InflateWhole(damaged.data(), damaged.size(), size + 1, out)) << size;
    }
}
