// Controls, parent controls and hook controls: who gets a click, what a change in the middle
// of a walk does, what a move invalidates, and what a destroyed control leaves behind.
#include "app/ui/hook_control.h"
#include "engine/core/ui_hooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Collects what the probes and handlers were asked, in order, so a test can compare the whole
// route of an event with a list of strings. A probe's answer decides whether the walk over the
// children stops there or goes on to the next child and then to the handlers. The log is shared by
// the tests: the ControlsTest fixture clears it in SetUp, and a test without that fixture has to
// clear it itself.
std::vector<std::string> gLog;

// A control that notes every click and message and answers as told.
class Probe : public Control {
public:
    Probe(std::string name, const GRect& rect, bool answer = true)
        : Control(rect), mName(std::move(name)), mAnswer(answer) {
        // Probes show themselves at once, because a hidden control contains no point and would get
        // no clicks.
        Show(true);
    }
    bool OnClick(GPoint, int) override {
        gLog.push_back(mName + " click");
        // The callback runs in the middle of the parent's walk, after the click is logged. It may
        // delete other controls but not this probe, whose mAnswer is read afterwards.
        if (mOnClick)
            mOnClick();
        return mAnswer;
    }
    bool OnKeyDown(int key, int) override {
        gLog.push_back(mName + " key " + std::to_string(key));
        return mAnswer;
    }
    void OnMessage(int id) override { gLog.push_back(mName + " message " + std::to_string(id)); }
    void OnUpdate(int time) override { gLog.push_back(mName + " update " + std::to_string(time)); }
    std::string mName;
    bool mAnswer;
    std::function<void()> mOnClick;
};

class Handler : public EventHandler {
public:
    bool OnClick(GPoint, int) override {
        gLog.push_back("handler click");
        return true;
    }
    bool OnKeyDown(int, int) override {
        gLog.push_back("handler key");
        return true;
    }
};

// Records what controls add to the dirty region.
class DirtyHooks : public GUIHooks {
public:
    // Registers itself for the whole process and the destructor installs null, not a former hook,
    // so only one may live at a time.
    DirtyHooks() { InstallUIHooks(this); }
    ~DirtyHooks() override { InstallUIHooks(nullptr); }
    void InvalidateRect(const GRect& r) override { mRects.push_back(r); }
    std::vector<GRect> mRects;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        parent.Show(true);
        parent.Activate();
    }
    // As a fixture member it outlives the controls local to a test body, which leave its lists as
    // they are destroyed.
    ParentControl parent{GRect(0, 0, 200, 200)};
};

} // namespace

TEST_F(ControlsTest, ClicksGoToTheFirstChildUnderThePointThenFallThrough) {
    Probe front("front", GRect(10, 10, 100, 100), false);
    Probe back("back", GRect(50, 50, 150, 150), true);
    Probe outside("outside", GRect(250, 250, 300, 300));
    Handler handler;
    parent.AddChildBack(&front);
    parent.AddChildBack(&back);
    parent.AddChildBack(&outside);
    parent.AddEventHandler(&handler);
    // AddChildBack appends, so front is asked before back. At (60, 60) front declines and back
    // takes the click, so the handler is not reached; at (20, 20) only front is hit, and the click
    // falls through to the handler.
    const struct {
        GPoint point;
        bool sparse;
        std::vector<std::string> log;
        bool taken;
    } cases[] = {
        {{60, 60}, false, {"front click", "back click"}, true},
        {{20, 20}, false, {"front click", "handler click"}, true},
        {{160, 20}, false, {"handler click"}, true},
        {{100, 100}, false, {"back click"}, true}, // right and bottom edges are outside
        {{260, 260}, false, {}, false},            // outside the parent: nobody, not even handlers
        {{260, 260}, true, {"outside click"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " sparse " << c.sparse);
        gLog.clear();
        parent.mSparseRects = c.sparse;
        EXPECT_EQ(parent.OnClick(c.point, 0), c.taken);
        EXPECT_EQ(gLog, c.log);
        // Holds for every row because the sparse row is the one that can find the child lying
        // outside the parent.
        EXPECT_EQ(parent.FindControlAt(c.point) == &outside, c.sparse);
    }
}

TEST_F(ControlsTest, ChangesMadeDuringAWalkWaitUntilItEnds) {
    Probe first("first", GRect(0, 0, 100, 100), false);
    Probe second("second", GRect(0, 0, 100, 100), false);
    Probe added("added", GRect(0, 0, 100, 100), true);
    parent.AddChildBack(&first);
    parent.AddChildBack(&second);
    // The first child removes itself and adds another from inside its own click. The second child
    // is still asked and the new one is not, although AddChild puts it at the front of the list.
    first.mOnClick = [&] {
        parent.RemoveChild(&first);
        parent.AddChild(&added);
    };
    EXPECT_FALSE(parent.OnClick(GPoint(5, 5), 0));
    EXPECT_EQ(gLog, (std::vector<std::string>{"first click", "second click"}));
    ASSERT_EQ(parent.GetChildren().GetCount(), 2);
    EXPECT_EQ(parent.GetChildren().GetAt(0), &added);
    EXPECT_EQ(parent.GetChildren().GetAt(1), &second);
}

TEST_F(ControlsTest, KeysReachChildrenWithoutHitTestThenHandlers) {
    // This rectangle lies wholly outside the parent, so a hit test would have kept the key from
    // the child.
    Probe child("child", GRect(500, 500, 600, 600), false);
    Handler handler;
    parent.AddChild(&child);
    parent.AddEventHandler(&handler);
    EXPECT_TRUE(parent.OnKeyDown(65, 0));
    EXPECT_EQ(gLog, (std::vector<std::string>{"child key 65", "handler key"}));
}

TEST_F(ControlsTest, ADestroyedControlLeavesItsParentsLists) {
    auto* doomed = new Probe("doomed", GRect(0, 0, 10, 10), false);
    Probe other("other", GRect(0, 0, 10, 10), false);
    parent.AddChildBack(doomed);
    parent.AddChildBack(&other);
    parent.AddBroadcastTarget(doomed);
    delete doomed;
    EXPECT_EQ(parent.GetChildren().GetCount(), 1);
    EXPECT_EQ(parent.GetBroadcastTargets().GetCount(), 0);
    // Destroyed during a walk: the walk goes on past its slot.
    Probe killer("killer", GRect(0, 0, 10, 10), false);
    auto* victim = new Probe("victim", GRect(0, 0, 10, 10), true);
    parent.AddChild(victim);
    // AddChild puts each new child in front, so the order is killer, victim, other. The victim
    // would answer true, so the false result also proves that it was not asked.
    parent.AddChild(&killer);
    killer.mOnClick = [&] { delete victim; };
    EXPECT_FALSE(parent.OnClick(GPoint(1, 1), 0));
    EXPECT_EQ(gLog, (std::vector<std::string>{"killer click", "other click"}));
    EXPECT_EQ(parent.GetChildren().GetCount(), 2);
    // A parent that goes first leaves no back-link behind.
    {
        ParentControl shortLived;
        shortLived.AddChild(&other);
    }
    // The one link left is to the fixture's parent, where the control was added earlier.
    EXPECT_EQ(other.mListedBy.size(), 1u);
}

TEST(ControlRect, SmallMovesInvalidateOneUnionAndFarMovesTwoRectangles) {
    DirtyHooks hooks;
    Control c(GRect(10, 10, 50, 50));
    c.Show(true);
    // Each step starts where the one before ended. Moving from (10, 10, 50, 50) to (12, 12, 52,
    // 52) overlaps, so one rectangle covering both is added; the jump to 300 adds the old and the
    // new place separately.
    const struct {
        GRect to;
        std::vector<GRect> dirty;
    } cases[] = {
        {GRect(12, 12, 52, 52), {GRect(10, 10, 52, 52)}},
        {GRect(300, 300, 340, 340), {GRect(12, 12, 52, 52), GRect(300, 300, 340, 340)}},
        {GRect(300, 300, 340, 340), {}}, // the same rectangle: nothing
    };
    for (const auto& step : cases) {
        hooks.mRects.clear();
        c.SetRect(step.to);
        EXPECT_EQ(hooks.mRects, step.dirty);
    }
    // Hidden, or with the unset rectangle, a control adds nothing and contains nothing.
    Control unset;
    unset.Show(true);
    hooks.mRects.clear();
    unset.Invalidate();
    EXPECT_TRUE(hooks.mRects.empty());
    EXPECT_FALSE(unset.ContainsPoint(GPoint(639, 479)));
    c.Hide();
    // (310, 310) lies inside the last rectangle, so being hidden is what makes the answer false.
    EXPECT_FALSE(c.ContainsPoint(GPoint(310, 310)));
}

TEST(HookControls, BroadcastsReachEveryStackedHookBottomFirstOthersOnlyTheTop) {
    gLog.clear();
    StackedHookControl holder(GRect(0, 0, 100, 100));
    holder.Show(true);
    holder.Activate();
    Probe a("a", GRect(0, 0, 10, 10)), b("b", GRect(0, 0, 10, 10)), c("c", GRect(0, 0, 10, 10));
    holder.PushHook(&a);
    holder.PushHook(&b);
    holder.PushHook(&c);
    EXPECT_FALSE(a.IsActive());
    EXPECT_TRUE(c.IsActive());
    gLog.clear();
    holder.HandleMessage(RefHolder<UIMessage>(new UIMessage(1125)));
    holder.HandleMessage(CreateTimeMessage(kMsgUpdate, 7));
    EXPECT_EQ(gLog, (std::vector<std::string>{"a message 1125", "b message 1125", "c message 1125",
                                              "c update 7"}));
    // The hook's area stands for the holder's; input goes to the hook.
    EXPECT_TRUE(holder.ContainsPoint(GPoint(5, 5)));
    // The hook covers 10 x 10 of the holder's 100 x 100, so (50, 50) is outside while a hook is up
    // and inside again once the stack is empty.
    EXPECT_FALSE(holder.ContainsPoint(GPoint(50, 50)));
    EXPECT_EQ(holder.FindControlAt(GPoint(5, 5)), &c);
    // Two pops take off c and then b, and the uncovered hook is made active again.
    holder.PopHook();
    holder.PopHook();
    EXPECT_EQ(holder.GetHook(), &a);
    EXPECT_TRUE(a.IsActive());
    holder.PopHook();
    EXPECT_EQ(holder.GetHook(), nullptr);
    EXPECT_TRUE(holder.ContainsPoint(GPoint(50, 50)));
}
