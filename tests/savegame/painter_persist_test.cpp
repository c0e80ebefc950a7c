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

namespace {

// A game object that owns a painter, as the game's cursor does.
class PCursorOwner {
    G_DECLARE_RUNTIME_CLASS()

public:
    PCursorOwner() { sRuntimeClass.AddInstance(this); }
    ~PCursorOwner() { sRuntimeClass.RemoveInstance(this); }
    PCursorOwner(const PCursorOwner&) = delete;
    PCursorOwner& operator=(const PCursorOwner&) = delete;
    static bool PersistMembers(void* o, GPersistState& s, int) {
        return PersistInt(s, "mId", static_cast<PCursorOwner*>(o)->mId, 0);
    }
    static void* Create() { return new PCursorOwner; }

    int mId = 0;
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
        engine.m_Sprites.Clear();
        GetDisplayState().mDirectDraw.reset();
    }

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
        PCursorOwner* loaded[3] = {};
        for (const auto& [address, record] : PCursorOwner::sRuntimeClass.GetInstances()) {
            auto* owner = static_cast<PCursorOwner*>(const_cast<void*>(address));
            ASSERT_TRUE(owner->mId == 1 || owner->mId == 2);
            loaded[owner->mId] = owner;
        }
        ASSERT_TRUE(loaded[1] && loaded[2]);
        GMousePainter& upper = loaded[2]->mPainter;
        EXPECT_EQ(GMousePainter::GetCurrent(), &upper);
        EXPECT_EQ(upper.GetPrevious(), &loaded[1]->mPainter);
        EXPECT_EQ(loaded[1]->mPainter.GetPrevious(), base);
        EXPECT_EQ(SpriteName(engine, upper.GetSprite()), SpriteName(engine, arrow));
        EXPECT_EQ(upper.GetRect(GPoint(10, 10)), GRect(7, 6, 19, 15));
        EXPECT_EQ(upper.GetBlitFx().mFunction, kBlitAdd);
        EXPECT_EQ(upper.GetBlitFx().mSrcOpacity, 0.5f);
        delete loaded[2];
        EXPECT_EQ(GMousePainter::GetCurrent(), &loaded[1]->mPainter);
        delete loaded[1];
        EXPECT_EQ(GMousePainter::GetCurrent(), base);
    }
}
