// The score: events earned once, pairs that shut each other out, and a score that survives a
// save in either form.
#include "app/world/story/score_mgr.h"
#include "engine/storage/config_file.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"
#include "tests/support/persist_roundtrip.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Indices into the score event table. Earning 106 shuts out 105, so the tests below use the two as
// their pair.
constexpr int kExitBalcony = 105;
constexpr int kEnterFromBalcony = 106;

// A save of an older game: no maximum, and a row naming an event the game no longer has.
std::string SaveWithAGoneEvent(bool text) {
    // Writes by hand the keys that ScoreMgr::PersistMembers reads back, leaving the maximum out.
    // The Persist calls take variables rather than literals because the same calls serve for
    // reading and writing.
    return PersistWrite(text, "ScoreMgr", [](GPersistState& s) {
        int score = 4;
        PersistInt(s, "gameScore", score, 0);
        GPersistScope group(s, "setScores", GPersistScope::kGroup);
        int count = 2;
        PersistInt(s, "count", count, 0);
        // The unknown name comes first, so a reader that stopped at it would miss the known event
        // in row 1.
        const char* names[] = {"e_gone_event", "e_210a_r29_exit_balcony"};
        for (int row = 0; row < 2; ++row) {
            // The scope lives for one pass of the loop, so rows "0" and "1" stand side by side in
            // the group and not one inside the other.
            GPersistScope member(s, std::to_string(row).c_str(), GPersistScope::kMember);
            std::string name = names[row];
            bool set = true;
            PersistString(s, "score", name, "");
            PersistBool(s, "set", set, false);
        }
    });
}

TEST(ScoreEvents, TableHoldsTheGamesPointsAndNames) {
    int total = 0;
    for (int i = 0; i < kScoreEventCount; ++i)
        total += ScoreEventTable::GetPoints(i);
    EXPECT_EQ(total, 978);
    int index = -1;
    // The name is given in capitals here and in small letters elsewhere: the lookup ignores case.
    EXPECT_TRUE(ScoreEventTable::Lookup("E_210A_R29_EXIT_BALCONY", index));
    EXPECT_EQ(index, kExitBalcony);
    EXPECT_FALSE(ScoreEventTable::Lookup("e_nothing", index));
    // One past the last index gives an empty name, not a read beyond the table.
    EXPECT_STREQ(ScoreEventTable::GetName(kScoreEventCount), "");
    EXPECT_EQ(ScoreEventTable::GetPartner(kEnterFromBalcony), kExitBalcony);
    EXPECT_EQ(ScoreEventTable::GetPartner(0), -1);
}

TEST(ScoreMgr, AwardsOnceAndAPartnerBlocks) {
    TestEngine engine;
    ScoreMgr m;
    m.SetScoreListener(engine.GetHandle());
    const int points = ScoreEventTable::GetPoints(7);
    EXPECT_TRUE(m.Award(7));
    EXPECT_FALSE(m.Award(7));
    EXPECT_EQ(m.GetScore(), points);
    // Notifications wait in the engine until delivered, so the count below is taken only after
    // this call.
    engine.DeliverNotifications();
    // The code is cast to the unsigned WPARAM first, so the expected text holds the large wrapped
    // number and not "-114".
    const std::string changed = "Notify " + std::to_string(static_cast<plat::WPARAM>(-114));
    EXPECT_EQ(engine.Count(changed), 1); // the status line hears of the one change

    EXPECT_TRUE(m.AwardByName("e_210a_r29_enter_from_balcony"));
    EXPECT_TRUE(m.IsExcluded(kExitBalcony));
    EXPECT_FALSE(m.AwardByName("e_210a_r29_exit_balcony"));
    EXPECT_FALSE(m.IsSet(kExitBalcony));
    EXPECT_EQ(m.GetScore(), points + ScoreEventTable::GetPoints(kEnterFromBalcony));
    EXPECT_FALSE(m.IsExcluded(0)); // no partner

    const int before = m.GetScore();
    // Just below the table, just past its end and far beyond it: each is refused and leaves the
    // score alone.
    for (const int bad : {-1, kScoreEventCount, 1 << 30})
        EXPECT_FALSE(m.Award(bad)) << bad;
    EXPECT_FALSE(m.AwardByName("e_no_such_event"));
    EXPECT_FALSE(m.AwardByName(nullptr));
    EXPECT_EQ(m.GetScore(), before);

    m.Reset(true);
    EXPECT_EQ(m.GetScore(), 0);
    // The reset forgets exclusions as well as points: 105, refused above because of 106, can be
    // earned again.
    EXPECT_TRUE(m.Award(kExitBalcony));
}

TEST(ScoreMgr, MaximumComesFromTheLogicSectionOrIsZero) {
    ConfigFile config("game.cfg", nullptr);
    EXPECT_EQ(ScoreMgr(&config).GetMaxScore(), 0);
    config.OnKeyValue("Logic", "Max Score", "978");
    ScoreMgr m(&config);
    EXPECT_EQ(m.GetMaxScore(), 978);
    // The changed entry reaches the manager only through Reset(false); Reset(true) clears the
    // score but keeps the maximum at 978.
    config.OnKeyValue("Logic", "Max Score", "500");
    m.Reset(true);
    EXPECT_EQ(m.GetMaxScore(), 978);
    m.Reset(false);
    EXPECT_EQ(m.GetMaxScore(), 500);
}

TEST(ScoreMgr, SaveRoundTripsInBothFormsAndSkipsUnknownEvents) {
    ConfigFile config("game.cfg", nullptr);
    config.OnKeyValue("Logic", "Max Score", "978");
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        ScoreMgr saved(&config);
        saved.Award(3);
        saved.Award(kEnterFromBalcony);
        saved.Award(384);
        const std::string data = PersistWrite(
            text, "ScoreMgr", [&](GPersistState& s) { ScoreMgr::PersistMembers(&saved, s, 2); });

        // Built without a config, so the 978 expected below can come only from the save.
        ScoreMgr loaded;
        loaded.Award(10); // earned before the load, forgotten by it
        PersistRead(data, text, "ScoreMgr",
                    [&](GPersistState& s) { ScoreMgr::PersistMembers(&loaded, s, 2); });
        EXPECT_EQ(loaded.GetMaxScore(), 978);
        EXPECT_EQ(loaded.GetScore(), saved.GetScore());
        // Comparing every index also catches event 10, which must be unset again after the load.
        for (int i = 0; i < kScoreEventCount; ++i)
            EXPECT_EQ(loaded.IsSet(i), saved.IsSet(i)) << i;
        // The exclusion holds after a load too: 106 came back as set, so 105 is still refused.
        EXPECT_FALSE(loaded.Award(kExitBalcony));
    }
    // A save without the maximum reads 0; a row naming no event is skipped.
    const std::string data = SaveWithAGoneEvent(true);
    // This config does hold 978, so the 0 below shows that the load overrides it when the save has
    // no maximum.
    ScoreMgr loaded(&config);
    PersistRead(data, true, "ScoreMgr",
                [&](GPersistState& s) { ScoreMgr::PersistMembers(&loaded, s, 2); });
    EXPECT_EQ(loaded.GetMaxScore(), 0);
    EXPECT_EQ(loaded.GetScore(), 4);
    EXPECT_TRUE(loaded.IsSet(kExitBalcony));
    // The unknown name must not fall back to index 0.
    EXPECT_FALSE(loaded.IsSet(0));
}

// A generator, not a test: writes the fuzz seeds into the directory TQ5_WRITE_SCORE_SEEDS names
// (fuzz/seeds). Run on purpose only:
//   TQ5_WRITE_SCORE_SEEDS=fuzz/seeds test_app --gtest_also_run_disabled_tests
//       --gtest_filter=ScoreMgr.DISABLED_WriteFuzzSeeds
TEST(ScoreMgr, DISABLED_WriteFuzzSeeds) {
    const char* dir = std::getenv("TQ5_WRITE_SCORE_SEEDS");
    if (dir == nullptr)
        GTEST_SKIP() << "set TQ5_WRITE_SCORE_SEEDS to fuzz/seeds to regenerate";
    ScoreMgr scores;
    scores.Award(3);
    scores.Award(kExitBalcony);
    for (const bool text : {true, false}) {
        // Each seed is one byte for the form, 0 for text or 1 for binary, followed by the save
        // itself. The score_save directory must already exist, since fopen does not create it. A
        // failed ASSERT leaves only this lambda, so the remaining seeds are still tried.
        const auto write = [&](const std::string& name, const std::string& bytes) {
            std::FILE* f = std::fopen((std::string(dir) + "/score_save/" + name).c_str(), "wb");
            ASSERT_NE(f, nullptr) << name;
            std::fputc(text ? 0 : 1, f);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        };
        const char* form = text ? ".txt" : ".bin";
        write(std::string("score") + form, PersistWrite(text, "ScoreMgr", [&](GPersistState& s) {
                  ScoreMgr::PersistMembers(&scores, s, 2);
              }));
        write(std::string("gone_event") + form, SaveWithAGoneEvent(text));
    }
}

} // namespace
