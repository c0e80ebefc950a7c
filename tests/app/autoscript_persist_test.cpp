// A prop's autoscript through a save in both forms: saved part-way through a wait, it is read
// again from its file and goes on from where it stood, on time, with its registers.
#include "app/anim/anim_gas_prop.h"
#include "tests/app/autoscript_fixture.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <cstdlib>
#include <string>

namespace {

// The script's own record, then its base's, as a load reads them.
void PersistScript(AutoScript& script, GPersistState& s) {
    AutoScript::PersistMembers(&script, s, AutoScript::sRuntimeClass.m_Version);
    CScript::PersistMembers(static_cast<CScript*>(&script), s, CScript::sRuntimeClass.m_Version);
}

// Also as a save from before the script's base had a record of its own reads it: the script's
// record of version 4 held the counter, clock and notifications under the same names (a text
// save finds them by name).
TEST_F(AutoScriptTest, APropScriptSavedHalfWayThroughAWaitResumesOnTimeInBothFormsAndTheOldOne) {
    mDir.Write("idle.gas", "ANIM A T 100 R\nWAIT 4\nANIM B\nLOOP");
    const struct {
        const char* name;
        bool text;
        bool old;
    } forms[] = {{"text", true, false}, {"binary", false, false}, {"version 4 text", true, true}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const bool text = form.text;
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
        PersistRead(data, text, "AutoScript", [&](GPersistState& s) {
            if (form.old)
                AutoScript::PersistMembers(loaded.get(), s, 4);
            else
                PersistScript(*loaded, s);
        });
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

// An actor's script through the game's save and load: the actor and the layers stand through
// the load, as the game's do, so the loaded script finds its actor and clock again.
class ActorScriptPersist : public AutoScriptTest {
protected:
    void KeepThroughLoad(Actor& actor) {
        G_RUNTIME_CLASS(Actor)->FindInstance(&actor)->mKind = kInstanceCore;
        for (const void* layer : {static_cast<const void*>(gameLayer.get()),
                                  static_cast<const void*>(ui->GetGlobalLayer()),
                                  static_cast<const void*>(ui->GetPausingGlobalLayer())})
            if (GInstanceRecord* record = G_RUNTIME_CLASS(Layer)->FindInstance(layer))
                record->mKind = kInstanceCore;
    }
    // The script the load made, claimed by the caller.
    std::unique_ptr<AutoScript> LoadScript(const std::string& data) {
        GPersistLoader loader(nullptr);
        const auto result = persist_fixture::Load(data, loader);
        EXPECT_TRUE(result.maps);
        EXPECT_TRUE(result.objects);
        AutoScript* loaded = nullptr;
        for (const auto& [object, cls] : loader.GetCreated())
            if (cls == G_RUNTIME_CLASS(AutoScript))
                loaded = static_cast<AutoScript*>(object);
        if (loaded != nullptr) {
            EXPECT_TRUE(loader.Claim(loaded));
        }
        return std::unique_ptr<AutoScript>(loaded);
    }
};

// CHOOSEWALK never walks to the position it walked to last, also across a save: the loaded
// script's first pick, drawn to land on that position, takes another.
TEST_F(ActorScriptPersist, ChooseWalkDoesNotRepeatItsLastPositionAfterALoad) {
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        RecordingActor actor(*host);
        KeepThroughLoad(actor);
        host->mCalls.clear();
        auto script = Make("CHOOSEWALK ( A B C )\nLOOP", &actor, false);
        script->SetSaved(true);
        script->Start();
        ASSERT_EQ(host->mCalls.size(), 1u);
        const std::string before = host->mCalls.back().substr(host->mCalls.back().size() - 1);
        const std::string data = persist_fixture::Save(text);
        script->Halt();
        script.reset();

        auto loaded = LoadScript(data);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->mpActorParent, &actor);
        // A draw that lands on the position walked to before the save.
        const int last = before[0] - 'A';
        unsigned seed = 1;
        for (;; ++seed) {
            std::srand(seed);
            if ((std::rand() & 0x7FFF) % 3 == last)
                break;
        }
        std::srand(seed);
        // The walk ends: the walker resumes the idle, which chooses the next position.
        loaded->Suspend();
        loaded->Resume();
        ASSERT_EQ(host->mCalls.size(), 2u) << testing::PrintToString(host->mCalls);
        EXPECT_NE(host->mCalls.back().substr(host->mCalls.back().size() - 1), before);
        loaded->Halt();
    }
}

// An actor's script saved while its clean-up plays the first mapped animation: the load
// gives the actor its script and the clean-up back, and the clean-up goes on from there (the
// second animation, the walk, the end) and notifies once.
class CleanupPersist : public ActorScriptPersist, public testing::WithParamInterface<bool> {};

TEST_P(CleanupPersist, AnActorsCleanupSavedPartWayGoesOnAfterALoad) {
    const bool text = GetParam();
    RecordingActor actor(*host);
    NotifyRecorder done;
    KeepThroughLoad(actor);
    G_RUNTIME_CLASS(GNotifyTarget)->FindInstance(&done)->mKind = kInstanceCore;
    auto script = Make("USE CLEANUP WAVE STRETCH\nUSE CLEANUP STRETCH SIT\nUSE IPOS DOOR END\n"
                       "ANIM WAVE\nWAIT 1\nLOOP",
                       &actor, false);
    script->SetSaved(true);
    script->Start();
    Play(1100);
    script->BeginCleanup(GNotification(), GNotification(&done, 2), false);
    Play(1500); // the clean-up plays STRETCH
    ASSERT_EQ(script->mRunning, 2);
    host->mCalls.clear();

    const std::string data = persist_fixture::Save(text);
    // The running script goes without a word; the animation it waits on plays on.
    script->mCleanUpScr->mExtNotify.Clear();
    script.reset();

    const std::unique_ptr<AutoScript> owned = LoadScript(data);
    AutoScript* loaded = owned.get();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mpActorParent, &actor);
    ASSERT_TRUE(loaded->mCleanUpScr);
    EXPECT_EQ(loaded->mCleanUpScr->mScript, loaded);
    EXPECT_EQ(loaded->mRunning, 2);

    Play(2100); // STRETCH ends, SIT plays, the walk begins
    ASSERT_EQ(host->mCalls.size(), 2u) << testing::PrintToString(host->mCalls);
    EXPECT_NE(host->mCalls[0].find("anim SIT"), std::string::npos);
    EXPECT_NE(host->mCalls[1].find("walk DOOR"), std::string::npos);
    actor.mWalkNotify.Send();
    Play(1100);
    ASSERT_EQ(host->mCalls.size(), 3u) << testing::PrintToString(host->mCalls);
    EXPECT_NE(host->mCalls[2].find("anim END"), std::string::npos);
    EXPECT_EQ(done.mCodes, std::vector<int>{2});
    EXPECT_EQ(loaded->mRunning, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, CleanupPersist, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Text" : "Binary";
                         });

} // namespace
