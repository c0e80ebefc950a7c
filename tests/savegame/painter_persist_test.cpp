// The cursor painter's state in a saved game: a painter owned by a game object comes back
// with its sprite, size, effect and hot spot, as the current painter above the default one.
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/mouse_painter.h"
#include "engine/display/pixel_format.h"
#include "engine/display/surface.h"
#include "engine/savegame/save_game.h"
#include "engine/storage/member_persist.h"
#include "platform/display/display_device.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A game object that owns a painter, as the game's cursor does.
class PCursorOwner {
    G_DECLARE_RUNTIME_CLASS()

public:
    // The body runs after mPainter is built, so an owner is listed only once its painter exists.
    // LoadedOwners finds owners through this list, and casts the listed address straight back to
    // PCursorOwner.
    PCursorOwner() { sRuntimeClass.AddInstance(this); }
    ~PCursorOwner() { sRuntimeClass.RemoveInstance(this); }
    // A copied owner would not pass through the constructor above, so its address would be missing
    // from the class's instance list.
    PCursorOwner(const PCursorOwner&) = delete;
    PCursorOwner& operator=(const PCursorOwner&) = delete;
    // Only the id is handled here. The painter's sprite, effect, hot spot and link are left to
    // GMousePainter's own entry in the save.
    static bool PersistMembers(void* o, GPersistState& s, int) {
        return PersistInt(s, "mId", static_cast<PCursorOwner*>(o)->mId, 0);
    }
    static void* Create() { return new PCursorOwner; }

    // 0 lies outside the ids the tests give out, so an owner whose id did not come back fails in
    // LoadedOwners.
    int mId = 0;
    // Building an owner pushes this painter on the stack and destroying the owner takes it off, so
    // the order of the owners' lifetimes sets the order of the stack.
    GMousePainter mPainter;
};

GRuntimeClass PCursorOwner::sRuntimeClass("PCursorOwner", 1, sizeof(PCursorOwner), 500,
                                          &PCursorOwner::Create, &PCursorOwner::PersistMembers,
                                          nullptr, 0, nullptr, &DeleteInstance<PCursorOwner>);

class QuietEngine : public TestEngine {
public:
    int MessageBox(const char*, const char*, unsigned) override { return 1; }
};

class PainterHost : public SaveGameHost {
public:
    std::vector<std::string> messages;
    // Nothing to release: each test lets its owners go out of scope before it loads.
    void ReleaseGame() override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

class PainterPersistTest : public ::testing::Test {
protected:
    void SetUp() override {
        GDisplayState& d = GetDisplayState();
        ASSERT_EQ(plat::DisplayDevice::Create(nullptr, d.mDirectDraw), plat::DD_OK);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
    }
    void TearDown() override {
        // Sprites are dropped while the display device still exists; the device goes after them.
        engine.m_Sprites.Clear();
        GetDisplayState().mDirectDraw.reset();
    }

    // Declared first, so it is destroyed last and outlives the engine.
    HeadlessSession session;
    QuietEngine engine;
    TempDir dir;
    PainterHost host;
};

std::string SpriteName(Ventrix& engine, std::uint32_t sprite) {
    char name[64] = {};
    engine.GetSpriteName(sprite, name, sizeof name);
    return name;
}

// The owners a load made, by their ids (1 to 3); null where one is missing.
std::array<PCursorOwner*, 4> LoadedOwners() {
    // The id is the index, so slot 0 stays null. Owners that are still alive from before a load
    // would be listed too, which is why the tests destroy theirs first.
    std::array<PCursorOwner*, 4> loaded{};
    for (const auto& [address, record] : PCursorOwner::sRuntimeClass.GetInstances()) {
        auto* owner = static_cast<PCursorOwner*>(const_cast<void*>(address));
        if (owner->mId >= 1 && owner->mId <= 3)
            loaded[static_cast<std::size_t>(owner->mId)] = owner;
        else
            ADD_FAILURE() << "an owner with id " << owner->mId;
    }
    return loaded;
}

// Binary mode keeps the line ends as they are in the file, which Relink depends on to build its
// key.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The save's own names ("class:instance") of the default painter and of the two owned ones.
struct SavedPainters {
    std::string base, lower, upper;
};

// The text after `key` up to the end of its field, from `from` on; empty when `key` is not there.
std::string FieldAfter(const std::string& text, const std::string& key, std::size_t& from) {
    // `from` moves to the start of the value, not past it: for key "0c=4;0i=" in "0c=4;0i=2;0o=8"
    // the result is "2" and `from` is at that 2. An empty result can also be an empty field, so
    // callers test `from` against npos to know whether the key was found.
    const std::size_t at = text.find(key, from);
    if (at == std::string::npos) {
        from = std::string::npos;
        return {};
    }
    from = at + key.size();
    return text.substr(from, text.find_first_of(";\r\n", from) - from);
}

SavedPainters NamePainters(const std::string& text) {
    std::size_t at = 0;
    // The number the save gives the painter class; every later key is built from it, as instances
    // refer to their class by this number.
    const std::string cls = FieldAfter(text, "name=GMousePainter;serial id=", at);
    SavedPainters named;
    for (at = 0; at != std::string::npos;) {
        const std::string id = FieldAfter(text, "class id=" + cls + ";instance id=", at);
        // `at` is at the id, so `at + id.size()` is the separator behind it, and 12 is the length
        // of ";isCore=true". The default painter is the one marked so.
        if (at != std::string::npos && text.compare(at + id.size(), 12, ";isCore=true") == 0)
            named.base = cls + ":" + id;
    }
    // The loop above ends with `at` at npos, so the search has to start over.
    at = 0;
    named.upper = FieldAfter(text, "\npainter = ", at); // the current one
    // Painters held inside another object are listed by these fields. With two owners, the one
    // that is not current is the lower. With more, the last one listed wins, so the test with
    // three owners uses OwnedPainters instead.
    for (at = 0; at != std::string::npos;) {
        const std::string name = cls + ":" + FieldAfter(text, "0c=" + cls + ";0i=", at);
        if (at != std::string::npos && name != named.upper)
            named.lower = name;
    }
    return named;
}

// Points the saved painter `who` at `to` (empty: at none), as a hand-edited save would.
void Relink(std::string& text, const std::string& who, const std::string& to) {
    const char* eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    // The serial number alone could belong to an instance of another class; requiring "oldPainter"
    // on the very next line picks out the painter. For "4:2" the key holds serial 2.
    const std::string key =
        std::string("@ Serial ID = ") + who.substr(who.find(':') + 1) + eol + "oldPainter = ";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << who;
    const std::size_t from = at + key.size();
    // No painter is written as a pair of quotes, not as an empty value. The line end is kept.
    text.replace(from, text.find_first_of("\r\n", from) - from, to.empty() ? "\"\"" : to);
}

// The save's names of the painters the owners hold, in the order the owners were made.
std::vector<std::string> OwnedPainters(const std::string& text) {
    std::size_t at = 0;
    const std::string cls = FieldAfter(text, "name=GMousePainter;serial id=", at);
    std::vector<int> ids;
    for (at = 0; at != std::string::npos;) {
        const std::string id = FieldAfter(text, "0c=" + cls + ";0i=", at);
        if (at != std::string::npos)
            ids.push_back(std::stoi(id));
    }
    // Sorted as numbers, so 10 comes after 9, which a sort of the names would get wrong. Callers
    // take entry `id - 1` as the painter of owner `id`, which relies on instance numbers rising in
    // the order of creation.
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> names;
    for (const int id : ids)
        names.push_back(cls + ":" + std::to_string(id));
    return names;
}

// Makes the saved painter `who` the current one, as a hand-edited save would.
void MakeCurrent(std::string& text, const std::string& who) {
    const std::string key = "\npainter = ";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    const std::size_t from = at + key.size();
    text.replace(from, text.find_first_of("\r\n", from) - from, who);
}

// Whether walking down from the current painter reaches `base` within the painters there are,
// through live painters only.
bool StackEndsAt(const GMousePainter* base) {
    GRuntimeClass* painters = G_RUNTIME_CLASS(GMousePainter);
    const GMousePainter* p = GMousePainter::GetCurrent();
    // The instance count bounds the walk, so a ring ends it with false instead of looping for
    // ever. With three painters, upper, lower and base, `base` is reached after two steps.
    // FindInstance comes before GetPrevious so that a pointer to a deleted painter is never
    // followed.
    for (std::size_t steps = painters->GetInstanceCount(); p != base; --steps) {
        if (steps == 0 || p == nullptr || painters->FindInstance(p) == nullptr)
            return false;
        p = p->GetPrevious();
    }
    return true;
}

} // namespace

TEST_F(PainterPersistTest, OwnedPaintersComeBackAsTheStackWithTheirState) {
    GMousePainter* const base = GMousePainter::GetCurrent();
    const std::uint32_t arrow = engine.CreateSprite("arrow", 12, 9, kKind565);
    GBlitFx fx;
    fx.mFunction = kBlitAdd;
    fx.mSrcOpacity = 0.5f;
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string path = dir / (binary ? "b.tq5" : "t.tq5");
        {
            // The inner block destroys both owners before the load, upper first, which pops the
            // stack back to `base`.
            PCursorOwner lower;
            lower.mId = 1;
            PCursorOwner upper; // pushed above the lower one: the current painter
            upper.mId = 2;
            upper.mPainter.SetSprite(arrow);
            upper.mPainter.SetHotSpot(GPoint(3, 4));
            upper.mPainter.SetBlitFx(&fx);
            ASSERT_EQ(GMousePainter::GetCurrent(), &upper.mPainter);
            SaveJournal journal;
            ASSERT_TRUE(SaveGame(host, journal, path, "cursor", binary, 0));
        }
        ASSERT_EQ(GMousePainter::GetCurrent(), base);

        SaveJournal journal;
        ASSERT_TRUE(LoadGame(host, journal, path))
            << (host.messages.empty() ? "" : host.messages[0]);
        const std::array<PCursorOwner*, 4> loaded = LoadedOwners();
        ASSERT_TRUE(loaded[1] && loaded[2]);
        GMousePainter& upper = loaded[2]->mPainter;
        EXPECT_EQ(GMousePainter::GetCurrent(), &upper);
        EXPECT_EQ(upper.GetPrevious(), &loaded[1]->mPainter);
        EXPECT_EQ(loaded[1]->mPainter.GetPrevious(), base);
        // Compared by name, so the test does not depend on the sprite having the same number after
        // the load.
        EXPECT_EQ(SpriteName(engine, upper.GetSprite()), SpriteName(engine, arrow));
        // The hot spot (3, 4) is taken from (10, 10), giving (7, 6); the 12 by 9 sprite then ends
        // at (19, 15).
        EXPECT_EQ(upper.GetRect(GPoint(10, 10)), GRect(7, 6, 19, 15));
        EXPECT_EQ(upper.GetBlitFx().mFunction, kBlitAdd);
        EXPECT_EQ(upper.GetBlitFx().mSrcOpacity, 0.5f);
        // Deleted from the top down, each checked to uncover the next. This also leaves no owner
        // behind for the second form's load to find.
        delete loaded[2];
        EXPECT_EQ(GMousePainter::GetCurrent(), &loaded[1]->mPainter);
        delete loaded[1];
        EXPECT_EQ(GMousePainter::GetCurrent(), base);
    }
}

TEST_F(PainterPersistTest, BrokenOldPainterLinksAreRefusedAndReportedAndTheStackPopsToTheDefault) {
    GMousePainter* const base = GMousePainter::GetCurrent();
    const std::string saved = dir / "saved.tq5";
    {
        PCursorOwner lower;
        lower.mId = 1;
        PCursorOwner upper;
        upper.mId = 2;
        SaveJournal journal;
        ASSERT_TRUE(SaveGame(host, journal, saved, "cursor", false, 0));
    }
    const std::string text = ReadFile(saved);
    const SavedPainters named = NamePainters(text);
    ASSERT_FALSE(named.base.empty() || named.lower.empty() || named.upper.empty());
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // painter, its "oldPainter"
    };
    // A painter not listed in a case keeps the link it was saved with: in the second case the
    // lower one still points at the default.
    const Case cases[] = {
        {"two painters below each other", {{named.lower, named.upper}, {named.upper, named.lower}}},
        {"a painter below itself", {{named.upper, named.upper}}},
        {"the default painter above the others", {{named.base, named.upper}}},
        {"a ring through the default painter",
         {{named.base, named.lower}, {named.lower, named.upper}, {named.upper, named.lower}}},
        {"a painter above none", {{named.upper, ""}}},
    };
    for (const Case& c : cases)
        for (const bool lowerFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (lowerFirst ? ", lower deleted first" : ""));
            std::string edited = text;
            for (const auto& [who, to] : c.links)
                Relink(edited, who, to);
            const std::string path = dir / "edited.tq5";
            // The temporary stream is closed at the end of this statement, so the whole file is
            // written before LoadGame reads it.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << edited;
            host.messages.clear();
            SaveJournal journal;
            // A bad link does not fail the load: the owners come back, and one message naming the
            // file is shown, even where a case breaks several links.
            ASSERT_TRUE(LoadGame(host, journal, path));
            EXPECT_EQ(host.messages.size(), 1u);
            for (const std::string& message : host.messages)
                EXPECT_NE(message.find(path), std::string::npos) << message;
            const std::array<PCursorOwner*, 4> loaded = LoadedOwners();
            ASSERT_TRUE(loaded[1] && loaded[2]);
            // Asks only that the walk ends at the default painter, not which owned painters it
            // passes on the way.
            EXPECT_TRUE(StackEndsAt(base));
            EXPECT_EQ(base->GetPrevious(), nullptr);
            delete loaded[lowerFirst ? 1 : 2];
            // Run again after one deletion, to show that no remaining link on the stack leads to
            // the deleted painter, in either order of deletion.
            EXPECT_TRUE(StackEndsAt(base));
            delete loaded[lowerFirst ? 2 : 1];
            EXPECT_EQ(GMousePainter::GetCurrent(), base);
        }
}

// Three painters pushed in one order and saved as a stack in another (as a game that popped and
// pushed them again would save it): whatever order the load reads them in, every link is judged
// with all of them read, so the stack comes back as it was saved and nothing is reported.
TEST_F(PainterPersistTest, AValidStackOfThreeLoadsIntactWhicheverOrderItWasSavedIn) {
    GMousePainter* const base = GMousePainter::GetCurrent();
    const std::string saved = dir / "three.tq5";
    {
        PCursorOwner first;
        first.mId = 1;
        PCursorOwner second;
        second.mId = 2;
        PCursorOwner third;
        third.mId = 3;
        SaveJournal journal;
        ASSERT_TRUE(SaveGame(host, journal, saved, "cursor", false, 0));
    }
    const std::string text = ReadFile(saved);
    const SavedPainters named = NamePainters(text);
    const std::vector<std::string> owned = OwnedPainters(text);
    ASSERT_FALSE(named.base.empty());
    ASSERT_EQ(owned.size(), 3u);
    // Starts in ascending order, which next_permutation needs to visit all six orders before it
    // returns false.
    std::array<int, 3> order = {1, 2, 3}; // the owners' ids, bottom to top
    do {
        SCOPED_TRACE(testing::Message() << "stacked " << order[0] << order[1] << order[2]);
        std::string edited = text;
        // For the order 2, 3, 1: painter 2 is put on the default, 3 on 2 and 1 on 3, and `below`
        // ends as painter 1, the top.
        std::string below = named.base;
        for (const int id : order) {
            Relink(edited, owned[static_cast<std::size_t>(id - 1)], below);
            below = owned[static_cast<std::size_t>(id - 1)];
        }
        // Relinking leaves the saved current painter alone, which is still the third one pushed;
        // without this the top would be wrong in each order that does not end in 3.
        MakeCurrent(edited, below);
        const std::string path = dir / "stacked.tq5";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << edited;
        host.messages.clear();
        SaveJournal journal;
        ASSERT_TRUE(LoadGame(host, journal, path));
        EXPECT_TRUE(host.messages.empty()) << host.messages[0];
        const std::array<PCursorOwner*, 4> loaded = LoadedOwners();
        ASSERT_TRUE(loaded[1] && loaded[2] && loaded[3]);
        const auto painter = [&](int id) {
            return &loaded[static_cast<std::size_t>(id)]->mPainter;
        };
        EXPECT_EQ(GMousePainter::GetCurrent(), painter(order[2]));
        EXPECT_EQ(painter(order[2])->GetPrevious(), painter(order[1]));
        EXPECT_EQ(painter(order[1])->GetPrevious(), painter(order[0]));
        EXPECT_EQ(painter(order[0])->GetPrevious(), base);
        // Top to bottom, so each deletion pops the current painter, and the next order starts with
        // only the default left.
        for (int k = 2; k >= 0; --k)
            delete loaded[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
        EXPECT_EQ(GMousePainter::GetCurrent(), base);
    } while (std::next_permutation(order.begin(), order.end()));
}
