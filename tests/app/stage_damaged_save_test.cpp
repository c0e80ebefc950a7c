// A save of the running demo game cut short among its objects, in a form that gets past the
// checks made before the game is given up: the load breaks part-way, after it made stages,
// scenes, actors, layers and their controls, some of them taken by the game's managers. The
// game is given up; whatever the load made goes once the managers let go of it (the next load
// replaces what they hold, or they are shut down), so the good save taken before brings back
// the game with as many objects of each class as it had, and nothing of it is left for the next
// game of the process.
#include "app/actions/nvc_index.h"
#include "app/world/stage/stage.h"
#include "engine/core/control.h"
#include "engine/core/runtime_class.h"
#include "engine/savegame/save_game.h"
#include "engine/savegame/save_game_header.h"
#include "engine/storage/compressed_streams.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/string_output_stream.h"
#include "tests/app/demo_run_fixture.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>

namespace {

// Live objects of every persistent class, by the class's name.
std::map<std::string, std::size_t> LiveObjects() {
    std::map<std::string, std::size_t> live;
    for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr; cls = cls->m_Next)
        live[cls->m_Name] = cls->GetInstanceCount();
    return live;
}

// The classes whose count differs, with both counts, for the failure's message.
std::string Differences(const std::map<std::string, std::size_t>& was,
                        const std::map<std::string, std::size_t>& is) {
    std::string text;
    for (const auto& [name, count] : was) {
        const auto now = is.find(name);
        if (now != is.end() && now->second != count)
            text +=
                name + " " + std::to_string(count) + " -> " + std::to_string(now->second) + "\n";
    }
    return text;
}

std::string Inflated(const std::string& packed) {
    GMemoryInputStream in(packed.data(), static_cast<std::int32_t>(packed.size()));
    GInflateInputStream inflate(&in);
    if (!inflate.BeginDecompression())
        return {};
    std::string out;
    char buffer[4096];
    for (std::int32_t got; (got = inflate.Read(buffer, 1, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    return out;
}

std::string Deflated(const std::string& data) {
    GStringOutputStream out;
    GDeflateOutputStream deflate(&out);
    if (!deflate.BeginCompression() ||
        (!data.empty() &&
         deflate.Write(data.data(), static_cast<std::int32_t>(data.size()), 1) != 1) ||
        !deflate.EndCompression())
        return {};
    return out.GetData();
}

// The little-endian size field the header records, followed by its checksum of 0.
std::string SizeField(std::size_t size) {
    std::string field;
    for (int shift = 0; shift < 32; shift += 8)
        field += static_cast<char>((size >> shift) & 0xFF);
    return field + std::string(4, '\0');
}

// The binary save with its objects ending after `fraction` of them, packed whole again and the
// header's size fixed: the maps check out, and the objects end early.
std::string CutBinary(const std::string& save, std::size_t data, double fraction) {
    const std::string objects = Inflated(save.substr(data));
    if (objects.empty())
        return {};
    std::string bytes =
        save.substr(0, data) +
        Deflated(objects.substr(0, static_cast<std::size_t>(double(objects.size()) * fraction)));
    const std::size_t size = bytes.find(SizeField(save.size()));
    if (size >= data)
        return {};
    bytes.replace(size, 8, SizeField(bytes.size()));
    return bytes;
}

// The text save cut after `fraction` of its classes' sections, and closed as a whole one is.
std::string CutText(const std::string& save, double fraction) {
    const std::string close = "[PersistEndDelimiter]";
    const std::size_t first = save.find("[Class:");
    const std::size_t end = save.rfind(close);
    if (first == std::string::npos || end == std::string::npos || end < first)
        return {};
    const std::size_t at = first + static_cast<std::size_t>(double(end - first) * fraction);
    return save.substr(0, at) + "\r\n" + close + "\r\n";
}

// The class whose section of the text save holds the cut, for the failure's trace.
std::string ClassAt(const std::string& text, std::size_t at) {
    const std::size_t header = text.rfind("[Class:", at);
    if (header == std::string::npos)
        return "(before the classes)";
    return text.substr(header, text.find(']', header) + 1 - header);
}

// Saves the running game, then loads cuts of that save spread over its objects, each given up
// part-way; with `goodBetween` the good save is loaded again after each.
void LoadCutsOfItsSave(GameEngine& game, const TempDir& dir, bool goodBetween) {
    const std::string good = dir / "good.tq5";
    const std::string slot = dir / "slot.tq5";
    ASSERT_TRUE(game.SaveGame(good, "good", true, 0));
    SaveGameHeader header;
    ASSERT_TRUE(ReadSaveHeader(good, header));
    const std::string binary = ReadBytes(good);
    for (const double fraction : {0.2, 0.35, 0.5, 0.65, 0.8, 0.95}) {
        SCOPED_TRACE("cut at " + std::to_string(fraction));
        dir.Write("slot.tq5", CutBinary(binary, header.mDataOffset, fraction));
        EXPECT_THROW(game.LoadGame(slot), int) << "the load got past the checks";
        if (goodBetween) {
            ASSERT_TRUE(game.LoadGame(good));
        }
    }
}

// Where the value of `name` starts after `from` ("name = value", or "name=value" in a member),
// npos when there is none.
std::size_t ValueOf(const std::string& text, const std::string& name, std::size_t from) {
    for (std::size_t at = text.find(name, from); at != std::string::npos;
         at = text.find(name, at + 1)) {
        std::size_t value = text.find_first_not_of(' ', at + name.size());
        if (value != std::string::npos && text[value] == '=')
            return text.find_first_not_of(' ', value + 1);
    }
    return std::string::npos;
}

// The reference ("class:serial"), number or nothing written at `at`.
std::string RefAt(const std::string& text, std::size_t at) {
    return text.substr(at, text.find_first_not_of("0123456789:", at) - at);
}

// The text save with the noun chain of its first index led from its last node back to its
// head; empty when the save holds no such chain.
std::string LoopNounChain(std::string save) {
    const std::size_t index = save.find("[Class:NVCIndex]");
    const std::size_t nodes = save.find("[Class:NounNode]");
    if (index == std::string::npos || nodes == std::string::npos)
        return {};
    const std::size_t headAt = ValueOf(save, "mpNounList", index);
    const std::string head = headAt == std::string::npos ? "" : RefAt(save, headAt);
    const std::size_t colon = head.find(':');
    if (colon == std::string::npos)
        return {};
    // Where each node's "mpNext" value lies, by the node's reference.
    const std::size_t end = save.find("[Class:", nodes + 1);
    std::map<std::string, std::size_t> nextAt;
    for (std::size_t at = save.find("[Instance:NounNode:", nodes); at < end;
         at = save.find("[Instance:NounNode:", at + 1)) {
        const std::size_t serial = ValueOf(save, "@ Serial ID", at);
        const std::size_t next = ValueOf(save, "mpNext", at);
        if (serial == std::string::npos || next == std::string::npos || next > end)
            return {};
        nextAt[head.substr(0, colon + 1) + RefAt(save, serial)] = next;
    }
    std::string node = head;
    for (std::size_t steps = 0; steps <= nextAt.size(); ++steps) {
        const auto found = nextAt.find(node);
        if (found == nextAt.end())
            return {};
        node = RefAt(save, found->second);
        if (node.empty()) {
            save.insert(found->second, head);
            return save;
        }
    }
    return {};
}

} // namespace

// Cut at points spread over its objects, a binary save's load breaks after it began on the
// objects, and gives the game up (it throws); a text save cut so is refused before. What it made of
// the stage's own data is freed: with the good save loaded again each of these classes has as many
// live objects as after the good save alone (one left by the failed load would be one more; leak
// detection runs with the suite, so what nothing holds any more is a failure too), and the game
// stands where the good save was taken and runs on.
TEST_F(DemoRoomRun, ASaveCutAmongItsObjectsLeavesNoneOfItsStageDataAfterTheGoodSaveIsLoadedAgain) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    const std::string slot = mGame / "slot.tq5";
    const std::string good = mGame / "good.tq5";
    ASSERT_TRUE(game->SaveGame(good, "good", true, 0)) << Boxes();
    ASSERT_TRUE(game->SaveGame(slot, "text", false, 0)) << Boxes();
    const std::string text = ReadBytes(slot);
    const std::string binary = ReadBytes(good);
    SaveGameHeader header;
    ASSERT_TRUE(ReadSaveHeader(good, header));
    const int location = GetApp()->mStageMgr->GetLocation();
    const int block = GetApp()->mStageMgr->GetTimeBlock();

    // The same frames after every load: a timer that ends in them ends each time.
    auto loadGood = [&] {
        ASSERT_TRUE(game->LoadGame(good)) << Boxes();
        for (int i = 0; i < 5; ++i)
            Frame(*game, 20);
    };
    // The first load drops what the game ran before it that the save leaves out (a timer).
    loadGood();
    loadGood();
    const std::map<std::string, std::size_t> live = LiveObjects();
    const char* const kStageData[] = {"Stage",    "SifData",   "ActionData",
                                      "CaseNode", "Collision", "ConversationData"};
    auto stageData = [&](const std::map<std::string, std::size_t>& all) {
        std::map<std::string, std::size_t> some;
        for (const char* name : kStageData)
            some[name] = all.at(name);
        return some;
    };
    for (const char* name : kStageData)
        ASSERT_GT(live.at(name), 0u) << name << " is not in the save: the test would prove nothing";
    // A good load in place of the same game keeps the counts, or the comparison below says
    // nothing about the damaged load.
    loadGood();
    ASSERT_EQ(Differences(live, LiveObjects()), "");

    for (const bool isBinary : {true, false}) {
        for (const double fraction : {0.2, 0.35, 0.5, 0.65, 0.8, 0.95}) {
            const std::string bytes = isBinary ? CutBinary(binary, header.mDataOffset, fraction)
                                               : CutText(text, fraction);
            ASSERT_FALSE(bytes.empty());
            SCOPED_TRACE(std::string(isBinary ? "binary" : "text") + " cut at " +
                         std::to_string(fraction) +
                         (isBinary ? "" : " in " + ClassAt(bytes, bytes.size() - 30)));
            mGame.Write("slot.tq5", bytes);
            if (isBinary) {
                // What the game's managers took (layers, stages) goes when the good load
                // replaces it, and what only those pointed at without owning it (scenes, a
                // cycler control, a timer, noun lists) goes after them.
                EXPECT_THROW(game->LoadGame(slot), int) << "the load got past the checks";
            } else {
                // A text save is checked for every object's section before the game is given
                // up: the cut one is refused with nothing made.
                EXPECT_FALSE(game->LoadGame(slot));
            }
            loadGood();
            EXPECT_EQ(Differences(stageData(live), stageData(LiveObjects())), "");
            EXPECT_EQ(GetApp()->mStageMgr->GetLocation(), location);
            EXPECT_EQ(GetApp()->mStageMgr->GetTimeBlock(), block);
            ASSERT_NE(Scene::mpCurrentScene, nullptr);
        }
    }
    GetApp()->mStageMgr->Shutdown();
}

// Loads given up part-way, however far they got, leave no control registered once the good
// save has been loaded again and the game is shut down: the next game of the process would
// write one left over into its saves, with a cursor look this game freed.
TEST_F(DemoRoomRun, AGameShutDownAfterGivenUpLoadsLeavesNoControlRegistered) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    ASSERT_NO_FATAL_FAILURE(LoadCutsOfItsSave(*game, mGame, true)) << Boxes();
    GetApp()->mStageMgr->Shutdown();
    Stop();
    EXPECT_EQ(Control::sRuntimeClass.GetInstanceCount(), 0u);
}

// A player loads a damaged save and quits at the message, without loading another: the game
// given up part-way goes with the shutdown. Its stages free their scenes while the loaded game
// views that show them as their centre stay until the layer manager lets them go, so each side
// must learn of the other's end; leak and use-after-free detection run with the suite. Every cut
// is loaded over the one before, as a player trying one damaged save after another.
TEST_F(DemoRoomRun, AGameQuitRightAfterGivenUpLoadsShutsDownWithNoControlLeft) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    ASSERT_NO_FATAL_FAILURE(LoadCutsOfItsSave(*game, mGame, false)) << Boxes();
    Stop();
    EXPECT_EQ(Control::sRuntimeClass.GetInstanceCount(), 0u);
}

// A save whose stage index leads its noun chain from the last node back to the first (a damaged
// or crafted text save) is loaded with the loop cut: the player is told that the load of that
// save logged warnings, and every walk of the loaded index ends, FindNode's included.
TEST_F(DemoRoomRun, ASaveWhoseNounChainLoopsLoadsWithTheLoopCutAndReported) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    const std::string slot = mGame / "slot.tq5";
    ASSERT_TRUE(game->SaveGame(slot, "text", false, 0)) << Boxes();
    const std::string looped = LoopNounChain(ReadBytes(slot));
    ASSERT_FALSE(looped.empty()) << "the save holds no noun chain to bend";
    mGame.Write("slot.tq5", looped);

    ASSERT_TRUE(game->LoadGame(slot)) << Boxes();
    EXPECT_NE(Boxes().find("While loading file '" + slot + "', 1 warnings were logged"),
              std::string::npos)
        << Boxes();
    ASSERT_NE(Stage::mpCurrentStage, nullptr);
    const NVCIndex* index = Stage::mpCurrentStage->mNVCIndex;
    ASSERT_NE(index, nullptr);
    std::size_t steps = 0;
    const std::size_t nodes = NounNode::sRuntimeClass.GetInstanceCount();
    for (const NounNode* n = index->GetFirst(); n != nullptr && steps <= nodes; n = n->mpNext)
        ++steps;
    ASSERT_LE(steps, nodes) << "the noun chain still loops";
    EXPECT_GT(steps, 1u);
    EXPECT_EQ(index->FindNode(INT_MAX), nullptr);
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    GetApp()->mStageMgr->Shutdown();
}
