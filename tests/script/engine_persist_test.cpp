#include "tests/script/vexil_fixture.h"

#include "engine/storage/member_persist.h"
#include "tests/support/persist_roundtrip.h"

#include <functional>

namespace {

using EnginePersist = VexilFixture;

std::string Save(bool text, const std::function<void(GPersistState&)>& body) {
    return PersistWrite(text, "XVexilEngine", body);
}

void Load(const std::string& data, bool text, const std::function<void(GPersistState&)>& body) {
    PersistRead(data, text, "XVexilEngine", body);
}

TEST_F(EnginePersist, ASavedWaitResumesNothingAfterLoading) {
    for (bool text : {false, true}) {
        Stubs() = StubLog{};
        VexilAssembler a;
        Imports(a);
        std::uint32_t s = a.String("x");
        a.Function("main$");
        a.Op(XOp_BeginWait).Op(XOp_PushS, s).Op(XOp_GetString).Call(kHold).Op(XOp_Pop);
        a.Op(XOp_EndWait).Op(XOp_PushS, s).Op(XOp_GetString).Call(kNote).Op(XOp_Pop).End();
        int prog = Build(a, text ? "t" : "b");
        mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 1);
        ASSERT_EQ(Stubs().kept.size(), 1u);
        mVexil->mCompileMode = XVexilCompile_Debug;
        mVexil->mFunctionSet = XVexilLevel_Development;
        const std::string data = Save(text, [&](GPersistState& st) {
            EXPECT_TRUE(XVexilEngine::PersistMembers(mVexil.get(), st, 0));
        });

        XVexilEngine restored(XVexilCompile_Bare, XVexilLevel_Debug, StubExports());
        // Read without a loader, the reporter pointers cannot resolve; the rest must.
        Load(data, text,
             [&](GPersistState& st) { XVexilEngine::PersistMembers(&restored, st, 0); });
        EXPECT_EQ(restored.mCompileMode, XVexilCompile_Debug);
        EXPECT_EQ(restored.mFunctionSet, XVexilLevel_Development);
        ASSERT_EQ(restored.SaveNotifies().size(), mVexil->SaveNotifies().size());
        restored.OnNotify(Stubs().kept[0].m_Code); // frees the slot, wakes nobody
        EXPECT_FALSE(restored.SaveNotifies().back().mIsUsed);
        EXPECT_TRUE(Stubs().notes.empty());
        mVexil->StopAllMachines();
    }
}

TEST_F(EnginePersist, UnknownModeNamesTakeTheirDefaults) {
    const std::string data = Save(true, [](GPersistState& st) {
        std::string junk = "Sideways";
        PersistString(st, "mCompileMode", junk, "");
        PersistString(st, "mFunctionSet", junk, "");
    });
    Load(data, true, [&](GPersistState& st) { XVexilEngine::PersistMembers(mVexil.get(), st, 0); });
    EXPECT_EQ(mVexil->mCompileMode, XVexilCompile_Release);
    EXPECT_EQ(mVexil->mFunctionSet, XVexilLevel_Debug);
}

TEST_F(EnginePersist, ReporterCountersRoundTrip) {
    ZReporter saved;
    saved.mWarnings = 2;
    saved.mErrors = 1;
    saved.mPrintInfos = false;
    const std::string data =
        Save(false, [&](GPersistState& st) { ZReporter::PersistMembers(&saved, st, 0); });
    ZReporter loaded;
    Load(data, false, [&](GPersistState& st) { ZReporter::PersistMembers(&loaded, st, 0); });
    EXPECT_EQ(loaded.mWarnings, 2u);
    EXPECT_EQ(loaded.mErrors, 1u);
    EXPECT_FALSE(loaded.mPrintInfos);
}

} // namespace

#include "tests/support/persist_fixture.h"

namespace {

// The engine a load made, or null.
XVexilEngine* LoadedEngine(GPersistLoader& loader) {
    for (const auto& [object, cls] : loader.GetCreated())
        if (cls == G_RUNTIME_CLASS(XVexilEngine))
            return static_cast<XVexilEngine*>(object);
    return nullptr;
}

// The user reporter comes back owned by the loaded engine and in use; a reporter a save names
// for "mReporter" that is neither the user's nor the built-in one is never used.
TEST(VexilEngineGraph, UserReporterComesBackInUse) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::string data;
        {
            XVexilEngine engine(XVexilCompile_Release, XVexilLevel_Debug);
            auto reporter = std::make_unique<ZReporter>();
            reporter->mWarnings = 3;
            engine.SetUserReporter(std::move(reporter));
            data = persist_fixture::Save(text);
        }
        GPersistLoader loader;
        const persist_fixture::LoadResult r = persist_fixture::Load(data, loader);
        EXPECT_TRUE(r.maps && r.objects);
        XVexilEngine* loaded = LoadedEngine(loader);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetReporter().mWarnings, 3u);
        delete loaded; // takes its user reporter with it
    }
}

// A save naming the engine's own built-in reporter as its user reporter must not make the
// engine own (and later delete) an object that lives inside it.
TEST(VexilEngineGraph, BuiltInReporterIsNeverTakenAsTheUsersOwn) {
    std::string data;
    {
        XVexilEngine engine(XVexilCompile_Release, XVexilLevel_Debug);
        data = persist_fixture::Save(true);
    }
    const std::size_t user = data.find("mUserReporter = ");
    const std::size_t inUse = data.find("mReporter = ");
    ASSERT_NE(user, std::string::npos);
    ASSERT_NE(inUse, std::string::npos);
    const std::string builtIn =
        data.substr(inUse + 12, data.find('\r', inUse) - (inUse + 12)); // "class:serial"
    data.replace(user, data.find('\r', user) - user, "mUserReporter = " + builtIn);
    GPersistLoader loader;
    persist_fixture::Load(data, loader);
    XVexilEngine* loaded = LoadedEngine(loader);
    ASSERT_NE(loaded, nullptr);
    // The reporter in use is the one inside the engine: the built-in one, not owned apart.
    const auto* reporter = reinterpret_cast<const char*>(&loaded->GetReporter());
    const auto* engineBytes = reinterpret_cast<const char*>(loaded);
    EXPECT_TRUE(reporter >= engineBytes && reporter < engineBytes + sizeof(XVexilEngine));
    delete loaded; // must not free its own member
}

} // namespace
