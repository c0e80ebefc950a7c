#include "tests/app/script_fixture.h"

#include "engine/core/runtime_class.h"
#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_machine.h"
#include "engine/storage/engine_persist.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <string>
#include <vector>

namespace {

class Messages : public GPersistProgress {
public:
    void OnProgress(float) override {}
    void OnMessage(const char* text) override { messages.emplace_back(text); }
    std::string All() const {
        std::string all;
        for (const std::string& m : messages)
            all += m + "\n";
        return all;
    }
    std::vector<std::string> messages;
};

class FacadePersist : public ScriptFixture {
protected:
    FacadePersist() {
        G_RUNTIME_CLASS(ParentControl)->FindInstance(&mLayer)->mKind = kInstanceCore;
        // The game keeps its one Generics for the whole run, as it does here.
        KeepAsCore(&mGenerics);
        G_RUNTIME_CLASS(GNotifyTarget)->FindInstance(&mTarget)->mKind = kInstanceGhost;
    }

    // The facade a load made, bound to the game's commands; null when there is none.
    VexilEngine* Loaded(const GPersistLoader& loader) {
        for (const auto& [object, cls] : loader.GetCreated())
            if (cls == G_RUNTIME_CLASS(VexilEngine))
                return static_cast<VexilEngine*>(object);
        return nullptr;
    }
    // Deletes what the load made and nobody owns: the facade takes its engine with it.
    void DestroyCreated(const GPersistLoader& loader) {
        for (const auto& [object, cls] : loader.GetCreated())
            if (cls == G_RUNTIME_CLASS(VexilEngine) && cls->FindInstance(object))
                delete static_cast<VexilEngine*>(object);
        for (const auto& [object, cls] : loader.GetCreated()) {
            if (!cls->FindInstance(object))
                continue;
            if (cls == G_RUNTIME_CLASS(XVexilEngine))
                delete static_cast<XVexilEngine*>(object);
            else if (cls == G_RUNTIME_CLASS(ZBasicReporter))
                delete static_cast<ZBasicReporter*>(object);
            else
                ADD_FAILURE() << "a load made a '" << cls->m_Name << "' nobody releases";
        }
    }
};

TEST_F(FacadePersist, BackgroundScriptsRestartFromTheirStartAfterALoad) {
    const char* program = "#symbols{int n$;}code{"
                          "export Loop_Background$(){n$=n$+1; again$: yield; goto again$;}"
                          "export other$(){more$: yield; goto more$;}}";
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const std::string name = NextName("Ambient");
        const int handle = Snippet("Ambient", program);
        ASSERT_NE(mVexil.StartFunction(handle, "Loop_Background$", nullptr, &mLayer), -1);
        ASSERT_NE(mVexil.StartFunction(handle, "other$", nullptr, &mLayer), -1);
        Frame();
        const int counter = VexilEngine::GetSnippetCounter();
        GVentrixPersistEngine sections(mEngine);
        std::string data = persist_fixture::Save(text, &sections);
        EXPECT_TRUE(mVexil.GetBackgroundVexil().empty()); // only filled while a save is written
        if (text) {
            // A save from a run that had compiled more snippets than this one.
            const std::string key = "counter";
            // The facade's own "counter" (other classes keep counters of their own).
            const std::size_t at = data.find(key, data.find("[Class:VexilEngine]"));
            ASSERT_NE(at, std::string::npos);
            const std::size_t value = data.find(std::to_string(counter), at);
            ASSERT_NE(value, std::string::npos);
            data.replace(value, std::to_string(counter).size(), std::to_string(counter + 1000));
        }
        mVexil.StopAllScripts();

        GPersistLoader loader(&sections);
        Messages messages;
        const auto result = persist_fixture::Load(data, loader, &messages);
        EXPECT_TRUE(result.maps) << messages.All();
        EXPECT_TRUE(result.objects) << messages.All();
        VexilEngine* loaded = Loaded(loader);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->GetScriptEngine(), nullptr);
        ASSERT_EQ(loaded->GetBackgroundVexil().size(), 1u);
        EXPECT_EQ(loaded->GetBackgroundVexil()[0].mVexilName, name);
        EXPECT_EQ(loaded->GetBackgroundVexil()[0].mLayer, &mLayer);
        EXPECT_GE(VexilEngine::GetSnippetCounter(), text ? counter + 1000 : counter);

        // The program a background record names must be loadable: here it is the snippet
        // itself, built again into the loaded engine under its name.
        loaded->BindGenerics(mGenerics);
        const std::string source = std::string(program + 1);
        const int again = loaded->BuildProgram(name.c_str(), source.data(), source.size());
        ASSERT_NE(again, -1);
        loaded->RestartBackgroundScripts();
        EXPECT_TRUE(loaded->GetBackgroundVexil().empty());
        std::vector<int> running;
        loaded->GetScriptEngine()->ListMachines(running);
        ASSERT_EQ(running.size(), 1u);
        const XVexilMachine* machine = loaded->GetMachine(running[0]);
        EXPECT_EQ(machine->GetHost(), &mLayer);
        const auto n = [&] { return XVexilToInt(loaded->GetProgram(again)->mVariables[0]); };
        EXPECT_EQ(n(), 0); // queued: it runs at the layer's next update, from the top
        Frame();
        EXPECT_EQ(n(), 1);
        loaded->StopAllScripts();
        DestroyCreated(loader);
    }
}

TEST_F(FacadePersist, ASavedCounterNeverLowersTheRunningOneAndMayBeAtItsTop) {
    const auto load = [](int saved) {
        const std::string data = PersistWrite(
            true, "VexilEngine", [&](GPersistState& s) { PersistInt(s, "counter", saved, 0); });
        PersistRead(data, true, "VexilEngine",
                    [](GPersistState& s) { VexilEngine::PersistStatics(s, 2); });
    };
    const int running = VexilEngine::GetSnippetCounter();
    load(0);
    EXPECT_EQ(VexilEngine::GetSnippetCounter(), running);
    load(2147483647);
    EXPECT_EQ(mVexil.GetProgram(Snippet("Top", "GetFlag(\"a\")"))->GetName(), "`Top`:2147483647");
    EXPECT_EQ(mVexil.GetProgram(Snippet("Top", "GetFlag(\"a\")"))->GetName(), "`Top`:-2147483648");
}

} // namespace
