#include "tests/script/vexil_fixture.h"

#include "engine/script/object_writer.h"
#include "engine/storage/simple_file_mgr.h"
#include "tests/support/temp_dir.h"

#include <memory>
#include <vector>

namespace {

using Engine = VexilFixture;

std::string Image(int value) {
    VexilAssembler a;
    a.Variable("rc$", XVexilType_Int, 0);
    a.Function("eval$");
    a.Op(XOp_PushI, static_cast<std::uint32_t>(value)).Op(XOp_StoreI, 0).End();
    auto bytes = a.Build();
    return std::string(bytes.begin(), bytes.end());
}

class FileMgrScope {
public:
    FileMgrScope() : mPrevious(gFileMgr) { gFileMgr = &mMgr; }
    ~FileMgrScope() { gFileMgr = mPrevious; }

private:
    GSimpleFileMgr mMgr;
    GFileMgr* mPrevious;
};

TEST_F(Engine, LoadsByNameThroughTheFileManager) {
    TempDir dir;
    FileMgrScope files;
    dir.Write("room.vxl", Image(1));
    dir.Write("HALL.VXL", Image(2));
    dir.Write("empty.vxl", "");
    const std::string room = dir / "room";

    bool missing = true;
    int h = mVexil->LoadProgram(room.c_str(), 0, &missing);
    ASSERT_NE(h, -1);
    EXPECT_FALSE(missing);
    EXPECT_EQ(mVexil->GetProgram(h)->GetName(), room);
    // Found again in other letter case, and with its extension, without reading a file.
    std::remove((dir / "room.vxl").c_str());
    EXPECT_EQ(mVexil->LoadProgram((dir / "ROOM").c_str()), h);
    EXPECT_EQ(mVexil->FindProgram((room + ".vxl").c_str()), h);

    // A name with the extension in capitals reads that file; no second extension.
    int hall = mVexil->LoadProgram((dir / "HALL.VXL").c_str());
    ASSERT_NE(hall, -1);
    EXPECT_EQ(mVexil->GetProgram(hall)->GetName(), dir / "HALL");

    EXPECT_EQ(mVexil->LoadProgram((dir / "nowhere").c_str(), 0, &missing), -1);
    EXPECT_TRUE(missing);
    EXPECT_EQ(mVexil->LoadProgram((dir / "empty").c_str(), 0, &missing), -1);
    EXPECT_FALSE(missing);

    ASSERT_NE(mVexil->CallFunction(h, nullptr, nullptr, nullptr, 2), -1);
    EXPECT_EQ(XVexilToInt(Var(h, 0)), 1);
    ASSERT_NE(mVexil->CallFunction(hall, "EVAL$", nullptr, nullptr, 2), -1);
    EXPECT_EQ(XVexilToInt(Var(hall, 0)), 2);
}

TEST_F(Engine, CallModesAndFailures) {
    VexilAssembler a;
    Imports(a);
    a.Variable("n$", XVexilType_Int, 0);
    a.Function("first$");
    a.Op(XOp_PushI, 1).Op(XOp_StoreI, 0).End();
    a.Function("");
    a.Op(XOp_PushI, 2).Op(XOp_StoreI, 0).End();
    int prog = Build(a);
    EXPECT_TRUE(mVexil->HasFunction(prog, nullptr));
    EXPECT_TRUE(mVexil->HasFunction(prog, "FIRST$"));
    EXPECT_FALSE(mVexil->HasFunction(prog, "none$"));
    EXPECT_EQ(mVexil->GetFunctionCount(prog), 2);
    EXPECT_STREQ(mVexil->GetFunctionName(prog, 0), "first$");
    EXPECT_EQ(mVexil->GetFunctionName(prog, 1), nullptr);

    // Mode 0 queues until the layer's update.
    GNotification done(&mDone, 7);
    int id = mVexil->CallFunction(prog, "first$", &done, nullptr, XVexilEngine::kQueue);
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 0);
    Frame();
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 1);
    EXPECT_EQ(mDone.codes, std::vector<int>{7});
    // Idle machines are reused only once more than four exist.
    int again = mVexil->CallFunction(prog, "first$", nullptr, nullptr, XVexilEngine::kRunToYield);
    EXPECT_NE(again & 0xFFFF, id & 0xFFFF);

    // Unknown functions and programs fail at once and still post the completion.
    GNotification failed(&mDone, 8);
    EXPECT_EQ(mVexil->CallFunction(prog, "missing$", &failed, nullptr, 0), -1);
    EXPECT_EQ(mVexil->CallFunction(0x7FFF, nullptr, &failed, nullptr, 0), -1);
    mEngineObject.DeliverNotifications();
    EXPECT_EQ(mDone.codes, (std::vector<int>{7, 8, 8}));
}

TEST_F(Engine, FailedLoadsAreReportedAndDoNotPoisonTheNext) {
    VexilAssembler bad;
    bad.Import("Unknown", XVexilType_Void, {});
    bad.Function("main$");
    bad.End();
    EXPECT_EQ(Build(bad, "bad"), -1);
    EXPECT_EQ(mVexil->GetReporter().mErrors, 0u); // reset after the failure
    EXPECT_EQ(mVexil->FindProgram("bad"), -1);

    auto text = std::string("not an image at all, just some words to compile");
    EXPECT_FALSE(
        mVexil->CheckSyntax(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_TRUE(mVexil->GetReporter().mPrintInfos);

    VexilAssembler good;
    good.Function("main$");
    good.End();
    EXPECT_NE(Build(good, "good"), -1);
}

TEST_F(Engine, CountsLeftOnTheReporterFailNoSoundLoad) {
    // A plain reporter's reset keeps its counts, and a save may restore counts: neither may
    // fail a later load or compilation that reports nothing itself.
    auto stale = std::make_unique<ZReporter>();
    stale->mErrors = 1;
    stale->mFatals = 2;
    ZReporter* reporter = stale.get();
    mVexil->SetUserReporter(std::move(stale));
    std::string image = Image(5);
    EXPECT_NE(mVexil->BuildProgram("image", reinterpret_cast<const std::uint8_t*>(image.data()),
                                   image.size()),
              -1);
    std::string source = "symbols{int rc$;}code{eval$(){rc$=1;}}";
    const auto* text = reinterpret_cast<const std::uint8_t*>(source.data());
    EXPECT_NE(mVexil->BuildProgram("source", text, source.size()), -1);
    EXPECT_TRUE(mVexil->CheckSyntax(text, source.size()));

    // A load that does report an error still fails, and the next sound one still loads.
    std::string bad = "code{f$(){ x$ = 1; }}";
    EXPECT_EQ(
        mVexil->BuildProgram("bad", reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()),
        -1);
    EXPECT_GT(reporter->mErrors, 1u);
    EXPECT_NE(mVexil->BuildProgram("again", text, source.size()), -1);
}

TEST_F(Engine, ProgramSlotsAreReusedOnlyFromTwentyAndNeverUnderARunningMachine) {
    VexilAssembler runner;
    runner.Function("main$");
    runner.Op(XOp_Yield).End();
    auto runnerBytes = runner.Build();
    int first = mVexil->BuildProgram("p0", runnerBytes.data(), runnerBytes.size());
    ASSERT_NE(mVexil->CallFunction(first, nullptr, nullptr, nullptr, 1), -1);
    mVexil->DeactivateProgram(first); // deactivated, but its machine still runs it

    std::vector<int> handles;
    for (int i = 1; i < 20; ++i) {
        int h = mVexil->BuildProgram(("p" + std::to_string(i)).c_str(), runnerBytes.data(),
                                     runnerBytes.size());
        handles.push_back(h);
        if (i < 19)
            mVexil->DeactivateProgram(h);
    }
    EXPECT_EQ(mVexil->GetProgramSlotCount(), 20u);
    int next = mVexil->BuildProgram("p20", runnerBytes.data(), runnerBytes.size());
    EXPECT_EQ(mVexil->GetProgramSlotCount(), 20u);
    EXPECT_EQ(next & 0xFFFF, 1);             // slot 0 still has a machine on it
    EXPECT_EQ(next >> 16, handles[0] >> 16); // the slot's program keeps its id
    Frame();                                 // the machine on slot 0 finishes with its image intact
    std::vector<int> running;
    mVexil->ListMachines(running);
    EXPECT_TRUE(running.empty());
}

TEST_F(Engine, AReusedProgramSlotHoldsOnlyItsNewScript) {
    // Past twenty programs the slots, their tables and image objects are used again: each
    // build must see nothing of the script the slot held before, whatever its shape.
    struct Shape {
        std::string (*source)(int value);
        std::size_t functions, variables, rc; // rc: index of the variable set to the value
        const char* first;
    };
    const Shape shapes[] = {
        {[](int v) {
             return "symbols{string s$ = \"abc\"; int rc$;}code{f$(){rc$=" + std::to_string(v) +
                    ";} export g$(){s$=\"x\";}}";
         },
         2, 2, 1, "f$"},
        {[](int v) { return "symbols{int rc$;}code{eval$(){rc$=" + std::to_string(v) + ";}}"; }, 1,
         1, 0, "eval$"},
        {[](int v) { return Image(v); }, 1, 1, 0, "eval$"},
    };
    VexilAssembler unbound; // reads, but names a function the game does not have
    unbound.Import("Unknown", XVexilType_Void, {});
    unbound.Function("main$");
    unbound.End();
    for (int i = 0; i < 45; ++i) {
        const Shape& shape = shapes[i % 3];
        const std::string bytes = shape.source(i);
        const std::string name = "p" + std::to_string(i);
        const int handle = mVexil->BuildProgram(
            name.c_str(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ASSERT_NE(handle, -1) << i;
        EXPECT_EQ(mVexil->GetFunctionCount(handle), static_cast<int>(shape.functions)) << i;
        EXPECT_STREQ(mVexil->GetFunctionName(handle, 0), shape.first) << i;
        EXPECT_EQ(mVexil->GetProgram(handle)->mVariables.size(), shape.variables) << i;
        ASSERT_NE(
            mVexil->CallFunction(handle, nullptr, nullptr, nullptr, XVexilEngine::kRunToCompletion),
            -1)
            << i;
        EXPECT_EQ(XVexilToInt(Var(handle, static_cast<int>(shape.rc))), i) << i;
        mVexil->DeactivateProgram(handle);
        // A program that fails between them fails alone.
        if (i % 7 == 6) {
            EXPECT_EQ(Build(unbound, "unbound"), -1);
        }
    }
    EXPECT_EQ(mVexil->GetProgramSlotCount(), 20u);
}

TEST_F(Engine, StaleAndUnknownWaitCodesAreIgnored) {
    VexilAssembler a;
    Imports(a);
    std::uint32_t s = a.String("x");
    a.Function("main$");
    a.Op(XOp_BeginWait).Op(XOp_PushS, s).Op(XOp_GetString).Call(kHold).Op(XOp_Pop);
    a.Op(XOp_EndWait).End();
    int prog = Build(a);
    int one = mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(Stubs().kept.size(), 1u);
    GNotification firstWait = Stubs().kept[0];
    mVexil->StopMachine(one); // the slot stays in use until its code arrives
    mEngineObject.PostNotify(firstWait);
    mEngineObject.DeliverNotifications();

    int two = mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(Stubs().kept.size(), 2u);
    EXPECT_EQ(Stubs().kept[1].m_Code & 0xFFFF, firstWait.m_Code & 0xFFFF); // same slot
    EXPECT_NE(Stubs().kept[1].m_Code, firstWait.m_Code);                   // new generation
    XVexilMachine* m = mVexil->GetMachine(two);
    mVexil->OnNotify(firstWait.m_Code); // a late duplicate of the first use
    mVexil->OnNotify(0x0000FFFF);       // a slot that does not exist
    EXPECT_TRUE(m->IsWaiting());
    mVexil->OnNotify(Stubs().kept[1].m_Code);
    EXPECT_EQ(m->GetState(), XVexilMachine::kIdle);
}

TEST_F(Engine, WaitsOfASaveResumeNothingAfterReload) {
    VexilAssembler a;
    Imports(a);
    std::uint32_t s = a.String("x");
    a.Function("main$");
    a.Op(XOp_BeginWait).Op(XOp_PushS, s).Op(XOp_GetString).Call(kHold).Op(XOp_Pop);
    a.Op(XOp_EndWait).Op(XOp_PushS, s).Op(XOp_GetString).Call(kNote).Op(XOp_Pop).End();
    int prog = Build(a);
    int id = mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(Stubs().kept.size(), 1u);
    auto saved = mVexil->SaveNotifies();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].mIsUsed);

    // A new engine restored from the save: the old machine is gone from its view.
    auto restored = std::make_unique<XVexilEngine>(2, 2, StubExports());
    EXPECT_TRUE(restored->LoadNotifies(saved));
    restored->OnNotify(Stubs().kept[0].m_Code);
    EXPECT_TRUE(restored->SaveNotifies()[0].mIsUsed == false);
    EXPECT_TRUE(Stubs().notes.empty());
    EXPECT_TRUE(mVexil->GetMachine(id)->IsWaiting());

    // The same engine reloading its own save detaches the machine as well.
    EXPECT_TRUE(mVexil->LoadNotifies(saved));
    mVexil->OnNotify(Stubs().kept[0].m_Code);
    EXPECT_TRUE(Stubs().notes.empty());

    // Counts that cannot be 16-bit slot indexes are refused.
    std::vector<XVexilEngine::NotifySlotState> huge(XVexilEngine::kMaxNotifySlots + 1);
    EXPECT_FALSE(mVexil->LoadNotifies(huge));
    EXPECT_EQ(mVexil->SaveNotifies().size(), 1u);
}

// A condition or expression runs on no layer: only its caller's step runs it, and a layer's
// update leaves it alone.
TEST_F(Engine, AnUnhostedMachineRunsOnlyWhenItsCallerStepsIt) {
    VexilAssembler a;
    a.Variable("n$", XVexilType_Int, 0);
    a.Function("set$");
    a.Op(XOp_PushI, 1).Op(XOp_StoreI, 0).End();
    a.Function("wait$");
    a.Op(XOp_Yield).Op(XOp_PushI, 2).Op(XOp_StoreI, 0).End();
    const int prog = Build(a);

    GNotification done(&mDone, 3);
    const int id = mVexil->CallFunction(prog, "set$", &done, nullptr, XVexilEngine::kStartUnhosted);
    XVexilMachine* machine = mVexil->GetMachine(id);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->GetHost(), nullptr);
    Frame();
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 0);
    EXPECT_EQ(machine->Step(), XVexilMachine::kReturn);
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 1);
    mEngineObject.DeliverNotifications();
    EXPECT_EQ(mDone.codes, std::vector<int>{3});

    // One that yields goes no further on the layer's updates; its caller stops it.
    const int waiting = mVexil->CallFunction(prog, "wait$", nullptr, nullptr, 3);
    machine = mVexil->GetMachine(waiting);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->Step(), XVexilMachine::kYield);
    Frame();
    Frame();
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 1);
    mVexil->StopMachine(waiting);
    EXPECT_EQ(machine->GetState(), XVexilMachine::kIdle);
    EXPECT_EQ(mVexil->CallFunction(prog, "missing$", nullptr, nullptr, 3), -1);
}

TEST_F(Engine, ReleaseStopsMachinesByHost) {
    VexilAssembler a;
    a.Function("main$");
    a.Op(XOp_Yield).End();
    auto bytes = a.Build();
    int p1 = mVexil->BuildProgram("one", bytes.data(), bytes.size());
    int p2 = mVexil->BuildProgram("two", bytes.data(), bytes.size());
    ParentControl other;
    other.Activate();
    GNotification done(&mDone, 5);
    mVexil->CallFunction(p1, nullptr, &done, &mLayer, 0);
    mVexil->CallFunction(p2, nullptr, nullptr, &other, 0);
    std::vector<ParentControl*> release = {&other};
    mVexil->ReleaseAllPrograms(&release, nullptr);
    EXPECT_EQ(mVexil->FindProgram("two"), -1);
    EXPECT_NE(mVexil->FindProgram("one"), -1);
    mVexil->ReleaseAllPrograms(nullptr, nullptr);
    EXPECT_EQ(mVexil->FindProgram("one"), -1);
    mEngineObject.DeliverNotifications();
    EXPECT_EQ(mDone.codes, std::vector<int>{5}); // stopped machines still complete
}

// A load replaces the layers before the script engine: machines whose host layer is already
// gone are stopped without touching it.
TEST_F(Engine, AMachineWhoseHostIsGoneStopsWithoutTouchingIt) {
    VexilAssembler a;
    a.Function("main$");
    a.Op(XOp_Yield).End();
    auto bytes = a.Build();
    const int program = mVexil->BuildProgram("held", bytes.data(), bytes.size());
    auto host = std::make_unique<ParentControl>();
    host->Activate();
    GNotification done(&mDone, 7);
    mVexil->CallFunction(program, nullptr, &done, host.get(), 0);
    host.reset();
    mVexil->ReleaseAllPrograms(nullptr, nullptr);
    EXPECT_EQ(mVexil->FindProgram("held"), -1);
    mEngineObject.DeliverNotifications();
    EXPECT_EQ(mDone.codes, std::vector<int>{7});
}

} // namespace
