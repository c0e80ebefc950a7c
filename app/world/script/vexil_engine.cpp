/*
 * Turns command texts, expressions and program names into calls on one owned script engine. A
 * command text goes through CompileSnippet, which wraps and names it, then BuildProgram;
 * CallFunction then starts a machine in the chosen run mode. The rest are largely guarded forwards
 * that give -1, null, false or nothing while a factory-made facade has no engine. The engine's
 * table points into mFunctions, so old records may go only after the engine has taken a new table.
 */
#include "app/world/script/vexil_engine.h"

#include "app/world/script/script_functions.h"
#include "app/world/script/vexil_reporter.h"
#include "engine/core/notify.h"
#include "engine/core/ventrix.h"
#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_export_table.h"
#include "engine/script/vexil_machine.h"
#include "engine/script/vexil_program.h"
#include "engine/script/vexil_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// The number the next snippet takes; a load keeps the larger of the running and the saved value.
int VexilEngine::sCounter = 0;

namespace {
// The expression goes between these two texts.
constexpr std::string_view kEvaluateHead = "symbols{int rc$;}code{eval$(){rc$=";
// The head has 34 characters and this tail 3, so the 1000-byte buffer takes an expression of at
// most 962.
constexpr std::string_view kEvaluateTail = ";}}";
constexpr char kEvaluateName[] = "Int Evaluation";

// A leading '#' is dropped and the rest stands as a whole program. Other text becomes the body of
// X$: "Foo()" gives "code{X$(){Foo();}}", where the added semicolon ends a last statement written
// without one. The text must not be null.
std::string WrapCommand(const char* text) {
    if (text[0] == '#')
        return text + 1;
    std::string source = "code{X$(){";
    source += text;
    source += ";}}";
    return source;
}

void* CreateFacade() {
    return new VexilEngine();
}
} // namespace

GRuntimeClass VexilEngine::sRuntimeClass("VexilEngine", 2, sizeof(VexilEngine), 200, &CreateFacade,
                                         &VexilEngine::PersistMembers, &VexilEngine::PersistStatics,
                                         0, nullptr, &DeleteInstance<VexilEngine>);

// Members are initialised in the order the class declares them, so mFunctions exists by the time
// MakeExportTable is called on it.
VexilEngine::VexilEngine(Generics& generics)
    : mFunctions(std::make_unique<ScriptFunctionTable>(generics)),
      mEngine(std::make_unique<XVexilEngine>(XVexilCompile_Bare, XVexilLevel_Debug,
                                             mFunctions->MakeExportTable())) {
    sRuntimeClass.AddInstance(this);
    InstallReporter();
}

VexilEngine::VexilEngine() {
    sRuntimeClass.AddInstance(this);
}

// The engine goes first, while the records its table points into still exist.
VexilEngine::~VexilEngine() {
    sRuntimeClass.RemoveInstance(this);
    mEngine.reset();
}

void VexilEngine::BindGenerics(Generics& generics) {
    // Built beside the old records, so that a refused replacement drops only these and leaves
    // mFunctions as it was.
    auto functions = std::make_unique<ScriptFunctionTable>(generics);
    if (!mEngine) {
        mEngine = std::make_unique<XVexilEngine>(XVexilCompile_Bare, XVexilLevel_Debug,
                                                 functions->MakeExportTable());
    } else if (!mEngine->ReplaceExportTable(functions->MakeExportTable())) {
        // Programs already loaded keep the records they were bound to.
        return;
    }
    // Frees the old records, which must wait until the engine's table points into the new ones.
    mFunctions = std::move(functions);
    InstallReporter();
}

void VexilEngine::InstallReporter() {
    auto reporter = std::make_unique<VexilReporter>();
    // The game's reporter only counts and forwards messages, and a load never gives it back to
    // the script engine (it keeps the one it has).
    KeepOutOfSaves(reporter.get());
    mEngine->SetUserReporter(std::move(reporter));
}

int VexilEngine::GetSnippetCounter() {
    return sCounter;
}

int VexilEngine::CompileSnippet(const char* name, const char* text) {
    if (!name || !*name)
        name = "Unknown";
    char programName[300];
    // A number is used up even when the compile fails, so a name used twice gives two programs,
    // such as `Door`:7 and `Door`:8.
    const int number = sCounter;
    // A save may bring the counter to its top: it goes on past it without overflowing.
    sCounter = static_cast<int>(static_cast<unsigned>(sCounter) + 1u);
    std::snprintf(programName, sizeof programName, "`%s`:%d", name, number);
    const std::string source = WrapCommand(text ? text : "");
    // A '#' text skips the check below, as a whole program may export several functions. Other
    // text must leave X$ alone: "}Y$(){" would give "code{X$(){}Y$(){;}}" with a second function,
    // and is refused.
    const int handle = BuildProgram(programName, source.data(), source.size());
    // A command is the body of one function: text that closes it and opens others would run
    // something the caller never asked for.
    if (handle != -1 && text && text[0] != '#' &&
        (GetExportCount(handle) != 1 || std::strcmp(GetExportName(handle, 0), "X$") != 0)) {
        UnloadProgram(handle);
        if (Ventrix* engine = GetEngine())
            engine->LogError("Script '%s': the command text leaves its function", programName);
        return -1;
    }
    return handle;
}

bool VexilEngine::RunCommand(const char* name, const char* text, const GNotification* notify,
                             ParentControl* layer) {
    const int handle = CompileSnippet(name, text);
    if (handle == -1) {
        // StartFunction is not reached on this path, so a caller waiting for the notification has
        // to be answered here.
        XVexilEngine::PostNotify(notify ? *notify : GNotification());
        return false;
    }
    // The machine id is not looked at: true means that the text compiled, not that the function
    // started.
    StartFunction(handle, nullptr, notify, layer);
    return true;
}

bool VexilEngine::PreloadCommand(const char* name, const char* text) {
    // The snippet is not unloaded here, and a later RunCommand with the same text compiles it
    // again under a new number.
    const int handle = CompileSnippet(name, text);
    return handle != -1 && PreloadFunction(handle, nullptr);
}

bool VexilEngine::EvaluateInt(const char* expression, int& value) {
    // Set first, so that every return of false leaves 0.
    value = 0;
    if (!mEngine || !expression)
        return false;
    // The expression must stay one expression: a cut text, or one that closes the wrapper,
    // could compile as something else and run it.
    const std::size_t length = std::strcspn(expression, ";{}");
    // The length stops at the first of the three characters: "1+2;Foo()" gives 3 with a ';' there,
    // not the end, and is refused.
    if (expression[length] != '\0' ||
        kEvaluateHead.size() + length + kEvaluateTail.size() > kEvaluateBufferSize - 1)
        return false;
    // Put together by hand: a formatted print of it costs as much as running the expression.
    char source[kEvaluateBufferSize];
    char* end = std::copy(kEvaluateHead.begin(), kEvaluateHead.end(), source);
    end = std::copy(expression, expression + length, end);
    end = std::copy(kEvaluateTail.begin(), kEvaluateTail.end(), end);
    // No terminating zero is written, so the length is passed as the distance from source to end.
    const int handle = BuildProgram(kEvaluateName, source, static_cast<std::size_t>(end - source));
    if (handle == -1)
        return false;
    bool done = false;
    // No function name is given, so the first export, eval$, is started. It gets no layer and no
    // notification; the single Step below decides the result.
    const int id =
        mEngine->CallFunction(handle, nullptr, nullptr, nullptr, XVexilEngine::kStartUnhosted);
    if (XVexilMachine* machine = GetMachine(id)) {
        done = machine->Step() == XVexilMachine::kReturn;
        if (done) {
            // rc$ is the only variable the head declares, hence index 0. It has to be read before
            // the program is unloaded.
            const XVexilProgram* program = GetProgram(handle);
            value = program->mVariables.empty() ? 0 : XVexilToInt(program->mVariables[0]);
        } else {
            // An expression that waits has nothing to give; its thread must not run on over an
            // unloaded program.
            mEngine->StopMachine(id);
        }
    }
    // Reached after success and failure alike, as the program serves one evaluation.
    UnloadProgram(handle);
    return done;
}

// Wraps the text as CompileSnippet does, but takes no snippet number.
bool VexilEngine::CheckSyntax(const char* text) {
    if (!mEngine)
        return false;
    const std::string source = WrapCommand(text ? text : "");
    return mEngine->CheckSyntax(reinterpret_cast<const std::uint8_t*>(source.data()),
                                source.size());
}

// The list is swapped out first, so a second call restarts nothing and the loop does not depend on
// the member. Without an engine the records are dropped.
void VexilEngine::RestartBackgroundScripts() {
    std::vector<BackgroundVexil> records;
    records.swap(mBackgroundVexil);
    if (!mEngine)
        return;
    for (const BackgroundVexil& record : records)
        LoadAndQueueFunction(record.mVexilName.c_str(), record.mFunctionName.c_str(), nullptr,
                             record.mLayer);
}

// The flag is cleared before the engine is tested, so -1 with false does not mean a missing file.
int VexilEngine::LoadProgram(const char* name, bool* fileMissing) {
    if (fileMissing)
        *fileMissing = false;
    return mEngine ? mEngine->LoadProgram(name, 0, fileMissing) : -1;
}

int VexilEngine::BuildProgram(const char* name, const void* buffer, std::size_t length) {
    if (!mEngine || !buffer)
        return -1;
    return mEngine->BuildProgram(name, static_cast<const std::uint8_t*>(buffer), length);
}

void VexilEngine::UnloadProgram(int handle) {
    if (mEngine)
        mEngine->DeactivateProgram(handle);
}

void VexilEngine::AddProgramUse(int handle) {
    if (XVexilProgram* program = GetProgram(handle)) {
        ++program->mReferences;
        program->Touch(XVexilEngine::Now());
    }
}

// The count stops at 0, and reaching 0 does not unload the program here.
void VexilEngine::DropProgramUse(int handle) {
    XVexilProgram* program = GetProgram(handle);
    if (program && program->mReferences > 0)
        --program->mReferences;
}

int VexilEngine::FindProgram(const char* name) const {
    return mEngine ? mEngine->FindProgram(name) : -1;
}

bool VexilEngine::IsProgramLoaded(const char* name) const {
    return FindProgram(name) != -1;
}

bool VexilEngine::HasExport(int handle, const char* function) const {
    return mEngine && mEngine->HasFunction(handle, function);
}

int VexilEngine::GetExportCount(int handle) const {
    return mEngine ? mEngine->GetFunctionCount(handle) : 0;
}

const char* VexilEngine::GetExportName(int handle, int index) const {
    return mEngine ? mEngine->GetFunctionName(handle, index) : nullptr;
}

// The common way in for queue, start and preload. Without an engine it posts a given notification
// itself, so that nobody waits for a script that cannot run; a null one posts nothing.
int VexilEngine::CallFunction(int handle, const char* function, const GNotification* notify,
                              ParentControl* layer, int mode) {
    if (!mEngine) {
        if (notify)
            XVexilEngine::PostNotify(*notify);
        return -1;
    }
    return mEngine->CallFunction(handle, function, notify, layer, mode);
}

int VexilEngine::QueueFunction(int handle, const char* function, const GNotification* notify,
                               ParentControl* layer) {
    return CallFunction(handle, function, notify, layer, XVexilEngine::kQueue);
}

int VexilEngine::StartFunction(int handle, const char* function, const GNotification* notify,
                               ParentControl* layer) {
    return CallFunction(handle, function, notify, layer, XVexilEngine::kRunToYield);
}

bool VexilEngine::PreloadFunction(int handle, const char* function) {
    return CallFunction(handle, function, nullptr, nullptr, XVexilEngine::kRunToCompletion) != -1;
}

// A failed load passes its -1 on instead of returning early, so that the failed call still answers
// the notification.
int VexilEngine::LoadAndQueueFunction(const char* program, const char* function,
                                      const GNotification* notify, ParentControl* layer) {
    return QueueFunction(LoadProgram(program), function, notify, layer);
}

int VexilEngine::LoadAndStartFunction(const char* program, const char* function,
                                      const GNotification* notify, ParentControl* layer) {
    return StartFunction(LoadProgram(program), function, notify, layer);
}

void VexilEngine::ReleaseProgram(int handle) {
    if (mEngine)
        mEngine->ReleaseProgram(handle);
}

void VexilEngine::ReleaseAllPrograms() {
    if (mEngine)
        mEngine->ReleaseAllPrograms(nullptr, nullptr);
}

void VexilEngine::ReleaseProgramsByLayer(const std::vector<ParentControl*>* stop,
                                         const std::vector<ParentControl*>* keep) {
    if (mEngine)
        mEngine->ReleaseAllPrograms(stop, keep);
}

void VexilEngine::StopAllScripts() {
    if (mEngine)
        mEngine->StopAllMachines();
}

void VexilEngine::StopScript(int id) {
    if (mEngine)
        mEngine->StopMachine(id);
}

void VexilEngine::StopProgramScripts(int handle) {
    if (mEngine)
        mEngine->StopProgramMachines(handle);
}

void VexilEngine::SuspendScript(int id) {
    if (mEngine)
        mEngine->SuspendMachine(id);
}

void VexilEngine::ResumeScript(int id) {
    if (mEngine)
        mEngine->ResumeMachine(id);
}

XVexilProgram* VexilEngine::GetProgram(int handle) const {
    return mEngine ? mEngine->GetProgram(handle) : nullptr;
}

XVexilMachine* VexilEngine::GetMachine(int id) const {
    return mEngine ? mEngine->GetMachine(id) : nullptr;
}

// The static empty table gives the returned reference a target that lasts when there is no engine.
const XVexilExportTable& VexilEngine::GetExportTable() const {
    static const XVexilExportTable kEmpty(0, nullptr);
    return mEngine ? mEngine->GetExportTable() : kEmpty;
}

// The flag lives in the engine's reporter: without an engine the call has no effect, and
// InstallReporter copies no earlier setting to a new reporter.
void VexilEngine::SetPrintInfos(bool print) {
    if (mEngine)
        mEngine->GetReporter().mPrintInfos = print;
}

bool VexilEngine::GetPrintInfos() const {
    return mEngine && mEngine->GetReporter().mPrintInfos;
}

void VexilEngine::GatherBackgroundScripts() {
    mBackgroundVexil.clear();
    if (!mEngine)
        return;
    std::vector<int> ids;
    mEngine->ListMachines(ids);
    for (int id : ids) {
        // The ids come straight from the engine's list, so the machine is used without a null
        // test.
        const XVexilMachine* machine = mEngine->GetMachine(id);
        // A copy, since it is moved into the record. The mark may stand anywhere in it:
        // "Rain_Background$" is kept, "Rain" is not. Two machines running one function give two
        // records.
        std::string function = machine->GetFunctionName();
        if (function.find(kBackgroundMark) != std::string::npos)
            mBackgroundVexil.push_back(
                {machine->GetProgramName(), std::move(function), machine->GetHost()});
    }
}
