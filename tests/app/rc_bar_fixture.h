/*
 * Puts a right-click bar on a layer that tests can look into, with a scripted object answering for
 * the game. Tests set the fields of FakeBarGame before a bar is popped; what the bar then asks for
 * lands in lists, maps and flags that they compare afterwards. SetUp hands the fake to
 * SetRCBarGame and writes fonts, layout and sprites, Pop sends a right click through the popper
 * and returns the resulting bar, and TearDown takes things down from the bar outwards.
 */
#pragma once
// The right-click bar on a headless screen: the layout fixture with its pictures, a game whose
// answers the test sets, an in-memory settings store and a sound mixer that remembers.
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_game.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/layer.h"
#include "engine/storage/registry.h"
#include "platform/os/settings_hive.h"
#include "tests/app/ui_fixture.h"
#include "tq5_paths.h"

#include <fstream>
#include <map>
#include <sstream>

// Reads in binary, so the golden comparison sees the file's exact bytes. A file that can't be
// opened gives an empty string, not an error.
inline std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(TQ5_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FakeBarGame : public RCBarGame {
public:
    int GetCurrentLayerType() override { return layerType; }
    int GetLocation() override { return location; }
    int GetTimeBlock() override { return timeBlock; }
    bool HasStage() override { return hasStage; }
    bool IsIdle() override { return idle; }
    bool IsConversationRunning() override { return conversation; }
    bool IsSequencePlaying() override { return sequence; }
    int GetEgoNoun() override { return ego; }
    // Just item 72 can be held, and only while hasHintItem is set; asking for another item gives
    // false.
    bool EgoHasItem(int item) override { return item == 72 && hasHintItem; }
    int GetEgoActiveItem() override { return activeItem; }
    // Both names are ignored, so radioTiles answers whatever pair is asked about.
    int GetNounVerbCount(const char*, const char*) override { return radioTiles; }
    std::string GetItemIconName(int) override { return "rc_item"; }
    int GetScore() override { return score; }
    int GetMaxScore() override { return maxScore; }
    std::string GetString(const std::string& key) override {
        // An unknown key gives an empty string and is not added to the map.
        const auto it = strings.find(key);
        return it != strings.end() ? it->second : std::string();
    }
    bool IsCinematicsOn() override { return cinematics; }
    bool IsForcingCuts() override { return forcedCuts; }
    void SetCinematics(bool on) override { cinematics = on; }
    bool IsGlideOn() override { return glide; }
    // Glide and captions reach the settings through these setters, so a test can check the stored
    // value as well as the flag. SetCinematics changes its flag alone.
    void SetGlide(bool on) override {
        glide = on;
        settings.SetCameraGlide(on);
    }
    bool IsCaptionsOn() override { return captions; }
    void SetCaptions(bool on) override {
        captions = on;
        settings.SetCaptions(on);
    }
    void CollectRoomAngles(std::vector<std::string>& names) override {
        names.insert(names.end(), angles.begin(), angles.end());
    }
    bool GetAngle(const std::string&, CameraAngleSpec&) override { return true; }
    void CutToAngle(const std::string& name) override { cuts.push_back(name); }
    bool GetEgoInspectAngle(CameraAngleSpec&) override { return true; }
    void CutToView(const CameraAngleSpec&) override { cuts.push_back("ego"); }
    // A category missing from the map is inserted by the lookup and reads as volume 0.
    int GetCategoryVolume(int category) override { return volumes[category]; }
    void SetCategoryVolume(int category, int volume) override { volumes[category] = volume; }
    void EnableCategory(int category, bool on) override { enabled[category] = on; }
    void SetMaxSounds(int count) override { maxSounds = count; }
    Registry* GetSettings() override { return &settings; }
    void OpenLayer(int type, int pauseMode) override {
        opened.push_back(type);
        (void)pauseMode;
    }
    void CloseLayer(int type) override { closed.push_back(type); }
    // Shares the list with CloseLayer; -5 is the mark that tells a hidden inset from a closed
    // layer.
    void HideInset() override { closed.push_back(-5); }
    void RunLocationScript(const char* function) override { scripts.push_back(function); }
    void RunSharedScript(const char* function) override {
        // The prefix tells a shared script from one run by RunLocationScript, which goes into the
        // same list under its bare name.
        scripts.push_back(std::string("Glb_all ") + function);
    }
    void InspectItem(int item) override { inspected.push_back(item); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void Quit() override { ++quits; }

    // With these defaults the hint needs just hasHintItem set to be enabled: ego 529 and time
    // block 3 already satisfy it.
    int layerType = 11;
    int location = 12;
    int timeBlock = 3;
    bool hasStage = true;
    bool idle = true;
    bool conversation = false;
    bool sequence = false;
    int ego = 529;
    bool hasHintItem = false;
    int activeItem = 0;
    int radioTiles = 0;
    int score = 7;
    int maxScore = 250;
    bool cinematics = true;
    bool forcedCuts = false;
    bool glide = true;
    bool captions = false;
    std::vector<std::string> angles;
    std::vector<std::string> cuts;
    std::map<int, int> volumes{{1, 100}, {2, 100}, {4, 100}, {8, 100}, {16, 100}};
    std::map<int, bool> enabled;
    int maxSounds = 16;
    // Each fake has its own store, so a setting written by one test doesn't reach the next.
    Registry settings{std::make_unique<plat::SettingsHive>(), nullptr, "/nonexistent/tq5.ini"};
    std::map<std::string, std::string> strings{
        {"day110a", "Day 1,Morning"},         {"day110b", "Day 1,Noon"},
        {"CinematicEnable", "Cinematics on"}, {"CinematicDisable", "Cinematics off"},
        {"ScoreText", "Score %d of %d"},      {"loc_BAR", "The bar"}};
    std::vector<int> opened;
    std::vector<int> closed;
    std::vector<std::string> scripts;
    std::vector<int> inspected;
    std::vector<std::string> messages;
    int quits = 0;
};

class RCBarTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The fake has to be in place before a bar is popped, because a new bar takes its button
        // states from it.
        SetRCBarGame(&game);
        WriteFont("f_test");
        WriteFont("f_status_fade");
        WriteFont("f_arial_t8");
        mDir.Write("rc_layout.txt", ReadSourceFile("tests/app/fixtures/rc_layout.txt"));
        // The tests count on these sizes: the bar is 200 x 60, the camera bar adds 92 to its
        // height and an options bar adds 40.
        MakeSprite("rc_back", 200, 60, 0x404040);
        MakeSprite("rc_cam_back", 200, 92, 0x303030);
        MakeSprite("rc_cam_link", 20, 8, 0x505050);
        MakeSprite("rc_sub_back", 220, 40, 0x202060);
        MakeSprite("rc_btn", 16, 16, 0x00C000);
        MakeSprite("rc_btn_d", 16, 16, 0x008000);
        MakeSprite("rc_btn_x", 16, 16, 0x808080);
        MakeSprite("rc_btn_h", 16, 16, 0x00FF00);
        MakeSprite("rc_thumb", 6, 8, 0xFFFFFF);
        MakeSprite("rc_item", 24, 24, 0x0080FF);
        for (const char* name : {"rc_ind_on", "rc_ind_off", "rc_gamma_off"})
            MakeSprite(name, 8, 8, 0xC0C000);
        // What a picture the layout leaves unnamed shows.
        MakeSprite("", 4, 4, 0x808080);
        layer = std::make_unique<Layer>(GetScreenRect());
        ui->Push(layer.get(), 2);
    }
    void TearDown() override {
        // The bar leaves its layer before the layer goes.
        if (RCBarPopper::Exists()) {
            RCBarPopper::Get()->CloseBar();
            RCBarPopper::Get()->HideStatus();
        }
        // The popper goes while the layer is still alive, and the layer is taken out of the ui
        // before it is destroyed, so neither is left pointing at a dead object.
        popper.reset();
        if (layer != nullptr)
            ui->RemoveLayer(layer.get());
        layer.reset();
        SetRCBarGame(nullptr);
        UiTest::TearDown();
    }
    // A fresh popper and a right click at the point.
    RCBar& Pop(GPoint at = GPoint(320, 240)) {
        // A popper made by an earlier call is kept, and its layout with it. A test that changes
        // the layout file must do so before its first Pop or have the layout read again.
        if (!RCBarPopper::Exists())
            popper = std::make_unique<RCBarPopper>();
        RCBarPopper::Get()->OnRightClick(at, 0);
        return *RCBarPopper::Get()->GetRCBar();
    }
    // Null once the bar has closed, so tests use this and not a reference kept from Pop to see
    // whether it is gone.
    RCBar* Bar() { return RCBarPopper::Get()->GetRCBar(); }

    // Members are destroyed in reverse order, which keeps the game alive longer than the layer and
    // the popper.
    FakeBarGame game;
    std::unique_ptr<Layer> layer;
    std::unique_ptr<RCBarPopper> popper;
};
