// Autoscripts: the reader's node table, the interpreter on a prop and an actor against a
// seeded generator and a stepped layer clock, and stopping with its clean-up.
#include "app/anim/anim_gas_prop.h"
#include "engine/core/ventrix.h"
#include "tests/app/autoscript_fixture.h"
#include "tests/app/log_host.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>

namespace {

// The node list as text: one word group per node.
std::string Describe(const AutoScript& script, RecordingHost& host) {
    // Nodes are joined by " / ". An animation prints as name, chance in percent, T or F for
    // moving, and register number, so a bare ANIM WAVE comes out as "WAVE 100 F -1", where -1
    // means the line named no register.
    std::string out;
    auto anim = [&](const AnimNode* a) {
        return host.AnimationName(a->mhAnim) + " " + std::to_string(a->mRandFreq) +
               (a->mbAllowMove ? " T " : " F ") + std::to_string(a->mReg);
    };
    // The list is a ring that starts and ends at the header node. Comparing with the header is
    // what stops the walk, and an empty script gives an empty string.
    for (ScrNode* n = script.GetHeader()->mpNext; n != script.GetHeader(); n = n->mpNext) {
        if (!out.empty())
            out += " / ";
        switch (n->mNodeType) {
        case kNodeAnim:
            out += "ANIM " + anim(static_cast<AnimNode*>(n));
            break;
        case kNodeOneOf: {
            auto* set = static_cast<OneOfNode*>(n);
            out += "ONEOF" + std::to_string(set->mNumNodes);
            // Unlike the outer ring, the animations of one set form a chain that ends in null.
            // They are printed in chain order, which puts the animation read last first.
            for (AnimNode* a = set->mpNodeList; a != nullptr; a = static_cast<AnimNode*>(a->mpNext))
                out += " [" + anim(a) + "]";
            break;
        }
        case kNodeWait: {
            auto* w = static_cast<WaitNode*>(n);
            out += "WAIT " + std::to_string(w->mTimerMin) + " " + std::to_string(w->mTimerMax) +
                   " " + std::to_string(w->mRandFreq);
            break;
        }
        case kNodeIf: {
            auto* i = static_cast<IfNode*>(n);
            // The comparison prints as its stored number: the expected texts below have 0 for ">"
            // and 1 for "=". A jump whose label was not found has a null target and is marked
            // unresolved.
            out += "IF " + std::to_string(i->mReg) + " " + std::to_string(i->mCmp) + " " +
                   std::to_string(i->mVal) + " " + i->msLabel + (i->mpTarget ? "" : " unresolved");
            break;
        }
        case kNodeGoto:
            out += "GOTO " + static_cast<GotoNode*>(n)->msLabel;
            break;
        case kNodeLabel:
            out += "LABEL " + static_cast<LabelNode*>(n)->msLabel;
            break;
        case kNodeSet:
        case kNodeInc:
        case kNodeDec: {
            auto* m = static_cast<MathNode*>(n);
            // The three arithmetic nodes share one class and differ only in their type number, so
            // the word has to come from mNodeType.
            out += std::string(n->mNodeType == kNodeSet   ? "SET "
                               : n->mNodeType == kNodeInc ? "INC "
                                                          : "DEC ") +
                   std::to_string(m->mReg) + " " + std::to_string(m->mVal);
            break;
        }
        case kNodeChooseWalk:
            out += "CHOOSEWALK";
            for (const std::string& p : static_cast<ChooseWalkNode*>(n)->mlPositions)
                out += " " + p;
            break;
        case kNodeNewIdle:
            out += "NEWIDLE " + static_cast<NewIdleNode*>(n)->msPos;
            break;
        case kNodeLookAt: {
            auto* l = static_cast<LookAtNode*>(n);
            out += "LOOKAT " + l->mNoun + " " + l->mLookSpec + " " +
                   std::to_string(static_cast<int>(l->mDuration));
            break;
        }
        default:
            // A type without a case of its own prints as its number, so an unexpected node shows
            // up as a mismatch instead of vanishing from the text.
            out += "#" + std::to_string(n->mNodeType);
        }
    }
    return out;
}

} // namespace

TEST_F(AutoScriptTest, ReaderTurnsLinesIntoNodesRegistersAndLabels) {
    // Sixteen different letters ask for sixteen registers. The case that uses this text expects
    // the first fifteen lines, registers 0 to 14, as nodes and the sixteenth to fail the read.
    std::string sixteen;
    for (char c = 'A'; c <= 'P'; ++c)
        sixteen += std::string("SET ") + c + "\n";
    // Registers are numbered by first use and not by letter: in "ANIM WAVE T 50 B" the B becomes
    // register 0. ONEOF lines collect into one set until another node comes between them; WHENNEAR
    // makes no node, so it does not split a set. The last case shows a long line being cut: "ANIM
    // " and 594 letters are 599 characters.
    const struct {
        std::string text;
        // Passed on to Make. The same line can depend on it: "WHENNEAR BOB 5 X" fails with it set
        // and loads without it.
        bool restricted;
        bool ok;
        // Checked for failed reads too, because the nodes made before the error stay in the list.
        // The node of the failing line itself can be among them, as with "CHOOSEWALK ( A B )".
        std::string nodes;
    } cases[] = {
        {"ANIM WAVE 50", true, true, "ANIM WAVE 100 F -1"},
        {"ANIM WAVE T 50 B", true, true, "ANIM WAVE 50 T 0"},
        {"ANIM WAVE F TRUE 30", true, true, "ANIM WAVE 30 T -1"},
        {"anim wave // a comment\n// only a comment\n\n , \t", true, true, "ANIM WAVE 100 F -1"},
        {"ONEOF A\nONEOF B 5", true, true, "ONEOF2 [B 100 F -1] [A 100 F -1]"},
        {"ONEOF A\nLABEL X\nONEOF B", true, true,
         "ONEOF1 [A 100 F -1] / LABEL X / ONEOF1 [B 100 F -1]"},
        {"ONEOF A\nWHENNEAR BOB 5 X CRATE\nONEOF B", true, true,
         "ONEOF2 [B 100 F -1] [A 100 F -1]"},
        // INC borrows the first free register without taking its letter: Y gets it.
        {"INC X\nSET Y 1\nIF X > 0 L\nLABEL L", true, true,
         "INC 0 0 / SET 0 1 / IF 1 0 0 L / LABEL L"},
        {"IF B = 1 L1\nGOTO NOWHERE", true, true, "IF 0 1 1 L1 unresolved / GOTO NOWHERE"},
        {sixteen, true, false,
         "SET 0 0 / SET 1 0 / SET 2 0 / SET 3 0 / SET 4 0 / SET 5 0 / SET 6 0 / SET 7 0 / "
         "SET 8 0 / SET 9 0 / SET 10 0 / SET 11 0 / SET 12 0 / SET 13 0 / SET 14 0"},
        {"WAIT\nWAIT 5\nWAIT 2 4 50", true, true, "WAIT 1 0 100 / WAIT 5 0 100 / WAIT 2 4 50"},
        {"ANIM A\nWALKTO DOOR\nANIM B", true, false, "ANIM A 100 F -1"},
        {"WHENNEAR BOB 5 X", true, false, ""},
        {"WHENNEAR BOB 5 X", false, true, ""},
        {"CHOOSEWALK ( A B )", false, false, "CHOOSEWALK A B"},
        {"CHOOSEWALK ( )\nANIM A", false, false, ""},
        {"CHOOSEWALK ( A B C )\nCHOOSEWALK A B C )", false, false, "CHOOSEWALK A B C"},
        {"NEWIDLE sit\nNEWIDLE STAND.GAS", false, true, "NEWIDLE SIT.GAS / NEWIDLE STAND.GAS"},
        {"LOOKAT BOB\nLOOKAT BOB AB", false, false, "LOOKAT BOB E 2 / LOOKAT BOB AB 2"},
        {"USE CLEARMOOD\nUSE BOGUS", false, false, ""},
        {"GOTO", true, false, ""},
        {"LOCATION XYZ", false, false, ""},
        {"DANCE", false, false, ""},
        {"ANIM " + std::string(600, 'N') + "XYZ", true, true,
         "ANIM " + std::string(594, 'N') + " 100 F -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        // Declared before the script that is given its address, so the script is destroyed first.
        TestProp prop;
        auto script = Make(c.text, &prop, c.restricted);
        // Make hands back a script even when the read failed; the outcome is in the fixture's
        // loaded. That is why the node list can be looked at in both cases.
        EXPECT_EQ(loaded, c.ok);
        EXPECT_EQ(Describe(*script, *host), c.nodes);
    }
}

// The lines that carry no words and the list's header are nodes of classes of their own, each
// with its type number (the interpreter goes by the number).
TEST_F(AutoScriptTest, MemberlessNodesAreOfTheirOwnClassesWithTheirTypeNumbers) {
    TestProp prop;
    auto script = Make("LOOP\nSTOPLOOKAT\nCLEARMOOD", &prop, false);
    ASSERT_TRUE(loaded);
    const ScrNode* header = script->GetHeader();
    EXPECT_NE(dynamic_cast<const HdrNode*>(header), nullptr);
    EXPECT_EQ(header->mNodeType, kNodeHdr);
    const struct {
        int type;
        // A plain function pointer is enough, since the lambdas below capture nothing. It lets one
        // table hold a cast to a different class in each row.
        bool (*isOfClass)(const ScrNode*);
    } expected[] = {
        {kNodeLoop, [](const ScrNode* n) { return dynamic_cast<const LoopNode*>(n) != nullptr; }},
        {kNodeStopLookAt,
         [](const ScrNode* n) { return dynamic_cast<const StopLookAtNode*>(n) != nullptr; }},
        {kNodeClearMood,
         [](const ScrNode* n) { return dynamic_cast<const ClearMoodNode*>(n) != nullptr; }},
    };
    const ScrNode* n = header->mpNext;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.type);
        // An assertion rather than an expectation: past the last node the ring leads back to the
        // header, and the checks below would then run on the wrong node.
        ASSERT_NE(n, header);
        EXPECT_EQ(n->mNodeType, e.type);
        EXPECT_TRUE(e.isOfClass(n));
        n = n->mpNext;
    }
    // After the three expected nodes the ring has to be closed, which shows that the reader added
    // nothing else.
    EXPECT_EQ(n, header);
}

TEST_F(AutoScriptTest, AReadErrorNamesFileAndLine) {
    TestProp prop;
    // Read errors go to the error log, which the player's bug report carries.
    TempDir logs;
    LogHost reports(logs.Path());
    SetReportHost(&reports);
    auto script = Make("ANIM A\n\nWALKTO DOOR\nANIM B\n", &prop);
    const std::string log = reports.Read();
    // The report host is a local object, so it is unregistered before it goes out of scope. The
    // log has been read into a string by then.
    SetReportHost(nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_NE(log.find("t.gas, line 3: not allowed for a prop"), std::string::npos) << log;
    // Reading stops at the error: the ANIM B after it is not in the list.
    EXPECT_EQ(Describe(*script, *host), "ANIM A 100 F -1");
}

TEST_F(AutoScriptTest, CleanupLinesFillTheirRecords) {
    TestProp prop;
    // USE lines fill mstCleanup and USETALK lines mstAltCleanup. An interrupt position can be a
    // name with an end animation behind it, or three coordinates; the two IPOS lines cover both
    // forms.
    auto script = Make("USE CLEANUP WAVE STRETCH\nUSE IPOS DOOR END\nUSE SETFLAG DOORFLAG\n"
                       "USETALK IPOS 1 2 3\nUSE NEWIDLE SIT\n",
                       &prop, false);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(script->mbIsComplex);
    EXPECT_TRUE(script->mbAltCleanupExists);
    EXPECT_EQ(script->mstCleanup.mAnimMap.at("WAVE"), "STRETCH");
    EXPECT_EQ(script->mstCleanup.msInterruptPos, "DOOR");
    EXPECT_EQ(host->AnimationName(script->mstCleanup.mhEndAnim), "END");
    // The flag is kept as a number, the one under which the host later records the flag being set.
    EXPECT_EQ(script->mstCleanup.msSetFlag, 5);
    // The file name is brought into the same form as in a NEWIDLE node: upper case, with .GAS
    // added when it is missing.
    EXPECT_EQ(script->mstCleanup.msNewIdle, "SIT.GAS");
    EXPECT_EQ(script->mstAltCleanup.mg3InterruptPos, GVector3(1, 2, 3));
    EXPECT_TRUE(script->mstAltCleanup.mbEndAtIPos);
}

TEST_F(AutoScriptTest, ARegisterBranchPlaysTheHandComputedSchedule) {
    TestProp prop;
    auto script = Make("ANIM A T 50 B\nIF B = 1 L1\nWAIT 2\nLABEL L1\nLOOP", &prop);
    ASSERT_TRUE(loaded);
    // The generator's draws in the script's order: the animation's chance, then, when it was
    // skipped, the wait's chance.
    std::srand(3);
    // The draws are cut to 15 bits to match the script's own, so the schedule does not depend on
    // how large RAND_MAX is. 200 are plenty: a round costs one draw per 1000 ms or two per 2003
    // ms, some 61 in the minute played.
    std::vector<int> draws;
    for (int i = 0; i < 200; ++i)
        draws.push_back(std::rand() & 0x7FFF);
    // Seeded again, so that the script draws the same numbers from the start.
    std::srand(3);
    const int t0 = Now();
    script->Start();
    Play(60000);
    // A played A lasts 1000 ms and its end runs the next step at once; a skipped A costs a
    // millisecond hop (due 2 ms later on a 1 ms clock), then the 2 s wait ends 2001 ms later.
    std::vector<std::string> expected;
    std::size_t d = 0;
    for (int t = t0; t <= t0 + 60000;) {
        // A draw whose last two digits are below 50 plays A, which also sets register B to 1. The
        // IF then jumps over the wait, so such a round uses one draw only.
        if (draws[d++] % 100 < 50) {
            expected.push_back(std::to_string(t) + " anim A move");
            t += 1000;
        } else {
            // The wait uses up a draw even though WAIT 2 has a chance of 100. Without this step
            // the later draws would be read one place off.
            ++d;
            t += 2003;
        }
    }
    EXPECT_EQ(host->mCalls, expected);
    // Keeps the comparison above from passing on a schedule with next to nothing in it.
    EXPECT_GT(expected.size(), 5u);
}

TEST_F(AutoScriptTest, WaitsLastTheirSecondsOfLayerTimeAndStandStillWhenCovered) {
    const struct {
        const char* wait;
        // The second number of WAIT is a spread on top of the first and not an upper limit: WAIT 2
        // 4 lasts 2 plus 0 to 3 seconds.
        int min, spread;
    } cases[] = {{"WAIT 5", 5, 0}, {"WAIT 2 4", 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        host->mCalls.clear();
        TestProp prop;
        auto script = Make(std::string(c.wait) + "\nANIM A\nLOOP", &prop);
        std::srand(5);
        std::vector<int> draws;
        for (int i = 0; i < 4; ++i)
            draws.push_back(std::rand() & 0x7FFF);
        std::srand(5);
        const int t0 = Now();
        script->Start();
        // The first draw goes to the wait's chance, so the length comes from the second. A draw of
        // 7, for example, would give 2 + 7 % 4 = 5 seconds.
        const int seconds = c.spread ? c.min + draws[1] % c.spread : c.min;
        EXPECT_GE(seconds, c.min);
        // Runs up to the last millisecond of the wait: it ends only when more than its length has
        // gone by, so nothing has been called yet.
        Play(seconds * 1000);
        EXPECT_TRUE(host->mCalls.empty());
        // Another layer over the game: the script's clock stands still.
        Layer menu(GetScreenRect());
        menu.Push(0);
        // Longer than either wait, so a clock that ran on under the menu would start A here.
        Play(7000);
        EXPECT_TRUE(host->mCalls.empty());
        menu.Pop();
        // One millisecond after the menu has gone the wait is over. The call's time leaves out the
        // 7000 ms spent covered, since it is layer time as well.
        Play(1);
        EXPECT_EQ(host->mCalls,
                  std::vector<std::string>{std::to_string(t0 + seconds * 1000 + 1) + " anim A"});
        script->Halt();
        // A is still playing at this point; the list is emptied so that the next case starts with
        // no animation running.
        host->mPlaying.clear();
    }
}

TEST_F(AutoScriptTest, ANearTriggerRedirectsOnce) {
    host->mNouns = {{"BOB", 7}, {"CRATE", 8}};
    // The two stand 3 units apart, inside the trigger's 5, so the trigger can fire as soon as the
    // script runs.
    host->mPositions = {{7, GVector3(0, 0, 0)}, {8, GVector3(3, 0, 0)}};
    TestProp prop;
    auto script = Make("WHENNEAR BOB 5 NEAR CRATE\nLABEL TOP\nANIM A\nLOOP\nLABEL NEAR\nANIM B\n"
                       "LOOP",
                       &prop);
    ASSERT_TRUE(loaded);
    script->Start();
    // Animations of 1000 ms start at 0, 1000, 2000 and 3000 ms, which makes four calls. The first
    // is the redirect to NEAR; its LOOP goes back to the top, where the spent trigger lets A play
    // from then on.
    Play(3500);
    ASSERT_EQ(host->mCalls.size(), 4u);
    EXPECT_NE(host->mCalls[0].find("anim B"), std::string::npos);
    for (std::size_t i = 1; i < host->mCalls.size(); ++i)
        EXPECT_NE(host->mCalls[i].find("anim A"), std::string::npos) << host->mCalls[i];
}

TEST_F(AutoScriptTest, ALoopWithoutAWaitingNodeGivesTheGameAMillisecond) {
    TestProp prop;
    auto script = Make("LABEL X\nINC A\nLOOP", &prop);
    ASSERT_TRUE(loaded);
    script->Start();
    // Three nodes a round.
    EXPECT_EQ(script->GetRegister(0), AutoScript::kInstantNodeLimit / 3);
    // Long enough for the millisecond hop, which is due 2 ms later. The log line names a limit of
    // 1000 nodes, so register A stands at 1000 / 3 = 333 after Start and at 666 after the second
    // batch.
    Play(2);
    EXPECT_EQ(script->GetRegister(0), 2 * (AutoScript::kInstantNodeLimit / 3));
    EXPECT_TRUE(engine->HasLog("t.gas: 1000 instructions without a wait"));
}

TEST_F(AutoScriptTest, ChooseWalkNeverRepeatsAPosition) {
    RecordingActor actor(*host);
    auto script = Make("CHOOSEWALK ( A B C )\nLOOP", &actor, false);
    script->Start();
    std::vector<std::string> walks;
    for (int i = 0; i < 60; ++i) {
        // One walk per round: Resume has to lead to exactly one further request, or the last call
        // would not be the walk of this round.
        ASSERT_EQ(host->mCalls.size(), static_cast<std::size_t>(i + 1));
        // The position names are single letters, so the last character of the recorded call is the
        // position.
        walks.push_back(host->mCalls.back().substr(host->mCalls.back().size() - 1));
        // The walker suspends the idle while it walks and resumes it at the end.
        script->Suspend();
        script->Resume();
    }
    for (std::size_t i = 1; i < walks.size(); ++i)
        EXPECT_NE(walks[i], walks[i - 1]);
    for (const char* p : {"A", "B", "C"})
        EXPECT_NE(std::find(walks.begin(), walks.end(), p), walks.end()) << p;
    // Without an actor the walk has nobody to move.
    TestProp prop;
    auto propScript = Make("WALKTO 1 2 3", &prop, false);
    // Placing the script on its header lets a single Step reach the WALKTO without starting the
    // script.
    propScript->mpCurrent = propScript->GetHeader();
    EXPECT_EQ(propScript->Step(0), AutoScript::kStepNoActor);
}

TEST_F(AutoScriptTest, StopFinishesAScriptThatIsNotAnimatingAMillisecondLater) {
    TestProp prop;
    NotifyRecorder stopper;
    auto script = Make("WAIT 10\nLOOP", &prop);
    script->Start();
    Play(100);
    script->Stop(GNotification(&stopper, 9));
    // The stop is handled through the same hop that is due 2 ms later, so after one millisecond
    // the caller has heard nothing yet.
    Play(1);
    EXPECT_TRUE(stopper.mCodes.empty());
    Play(2);
    EXPECT_EQ(stopper.mCodes, std::vector<int>{9});
    EXPECT_EQ(script->mRunning, 0);
    EXPECT_FALSE(script->IsRunning());
    // Stopping a script that does not run lets the caller go on as well.
    script->Stop(GNotification(&stopper, 10));
    // The answer is only queued by Stop. Delivering it without moving the clock shows that no step
    // of the script is needed for it.
    engine->DeliverNotifications();
    EXPECT_EQ(stopper.mCodes, (std::vector<int>{9, 10}));
}

TEST_F(AutoScriptTest, ACleanupFollowsTheMapWalksPlaysTheEndAndNotifies) {
    RecordingActor actor(*host);
    NotifyRecorder done;
    // The clean-up map is followed from the last animation played: WAVE leads to STRETCH and
    // STRETCH to SIT, which has no entry and ends the chain.
    auto script = Make("USE CLEANUP WAVE STRETCH\nUSE CLEANUP STRETCH SIT\nUSE IPOS DOOR END\n"
                       "USE SETFLAG DOORFLAG\nUSE NEWIDLE NAP\nANIM WAVE\nWAIT 1\nLOOP",
                       &actor, false);
    ASSERT_TRUE(loaded);
    script->Start();
    Play(1100); // WAVE has finished; the wait runs
    host->mCalls.clear();
    // The two notifications have different codes so that the test can tell them apart. In this run
    // only the second arrives, once the whole clean-up is over.
    script->BeginCleanup(GNotification(&done, 1), GNotification(&done, 2), false);
    Play(1000);
    // The value 2 marks a clean-up in progress. It is checked after a second because the script's
    // running wait has to end first.
    ASSERT_EQ(script->mRunning, 2);
    Play(2100); // STRETCH, then SIT
    ASSERT_EQ(host->mCalls.size(), 3u);
    EXPECT_NE(host->mCalls[0].find("anim STRETCH"), std::string::npos);
    EXPECT_NE(host->mCalls[1].find("anim SIT"), std::string::npos);
    EXPECT_NE(host->mCalls[2].find("walk DOOR"), std::string::npos);
    // The recording actor only notes the walk and keeps its notification. The clean-up stands
    // still until the test sends it, as if the actor had arrived.
    actor.mWalkNotify.Send();
    Play(1100);
    ASSERT_EQ(host->mCalls.size(), 6u);
    EXPECT_NE(host->mCalls[3].find("anim END"), std::string::npos);
    EXPECT_NE(host->mCalls[4].find("flag 5 on"), std::string::npos);
    EXPECT_NE(host->mCalls[5].find("newidle NAP.GAS"), std::string::npos);
    EXPECT_EQ(done.mCodes, std::vector<int>{2});
    EXPECT_EQ(script->mRunning, 0);
}

TEST_F(AutoScriptTest, ACyclicMapAndAZeroPointEndTheCleanup) {
    RecordingActor actor(*host);
    NotifyRecorder done;
    auto script = Make("USE CLEANUP WAVE STRETCH\nUSE CLEANUP STRETCH WAVE\nUSE IPOS 0 0 0\n"
                       "ANIM WAVE\nWAIT 1\nLOOP",
                       &actor, false);
    script->Start();
    Play(1100);
    host->mCalls.clear();
    script->BeginCleanup(GNotification(), GNotification(&done, 2), false);
    // Time for about twenty animations of a second each, so a clean-up that went round the WAVE
    // and STRETCH cycle would go well past the three calls allowed.
    Play(20000);
    EXPECT_EQ(done.mCodes, std::vector<int>{2});
    EXPECT_LE(host->mCalls.size(), 3u);
    for (const std::string& call : host->mCalls)
        EXPECT_EQ(call.find("walk"), std::string::npos) << call;
}

TEST_F(AutoScriptTest, HaltDuringACleanupResetsItAndSendsNothing) {
    RecordingActor actor(*host);
    NotifyRecorder done;
    auto script = Make("USE CLEANUP WAVE STRETCH\nANIM WAVE\nWAIT 1\nLOOP", &actor, false);
    script->Start();
    Play(1100);
    script->BeginCleanup(GNotification(), GNotification(&done, 2), false);
    Play(1000);
    ASSERT_EQ(script->mRunning, 2);
    script->Halt();
    // Well beyond what was left of the clean-up, so a notification that was merely late would
    // still be noticed.
    Play(5000);
    EXPECT_TRUE(done.mCodes.empty());
    // The clean-up runs on a script object of its own, which Halt has to stop along with the main
    // one.
    EXPECT_FALSE(script->mCleanUpScr->IsRunning());
    EXPECT_EQ(script->mRunning, 0);
}

// An actor of the game that knows no such position: its walk request sends the clean-up's
// wake-up at once, and that one wake-up is all the clean-up gets, so the end animation plays
// to its end before the clean-up ends.
TEST_F(AutoScriptTest, ACleanupWhoseInterruptPositionIsMissingPlaysItsWholeEndAnimation) {
    Actor actor("EGO", ModelObject::kTypeActor, 0, 0);
    NotifyRecorder done;
    auto script =
        Make("USE IPOS NOWHERE END\nUSE SETFLAG DOORFLAG\nANIM WAVE\nWAIT 1\nLOOP", &actor, false);
    ASSERT_TRUE(loaded);
    script->Start();
    Play(1100); // WAVE has finished; the wait runs
    host->mCalls.clear();
    script->BeginCleanup(GNotification(), GNotification(&done, 2), false);
    // The wait has about 900 ms left and the clean-up follows it, so END plays from about 2000 to
    // 3000 ms after the start. The checks fall at 2100 and 2600 ms, during END, and at 3600 ms,
    // after it.
    Play(1000);
    ASSERT_EQ(script->mRunning, 2);
    ASSERT_EQ(host->mCalls.size(), 1u);
    EXPECT_NE(host->mCalls[0].find("anim END"), std::string::npos);
    // A second wake-up from the failed walk would end END early, and the flag would already be set
    // here.
    Play(500);
    EXPECT_EQ(host->mCalls.size(), 1u) << host->mCalls.back();
    EXPECT_TRUE(done.mCodes.empty());
    Play(1000);
    ASSERT_EQ(host->mCalls.size(), 2u);
    EXPECT_NE(host->mCalls[1].find("flag 5 on"), std::string::npos);
    EXPECT_EQ(done.mCodes, std::vector<int>{2});
}

// The fidget manager's walk back to the interrupt position: a position the actor cannot walk
// to lets the waiter go on at once, and only once.
TEST_F(AutoScriptTest, AWalkToAMissingInterruptPositionNotifiesItsWaiterOnce) {
    Actor actor("EGO", ModelObject::kTypeActor, 0, 0);
    NotifyRecorder done;
    auto script = Make("USE IPOS NOWHERE\nANIM WAVE\nLOOP", &actor, false);
    ASSERT_TRUE(loaded);
    script->Start();
    Play(100);
    // The request also stops the running script, which is why mRunning is 0 at the end although
    // the script loops.
    script->WalkToInterruptPos(GNotification(&done, 7), false);
    Play(10);
    EXPECT_EQ(done.mCodes, std::vector<int>{7});
    EXPECT_EQ(script->mRunning, 0);
}

TEST_F(AutoScriptTest, PropRequestsWaitForTheScriptToStop) {
    mDir.Write("a.gas", "ANIM A\nLOOP");
    mDir.Write("b.gas", "ANIM B\nLOOP");
    mDir.Write("c.gas", "ANIM C\nLOOP");
    NotifyRecorder caller;
    AnimGasProp prop("CRATE", 0, 0, "a.gas");
    ASSERT_NE(prop.GetScript(), nullptr);
    const int t0 = Now();
    prop.Start();
    Play(200);
    // "StartPropFidget" on a running script changes nothing.
    prop.Start();
    EXPECT_EQ(host->mCalls.size(), 1u);
    prop.SetScript("b.gas", GNotification(&caller, 1));
    prop.SetScript("c.gas", GNotification(&caller, 2));
    Play(1);
    // Both callers are answered at once, before the script has been switched. The first request
    // stands: the second does not replace the file name that is waiting.
    EXPECT_EQ(caller.mCodes, (std::vector<int>{1, 2}));
    EXPECT_EQ(prop.mpSetFilename, "b.gas");
    Play(1000);
    ASSERT_EQ(host->mCalls.size(), 2u) << testing::PrintToString(host->mCalls);
    EXPECT_EQ(host->mCalls[1], std::to_string(t0 + 1000) + " anim B")
        << "the switch follows the end of A";
    // "ClearPropGAS" completes once the script has stopped.
    prop.StopScript(GNotification(&caller, 3));
    // B started 1000 ms after t0 and the clock is now about 1700 ms past it, so B still plays and
    // the stop is not complete. The next 600 ms take it past B's end at 2000.
    Play(500);
    EXPECT_EQ(caller.mCodes.size(), 2u);
    Play(600);
    EXPECT_EQ(caller.mCodes.back(), 3);
    EXPECT_EQ(prop.GetScript(), nullptr);
    // With the script gone, starting the prop does nothing and no further animation is called.
    prop.Start();
    Play(2000);
    EXPECT_EQ(host->mCalls.size(), 2u) << testing::PrintToString(host->mCalls);
    // Without a script a request completes at once.
    prop.StopFidget(GNotification(&caller, 4));
    Play(1);
    EXPECT_EQ(caller.mCodes.back(), 4);
}
