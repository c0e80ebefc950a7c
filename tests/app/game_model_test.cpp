// The game's model: light sampled from the floor's light maps and eased after a move, the
// shadow put on the floor, and what a save keeps.
#include "app/anim/game_model.h"
#include "engine/core/render_services.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/render_settings.h"
#include "engine/storage/persist_graph.h"
#include "tests/render/model_fixture.h"
#include "tests/support/persist_roundtrip.h"

namespace {

// A floor at height 0 for x below 200 whose light-map colour is 0x00204080 (red 0x80, green
// 0x40, blue 0x20); nothing beyond.
bool TestFloor(GVector3& point, std::uint32_t* color) {
    if (point.x >= 200.0f)
        return false;
    point.y = 0.0f;
    if (color != nullptr)
        *color = 0x00204080;
    return true;
}

const GVector3 kFloorLight(0x80 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f);

class GameModelLight : public RenderFixture {
protected:
    GameModelLight() {
        saved = GameModel::FloorProbe();
        GameModel::FloorProbe() = &TestFloor;
        // Drawing only steps the lighting here: no rasterizer draws anything.
        savedRaster = render::SoftwareRaster();
        render::SoftwareRaster() = render::GSoftwareRaster{};
        WriteModel("box", tools::MakeCubeModel(8.0f, {0.0f, 8.0f, 0.0f}));
        model = std::make_unique<GameModel>("box", 0);
        model->Load();
        camera.SetProjection(160, 120, 0, 0, 0);
        camera.SetTargetPos(GVector3(100, 0, 100), false);
        camera.SetViewDist(200.0f, false);
        camera.Update();
    }
    ~GameModelLight() override {
        GameModel::FloorProbe() = saved;
        render::SoftwareRaster() = savedRaster;
    }

    void MoveTo(float x, float z) {
        model->m_Transform.SetRow(3, GVector3(x, 0, z));
        model->m_ChangeFlags |= 1; // the bounds follow the placement
    }
    void DrawFrame() {
        render::StartRender(camera, GRect(0, 0, 160, 120), render::GFrameSettings{});
        model->Draw(nullptr);
        render::EndRender();
    }
    static void ExpectColor(const GVector3& a, const GVector3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    GameModel::GFloorProbe saved = nullptr;
    render::GSoftwareRaster savedRaster;
    std::unique_ptr<GameModel> model;
    render::GCamera camera;
};

TEST_F(GameModelLight, SamplingAveragesTheFloorAndTakesItsHeight) {
    GVector3 p(100, 8, 100), color;
    EXPECT_TRUE(model->SampleLight(p, color));
    ExpectColor(color, kFloorLight);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    // Off the floor at the centre: the ring's hits still average, but the answer is false.
    GVector3 off(205, 8, 100);
    EXPECT_FALSE(model->SampleLight(off, color));
    ExpectColor(color, kFloorLight);
    EXPECT_FLOAT_EQ(off.y, 8.0f);
    // Nothing under any point: grey.
    GVector3 far(400, 8, 100);
    EXPECT_FALSE(model->SampleLight(far, color));
    ExpectColor(color, GVector3(0.5f, 0.5f, 0.5f));
}

TEST_F(GameModelLight, UpdatingLightsFromTheFloorUnlessFixedOrOffIt) {
    MoveTo(100, 100);
    model->SetVisible(true); // samples at once
    ExpectColor(model->m_LightColor, kFloorLight);
    model->SetLightColor(GVector3(1, 1, 1));
    model->mFixedLighting = true;
    model->UpdateLighting();
    ExpectColor(model->m_LightColor, GVector3(1, 1, 1));
    model->mFixedLighting = false;
    MoveTo(210, 100); // the centre falls off the floor: the colour stays
    model->UpdateLighting();
    ExpectColor(model->m_LightColor, GVector3(1, 1, 1));
}

TEST_F(GameModelLight, LightSamplesAverageOverTheLastFour) {
    model->SetLightColor(GVector3(0, 0, 0));
    model->AddLightSample(GVector3(1, 1, 1));
    ExpectColor(model->m_LightColor, GVector3(0.25f, 0.25f, 0.25f));
    model->AddLightSample(GVector3(1, 1, 1));
    model->AddLightSample(GVector3(1, 1, 1));
    model->AddLightSample(GVector3(1, 1, 1));
    ExpectColor(model->m_LightColor, GVector3(1, 1, 1));
    // The fifth replaces the first.
    model->AddLightSample(GVector3(0, 0, 0));
    ExpectColor(model->m_LightColor, GVector3(0.75f, 0.75f, 0.75f));
}

TEST_F(GameModelLight, AMoveSettlesOnTheNewLightOverFourFramesAndASmallOneDoesNot) {
    MoveTo(100, 100);
    model->render::GModel::SetVisible(true);
    model->SetLightColor(GVector3(1, 1, 1));
    // Frame 1 samples (one of four slots), frames 2 to 4 re-add that sample.
    const float expected[4] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (int frame = 0; frame < 4; ++frame) {
        DrawFrame();
        const float w = expected[frame];
        ExpectColor(model->m_LightColor, kFloorLight * (1.0f - w) + GVector3(w, w, w));
    }
    // Settled: a fifth frame and a move of 0.9 change nothing.
    model->SetLightColor(GVector3(1, 1, 1));
    DrawFrame();
    MoveTo(100.9f, 100);
    DrawFrame();
    ExpectColor(model->m_LightColor, GVector3(1, 1, 1));
    // A move of more than one unit relights.
    MoveTo(103, 100);
    DrawFrame();
    ExpectColor(model->m_LightColor, GVector3(0.75f, 0.75f, 0.75f) + kFloorLight * 0.25f);
}

// A billboard is lit where it stands: at its turning centre when its file marks that centre
// valid (the origin included), else at its placement, whatever centre the file holds.
TEST_F(GameModelLight, ABillboardStandsAtItsCentreOnlyWhenTheFileMarksItValid) {
    struct Case {
        const char* name;
        bool valid;
        GVector3 centre;
        GVector3 expected;
    };
    const Case cases[] = {
        {"origin", true, GVector3(0, 0, 0), GVector3(0, 0, 0)},
        {"offFloor", true, GVector3(250, 8, 100), GVector3(250, 8, 100)},
        {"unmarked", false, GVector3(250, 8, 100), GVector3(100, 0, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools::ModelDesc desc = tools::MakeCubeModel(8.0f, {0.0f, 8.0f, 0.0f});
        desc.billboard = true;
        desc.forwardCenterValid = c.valid;
        desc.forwardCenter = {c.centre.x, c.centre.y, c.centre.z};
        WriteModel(c.name, desc);
        GameModel board(c.name, 0);
        board.Load();
        board.m_Transform.SetRow(3, GVector3(100, 0, 100));
        EXPECT_EQ(board.GetPosition(), c.expected);
        // Off the floor the light stays as it was; on it, the floor's light is taken.
        board.SetLightColor(GVector3(1, 1, 1));
        board.SetVisible(true);
        ExpectColor(board.m_LightColor, c.expected.x >= 200.0f ? GVector3(1, 1, 1) : kFloorLight);
    }
}

TEST_F(GameModelLight, TheShadowGoesOnTheFloorAndIsLeftOutOffIt) {
    MoveTo(100, 100);
    model->render::GModel::SetVisible(true);
    model->SetShadowEnabled(true);
    DrawFrame();
    EXPECT_FLOAT_EQ(model->m_ShadowPos.y, 0.5f);
    EXPECT_FLOAT_EQ(model->m_ShadowPos.x, 100.0f);
    EXPECT_NE(model->m_Flags & render::kModelShadow, 0u);
    MoveTo(300, 100);
    DrawFrame();
    // Off the floor the shadow is left out for that draw only; the switch stays on.
    EXPECT_FLOAT_EQ(model->m_ShadowPos.x, 100.0f);
    EXPECT_NE(model->m_Flags & render::kModelShadow, 0u);
    model->mFixedShadow = true;
    MoveTo(150, 100);
    DrawFrame();
    EXPECT_FLOAT_EQ(model->m_ShadowPos.x, 100.0f);
}

TEST_F(GameModelLight, TheEngineMakesGameModelsAndClonesStayGameModels) {
    // Entered as the game's start enters it.
    GameModel::RegisterCreator(engine);
    std::unique_ptr<GResource> made(engine.CreateModel("box", 0, 0));
    auto* game = dynamic_cast<GameModel*>(made.get());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->m_CreatorArg, 0);
    model->mFixedLighting = true;
    std::unique_ptr<render::GModel> copy(model->Clone("copy"));
    auto* gameCopy = dynamic_cast<GameModel*>(copy.get());
    ASSERT_NE(gameCopy, nullptr);
    EXPECT_FALSE(gameCopy->mFixedLighting);
}

// The engine's save of its model table makes a GameModel again, with what the game set on it.
TEST_F(GameModelLight, ASavedGameModelLoadsAsAGameModelWithItsLightingInBothForms) {
    GameModel::RegisterCreator(engine);
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const std::uint32_t handle = engine.LoadModel("box", 0, true);
        auto* saved = dynamic_cast<GameModel*>(engine.m_Models.Get(handle));
        ASSERT_NE(saved, nullptr);
        saved->Lock();
        saved->m_Transform.SetRow(3, GVector3(40, 0, 60));
        saved->mFixedLighting = true;
        saved->mFixedShadow = true;
        saved->SetShadowEnabled(true);
        saved->SetLightColor(GVector3(0.2f, 0.4f, 0.6f));

        GStringOutputStream out;
        {
            std::unique_ptr<GPersistState> w = MakePersistWriter(text, out);
            GPersistProgressStep step(*w, true, 1, 0);
            engine.PersistResources(*w, &step);
        }
        const std::string data = out.TakeData();
        engine.m_Models.Clear();

        GMemoryInputStream in(data.data(), static_cast<std::int32_t>(data.size()));
        std::unique_ptr<GPersistState> r = MakePersistReader(text, in);
        {
            GPersistProgressStep step(*r, false, 3, 0);
            engine.PersistResources(*r, &step);
        }
        auto* loaded = dynamic_cast<GameModel*>(engine.m_Models.FindByName("box"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->mFixedLighting);
        EXPECT_TRUE(loaded->mFixedShadow);
        EXPECT_NE(loaded->m_Flags & render::kModelShadow, 0u);
        EXPECT_EQ(loaded->m_Transform.GetRow(3), GVector3(40, 0, 60));
        ExpectColor(loaded->m_LightColor, GVector3(0.2f, 0.4f, 0.6f));
        // The easing starts from the loaded light: a sample of the same colour keeps it.
        loaded->AddLightSample(GVector3(0.2f, 0.4f, 0.6f));
        ExpectColor(loaded->m_LightColor, GVector3(0.2f, 0.4f, 0.6f));
        engine.m_Models.Clear();
    }
}

} // namespace
