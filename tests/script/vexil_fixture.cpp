/*
 * Supplies a small set of stub exports, the log they write to, and the fixture that runs scripts
 * against them. A script built with Build calls a stub through the engine, the stub records the
 * call, and the test reads it from Stubs(). The stubs are plain functions with no object of their
 * own, so that log is one static, which the fixture resets at both ends.
 */
#include "tests/script/vexil_fixture.h"

#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"

StubLog& Stubs() {
    static StubLog log;
    return log;
}

namespace {
// Returns 0 where Finish returns 1, since the wait is not over; the copy put in kept stays
// available to the test after the call has ended.
int Hold(XVexilCall& call, const char*) {
    Stubs().waitGiven.push_back(call.GetWait() != nullptr);
    if (call.GetWait())
        Stubs().kept.push_back(*call.GetWait());
    return 0;
}
int Finish(XVexilCall& call, int) {
    Stubs().waitGiven.push_back(call.GetWait() != nullptr);
    return 1;
}
int Count(XVexilCall& call) {
    Stubs().immediates.push_back(call.IsImmediate() ? 1 : 0);
    // Counts up before returning, so the first call in a test yields 1.
    call.ReturnInt(++Stubs().counter);
    return 1;
}
int Note(XVexilCall&, const char* text) {
    Stubs().notes.emplace_back(text);
    return 1;
}
int Halt(XVexilCall&) {
    return 3;
}
int Text(XVexilCall& call) {
    call.ReturnString("abc");
    return 1;
}
int Plain(XVexilCall&, int v) {
    Stubs().notes.push_back("plain " + std::to_string(v));
    return 1;
}
int Poke(XVexilCall& call) {
    // Calling an empty std::function throws, and onPoke is empty unless a test sets it.
    if (Stubs().onPoke)
        Stubs().onPoke(call);
    return 1;
}

const XVexilExport kHoldFn("Hold", "", &XVexilAdapt<&Hold>, XVexilFlag_Wait | XVexilFlag_Mode, 0,
                           XVexilType_Void, {XVexilType_String});
const XVexilExport kFinishFn("Finish", "", &XVexilAdapt<&Finish>, XVexilFlag_Wait, 0,
                             XVexilType_Void, {XVexilType_Int});
const XVexilExport kCountFn("Count", "", &XVexilAdapt<&Count>, XVexilFlag_Mode, 0, XVexilType_Int,
                            {});
const XVexilExport kNoteFn("Note", "", &XVexilAdapt<&Note>, XVexilFlag_Mode, 0, XVexilType_Void,
                           {XVexilType_String});
const XVexilExport kHaltFn("Halt", "", &XVexilAdapt<&Halt>, XVexilFlag_Mode, 0, XVexilType_Void,
                           {});
const XVexilExport kTextFn("Text", "", &XVexilAdapt<&Text>, XVexilFlag_Mode, 0, XVexilType_String,
                           {});
// No function stands behind this one, so a call to Dbg can leave no trace in the log.
const XVexilExport kDbgFn("Dbg", "", nullptr, 0, 2, XVexilType_Void, {XVexilType_Int});
const XVexilExport kPlainFn("Plain", "", &XVexilAdapt<&Plain>, 0, 0, XVexilType_Void,
                            {XVexilType_Int});
const XVexilExport kPokeFn("Poke", "", &XVexilAdapt<&Poke>,
                           XVexilFlag_Wait | XVexilFlag_Context | XVexilFlag_Mode, 0,
                           XVexilType_Void, {});
} // namespace

std::unique_ptr<XVexilExportTable> StubExports() {
    static const XVexilExport* const kList[] = {&kHoldFn, &kFinishFn, &kCountFn, &kNoteFn, &kHaltFn,
                                                &kTextFn, &kDbgFn,    &kPlainFn, &kPokeFn};
    return std::make_unique<XVexilExportTable>(sizeof kList / sizeof kList[0], kList);
}

void VexilFixture::Imports(VexilAssembler& a) {
    // The order here gives the import index a script uses: Hold is 0 and Poke is 8, as in the
    // enum. An import declared before this call would shift them all.
    a.Import("Hold", XVexilType_Void, {XVexilType_String});
    a.Import("Finish", XVexilType_Void, {XVexilType_Int});
    a.Import("Count", XVexilType_Int, {});
    a.Import("Note", XVexilType_Void, {XVexilType_String});
    a.Import("Halt", XVexilType_Void, {});
    a.Import("Text", XVexilType_String, {});
    a.Import("Dbg", XVexilType_Void, {XVexilType_Int});
    a.Import("Plain", XVexilType_Void, {XVexilType_Int});
    a.Import("Poke", XVexilType_Void, {});
}

VexilFixture::VexilFixture() {
    Stubs() = StubLog{};
    mHooks.layer = &mLayer;
    InstallUIHooks(&mHooks);
    mLayer.Activate();
    mVexil = std::make_unique<XVexilEngine>(2, 2, StubExports());
}

VexilFixture::~VexilFixture() {
    // The engine goes first, while the hooks and layer are still there; the hooks are uninstalled
    // next because mHooks dies with the fixture. Clearing the log drops kept notifications and
    // onPoke while the members they may refer to still exist.
    mVexil.reset();
    InstallUIHooks(nullptr);
    Stubs() = StubLog{};
}

int VexilFixture::Build(VexilAssembler& a, const char* name) {
    auto bytes = a.Build();
    return mVexil->BuildProgram(name, bytes.data(), bytes.size());
}

void VexilFixture::Frame() {
    mTime += 16;
    mLayer.HandleMessage(CreateTimeMessage(kMsgUpdate, mTime));
    mEngineObject.DeliverNotifications();
}

XVexilCell VexilFixture::Var(int handle, int index) {
    // Needs the handle of a built program. An index out of range throws from at(), -1 included,
    // since the cast turns it into a huge number.
    return mVexil->GetProgram(handle)->mVariables.at(static_cast<std::size_t>(index));
}
