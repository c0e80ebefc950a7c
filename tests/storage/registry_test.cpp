/*
 * Checks how a settings store answers from four layers: a user hive, a machine hive, an ini file
 * and a built-in default, in that order of priority. A fixture points the process at a temporary
 * configuration directory, writes the layers a test needs, and then builds a store over them. A
 * table of sample settings drives the priority test, while the others cover writing and reading
 * back, the switch between two rendering subkeys, empty or mistyped values, and the rules for
 * single settings. Layers are written before the store that reads them is opened. The fixture
 * changes an environment variable, so it affects the whole process while it lives.
 */
#include "engine/storage/registry.h"

#include "engine/core/debug_category.h"
#include "engine/core/ventrix.h"
#include "platform/os/process_paths.h"
#include "platform/os/settings_hive.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const std::string kRoot = Registry::kKeyRoot;

// Both hives in a temporary configuration directory and a "tq5.ini" beside them.
class Settings {
public:
    // The old value has to be read before setenv() replaces it. plat::UserSettingsHivePath() takes
    // no argument, so the environment is the only way to steer it, and this must happen before the
    // first Hive() or Open().
    Settings() : mOldConfigHome(plat::GetEnv("XDG_CONFIG_HOME")) {
        setenv("XDG_CONFIG_HOME", (mDir / "config").c_str(), 1);
    }
    // An empty saved value is taken as "was not set", so a variable that was set but empty ends up
    // unset. The body runs before the members are destroyed, so the environment no longer names
    // the directory when mDir goes.
    ~Settings() {
        if (mOldConfigHome.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", mOldConfigHome.c_str(), 1);
    }

    std::string MachinePath() const { return mDir / "machine.hive"; }
    std::string IniPath() const { return mDir / "tq5.ini"; }
    void WriteIni(const std::string& text) const { mDir.Write("tq5.ini", text); }

    // Writes into a hive file as an installer or an earlier run would have.
    plat::SettingsHive Hive(bool machine) const {
        // Which file is opened depends only on the flag, and the caller owns the returned hive.
        // The tests let it go out of scope before they call Open().
        plat::SettingsHive hive;
        hive.Open(machine ? MachinePath() : plat::UserSettingsHivePath(), true);
        return hive;
    }

    // Each call opens both hives again from their paths and hands them to the new Registry, which
    // owns them from then on. A second Registry therefore shares no hive object with the first and
    // can only see what was stored.
    std::unique_ptr<Registry> Open() const {
        auto user = std::make_unique<plat::SettingsHive>();
        user->Open(plat::UserSettingsHivePath(), true);
        auto machine = std::make_unique<plat::SettingsHive>();
        machine->Open(MachinePath(), false);
        return std::make_unique<Registry>(std::move(user), std::move(machine), IniPath());
    }

private:
    // Declared before mOldConfigHome, so it is built first, and the constructor body can already
    // use its path.
    TempDir mDir;
    std::string mOldConfigHome;
};

// One catalogue setting: where it lives, how each source spells a value, and the getter
// that turns what it finds into comparable text.
struct Row {
    const char* name;
    std::string section; // below the key root
    std::string key;
    bool number; // dword in the hives, else text
    // Used only when number is true; the two texts below are used only when it is false. Rows
    // leave the unused pair at 0 or empty.
    uint32_t userNumber, machineNumber;
    std::string userText, machineText;
    // The ini holds text for number rows too, so these rows also check the conversion from text.
    std::string iniText;
    std::function<std::string(const Registry&)> get;
    // What get returns when the named source is the strongest one present, which is the converted
    // value and not the stored spelling.
    std::string expectUser, expectMachine, expectIni, expectDefault;
};

std::string Str(int v) {
    return std::to_string(v);
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    auto add = [&](Row r) { rows.push_back(std::move(r)); };
    // The stored names come back as renderer kinds: "software" is 1, "rgb" 4, "reference" 5, and 0
    // stands when nothing is stored.
    add({"display mode rasterizer", "Engine", "Rasterizer", false, 0, 0, "software", "rgb",
         "reference", [](const Registry& r) { return Str(r.GetDisplayMode().mRendererKind); }, "1",
         "4", "5", "0"});
    // Only the width is stored, so the height is completed from it. 1024 gives 768 and 800 gives
    // 600 by the 4:3 rule, but 1280 gives 1024 and not 960.
    add({"display mode width", "Engine", "Screen Width", true, 1024, 800, "", "", "1280",
         [](const Registry& r) {
             const GDisplayMode m = r.GetDisplayMode();
             return Str(m.mWidth) + "x" + Str(m.mHeight);
         },
         "1024x768", "800x600", "1280x1024", "640x480"});
    // The machine value equals the default here. It still proves something, because the ini below
    // it says 0 and would win if the machine hive were skipped.
    add({"sound switch", "Sound", "Music Sound Enabled", true, 0, 1, "", "", "0",
         [](const Registry& r) { return Str(r.GetSoundEnabled(Registry::kSoundMusic)); }, "0", "1",
         "0", "1"});
    add({"volume", "Sound", "SFX Volume", true, 10, 20, "", "", "30",
         [](const Registry& r) { return Str(r.GetVolume(Registry::kSoundSFX)); }, "10", "20", "30",
         "100"});
    add({"sound data rate", "Sound", "Sound Data Rate", true, 11025, 22050, "", "", "8000",
         [](const Registry& r) { return Str(r.GetSoundDataRate()); }, "11025", "22050", "8000",
         "44100"});
    // The getter is not told the subkey. With no software renderer active it looks below
    // "Engine\\Hardware", so the row has to store its values there.
    add({"engine hardware lod", "Engine\\Hardware", "Lod", true, 1, 2, "", "", "3",
         [](const Registry& r) { return Str(r.GetLod()); }, "1", "2", "3", "50"});
    // Names are matched without regard to case: "WIREFRAME" from the ini gives 2.
    add({"engine hardware shade", "Engine\\Hardware", "Model Shade Mode", false, 0, 0, "flat",
         "plain", "WIREFRAME", [](const Registry& r) { return Str(r.GetModelShadeMode()); }, "4",
         "3", "2", "5"});
    // The default is the getter's argument, 1.25. All four values are exact in binary, so
    // std::to_string prints them without rounding noise.
    add({"engine gamma", "Engine\\Hardware", "Gamma", false, 0, 0, "1.5", "2.5", "0.5",
         [](const Registry& r) { return std::to_string(r.GetGamma(1.25f)); }, "1.500000",
         "2.500000", "0.500000", "1.250000"});
    add({"engine animation fps", "Engine", "Animation FPS", true, 30, 25, "", "", "12",
         [](const Registry& r) { return Str(r.GetAnimationFPS()); }, "30", "25", "12", "15"});
    // The expected texts come from the same float division and the same formatting, so both sides
    // round alike; 16,9 prints as 1.777778.
    add({"aspect ratio", "Engine", "Aspect Ratio", false, 0, 0, "16,9", "4,3", "2,1",
         [](const Registry& r) { return std::to_string(r.GetAspectRatio()); },
         std::to_string(16.0f / 9.0f), std::to_string(4.0f / 3.0f), "2.000000", "0.000000"});
    add({"resources", "Resources", "Custom Paths", false, 0, 0, "u;v", "m", "i\\*",
         [](const Registry& r) { return r.GetCustomPaths(); }, "u;v", "m", "i\\*", ""});
    add({"fast spin down", "Resources", "Fast Spin Down", true, 1, 0, "", "", "yes",
         [](const Registry& r) { return Str(r.GetFastSpinDown()); }, "1", "0", "1", "0"});
    // One switch drives the whole mask: on gives 65535, the low 16 bits all set, and off gives 0.
    // The argument 0 is the mask used when nothing is stored.
    add({"debug", "Debug", "Ventrix All", true, 1, 0, "", "", "1",
         [](const Registry& r) { return Str(static_cast<int>(r.GetDebugFlags(0))); }, "65535", "0",
         "65535", "0"});
    // Action 3 is the one stored under "Pause Key", and its built-in key is 80.
    add({"binding", "Bindings", "Pause Key", true, 65, 66, "", "", "67",
         [](const Registry& r) { return Str(r.GetKeyBinding(3)); }, "65", "66", "67", "80"});
    // The getter reduces the language name to its first letter in upper case, so "french" gives F;
    // the default is E.
    add({"language", "App", "Language", false, 0, 0, "french", "german", "italian",
         [](const Registry& r) { return std::string(1, r.GetLanguage()); }, "F", "G", "I", "E"});
    return rows;
}

} // namespace

// Adds the sources one at a time from weakest to strongest and expects the newest one to win each
// time. The weaker ones stay in place, so a wrong order shows up as a wrong value.
TEST(Registry, EveryGetterResolvesUserThenMachineThenIniThenDefault) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // 0 means no source, 1 the ini, 2 the ini and the machine hive, 3 all of them. Each round
        // has its own Settings, so nothing is left over from the round before.
        for (int sources = 0; sources <= 3; ++sources) {
            Settings settings;
            // The section of the ini names the same section (nested ones keep the "\").
            if (sources >= 1)
                settings.WriteIni("[" + row.section + "]\n" + row.key + " = " + row.iniText + "\n");
            // The machine hive takes part from 2 sources on and the user hive only at 3. With
            // sources at 2 the first pass writes the machine value, and the second is skipped
            // because 2 < 3.
            for (int machine = 1; machine >= 0; --machine) {
                if (sources < (machine ? 2 : 3))
                    continue;
                // Lives for one pass only, so it is gone before settings.Open() reads the same
                // file.
                plat::SettingsHive hive = settings.Hive(machine != 0);
                const std::string path = kRoot + "\\" + row.section;
                if (row.number)
                    hive.SetDWord(path, row.key, machine ? row.machineNumber : row.userNumber);
                else
                    hive.SetString(path, row.key, machine ? row.machineText : row.userText);
            }
            // Ordered from weakest to strongest, so the number of sources is also the index of the
            // expected text.
            const std::string expected[] = {row.expectDefault, row.expectIni, row.expectMachine,
                                            row.expectUser};
            EXPECT_EQ(row.get(*settings.Open()), expected[sources]) << "sources " << sources;
        }
    }
}

// The ini holds values that differ from those set later, so reading the new ones back shows that
// the user hive overrides it.
TEST(Registry, SettersWriteTheUserHiveAndAFreshStoreReadsThemBack) {
    Settings settings;
    settings.WriteIni("[Sound]\nSound Max = 4\n[Engine]\nCamera Glide = yes\n");
    {
        // The block destroys this store before the next one is opened, so the checks below cannot
        // be answered from its memory.
        auto registry = settings.Open();
        EXPECT_EQ(registry->GetSoundMax(), 4);
        registry->SetSoundMax(24);
        registry->SetCameraGlide(false);
        registry->SetVolume(Registry::kSoundMusic, 55);
        // Switches off this one sound switch. The SFX switch is a separate value and is expected
        // to stay on below.
        registry->SetSoundEnabled(Registry::kSoundAll, false);
        registry->SetCaptions(false);
        registry->SetCinematics(false);
        registry->SetIncrementalRendering(true);
        registry->SetMipMapping(false);
        registry->SetInterpolation(false);
        registry->SetTrilinearFiltering(true);
        registry->SetGamma(1.75f);
        registry->SetLod(70);
        registry->SetSurfaceQuality(2);
        registry->SetSceneShadeMode(1);
        registry->SetModelShadeMode(0);
        // 31 is the highest action the table takes. The next call, with 32, stores nothing, and
        // reading action 32 gives 0.
        registry->SetKeyBinding(31, 90);
        registry->SetKeyBinding(32, 91); // outside the table: ignored
        // Each call reads the stored count and writes it back one higher, so two calls on an empty
        // store give 2.
        registry->IncrementRunCount();
        registry->IncrementRunCount();
        GDisplayMode mode;
        // Kind 6 is the one stored as "guid", which needs the GUID below to be read back as 6.
        mode.mRendererKind = 6;
        mode.mWidth = 1024;
        mode.mHeight = 768;
        mode.mFullScreen = 0;
        mode.mMonitor = 2;
        // Every byte differs, so a swapped byte would show in the text form. The first two bytes
        // of the last array form the group "8899", and the other six form the final group.
        mode.mRasterizerGuid =
            GGuid{0x33221100, 0x5544, 0x7766, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
        registry->SetDisplayMode(mode);
    }
    auto fresh = settings.Open();
    EXPECT_EQ(fresh->GetSoundMax(), 24);
    EXPECT_FALSE(fresh->GetCameraGlide());
    EXPECT_EQ(fresh->GetVolume(Registry::kSoundMusic), 55);
    EXPECT_FALSE(fresh->GetSoundEnabled(Registry::kSoundAll));
    EXPECT_TRUE(fresh->GetSoundEnabled(Registry::kSoundSFX));
    // Getters that take a default are given the opposite of the stored value, or for gamma a
    // different one, so falling back to the default would fail the check.
    EXPECT_FALSE(fresh->GetCaptions(true));
    EXPECT_FALSE(fresh->GetCinematics());
    EXPECT_TRUE(fresh->GetIncrementalRendering(false));
    EXPECT_FALSE(fresh->GetMipMapping());
    EXPECT_FALSE(fresh->GetInterpolation());
    EXPECT_TRUE(fresh->GetTrilinearFiltering(false));
    EXPECT_FLOAT_EQ(fresh->GetGamma(1.0f), 1.75f);
    EXPECT_EQ(fresh->GetLod(), 70);
    EXPECT_EQ(fresh->GetSurfaceQuality(), 2);
    EXPECT_EQ(fresh->GetSceneShadeMode(), 1);
    EXPECT_EQ(fresh->GetModelShadeMode(), 0);
    EXPECT_EQ(fresh->GetKeyBinding(31), 90);
    EXPECT_EQ(fresh->GetKeyBinding(32), 0);
    EXPECT_EQ(fresh->GetRunCount(), 2);
    const GDisplayMode mode = fresh->GetDisplayMode();
    EXPECT_EQ(mode.mRendererKind, 6);
    EXPECT_EQ(mode.mWidth, 1024);
    EXPECT_EQ(mode.mHeight, 768);
    EXPECT_EQ(mode.mFullScreen, 0);
    EXPECT_EQ(mode.mMonitor, 2);
    EXPECT_EQ(mode.mRasterizerGuid.data4[7], 0xFF);
    EXPECT_EQ(fresh->GetStringSetting("Engine", "Rasterizer GUID", ""),
              "{33221100-5544-7766-8899-AABBCCDDEEFF}");
    // The rendering settings went under the hardware subkey, every level created.
    plat::SettingsHive user;
    // Looks at the hive directly, so a mistake made alike in a setter and its getter cannot hide.
    user.Open(plat::UserSettingsHivePath(), false);
    EXPECT_TRUE(user.HasKey("Software\\Varnok On-Line"));
    EXPECT_EQ(user.Query(kRoot + "\\Engine\\Hardware", "Lod").dword, 70u);
    // The level is stored by name: SetSurfaceQuality(2) wrote "High", while the LOD above stays a
    // dword.
    EXPECT_EQ(user.Query(kRoot + "\\Engine\\Hardware", "Surface Quality").text, "High");
}

// The subkey is chosen at each call, not when the store is built: one Registry gives different
// answers as the engine comes and goes.
TEST(Registry, SoftwareRasterizerKeepsItsOwnRenderingSettings) {
    Settings settings;
    auto registry = settings.Open();
    registry->SetLod(10);
    {
        // Counts as the running engine only inside this block. After it ends, the checks below
        // expect the hardware subkey again.
        TestEngine engine;
        engine.m_SoftwareRenderer = true;
        EXPECT_EQ(registry->GetEngineSubkey("Engine"), "Engine\\Software");
        // The default, because the 10 set above lies under the hardware subkey and the software
        // one is still empty.
        EXPECT_EQ(registry->GetLod(), 50);
        registry->SetLod(20);
        EXPECT_EQ(registry->GetLod(), 20);
    }
    EXPECT_EQ(registry->GetEngineSubkey("Engine"), "Engine\\Hardware");
    // The 20 written under the software subkey did not touch this value.
    EXPECT_EQ(registry->GetLod(), 10);
}

TEST(Registry, StoreEdgeCases) {
    Settings settings;
    // The first two keys stand before any header and serve as the fallback for sections the ini
    // does not have. The keys with nothing after "=" test a value that is present but empty.
    settings.WriteIni("Fallback = top\nEmptyText =\n"
                      "[Engine]\nRun =\nStretch State =\n"
                      "[App]\nLanguage =\n");
    {
        // Both hives are filled and closed within this block, before the store opens them.
        plat::SettingsHive user = settings.Hive(false);
        user.SetString(kRoot + "\\Engine", "Rasterizer", "");      // empty text: absent
        user.SetString(kRoot + "\\Engine", "Animation FPS", "30"); // wrong type: absent
        user.SetOther(kRoot + "\\Engine", "Smooth Mouse", "hex:01");
        plat::SettingsHive machine = settings.Hive(true);
        machine.SetString(kRoot + "\\Engine", "Rasterizer", "hardware");
    }
    auto registry = settings.Open();
    // The empty text in the user hive does not hide the machine value; the search goes on to the
    // next source.
    EXPECT_EQ(registry->GetStringSetting("Engine", "Rasterizer", "x"), "hardware");
    // The text "30" is not converted for a dword setting, so the default 15 is returned.
    EXPECT_EQ(registry->GetAnimationFPS(), 15);
    EXPECT_TRUE(registry->GetSmoothMouse());
    EXPECT_EQ(registry->GetStringSetting("Nowhere", "Nothing", "exact default"), "exact default");
    // A section the ini lacks answers with the keys before its first header.
    EXPECT_EQ(registry->GetStringSetting("Missing", "Fallback", "d"), "top");
    // In the ini an empty text counts as found and is returned in place of "d", unlike an empty
    // text in a hive.
    EXPECT_EQ(registry->GetStringSetting("Missing", "EmptyText", "d"), "");
    EXPECT_EQ(registry->GetStretchState(), 0);
    // The same empty ini value cannot serve as a number, so an integer read returns the caller's
    // default.
    EXPECT_EQ(registry->GetIntSetting("Engine", "Stretch State", 7), 7);
    // "Language =" in the ini is the empty text; the letter still comes out.
    EXPECT_EQ(registry->GetLanguage(), 'E');
    // A value in the ini is overridden once the user hive holds it.
    EXPECT_EQ(registry->GetStringSetting("Missing", "Fallback", "d"), "top");
    // The write goes to the user hive, which is asked before the ini, so the ini text stays but no
    // longer answers.
    registry->WriteStringSetting("Missing", "Fallback", "mine");
    EXPECT_EQ(registry->GetStringSetting("Missing", "Fallback", "d"), "mine");
}

TEST(Registry, CatalogueRules) {
    Settings settings;
    auto registry = settings.Open();
    // A width and height as given, where 0 means missing, and the pair expected after completion.
    struct Size {
        int w, h, ew, eh;
    } sizes[] = {{800, 0, 800, 600}, {1000, 0, 1000, 750}, {0, 1024, 1280, 1024}, {0, 0, 640, 480},
                 {0, 600, 800, 600}, {0, 900, 1200, 900},  {1600, 0, 1600, 1200}};
    for (const Size& s : sizes) {
        int w = s.w, h = s.h;
        // Fills the missing side in place. 1000 gives 1000 * 3 / 4 = 750 and a height of 900 gives
        // 1200, while 1024 pairs with 1280 and two zeros give 640x480.
        Registry::CompleteResolution(w, h);
        EXPECT_EQ(w, s.ew) << s.w << "x" << s.h;
        EXPECT_EQ(h, s.eh) << s.w << "x" << s.h;
    }
    // "PRIMARY" is a second name for kind 2. Saving the mode below writes the kind's own name,
    // "hardware", so the spelling is not kept.
    registry->WriteStringSetting("Engine", "Rasterizer", "PRIMARY");
    EXPECT_EQ(registry->GetDisplayMode().mRendererKind, 2);
    // Also stores the mode's zero GUID, which the "guid" check below relies on.
    registry->SetDisplayMode(registry->GetDisplayMode());
    EXPECT_EQ(registry->GetStringSetting("Engine", "Rasterizer", ""), "hardware");
    registry->WriteStringSetting("Engine", "Rasterizer", "guid");
    EXPECT_EQ(registry->GetDisplayMode().mRendererKind, 6); // the zero GUID written above
    // Kind 6 holds only with a GUID that can be read; an empty or malformed one leaves the kind at
    // 0.
    registry->WriteStringSetting("Engine", "Rasterizer GUID", "");
    EXPECT_EQ(registry->GetDisplayMode().mRendererKind, 0);
    registry->WriteStringSetting("Engine", "Rasterizer GUID", "{not-a-guid}");
    EXPECT_EQ(registry->GetDisplayMode().mRendererKind, 0);
    registry->WriteStringSetting("Engine", "Rasterizer", "nonsense");
    EXPECT_EQ(registry->GetDisplayMode().mRendererKind, 0); // keeps the starting value

    registry->WriteStringSetting("Engine\\Hardware", "Surface Quality", "Ultra");
    EXPECT_EQ(registry->GetSurfaceQuality(), 0); // no system information: under 48 MB
    // 7 has no level name. Afterwards the read gives the caller's "x", so the earlier "Ultra" is
    // gone as well.
    registry->SetSurfaceQuality(7);
    EXPECT_EQ(registry->GetStringSetting("Engine\\Hardware", "Surface Quality", "x"), "x");

    // The ratio is read as a point: a number stops at its first unusable character, a blank
    // before it is skipped, and only a missing comma fails.
    const struct {
        const char* text;
        // A ratio of 0 covers both failure and a zero on either side. "1.5,2" reads 1, stops at
        // the point and gives 1 / 2 = 0.5; "-4,3" stops at the minus sign and gives 0 / 3.
        float ratio;
    } ratios[] = {{"16,0", 0.0f},        {"abc", 0.0f},           {"16", 0.0f},
                  {"-4,3", 0.0f},        {"16 9", 0.0f},          {"abc,def", 0.0f},
                  {"1.5,2", 0.5f},       {"16, 9", 16.0f / 9.0f}, {"16x;,9", 16.0f / 9.0f},
                  {" 4 ,3", 4.0f / 3.0f}};
    for (const auto& r : ratios) {
        registry->WriteStringSetting("Engine", "Aspect Ratio", r.text);
        EXPECT_EQ(registry->GetAspectRatio(), r.ratio) << r.text;
    }
    for (int action : {12, 13, 14, 15, 16})
        EXPECT_EQ(registry->GetKeyBinding(action), 27);
    // An action below the table gives 0, as one above it does.
    EXPECT_EQ(registry->GetKeyBinding(-1), 0);
    EXPECT_EQ(registry->GetKeyBinding(7), 0xBB);

    // A build-mode save directory that does not exist gives way to "Save Game Path".
    registry->WriteStringSetting("App", "Production Save Game Path", settings.IniPath() + "-nope");
    registry->WriteStringSetting("App", "Save Game Path", "c:\\saves");
    EXPECT_EQ(registry->GetSaveGameDirectory(), "c:\\saves\\");
    const std::string existing = plat::TempDirectory();
    // Now the directory exists, so it wins over "Save Game Path", which is still stored.
    registry->WriteStringSetting("App", "Production Save Game Path", existing);
    EXPECT_EQ(registry->GetSaveGameDirectory(), existing + "\\");
    EXPECT_FALSE(registry->GetScreenShotDirectory().empty());
    const std::string shots = registry->GetScreenShotDirectory();
    // Screenshot directories end in a slash, while the save directories above end in a backslash.
    EXPECT_EQ(shots.back(), '/');

    // Debug flags: the default mask answers for categories nobody set.
    EXPECT_EQ(registry->GetDebugFlags(DebugCategoryBit(3)), DebugCategoryBit(3));
    // A stored switch overrides its bit in the default mask either way: bit 3 is in the mask but
    // switched off, bit 5 is missing but switched on, so only bit 5 remains.
    registry->WriteBoolSetting("Debug", std::string("Ventrix ") + GetDebugCategoryName(3), false);
    registry->WriteBoolSetting("Debug", std::string("Ventrix ") + GetDebugCategoryName(5), true);
    EXPECT_EQ(registry->GetDebugFlags(DebugCategoryBit(3)), DebugCategoryBit(5));
}
