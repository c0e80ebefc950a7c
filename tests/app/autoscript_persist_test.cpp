// A prop's autoscript through a save in both forms: saved part-way through a wait, it is read
// again from its file and goes on from where it stood, on time, with its registers.
#include "app/anim/anim_gas_prop.h"
#include "tests/app/autoscript_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <string>

namespace {

void PersistScript(AutoScript& script, GPersistState& s) {
    AutoScript::PersistMembers(&script, s, 3);
}

TEST_F(AutoScriptTest, APropScriptSavedHalfWayThroughAWaitResumesOnTimeInBothForms) {
    mDir.Write("idle.gas", "ANIM A T 100 R\nWAIT 4\nANIM B\nLOOP");
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        host->mCalls.clear();
        host->mPlaying.clear();
        AnimGasProp prop("CRATE", 0, 0, "idle.gas");
        ASSERT_NE(prop.GetScript(), nullptr);
        const int t0 = Now();
        prop.Start();
        // A lasts a second; the four-second wait is half over.
        Play(3000);
        ASSERT_EQ(host->mCalls.size(), 1u) << testing::PrintToString(host->mCalls);
        const std::string data = PersistWrite(
            text, "AutoScript", [&](GPersistState& s) { PersistScript(*prop.GetScript(), s); });
        prop.mpPropScr->Halt();
        prop.mpPropScr.reset();

        // What a load makes: a script without file or owner, which its prop then claims.
        auto loaded = std::make_unique<AutoScript>(static_cast<AnimProp*>(nullptr));
        PersistRead(data, text, "AutoScript", [&](GPersistState& s) { PersistScript(*loaded, s); });
        EXPECT_FALSE(loaded->IsReadError());
        EXPECT_TRUE(loaded->IsRunning());
        EXPECT_EQ(loaded->GetRegister(loaded->FindRegister('R')), 1);
        loaded->mpParent = &prop;
        prop.mpPropScr = std::move(loaded);

        Play(1999);
        EXPECT_EQ(host->mCalls.size(), 1u) << "B came before the wait was over";
        Play(3);
        ASSERT_EQ(host->mCalls.size(), 2u) << testing::PrintToString(host->mCalls);
        EXPECT_EQ(host->mCalls[1], std::to_string(t0 + 5001) + " anim B");
        // And on round the loop, as a script that never went through a save.
        Play(1000);
        ASSERT_EQ(host->mCalls.size(), 3u) << testing::PrintToString(host->mCalls);
        EXPECT_EQ(host->mCalls[2], std::to_string(t0 + 6001) + " anim A move");
        prop.mpPropScr->Halt();
    }
}

TEST_F(AutoScriptTest, ASavedScriptWhoseFileIsGoneLoadsStopped) {
    TestProp prop;
    auto script = Make("WAIT 4\nANIM B\nLOOP", &prop);
    script->Start();
    Play(100);
    const std::string data =
        PersistWrite(true, "AutoScript", [&](GPersistState& s) { PersistScript(*script, s); });
    script->Halt();
    auto loaded = std::make_unique<AutoScript>(&prop);
    // The file the save names is not there any more.
    std::string broken = data;
    const std::string name = "t.gas";
    broken.replace(broken.find(name), name.size(), "x.gas");
    PersistRead(broken, true, "AutoScript", [&](GPersistState& s) { PersistScript(*loaded, s); });
    EXPECT_FALSE(loaded->IsRunning());
    Play(6000);
    EXPECT_TRUE(host->mCalls.empty()) << testing::PrintToString(host->mCalls);
}

} // namespace
