// Whole saves from outside with the engine's own sections: the engine object's resource tables
// and the resource handles it saves by name, the script engine and its reporters, and the
// core classes (timers, cookies, observers, callbacks, report streams, configuration files).
// Whatever a load creates is deleted again and the engine emptied, so nothing outlives one
// input. Run with TQ5_FUZZ_WRITE_SEEDS=<directory> it writes a text and a binary save of a
// small world there, as seeds.
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "engine/core/callback.h"
#include "engine/core/multilink.h"
#include "engine/core/notify.h"
#include "engine/core/observer.h"
#include "engine/core/parent_control.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/render_services.h"
#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"
#include "engine/core/timer.h"
#include "engine/display/mouse_painter.h"
#include "engine/script/reporter.h"
#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_types.h"
#include "engine/storage/core_persist.h"
#include "engine/storage/engine_persist.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/rep_ref.h"
#include "engine/storage/simple_file_mgr.h"
#include "engine/storage/static_config.h"
#include "fuzz/fuzzer_flags.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/test_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class FuzzResource : public GResource {
public:
    FuzzResource(const char* name, const char* type) : GResource(name), mType(type) {}
    const char* GetTypeName() const override { return mType; }
    const char* mType;
};

class FuzzModel : public GModel {
public:
    using GModel::GModel;
    void Tick() override {}
};

class FuzzAnimation : public GAnimation {
public:
    using GAnimation::GAnimation;
    void Update(int, int) override {}
    void Stop(int, int) override {}
    void Pause() override {}
    void Resume() override {}
};

struct World {
    plat::headless::ManualClock clock{5000};
    TestEngine engine;
    ParentControl layer;

    World() {
        InstallCorePersistence();
        GResourceKindMakers& makers = ResourceKindMakers();
        makers.sprite = [](const char* n) -> GResource* { return new FuzzResource(n, "sprite"); };
        makers.texture = [](const char* n) -> GResource* { return new FuzzResource(n, "texture"); };
        makers.bitmap8 = [](const char* n) -> GResource* { return new FuzzResource(n, "bitmap8"); };
        makers.hardwareScene = [](const char* n) -> GResource* {
            return new FuzzResource(n, "scene");
        };
        makers.softwareScene = makers.hardwareScene;
        makers.model = [](const char* n) -> GResource* { return new FuzzModel(n); };
        makers.animation = [](const char* n) -> GResource* { return new FuzzAnimation(n); };
        G_RUNTIME_CLASS(GNotifyTargetList)->AddInstance(&GNotifyTargetList::Global())->mKind =
            kInstanceCore;
        G_RUNTIME_CLASS(ParentControl)->FindInstance(&layer)->mKind = kInstanceCore;
        layer.Activate();
    }

    // Back to the state before the load.
    void Empty() {
        for (GResourceTable* table :
             {&engine.m_Sprites, &engine.m_Textures, &engine.m_Bitmap8s, &engine.m_Models,
              &engine.m_Animations, &engine.m_Morphs, &engine.m_Scenes})
            table->Clear();
        engine.m_PauseCookie.reset();
        engine.m_NotifyQueue.Clear();
    }
};

World& GetWorld() {
    static World* world = new World; // lives to the end: the fuzzer exits without unwinding
    return *world;
}

// The classes whose objects a save may make here. Named, so that the program links them in; each
// has the destroyer a failed load frees its objects with.
GRuntimeClass* const kMade[] = {
    G_RUNTIME_CLASS(VexilEngine),    G_RUNTIME_CLASS(ReportMgr),
    G_RUNTIME_CLASS(CallbackMgr),    G_RUNTIME_CLASS(XVexilEngine),
    G_RUNTIME_CLASS(PNode),          G_RUNTIME_CLASS(StaticConfig),
    G_RUNTIME_CLASS(ConfigFile),     G_RUNTIME_CLASS(GSimpleFileMgr),
    G_RUNTIME_CLASS(ZBasicReporter), G_RUNTIME_CLASS(ZReporter),
    G_RUNTIME_CLASS(ReportStream),   G_RUNTIME_CLASS(GPauseCookie),
    G_RUNTIME_CLASS(GMousePainter),  G_RUNTIME_CLASS(GCacheCookie),
    G_RUNTIME_CLASS(Timer),          G_RUNTIME_CLASS(Subject),
    G_RUNTIME_CLASS(DevSubject),     G_RUNTIME_CLASS(DevObserver),
    G_RUNTIME_CLASS(Multilink),      G_RUNTIME_CLASS(PLeaf),
    G_RUNTIME_CLASS(PShared),        G_RUNTIME_CLASS(SRepRttiBase),
};

// Frees what the load made, as a failed load frees it, but all of it: the world lets go first of
// what the load gave it. The pause cookie a load gives the engine is the load's; one the engine
// had before is deleted here. The file manager the load made current is the load's too.
void ReleaseLoaded(GPersistLoader& loader, World& world, GFileMgr* fileMgr) {
    GPauseCookie* cookie = world.engine.m_PauseCookie.release();
    bool loaded = false;
    for (const auto& entry : loader.GetCreated())
        loaded = loaded || entry.first == cookie;
    if (!loaded)
        delete cookie;
    gFileMgr = fileMgr;
    loader.ReleaseAllMade();
    // A class whose objects a load can make but that has no destroyer leaks them unseen.
    for (const auto& [object, cls] : loader.GetCreated()) {
        if (cls->FindInstance(object) != nullptr) {
            std::fprintf(stderr, "engine_save: a '%s' the load made is left\n", cls->m_Name);
            std::abort();
        }
    }
}

void WriteSeeds(const char* directory) {
    World& world = GetWorld();
    auto* timer = new Timer;
    timer->SetParent(&world.layer);
    timer->mUseTime = Timer::kGameTime;
    timer->mPeriod = 1000;
    timer->Start();
    for (const char* name : {"walk", "wave"}) {
        GAnimation* made = world.engine.CreateAnimation(name, -1, 0);
        world.engine.m_Animations.Add(made);
        made->Lock();
    }
    world.engine.m_PauseCookie = std::make_unique<GPauseCookie>();
    world.engine.PauseAnimations(world.engine.m_PauseCookie.get());
    auto* subject = new Subject;
    auto* script = new XVexilEngine(XVexilCompile_Release, XVexilLevel_Debug);
    auto* reports = new ReportMgr;
    GVentrixPersistEngine sections(world.engine);
    for (bool text : {true, false}) {
        std::ofstream(std::string(directory) + (text ? "/world.txt" : "/world.bin"),
                      std::ios::binary)
            << persist_fixture::Save(text, &sections);
    }
    delete reports;
    delete script;
    delete subject;
    delete timer;
    world.Empty();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::PickInputsEvenly(argc, argv);
    for (GRuntimeClass* cls : kMade) {
        if (cls->m_Destroy == nullptr) {
            std::fprintf(stderr, "engine_save: '%s' has no destroyer\n", cls->m_Name);
            std::abort();
        }
    }
    if (const char* directory = std::getenv("TQ5_FUZZ_WRITE_SEEDS"))
        WriteSeeds(directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& world = GetWorld();
    GFileMgr* const fileMgr = gFileMgr;
    {
        GVentrixPersistEngine sections(world.engine);
        GPersistLoader loader(&sections);
        persist_fixture::Load(std::string(reinterpret_cast<const char*>(data), size), loader);
        FinishCoreLoad();
        // A loaded script facade restarts its background scripts; missing programs are skipped.
        static Generics generics;
        for (const auto& [object, cls] : loader.GetCreated()) {
            if (cls == G_RUNTIME_CLASS(VexilEngine) && cls->FindInstance(object) != nullptr) {
                auto* facade = static_cast<VexilEngine*>(object);
                facade->BindGenerics(generics);
                facade->RestartBackgroundScripts();
                facade->StopAllScripts();
            }
        }
        ReleaseLoaded(loader, world, fileMgr);
    }
    world.Empty();
    return 0;
}
