#include "engine/storage/static_config.h"

#include "engine/core/rect.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/support/persist_roundtrip.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// "game.cfg" found by bare name through a search-path manager over a temporary directory.
class GameCfg : public ::testing::Test {
protected:
    void SetUp() override {
        Write("[Sound]\nDefault Sound Min Distance = 150\n"
              "[Cursor]\nGlobal Fading = yes\nMax Cursor Size = 32x24\n"
              "[MiniConsole]\nDisplay Font = f_small\nDisplay Border = 3\n");
        mFiles.AddSearchPathEntry(PathFileMgr::kMainList, mDir.Path().c_str(), 0,
                                  PathFileMgr::kUnindexed, false);
        mFiles.RebuildSearchPaths();
        mSaved = gFileMgr;
        gFileMgr = &mFiles;
    }
    void TearDown() override { gFileMgr = mSaved; }
    void Write(const std::string& text) { mDir.Write("game.cfg", text); }

    TempDir mDir;
    PathFileMgr mFiles;
    GFileMgr* mSaved = nullptr;
};

} // namespace

TEST_F(GameCfg, CookiesCacheUntilTheNextParse) {
    StaticConfig config;
    EXPECT_EQ(config.GetFilename(), "game.cfg");
    EXPECT_EQ(config.GetBasename(), "game");

    uint32_t minDist = 0;
    uint32_t font = 0;
    uint32_t fading = 0;
    uint32_t border = 0;
    auto read = [&] {
        config.SelectSectionUnlessCached(minDist, "Sound");
        const float d = config.GetFloatCached(minDist, "Default Sound Min Distance", 200.0f);
        config.SelectSectionUnlessCached(font, "MiniConsole");
        const std::string f = config.GetStringCached(font, "Display Font", "f_mconsole_display");
        const int b = config.GetIntCached(border, "Display Border", 5);
        config.SelectSectionUnlessCached(fading, "Cursor");
        const bool g = config.GetBoolCached(fading, "Global Fading", false);
        return std::to_string(d) + " " + f + " " + std::to_string(b) + " " + std::to_string(g);
    };
    EXPECT_EQ(read(), "150.000000 f_small 3 1");
    EXPECT_TRUE(config.IsCurrent(minDist));
    EXPECT_EQ(config.GetSize("Max Cursor Size", GSize(40, 40)), GSize(32, 24));

    // A current cookie does not look again, even with another section current.
    config.SetSection("Cursor");
    EXPECT_FLOAT_EQ(config.GetFloatCached(minDist, "Default Sound Min Distance", 1.0f), 150.0f);

    // A new parse with reset makes every cookie stale; keys that left the file keep the
    // value they had.
    Write("[Sound]\nDefault Sound Min Distance = 175\n[MiniConsole]\nDisplay Font = f_big\n");
    const uint16_t before = config.GetCurrentMagic();
    ASSERT_TRUE(config.Parse(true));
    EXPECT_NE(config.GetCurrentMagic(), before);
    EXPECT_FALSE(config.IsCurrent(minDist));
    EXPECT_EQ(read(), "175.000000 f_big 3 1");
    EXPECT_TRUE(config.IsCurrent(font));
}

TEST_F(GameCfg, GenerationsWrapAndStaleIndicesReadTheTable) {
    StaticConfig config;
    uint32_t cookie = 0;
    config.SelectSectionUnlessCached(cookie, "Sound");
    EXPECT_FLOAT_EQ(config.GetFloatCached(cookie, "Default Sound Min Distance", 0), 150.0f);
    const uint32_t old = cookie;

    // Walk the generation round to the same number again: the caches were emptied on the
    // way, so the old cookie's index no longer exists and the value comes from the table.
    const uint16_t start = config.GetCurrentMagic();
    int steps = 0;
    do {
        config.Clear();
        ++steps;
        ASSERT_NE(config.GetCurrentMagic(), 0);
    } while (config.GetCurrentMagic() != start);
    EXPECT_EQ(steps, 65535);
    EXPECT_TRUE(config.IsCurrent(old));
    config.SetSection("Sound");
    uint32_t again = old;
    EXPECT_FLOAT_EQ(config.GetFloatCached(again, "Default Sound Min Distance", 0), 150.0f);
    EXPECT_EQ(again & 0xFFFF, 0u);
}

TEST_F(GameCfg, UnparsedFactoryObjectAndMissingFile) {
    StaticConfig unparsed{StaticConfig::Unparsed{}};
    EXPECT_EQ(unparsed.GetFilename(), "");
    EXPECT_EQ(unparsed.GetCurrentMagic(), 1);
    void* made = G_RUNTIME_CLASS(StaticConfig)->m_Factory();
    delete static_cast<StaticConfig*>(made);

    mDir.Write("game.cfg", "");
    StaticConfig empty; // an empty file reads as nothing: every key gives its default
    uint32_t cookie = 0;
    EXPECT_EQ(empty.GetIntCached(cookie, "Max Score", 0), 0);
    EXPECT_EQ(empty.GetStringCached(cookie = 0, "Console Background", "minisnaky"), "minisnaky");
}

TEST_F(GameCfg, ThrowawayCookiesCannotOverflowTheCache) {
    StaticConfig config;
    config.SetSection("MiniConsole");
    uint32_t last = 0;
    for (std::size_t i = 0; i <= StaticConfig::kMaxCached; ++i) {
        uint32_t cookie = 0;
        ASSERT_EQ(config.GetIntCached(cookie, "Display Border", 5), 3);
        last = cookie;
    }
    EXPECT_EQ(last, 0u); // the cache is full: nothing more is cached
}

TEST(ConfigFileFactory, MarksWhatItMakes) {
    void* made = G_RUNTIME_CLASS(ConfigFile)->m_Factory();
    const GInstanceRecord* record = G_RUNTIME_CLASS(ConfigFile)->FindInstance(made);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mKind, kInstanceDynamic);
    delete static_cast<ConfigFile*>(made);
    EXPECT_EQ(G_RUNTIME_CLASS(ConfigFile)->FindInstance(made), nullptr);
}

TEST_F(GameCfg, SaveKeepsNamesSectionAndGenerationAndLoadReadsTheFileAgain) {
    // Each class level of the object, in the order a save visits them.
    const GRuntimeClass::PersistMembersFn levels[] = {
        &ConfigParser::PersistMembers, &ConfigFile::PersistMembers, &StaticConfig::PersistMembers};
    for (const bool text : {true, false}) {
        Write("[Cursor]\nMax Cursor Size = 32x24\n[Sound]\nDefault Sound Min Distance = 150\n");
        uint32_t cookie = 0;
        uint16_t savedMagic = 0;
        uint32_t savedCookie = 0;
        std::string data;
        {
            StaticConfig config;
            config.SelectSectionUnlessCached(cookie, "Sound");
            EXPECT_EQ(config.GetIntCached(cookie, "Default Sound Min Distance", 0), 150);
            config.SetSection("Cursor");
            savedMagic = config.GetCurrentMagic();
            savedCookie = cookie;
            data = PersistWrite(text, "StaticConfig", [&](GPersistState& w) {
                for (auto level : levels)
                    EXPECT_TRUE(level(&config, w, 1));
            });
        }
        // The file changed after the save: the loaded object reads the new text.
        Write("[Cursor]\nMax Cursor Size = 16x16\n");
        StaticConfig loaded{StaticConfig::Unparsed{}};
        PersistRead(data, text, "StaticConfig", [&](GPersistState& r) {
            for (auto level : levels)
                EXPECT_TRUE(level(&loaded, r, 1));
            // A persisted cookie reads back as 0.
            EXPECT_TRUE(PersistConfigCookie(r, "sAllowFading", cookie));
        });
        EXPECT_EQ(cookie, 0u);
        EXPECT_EQ(loaded.GetFilename(), "game.cfg");
        EXPECT_EQ(loaded.GetBasename(), "game");
        EXPECT_EQ(loaded.GetSectionName(), "Cursor");
        EXPECT_EQ(loaded.GetSize("Max Cursor Size", GSize()), GSize(16, 16));
        // No cookie of the saved game is current in the loaded one.
        EXPECT_NE(loaded.GetCurrentMagic(), savedMagic);
        EXPECT_FALSE(loaded.IsCurrent(savedCookie));
    }
}

TEST_F(GameCfg, LoadingTheSameSaveTwiceLeavesNoCookieOfTheFirstLoadCurrent) {
    const GRuntimeClass::PersistMembersFn levels[] = {
        &ConfigParser::PersistMembers, &ConfigFile::PersistMembers, &StaticConfig::PersistMembers};
    Write("[Sound]\nDefault Sound Min Distance = 150\nDefault Sound Max Distance = 900\n");
    // One object for the whole run, as the game keeps it; the cookies belong to objects a
    // load does not touch.
    StaticConfig config;
    const auto data = PersistWrite(true, "StaticConfig", [&](GPersistState& w) {
        for (auto level : levels)
            EXPECT_TRUE(level(&config, w, 1));
    });
    uint32_t nearCookie = 0;
    uint32_t farCookie = 0;
    auto read = [&](uint32_t& cookie, const char* key) {
        config.SelectSectionUnlessCached(cookie, "Sound");
        return config.GetFloatCached(cookie, key, 0.0f);
    };
    auto load = [&] {
        PersistRead(data, true, "StaticConfig", [&](GPersistState& r) {
            for (auto level : levels)
                EXPECT_TRUE(level(&config, r, 1));
        });
    };
    // Each load is followed by reads in another order: each key keeps its own value.
    const std::pair<bool, int> orders[] = {{true, 1}, {false, 2}, {true, 3}, {false, 4}};
    uint16_t before = config.GetCurrentMagic();
    for (const auto& [nearFirst, round] : orders) {
        load();
        EXPECT_NE(config.GetCurrentMagic(), before) << "load " << round;
        EXPECT_FALSE(config.IsCurrent(nearCookie)) << "load " << round;
        EXPECT_FALSE(config.IsCurrent(farCookie)) << "load " << round;
        before = config.GetCurrentMagic();
        if (nearFirst) {
            EXPECT_FLOAT_EQ(read(nearCookie, "Default Sound Min Distance"), 150.0f);
            EXPECT_FLOAT_EQ(read(farCookie, "Default Sound Max Distance"), 900.0f);
        } else {
            EXPECT_FLOAT_EQ(read(farCookie, "Default Sound Max Distance"), 900.0f);
            EXPECT_FLOAT_EQ(read(nearCookie, "Default Sound Min Distance"), 150.0f);
        }
        EXPECT_FLOAT_EQ(read(nearCookie, "Default Sound Min Distance"), 150.0f) << round;
        EXPECT_FLOAT_EQ(read(farCookie, "Default Sound Max Distance"), 900.0f) << round;
    }
}
