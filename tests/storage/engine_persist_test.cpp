// The engine object through a save and a load into the running engine, after the world it
// saved has been torn down: a running timer fires when it was due, the pause cookie resumes
// exactly the animations it paused, queued notifications and observer links come back, and
// the handles in the save reach the rebuilt objects.
#include "engine/core/frame_counter.h"
#include "engine/core/notify.h"
#include "engine/core/observer.h"
#include "engine/core/parent_control.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/render_services.h"
#include "engine/core/timer.h"
#include "engine/core/ui_hooks.h"
#include "engine/storage/engine_persist.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/persist_roundtrip.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

class FakeAnimation : public GAnimation {
public:
    explicit FakeAnimation(const char* name) : GAnimation(name) {}
    void Update(int, int) override {}
    void Stop(int, int) override { m_Flags |= kAnimFlagStopped; }
    void Pause() override { m_Flags |= kAnimFlagPaused; }
    void Resume() override { m_Flags &= ~kAnimFlagPaused; }
    // The rendering code's animations keep their play state; this one keeps its flags.
    bool Persist(GPersistState& s) override {
        const bool ok = GAnimation::Persist(s);
        return PersistInt(s, "m_Flags", m_Flags, 0) && ok;
    }
};

GResource* MakeAnimation(const char* name) {
    return new FakeAnimation(name);
}

class FakeModel : public GModel {
public:
    explicit FakeModel(const char* name, bool typed) : GModel(name), mTyped(typed) {}
    void Tick() override {}
    bool mTyped;
};

GResource* MakeModel(const char* name) {
    return new FakeModel(name, false);
}
GResource* MakeTypedModel(const char* name, int, int, void*) {
    return new FakeModel(name, true);
}

class EListener : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    EListener() { sRuntimeClass.AddInstance(this); }
    explicit EListener(LoadPath path) : GNotifyTarget(path) { sRuntimeClass.AddInstance(this); }
    ~EListener() override { sRuntimeClass.RemoveInstance(this); }
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class EWatcher : public Observer {
    G_DECLARE_RUNTIME_CLASS()
    EWatcher() { sRuntimeClass.AddInstance(this); }
    ~EWatcher() override {
        DropAllLinks();
        sRuntimeClass.RemoveInstance(this);
    }
    void Update(Subject*) override {}
};

void* CreateListener() {
    return new EListener(GNotifyTarget::LoadPath{});
}
void* CreateWatcher() {
    return new EWatcher;
}
GRuntimeClass* const kTargetBase[] = {&GNotifyTarget::sRuntimeClass};
GRuntimeClass* const kObserverBase[] = {&Observer::sRuntimeClass};
GRuntimeClass EListener::sRuntimeClass("EListener", 1, sizeof(EListener), 500, &CreateListener,
                                       nullptr, nullptr, 1, kTargetBase,
                                       &DeleteInstance<EListener>);
GRuntimeClass EWatcher::sRuntimeClass("EWatcher", 1, sizeof(EWatcher), 500, &CreateWatcher, nullptr,
                                      nullptr, 1, kObserverBase, &DeleteInstance<EWatcher>);

template <class T> T* FindCreated(const GPersistLoader& loader, int nth = 0) {
    for (const auto& [object, cls] : loader.GetCreated())
        if (cls == G_RUNTIME_CLASS(T) && nth-- == 0)
            return static_cast<T*>(object);
    return nullptr;
}

class EnginePersist : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ResourceKindMakers().animation = &MakeAnimation;
        // Ventrix::Init enters the handle table so that saves carry it.
        G_RUNTIME_CLASS(GNotifyTargetList)->AddInstance(&GNotifyTargetList::Global())->mKind =
            kInstanceCore;
        // The layer exists in every run, as the user interface's top layer does.
        G_RUNTIME_CLASS(ParentControl)->FindInstance(&layer)->mKind = kInstanceCore;
        layer.Activate();
        // A loaded engine save sets the frame counters; later tests start from this run's.
        savedFrame = gFrame;
        savedPrevFrame = gPrevFrame;
    }
    void TearDown() override {
        gFrame = savedFrame;
        gPrevFrame = savedPrevFrame;
        G_RUNTIME_CLASS(GNotifyTargetList)->RemoveInstance(&GNotifyTargetList::Global());
        ResourceKindMakers().animation = nullptr;
    }

    // The engine as a save holds it, in text or in binary form.
    std::string SaveEngine(bool text) {
        GVentrixPersistEngine persistEngine(engine);
        return persist_fixture::Save(text, &persistEngine);
    }

    FakeAnimation* AddAnimation(const char* name, int flags) {
        GAnimation* made = engine.CreateAnimation(name, -1, 0);
        engine.m_Animations.Add(made);
        made->Lock();
        made->m_Flags = flags;
        return static_cast<FakeAnimation*>(made);
    }
    int FlagsOf(const char* name) {
        auto* found = static_cast<GAnimation*>(engine.m_Animations.FindByName(name));
        return found != nullptr ? found->m_Flags : -1;
    }

    plat::headless::ManualClock clock{5000};
    TestEngine engine;
    ParentControl layer;
    int savedFrame = 0;
    int savedPrevFrame = 0;
};

TEST_P(EnginePersist, TimerCookieQueueAndLinksSurviveARoundTrip) {
    const bool text = GetParam();
    std::string data;
    GHandle listenerHandle = 0;
    {
        auto* listener = new EListener;
        auto* other = new EListener;
        listenerHandle = listener->GetHandle();

        auto* timer = new Timer;
        timer->SetParent(&layer);
        timer->mUseTime = Timer::kGameTime;
        timer->mPeriod = 1000;
        timer->mNotify.Set(listener, 7);
        timer->Start(); // due at game time 1000

        AddAnimation("walk", kAnimFlagPlaying);
        AddAnimation("wave", kAnimFlagPlaying);
        AddAnimation("idle", kAnimFlagPlaying | kAnimFlagPaused); // paused before the cookie
        engine.m_PauseCookie = std::make_unique<GPauseCookie>();
        engine.PauseAnimations(engine.m_PauseCookie.get());
        ASSERT_EQ(engine.m_PauseCookie->mAnims.size(), 2u);

        auto* watcher = new EWatcher;
        auto* subject = new Subject;
        watcher->AddSubject(subject);

        engine.PostNotify(GNotification(other, 42));
        clock.Advance(300);
        data = SaveEngine(text);

        // The world goes; only the engine, its handle table and the layer stay.
        delete timer;
        delete listener;
        delete other;
        delete watcher;
        delete subject;
        engine.m_PauseCookie.reset();
        engine.m_Animations.Clear();
        engine.m_NotifyQueue.Clear();
        engine.m_TimeOffset = 0;
    }
    if (text) {
        EXPECT_NE(data.find("Ventrix Version = Nov  4 1999"), std::string::npos);
        EXPECT_NE(data.find("[Class:Ventrix animation]"), std::string::npos);
    }
    clock.Advance(5000); // time passes between saving and loading

    GVentrixPersistEngine persistEngine(engine);
    GPersistLoader loader(&persistEngine);
    const persist_fixture::LoadResult r = persist_fixture::Load(data, loader);
    EXPECT_TRUE(r.header && r.maps && r.objects) << r.error;
    auto* listener = FindCreated<EListener>(loader, 0);
    auto* other = FindCreated<EListener>(loader, 1);
    auto* timer = FindCreated<Timer>(loader);
    auto* cookie = FindCreated<GPauseCookie>(loader);
    auto* watcher = FindCreated<EWatcher>(loader);
    auto* subject = FindCreated<Subject>(loader);
    ASSERT_TRUE(listener && other && timer && cookie && watcher && subject);
    if (listener->GetHandle() != listenerHandle)
        std::swap(listener, other);

    // Game time continues from the save, not from the time that passed meanwhile.
    EXPECT_EQ(engine.GetGameTime(), 300);
    // The handle in the save reaches the loaded listener, and only it.
    EXPECT_EQ(listener->GetHandle(), listenerHandle);
    EXPECT_EQ(GNotifyTargetList::Global().Find(listenerHandle), listener);

    // The queued notification is delivered first.
    engine.DeliverNotifications();
    EXPECT_EQ(other->codes, std::vector<int>{42});
    EXPECT_TRUE(listener->codes.empty());

    // The timer is back in its layer and fires when it was due.
    EXPECT_TRUE(layer.HasBroadcastTarget(timer));
    clock.Advance(699);
    layer.HandleMessage(CreateTimeMessage(kMsgUpdate, engine.GetGameTime()));
    engine.DeliverNotifications();
    EXPECT_TRUE(listener->codes.empty());
    clock.Advance(1);
    layer.HandleMessage(CreateTimeMessage(kMsgUpdate, engine.GetGameTime()));
    engine.DeliverNotifications();
    EXPECT_EQ(listener->codes, std::vector<int>{7});

    // The cookie is the engine's again and resumes only what it paused.
    EXPECT_EQ(engine.m_PauseCookie.get(), cookie);
    EXPECT_EQ(FlagsOf("walk") & kAnimFlagPaused, kAnimFlagPaused);
    engine.ResumeAnimations(engine.m_PauseCookie.get());
    EXPECT_EQ(FlagsOf("walk"), kAnimFlagPlaying);
    EXPECT_EQ(FlagsOf("wave"), kAnimFlagPlaying);
    EXPECT_EQ(FlagsOf("idle"), kAnimFlagPlaying | kAnimFlagPaused);

    EXPECT_EQ(watcher->GetLinks(), std::vector<Multilink*>{subject});
    EXPECT_EQ(subject->GetLinks(), std::vector<Multilink*>{watcher});

    delete timer;
    delete listener;
    delete other;
    delete watcher;
    delete subject;
    engine.m_Animations.Clear();
}

// Whatever a save says about the handle table, every live target ends up reachable through
// its own handle and through no other, and no slot reaches anything but a live target.
TEST_F(EnginePersist, HandleTableFromAHostileSaveReachesEveryTargetOnce) {
    std::string saved;
    GHandle handleA = 0, handleB = 0;
    {
        EListener a;
        EListener b;
        handleA = a.GetHandle();
        handleB = b.GetHandle();
        saved = SaveEngine(true);
    }
    const auto edit = [&](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    // Handles and slots as this run numbered them (other tests may have run before).
    const auto handleText = [](GHandle handle) {
        return std::to_string(HandleIndex(handle)) + ":" + std::to_string(HandleSerial(handle));
    };
    const std::size_t list = saved.find("[Member:GNotifyTargetList:0:list]");
    ASSERT_NE(list, std::string::npos);
    const auto slotValue = [&](GHandle handle) {
        const std::string key = "\r\n" + std::to_string(HandleIndex(handle)) + " = ";
        const std::size_t at = saved.find(key, list);
        EXPECT_NE(at, std::string::npos) << key;
        const std::size_t from = at + key.size();
        return saved.substr(from, saved.find("\r\n", from) - from);
    };
    const std::string slotA = std::to_string(HandleIndex(handleA)) + " = ";
    const std::string slotB = std::to_string(HandleIndex(handleB)) + " = ";
    const std::string valueA = slotValue(handleA), valueB = slotValue(handleB);
    const std::string swapped =
        edit(edit(saved, slotA + valueA, slotA + "X"), slotB + valueB, slotB + valueA);
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"as saved", saved},
        {"slots swapped", edit(swapped, slotA + "X", slotA + valueB)},
        {"one target in two slots", edit(saved, slotB + valueB, slotB + valueA)},
        {"a handle naming the engine's slot",
         edit(saved, "m_Handle = " + handleText(handleA), "m_Handle = 0:1")},
        {"an unreadable handle",
         edit(saved, "m_Handle = " + handleText(handleB), "m_Handle = two")},
        {"a slot far beyond the table",
         edit(saved, "m_Handle = " + handleText(handleB),
              "m_Handle = 65535:" + std::to_string(HandleSerial(handleB)))},
        {"no table", edit(saved, "[Member:GNotifyTargetList:0:list]", "[Member:Gone:0:list]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GVentrixPersistEngine persistEngine(engine);
        GPersistLoader loader(&persistEngine);
        persist_fixture::Load(c.data, loader);
        EListener* a = FindCreated<EListener>(loader, 0);
        EListener* b = FindCreated<EListener>(loader, 1);
        ASSERT_TRUE(a && b);
        const GNotifyTargetList& list = GNotifyTargetList::Global();
        for (const GNotifyTarget* target :
             {static_cast<GNotifyTarget*>(&engine), static_cast<GNotifyTarget*>(a),
              static_cast<GNotifyTarget*>(b)})
            EXPECT_EQ(list.Find(target->GetHandle()), target);
        EXPECT_NE(a->GetHandle(), b->GetHandle());
        for (std::size_t i = 0; i < list.SlotCount(); ++i) {
            const GNotifyTarget* held = list.SlotTarget(i);
            if (held != nullptr) {
                EXPECT_EQ(HandleIndex(held->GetHandle()), i);
            }
        }
        delete a;
        delete b;
    }
}

// The handle table only names its targets, which belong to others: a save cut anywhere leaves
// none of the targets its load made alive once the failed load is released (a load that throws
// releases itself; one that reports failure is released as the game releases it), and no slot
// of the table is left naming a freed one.
TEST_P(EnginePersist, AFailedLoadFreesTheNotifyTargetsItMade) {
    const bool text = GetParam();
    std::string data;
    {
        EListener a;
        EListener b;
        data = SaveEngine(text);
    }
    GRuntimeClass* listeners = G_RUNTIME_CLASS(EListener);
    ASSERT_EQ(listeners->GetInstanceCount(), 0u);
    int failedAfterItsMaps = 0;
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
        GVentrixPersistEngine persistEngine(engine);
        GPersistLoader loader(&persistEngine);
        const persist_fixture::LoadResult r = persist_fixture::Load(data.substr(0, cut), loader);
        const bool loaded = r.error < 0 && r.maps && r.objects;
        if (!loaded) {
            // Its maps read whole, the load made both listeners.
            failedAfterItsMaps += r.maps ? 1 : 0;
            if (r.error < 0)
                loader.ReleaseMade();
            EXPECT_EQ(listeners->GetInstanceCount(), 0u) << "cut at " << cut;
        }
        const GNotifyTargetList& list = GNotifyTargetList::Global();
        for (std::size_t i = 0; i < list.SlotCount(); ++i) {
            const GNotifyTarget* held = list.SlotTarget(i);
            if (held != nullptr) {
                EXPECT_NE(G_RUNTIME_CLASS(GNotifyTarget)->FindInstance(held), nullptr)
                    << "cut at " << cut << ", slot " << i;
            }
        }
        for (const auto& [object, cls] : loader.GetCreated())
            if (cls == listeners && cls->FindInstance(object) != nullptr)
                delete static_cast<EListener*>(object);
        engine.m_NotifyQueue.Clear();
    }
    EXPECT_GT(failedAfterItsMaps, 0);
}

// An engine save is untrusted input too: every cut and random bit flips load or fail
// cleanly, and whatever loads leaves the handle table and the layer's list consistent.
TEST_P(EnginePersist, HostileEngineSavesLoadOrFailCleanly) {
    const bool text = GetParam();
    std::string data;
    {
        EListener listener;
        Timer timer;
        timer.SetParent(&layer);
        timer.mNotify.Set(&listener, 3);
        timer.mPeriod = 50;
        timer.Start();
        AddAnimation("walk", kAnimFlagPlaying);
        engine.m_PauseCookie = std::make_unique<GPauseCookie>();
        engine.PauseAnimations(engine.m_PauseCookie.get());
        EWatcher watcher;
        Subject subject;
        watcher.AddSubject(&subject);
        engine.PostNotify(GNotification(&listener, 9));
        data = SaveEngine(text);
        engine.m_NotifyQueue.Clear();
        engine.m_Animations.Clear();
    }
    const auto loadAndRelease = [&](const std::string& bad) {
        GVentrixPersistEngine persistEngine(engine);
        GPersistLoader loader(&persistEngine);
        const persist_fixture::LoadResult r = persist_fixture::Load(bad, loader);
        // A load that fails without a read error leaves it to its caller to free what it made,
        // as the game does (one that threw has freed it already). An object left registered
        // would go into every later save of the run and be made again by each of its loads.
        if (r.error < 0 && !(r.maps && r.objects))
            loader.ReleaseMade();
        const std::vector<std::pair<void*, GRuntimeClass*>> made = loader.GetCreated();
        engine.DeliverNotifications();
        clock.Advance(60);
        layer.HandleMessage(CreateTimeMessage(kMsgUpdate, engine.GetGameTime()));
        engine.DeliverNotifications();
        const GNotifyTargetList& list = GNotifyTargetList::Global();
        for (const auto& [address, record] : G_RUNTIME_CLASS(GNotifyTarget)->GetInstances()) {
            const auto* target = static_cast<const GNotifyTarget*>(address);
            if (target->GetHandle() != 0) {
                EXPECT_EQ(list.Find(target->GetHandle()), target);
            }
        }
        // Timers first: they leave their parent's list as they go.
        for (const auto& [object, cls] : loader.GetCreated())
            if (cls == G_RUNTIME_CLASS(Timer) && cls->FindInstance(object) != nullptr)
                delete static_cast<Timer*>(object);
        for (const auto& [object, cls] : loader.GetCreated()) {
            if (cls->FindInstance(object) == nullptr)
                continue;
            if (cls == G_RUNTIME_CLASS(EListener))
                delete static_cast<EListener*>(object);
            else if (cls == G_RUNTIME_CLASS(EWatcher))
                delete static_cast<EWatcher*>(object);
            else if (cls == G_RUNTIME_CLASS(Subject))
                delete static_cast<Subject*>(object);
            else if (cls == G_RUNTIME_CLASS(GPauseCookie) && object != engine.m_PauseCookie.get())
                delete static_cast<GPauseCookie*>(object);
        }
        EXPECT_EQ(layer.GetBroadcastTargets().GetCount(), 0);
        engine.m_PauseCookie.reset();
        // What no object of the world took goes as well: a flipped class id makes an object of
        // another class (a bare Multilink of a Subject), which nothing above knows to delete.
        loader.ReleaseAllMade();
        for (const auto& [object, cls] : made)
            EXPECT_EQ(cls->FindInstance(object), nullptr) << "a load left a " << cls->m_Name;
        engine.m_Animations.Clear();
        engine.m_NotifyQueue.Clear();
    };
    for (std::size_t cut = 0; cut < data.size(); ++cut)
        loadAndRelease(data.substr(0, cut));
    std::mt19937 random(text ? 5 : 13);
    for (int flip = 0; flip < 3000; ++flip) {
        std::string bad = data;
        const std::size_t at = random() % bad.size();
        bad[at] = static_cast<char>(bad[at] ^ (1 << (random() % 8)));
        loadAndRelease(bad);
    }
}

// Handle arrays hold names: loading finds the models and animations by name, making a model
// through the creator of its type when the table has none.
TEST_P(EnginePersist, HandleArraysComeBackByName) {
    const bool text = GetParam();
    ResourceKindMakers().model = &MakeModel;
    engine.AddModelFactory(4, &MakeTypedModel, nullptr);
    std::vector<std::uint32_t> models = {engine.LoadModel("chair", 4, false), 0,
                                         engine.LoadModel("table", -1, false)};
    AddAnimation("walk", 0);
    std::vector<std::uint32_t> animations = {
        engine.m_Animations.GetHandle(engine.m_Animations.FindByName("walk")), 0x12345678};
    const std::string data = PersistWrite(text, "Holder", [&](GPersistState& s) {
        EXPECT_TRUE(PersistModelArray(s, "mModels", models));
        EXPECT_TRUE(PersistAnimationArray(s, "mAnims", animations));
    });
    if (text) {
        EXPECT_NE(data.find("0 = CHAIR/4"), std::string::npos) << data;
    }
    engine.m_Models.Clear();
    std::vector<std::uint32_t> loadedModels;
    std::vector<std::uint32_t> loadedAnimations;
    PersistRead(data, text, "Holder", [&](GPersistState& s) {
        EXPECT_TRUE(PersistModelArray(s, "mModels", loadedModels));
        // The second animation named nothing when saved: it is no name to resolve.
        EXPECT_TRUE(PersistAnimationArray(s, "mAnims", loadedAnimations));
    });
    ASSERT_EQ(loadedModels.size(), 3u);
    auto* chair = static_cast<FakeModel*>(engine.m_Models.Get(loadedModels[0]));
    auto* table = static_cast<FakeModel*>(engine.m_Models.Get(loadedModels[2]));
    ASSERT_TRUE(chair && table);
    EXPECT_TRUE(chair->mTyped);
    EXPECT_EQ(chair->m_TypeId, 4);
    EXPECT_FALSE(table->mTyped);
    EXPECT_EQ(loadedModels[1], 0u);
    // A handle that named nothing comes back as none.
    EXPECT_EQ(loadedAnimations, (std::vector<std::uint32_t>{animations[0], 0}));
    // A name that no longer resolves reads as none, and the transfer reports it.
    engine.m_Animations.Clear();
    PersistRead(data, text, "Holder", [&](GPersistState& s) {
        EXPECT_TRUE(PersistModelArray(s, "mModels", loadedModels));
        EXPECT_FALSE(PersistAnimationArray(s, "mAnims", loadedAnimations));
    });
    EXPECT_EQ(loadedAnimations, (std::vector<std::uint32_t>{0, 0}));
    engine.m_Models.Clear();
    ResourceKindMakers().model = nullptr;
}

INSTANTIATE_TEST_SUITE_P(BothForms, EnginePersist, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Text" : "Binary"; });

} // namespace

namespace {

// The viewport comes back inside the screen: an origin a save (or a smaller screen) puts
// outside it falls back to the screen's corner.
TEST_P(EnginePersist, ViewportIsReadBackInsideTheScreen) {
    const struct {
        GPoint saved;
        GPoint loaded;
    } cases[] = {{{12, 34}, {12, 34}},
                 {{639, 479}, {639, 479}},
                 {{640, 10}, {0, 0}},
                 {{-5, 10}, {0, 10}},
                 {{0x7FFFFFFF, 0x7FFFFFFF}, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saved.x << "," << c.saved.y);
        engine.m_ViewportOrigin = c.saved;
        const std::string data = SaveEngine(GetParam());
        engine.m_ViewportOrigin = GPoint(1, 1);
        GVentrixPersistEngine loading(engine);
        GPersistLoader loader(&loading);
        const persist_fixture::LoadResult r = persist_fixture::Load(data, loader);
        EXPECT_TRUE(r.objects) << r.error;
        EXPECT_EQ(engine.m_ViewportOrigin, c.loaded);
    }
    EXPECT_EQ(ClipViewportToScreen(GPoint(600, 400), GSize(100, 100)), GRect(600, 400, 640, 480));
    EXPECT_EQ(ClipViewportToScreen(GPoint(-0x7FFFFFFF, 0), GSize(0x7FFFFFFF, 480)), GRect::kEmpty);
}

} // namespace
