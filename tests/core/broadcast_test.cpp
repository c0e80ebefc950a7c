/*
 * Drives event handlers and the control that broadcasts to them, and checks the exact order of the
 * calls. Messages enter through HandleMessage, which picks a handler method by the message's kind;
 * a ParentControl passes them on along its target list. Each Recorder appends a line to the shared
 * gLog, and the tests compare the whole log, so it has to be cleared before the part being
 * measured. The tests at the end need no log: they cover the installable UI hooks and the names of
 * the cycle types.
 */
#include "engine/core/cycle_type.h"
#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;

class Recorder : public EventHandler {
public:
    explicit Recorder(std::string name) : mName(std::move(name)) {}
    void OnActivate(int time) override {
        gLog.push_back(mName + " activate");
        // The base runs before the callback, so a callback that changes a target list meets a
        // handler whose own activation is done.
        EventHandler::OnActivate(time);
        if (mOnActivate) {
            mOnActivate();
        }
    }
    void OnDeactivate(int time) override {
        gLog.push_back(mName + " deactivate");
        EventHandler::OnDeactivate(time);
    }
    void OnUpdate(int time) override {
        gLog.push_back(mName + " update " + std::to_string(time));
        if (mOnUpdate) {
            mOnUpdate();
        }
    }
    // Doesn't call the base, so a message logged here goes no further.
    void OnMessage(int id) override { gLog.push_back(mName + " message " + std::to_string(id)); }
    void OnLayerMessage1031(ParentControl*, ParentControl*) override {
        gLog.push_back(mName + " layer");
    }
    void OnScreenChange(GSize size, const GRect& r1, const GRect&) override {
        gLog.push_back(mName + " screen " + std::to_string(size.cx) + " " +
                       std::to_string(r1.right));
    }
    std::string mName;
    // Both callbacks are empty unless a test sets them, and calling an empty std::function throws,
    // hence the checks before each call.
    std::function<void()> mOnUpdate;
    std::function<void()> mOnActivate;
};

// Copies the list in its order so that it can be compared in one step. The pointers are borrowed
// from the control.
std::vector<BroadcastTarget*> Targets(ParentControl& control) {
    std::vector<BroadcastTarget*> out;
    auto& list = control.GetBroadcastTargets();
    for (int i = 0; i < list.GetCount(); ++i) {
        out.push_back(list.GetAt(i));
    }
    return out;
}

class BroadcastTest : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
};

TEST_F(BroadcastTest, ActivateTwiceActivatesOnce) {
    Recorder r("r");
    r.Activate();
    r.Activate();
    EXPECT_TRUE(r.IsActive());
    r.Deactivate();
    r.Deactivate();
    EXPECT_FALSE(r.IsActive());
    EXPECT_EQ(gLog, (std::vector<std::string>{"r activate", "r deactivate"}));
}

TEST_F(BroadcastTest, MessagesReachTheHandlerOfTheirKindOnly) {
    Recorder r("r");
    r.HandleMessage(RefHolder<UIMessage>(new UIMessage(7)));
    // No line is expected for this one: a time message of another kind must not end up in OnUpdate
    // or OnMessage.
    r.HandleMessage(RefHolder<UIMessage>(new UITimeMessage(kMsgMouseCaptureLost, 5)));
    r.HandleMessage(RefHolder<UIMessage>(new UITimeMessage(kMsgUpdate, 33)));
    // Shares its class with the 1031 message below but not its id, so it must not reach the layer
    // handler.
    r.HandleMessage(RefHolder<UIMessage>(new UILayerMessage(1035, nullptr, nullptr)));
    r.HandleMessage(RefHolder<UIMessage>(new UILayerMessage(1031, nullptr, nullptr)));
    r.HandleMessage(RefHolder<UIMessage>(
        new UIScreenChangeMessage(kMsgScreenChange, GSize(800, 600), GRect(0, 0, 800, 600), {})));
    // An empty holder has to be accepted and ignored. Seven messages go in and four lines come
    // out.
    r.HandleMessage(RefHolder<UIMessage>());
    EXPECT_EQ(gLog, (std::vector<std::string>{"r message 7", "r update 33", "r layer",
                                              "r screen 800 800"}));
}

TEST_F(BroadcastTest, BareEventHandlerAnswersFalseToEveryInput) {
    EventHandler h;
    const GPoint p(1, 2);
    // A true answer would mean the input was taken, so a handler that overrides nothing must let
    // each of these pass.
    const bool answers[] = {h.OnLButtonDown(p),   h.OnMButtonDown(p),     h.OnRButtonDown(p),
                            h.OnMouseOver(p),     h.OnLButtonUp(p),       h.OnMButtonUp(p),
                            h.OnRButtonUp(p),     h.OnPollKeys(),         h.OnKeyDown(65, 0),
                            h.OnKeyUp(65, 0),     h.OnChar(65, 0),        h.OnClick(p, 0),
                            h.OnRightClick(p, 0), h.OnMouseMove(p, p, 0), h.OnDragStart(p, p, 0),
                            h.OnDrag(p, p, 0),    h.OnDragEnd(p, 0)};
    for (bool a : answers) {
        EXPECT_FALSE(a);
    }
    EXPECT_NE(EventHandler::sRuntimeClass.FindInstance(static_cast<EventHandler*>(&h)), nullptr);
    EXPECT_NE(BroadcastTarget::sRuntimeClass.FindInstance(static_cast<BroadcastTarget*>(&h)),
              nullptr);
}

TEST_F(BroadcastTest, WalkWithTargetsRemovingThemselvesAndAddingOthers) {
    ParentControl layer;
    // The layer is active before it gets its targets, so each one is activated as it is added.
    // Those lines are cleared below.
    layer.Activate();
    Recorder a("a"), b("b"), c("c"), d("d"), e("e");
    layer.AddBroadcastTargetBack(&a);
    layer.AddBroadcastTargetBack(&b);
    layer.AddBroadcastTargetBack(&c);
    // b leaves and brings d to the front and e to the back; c leaves too.
    b.mOnUpdate = [&] {
        layer.RemoveBroadcastTarget(&b);
        layer.AddBroadcastTarget(&d);
        layer.AddBroadcastTargetBack(&e);
    };
    c.mOnUpdate = [&] { layer.RemoveBroadcastTarget(&c); };
    gLog.clear();
    layer.HandleMessage(CreateTimeMessage(kMsgUpdate, 100));
    // d and e are activated as b adds them, but neither gets update 100, although e joined behind
    // the walk's position. c still has its turn after b has left the list ahead of it.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a update 100", "b update 100", "d activate",
                                              "e activate", "c update 100"}));
    EXPECT_EQ(Targets(layer), (std::vector<BroadcastTarget*>{&d, &a, &e}));

    // Deactivating and activating the layer reaches each remaining target exactly once,
    // even when a target adds another while it is being activated.
    Recorder f("f");
    // a adds f in the middle of the layer's own activation, while the walk over the targets is
    // still under way.
    a.mOnActivate = [&] { layer.AddBroadcastTargetBack(&f); };
    gLog.clear();
    layer.Deactivate();
    layer.Activate();
    // f is activated inside a's callback, before e, and isn't activated again when the walk gets
    // to the end of the list where it now stands.
    EXPECT_EQ(gLog,
              (std::vector<std::string>{"d deactivate", "a deactivate", "e deactivate",
                                        "d activate", "a activate", "f activate", "e activate"}));
    EXPECT_EQ(Targets(layer), (std::vector<BroadcastTarget*>{&d, &a, &e, &f}));
}

TEST_F(BroadcastTest, InactiveControlActivatesTargetsWhenItBecomesActive) {
    ParentControl layer;
    Recorder a("a");
    layer.AddBroadcastTarget(&a);
    // Adding to an inactive control only lists the target; its activation waits for the control's
    // own.
    EXPECT_FALSE(a.IsActive());
    layer.Activate();
    EXPECT_TRUE(a.IsActive());
    layer.RemoveBroadcastTarget(&a);
    EXPECT_FALSE(layer.HasBroadcastTarget(&a));
}

TEST(UIHooks, DefaultsHaveNoAppAndNoLayer) {
    EXPECT_FALSE(HasApp());
    EXPECT_EQ(GetCurrentLayer(), nullptr);
    SendUIMessage(CreateTimeMessage(kMsgSaveStarting, 0)); // goes nowhere

    // Stands in for the application: it hands out its own layer and keeps just the ids of the
    // messages sent to it.
    struct Hooks : GUIHooks {
        ParentControl* GetCurrentLayer() override { return &mLayer; }
        void SendUIMessage(const RefHolder<UIMessage>& m) override { mSent.push_back(m->mId); }
        bool HasApp() override { return true; }
        ParentControl mLayer;
        std::vector<int> mSent;
    } hooks;
    InstallUIHooks(&hooks);
    EXPECT_TRUE(HasApp());
    EXPECT_EQ(GetCurrentLayer(), &hooks.mLayer);
    RefHolder<UIMessage> m = CreateTimeMessage(kMsgActivate, 1234);
    // The kind is checked before the cast below, which is valid only for a time message.
    EXPECT_EQ(m->mKind, 2);
    EXPECT_EQ(static_cast<const UITimeMessage&>(*m).mValue, 1234);
    SendUIMessage(m);
    // Takes the hooks out before the local object dies; the installed pointer would otherwise
    // outlive it. The defaults are back at once, as HasApp() shows.
    InstallUIHooks(nullptr);
    EXPECT_EQ(hooks.mSent, std::vector<int>{kMsgActivate});
    EXPECT_FALSE(HasApp());
}

TEST(CycleType, NamesBothWays) {
    EXPECT_STREQ(CycleTypeToString(0), "Forward");
    EXPECT_STREQ(CycleTypeToString(2), "PingPong");
    // An index past the last name gives an empty string and not null, so the result can be used as
    // text without a check.
    EXPECT_STREQ(CycleTypeToString(3), "");
    int type = -1;
    EXPECT_TRUE(CycleTypeFromString("Backward", type));
    EXPECT_EQ(type, 1);
    // Names are matched without regard to case.
    EXPECT_TRUE(CycleTypeFromString("pingpong", type));
    EXPECT_EQ(type, 2);
    EXPECT_FALSE(CycleTypeFromString("Sideways", type));
    // A failed lookup still writes: the 2 from the call before is replaced by 0, the value of
    // Forward. Callers must go by the returned bool.
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(CycleTypeFromString(nullptr, type));
}

} // namespace
