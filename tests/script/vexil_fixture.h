#pragma once
// An engine object, a script engine over stub exports, and a layer that hosts machines.

#include "engine/core/notify.h"
#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"
#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_export_table.h"
#include "engine/script/vexil_machine.h"
#include "engine/script/vexil_program.h"
#include "tests/support/test_engine.h"
#include "tests/support/vexil_assembler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Everything the stub exports saw.
struct StubLog {
    std::vector<GNotification> kept; // wait notifications kept by "Hold"
    std::vector<bool> waitGiven;     // per "Hold"/"Finish" call: was a wait handed over
    std::vector<std::string> notes;  // arguments of "Note"
    std::vector<int> immediates;     // immediate flag seen by "Count"
    int counter = 0;
    std::function<void(XVexilCall&)> onPoke;
};

StubLog& Stubs();

// Stub exports: Hold(s) w m keeps its wait; Finish(i) w is done at once; Count():i m;
// Note(s) records; Halt() stops its machine; Text():s answers "abc"; Dbg(i) is debug-level;
// Plain(i) has no mode flag; Poke() w c runs Stubs().onPoke.
std::unique_ptr<XVexilExportTable> StubExports();

class CompletionTarget : public GNotifyTarget {
public:
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class LayerHooks : public GUIHooks {
public:
    ParentControl* GetCurrentLayer() override { return layer; }
    ParentControl* layer = nullptr;
};

class VexilFixture : public ::testing::Test {
protected:
    VexilFixture();
    ~VexilFixture() override;

    // Index of an import in the stub table order used by Imports().
    enum { kHold, kFinish, kCount, kNote, kHalt, kText, kDbg, kPlain, kPoke };
    // Declares the stub imports on an assembler in the order above.
    static void Imports(VexilAssembler& a);
    int Build(VexilAssembler& a, const char* name = "prog");
    // One frame: the layer's update, then the engine's notification delivery.
    void Frame();
    XVexilCell Var(int handle, int index);

    TestEngine mEngineObject;
    LayerHooks mHooks;
    ParentControl mLayer;
    std::unique_ptr<XVexilEngine> mVexil;
    CompletionTarget mDone;
    int mTime = 0;
};
