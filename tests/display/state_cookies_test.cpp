// Scoped view and sound state: everything comes back, and no destructor throws.
#include "engine/display/state_cookies.h"
#include "tests/display/display_fixture.h"

#include <map>

namespace {

// Keeps the camera values in plain fields that a test can change behind the cookie's back, and
// counts the updates so that a restore can be shown to cause a single one.
class FakeCamera : public GViewCamera {
public:
    float h = 1, v = 2, d = 30;
    GVector3 t{1, 2, 3};
    int updates = 0;
    float GetHorizontalAngle() const override { return h; }
    float GetVerticalAngle() const override { return v; }
    GVector3 GetTarget() const override { return t; }
    float GetDistance() const override { return d; }
    void SetHorizontalAngle(float x) override { h = x; }
    void SetVerticalAngle(float x) override { v = x; }
    void SetTarget(const GVector3& x) override { t = x; }
    void SetDistance(float x) override { d = x; }
    void UpdateCamera() override { ++updates; }
};

// Logs every change as text, because the order of the calls matters to the tests as much as the
// final state.
class FakeSound : public GSoundCategories {
public:
    // Category 4 starts disabled, so that disabling it can serve as the change that changes
    // nothing.
    std::map<int, bool> enabled{{1, true}, {2, true}, {4, false}, {8, true}, {16, true}};
    std::vector<std::string> calls;
    bool IsSoundCategoryEnabled(int c) override { return enabled[c]; }
    void EnableSoundCategories(int c, bool on) override {
        enabled[c] = on;
        calls.push_back("enable " + std::to_string(c) + (on ? " on" : " off"));
    }
    void StopSoundsOfType(int c) override { calls.push_back("stop " + std::to_string(c)); }
    void StopAllSounds() override { calls.push_back("stop all"); }
};

// Models by handle and the models of two scenes; every change is logged.
class FakeRendering : public GIncrementalRendering {
public:
    bool on = false;
    // Each value passed to the setter, in order; a restore that bypassed the setter would be
    // missing here.
    std::vector<bool> sets;
    bool IsIncrementalRendering() override { return on; }
    void SetIncrementalRendering(bool x) override {
        on = x;
        sets.push_back(x);
    }
};

class FakeModels : public GModelVisibility {
public:
    std::map<std::uint32_t, bool> models{{1, true}, {2, false}};
    // "door" exists in both scenes, so a change or restore applied to the wrong scene becomes
    // visible.
    std::map<std::pair<std::uint32_t, std::string>, bool> sceneModels{
        {{7, "door"}, true}, {{7, "lamp"}, false}, {{8, "door"}, true}};
    std::uint32_t current = 7;
    std::vector<std::string> calls;
    // Indexing the map adds an unknown handle as hidden, so a test may ask for models that it did
    // not list.
    bool IsModelVisible(std::uint32_t m) override { return models[m]; }
    void SetModelVisible(std::uint32_t m, bool on) override {
        models[m] = on;
        calls.push_back(std::to_string(m) + (on ? " on" : " off"));
    }
    std::uint32_t GetCurrentScene() override { return current; }
    bool IsSceneModelVisible(std::uint32_t scene, const std::string& m) override {
        return sceneModels[{scene, m}];
    }
    void SetSceneModelVisible(std::uint32_t scene, const std::string& m, bool on) override {
        sceneModels[{scene, m}] = on;
        calls.push_back(std::to_string(scene) + " " + m + (on ? " on" : " off"));
    }
};

class StateCookies : public DisplayTest {};

} // namespace

TEST_F(StateCookies, AViewCookieRestoresViewportLightAndCameraOnce) {
    Start(kRasterDetect, 640, 480, false);
    // Three different view values, so that restoring the wrong one would be noticed. The third is
    // stored at index 2 of mViewValues.
    engine->SetViewportRect(GRect(0, 0, 320, 240), 1.0f, 2.0f, 3.0f, false);
    engine->SetLightPos(GVector3(4, 5, 6));
    FakeCamera camera;
    {
        // The constructor saves the current state first and then applies its own rectangle and
        // value: index 2 goes from 3 to 9.
        ViewStateCookie cookie(GRect(10, 10, 100, 90), 9.0f, false, &camera);
        EXPECT_EQ(engine->GetViewportRect(), GRect(10, 10, 100, 90));
        EXPECT_EQ(GetDisplayState().mViewValues[2], 9.0f);
        // The light and camera are changed directly, without telling the cookie. They still come
        // back, since the cookie took their values when it was made.
        engine->SetLightPos(GVector3(0, 0, 0));
        camera.h = 7;
        camera.t = GVector3(9, 9, 9);
    }
    EXPECT_EQ(engine->GetViewportRect(), GRect(0, 0, 320, 240));
    EXPECT_EQ(GetDisplayState().mViewValues[2], 3.0f);
    EXPECT_EQ(engine->m_LightPos.x, 4.0f);
    EXPECT_EQ(camera.h, 1.0f);
    EXPECT_EQ(camera.t.x, 1.0f);
    // Angles, target and distance are put back together and followed by one update, not one for
    // each setter.
    EXPECT_EQ(camera.updates, 1);
}

TEST_F(StateCookies, ARestoredViewportTheScreenNoLongerHoldsIsCutNotThrown) {
    Start(kRasterDetect, 640, 480, false);
    engine->SetViewportRect(GRect(0, 0, 640, 480), 1.0f, 2.0f, 3.0f, false);
    {
        ViewStateCookie cookie(GRect(0, 0, 100, 100), false);
        // Shrinking this rectangle makes the saved 640 x 480 viewport invalid by the time the
        // cookie ends. The destructor must cut it to 320 x 240 and log that, as an exception
        // leaving a destructor would end the program.
        engine->m_MouseRect = GRect(0, 0, 320, 240); // the display became smaller
    }
    EXPECT_EQ(engine->GetViewportRect(), GRect(0, 0, 320, 240));
    bool logged = false;
    for (const std::string& line : engine->logs)
        logged |= line.find("no longer fits the screen") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(SoundCookie, ChangesComeBackLastFirstAndGlobalStopStopsEverything) {
    FakeSound sound;
    FakeRendering rendering;
    rendering.on = true;
    {
        // Declared before the sound cookie, so it is destroyed after it.
        IncrementalRenderingCookie keep(rendering);
        rendering.SetIncrementalRendering(false);
        SoundCategoryCookie cookie(sound);
        cookie.SetEnabled(4, false, false); // unchanged: nothing recorded
        // The third argument also stops sounds that are playing. For category 2 that is "stop 2",
        // but for 16 it is "stop all".
        cookie.SetEnabled(2, false, true);
        cookie.SetEnabled(16, false, true);
        // Category 2 changes a second time and is recorded again, so undoing it takes two steps.
        cookie.SetEnabled(2, true, false);
        EXPECT_EQ(sound.calls, (std::vector<std::string>{"enable 2 off", "stop 2", "enable 16 off",
                                                         "stop all", "enable 2 on"}));
        // Cleared so that the log checked after the block holds nothing but the calls made by the
        // destructor.
        sound.calls.clear();
    }
    // Set back through the switch's setter, which tells the scene.
    EXPECT_TRUE(rendering.on);
    EXPECT_EQ(rendering.sets, (std::vector<bool>{false, true}));
    // Undone from the last change: 2 was off before it, 16 was on, and 2 was on at first.
    // Restoring stops no sounds.
    EXPECT_EQ(sound.calls,
              (std::vector<std::string>{"enable 2 off", "enable 16 on", "enable 2 on"}));
    EXPECT_TRUE(sound.enabled[2]);
    EXPECT_TRUE(sound.enabled[16]);
}

TEST(ModelCookies, VisibilityComesBackLastChangeFirstAndUnchangedModelsAreNotRecorded) {
    FakeModels models;
    {
        ModelVisCookie cookie(models);
        cookie.SetVisible(1, true, false); // already visible: nothing recorded
        cookie.SetVisible(1, false, false);
        cookie.SetVisible(1, true, false); // hidden and shown again under one cookie
        // Model 2 is already hidden, but the forced call is passed on and recorded, which is why
        // "2 off" appears again in the restore.
        cookie.SetVisible(2, false, true); // forced: recorded though unchanged
        EXPECT_EQ(models.calls, (std::vector<std::string>{"1 off", "1 on", "2 off"}));
        models.calls.clear();
    }
    // The reverse order matters for model 1: its later change restores "off" and its earlier one
    // "on". Run forwards, it would end up hidden.
    EXPECT_EQ(models.calls, (std::vector<std::string>{"2 off", "1 off", "1 on"}));
    EXPECT_TRUE(models.models[1]);
    EXPECT_FALSE(models.models[2]);
}

TEST(ModelCookies, SceneCookieRestoresTheSceneItWasMadeIn) {
    FakeModels models;
    {
        // The constructor shows the lamp at once and notes that it was hidden, along with the
        // current scene, 7.
        SceneModelVisCookie cookie(models, "lamp", true, false);
        EXPECT_EQ(cookie.GetScene(), 7u);
        models.current = 8; // another scene is shown meanwhile
        cookie.SetVisible("door", false, false);
        // The repeated call finds the door already hidden and records nothing, so one "7 door on"
        // is expected at the end.
        cookie.SetVisible("door", false, false);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // argument.
        EXPECT_FALSE((models.sceneModels[{7, "door"}]));
        EXPECT_TRUE((models.sceneModels[{8, "door"}]));
        models.calls.clear();
    }
    EXPECT_EQ(models.calls, (std::vector<std::string>{"7 door on", "7 lamp off"}));
}

TEST(ModelCookies, ShadowSwitchMarksTheModelChangedOnlyWhenItChanges) {
    // Bit 0x10 of the flags is the switch, and bit 0x1 is set beforehand to show that it is left
    // alone. A real change adds 0x2 to the change mask and returns true; asking for the present
    // state returns false and marks nothing.
    std::uint32_t flags = 0x1, changes = 0;
    EXPECT_TRUE(SetShadowEnabled(flags, changes, true));
    EXPECT_EQ(flags, 0x11u);
    EXPECT_EQ(changes, 0x2u);
    changes = 0;
    EXPECT_FALSE(SetShadowEnabled(flags, changes, true));
    EXPECT_EQ(changes, 0u);
    EXPECT_TRUE(SetShadowEnabled(flags, changes, false));
    EXPECT_EQ(flags, 0x1u);
    EXPECT_EQ(changes, 0x2u);
}
