/*
 * Loads script programs into a table of slots, runs their functions on pooled machines and routes
 * notifications back to waiting machines. LoadProgram searches the table, reads the file and
 * passes its bytes to BuildProgram, which compiles and binds them; CallFunction then takes a
 * machine and starts it on the program. Programs, machines and waits go by 32-bit numbers: table
 * index in the low half; id, serial or generation in the high half. Program and machine slots keep
 * their places until the destructor, so an index stays good while the contents change.
 */
#include "engine/script/vexil_engine.h"

#include "engine/script/vexil_compiler.h"

#include "engine/core/string_utils.h"
#include "engine/script/object_data.h"
#include "engine/script/vexil_export_table.h"
#include "engine/script/vexil_machine.h"
#include "engine/script/vexil_program.h"
#include "engine/script/vexil_types.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>

namespace {
// Generations of wait-handle slots: a 16-bit counter shared by every engine.
std::uint16_t sNextGeneration = 0;

constexpr char kExtension[] = ".vxl";

// The length test must come first: for a shorter name, size() - 4 would wrap around and substr
// would throw.
bool EndsWithExtension(std::string_view name) {
    return name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), kExtension);
}

// The result points into the caller's characters, so it lives no longer than they do, and after a
// cut it is not NUL-terminated at its end.
std::string_view WithoutExtension(std::string_view name) {
    return EndsWithExtension(name) ? name.substr(0, name.size() - 4) : name;
}

// A null list contains nothing. ReleaseAllPrograms relies on this for `release`, but has to test
// `keep` itself because it negates the answer.
bool Contains(const std::vector<ParentControl*>* list, ParentControl* host) {
    return list && std::find(list->begin(), list->end(), host) != list->end();
}
// Argument-free factory for the class record below; the modes set here hold until PersistMembers
// reads others in.
void* CreateEngine() {
    return new XVexilEngine(XVexilCompile_Bare, XVexilLevel_Debug);
}
GRuntimeClass* const kEngineBases[] = {&GNotifyTarget::sRuntimeClass};
} // namespace

GRuntimeClass XVexilEngine::sRuntimeClass("XVexilEngine", 3, sizeof(XVexilEngine), 200,
                                          &CreateEngine, &XVexilEngine::PersistMembers, nullptr, 1,
                                          kEngineBases, &DeleteInstance<XVexilEngine>);

XVexilEngine::XVexilEngine(int compileMode, int functionSet)
    : XVexilEngine(compileMode, functionSet, nullptr) {}

// Both constructors end up here, so the instance is registered once. mReporter starts at the
// built-in reporter and is not null afterwards; a null `exports` gives the default table.
XVexilEngine::XVexilEngine(int compileMode, int functionSet,
                           std::unique_ptr<XVexilExportTable> exports)
    : mCompileMode(compileMode), mFunctionSet(functionSet), mReporter(&mBuiltInReporter),
      mpExports(exports ? std::move(exports) : std::make_unique<XVexilExportTable>()) {
    sRuntimeClass.AddInstance(this);
    mPrograms.reserve(kProgramCacheSlots);
    mMachines.reserve(kProgramCacheSlots);
}

XVexilEngine::~XVexilEngine() {
    sRuntimeClass.RemoveInstance(this);
    // Machines first: they still point at programs and at this engine's wait slots.
    for (auto& m : mMachines)
        m->SetEngine(nullptr);
    mMachines.clear();
    // Cleared by hand because members die in reverse order of declaration: mpExports would go
    // before mPrograms, whose imports point into it.
    mPrograms.clear();
}

// Compares names without extension or letter case and skips inactive programs and those without an
// image. The handle packs id and slot: id 3 in slot 2 gives 0x00030002.
int XVexilEngine::FindProgram(const char* name) const {
    if (!name)
        return -1;
    std::string_view wanted = WithoutExtension(name);
    for (std::size_t i = 0; i < mPrograms.size(); ++i) {
        const XVexilProgram& p = *mPrograms[i];
        if (p.mActive && p.GetImage() && EqualNoCase(p.GetName(), wanted))
            return static_cast<int>(p.mId) << 16 | static_cast<int>(i);
    }
    return -1;
}

// An active program of that name is returned without touching the disk. `fileMissing` separates
// two kinds of -1: true when no file could be opened, false for a null name, an empty or
// unreadable file, or a failed build.
int XVexilEngine::LoadProgram(const char* name, int, bool* fileMissing) {
    if (fileMissing)
        *fileMissing = false;
    if (!name)
        return -1;
    int found = FindProgram(name);
    if (found != -1)
        return found;
    std::string fileName = name;
    if (!EndsWithExtension(fileName))
        fileName += kExtension;
    // Zero stands for "not open": with no file manager it simply stays zero and the file counts as
    // missing.
    std::uint32_t file = 0;
    if (gFileMgr)
        gFileMgr->Open(file, fileName.c_str(), GFileMgr::kModeRead);
    if (!file) {
        if (fileMissing)
            *fileMissing = true;
        return -1;
    }
    std::vector<std::uint8_t> buffer;
    std::int32_t size = gFileMgr->GetSize(file);
    if (size > 0) {
        buffer.resize(static_cast<std::size_t>(size));
        if (gFileMgr->Read(file, buffer.data(), size, 1) != 1)
            buffer.clear();
    }
    // Closed before the buffer is judged, so a failed read does not leave the file open.
    gFileMgr->Close(file);
    if (buffer.empty())
        return -1;
    // The copy gives BuildProgram a terminated name; the bare view would still run on into the
    // extension.
    return BuildProgram(std::string(WithoutExtension(name)).c_str(), buffer.data(), buffer.size());
}

// Goes by the program pointer alone, whatever the machine's state, so a machine that merely still
// holds the program protects it too.
bool XVexilEngine::IsProgramRunning(const XVexilProgram* program) const {
    for (const auto& m : mMachines)
        if (m->GetProgram() == program)
            return true;
    return false;
}

// Below kProgramCacheSlots a new slot is appended even if inactive ones exist. From then on the
// first reusable slot in table order is taken, and the table grows past 20 when there is none.
std::size_t XVexilEngine::TakeProgramSlot() {
    if (mPrograms.size() >= kProgramCacheSlots) {
        for (std::size_t i = 0; i < mPrograms.size(); ++i) {
            XVexilProgram& p = *mPrograms[i];
            bool reusable =
                !p.mActive || !p.GetImage() || (p.mReferences == 0 && p.mLastUse <= 0x7FFFFFFEu);
            // A machine may still run a deactivated program: its image must stay.
            if (reusable && !IsProgramRunning(&p)) {
                p.Renew();
                return i;
            }
        }
    }
    mPrograms.push_back(std::make_unique<XVexilProgram>(Now()));
    return mPrograms.size() - 1;
}

int XVexilEngine::BuildProgram(const char* name, const std::uint8_t* buffer, std::size_t size) {
    // Index 65535 is the last that fits the handle's low half; one more would spill into the id. A
    // full table therefore refuses the build unless some program is inactive.
    if (mPrograms.size() >= kMaxNotifySlots &&
        std::none_of(mPrograms.begin(), mPrograms.end(), [](const auto& p) { return !p->mActive; }))
        return -1;
    std::size_t slot = TakeProgramSlot();
    XVexilProgram& program = *mPrograms[slot];
    program.Touch(Now());
    XVexilLoadContext ctx;
    ctx.mCompile = [this](const std::string& source, const std::uint8_t* text, std::size_t length,
                          XVexilLoadContext& context, std::vector<std::uint8_t>& out) {
        // Taken out while it runs, so a compilation that started another would get its own.
        std::unique_ptr<XVexilCompiler> compiler = std::move(mCompiler);
        const bool compiled = CompileVexilSourceWith(compiler, source, text, length, context, out);
        // The call may have replaced the compiler, so whichever one came back is kept. A compiler
        // that a nested build stored here meanwhile is destroyed by this assignment.
        mCompiler = std::move(compiler);
        return compiled;
    };
    ctx.mpReporter = mReporter;
    ctx.mCompileMode = mCompileMode;
    ctx.mFunctionSet = mFunctionSet;
    ctx.mpExports = mpExports.get();
    std::uint64_t failuresBefore = mReporter->FailureCount();
    // The image leaves the program while it is filled and returns through Bind. If Read fails,
    // Bind is skipped and the image is destroyed with this local.
    std::unique_ptr<SObjectData> image = program.TakeImage();
    bool ok = image->Read(name ? name : "", buffer, size, ctx) &&
              program.Bind(std::move(image), ctx, *mpExports, Now());
    // Only what this load reported can fail it; the reporter is reset after a failure.
    if (mReporter->FailureCount() != failuresBefore) {
        mReporter->Reset();
        ok = false;
    }
    // The slot stays in the table, but inactive: FindProgram passes over it and TakeProgramSlot
    // may hand it out again.
    if (!ok) {
        program.Activate(false, Now());
        return -1;
    }
    return static_cast<int>(program.mId) << 16 | static_cast<int>(slot);
}

// Runs the same read and bind as BuildProgram, but on a scratch program outside the table, so it
// takes no slot and leaves mCompiler alone. Mode and function set are fixed at 2, whatever the
// engine's own are. Info printing is off meanwhile and is put back before the result is judged.
bool XVexilEngine::CheckSyntax(const std::uint8_t* buffer, std::size_t size) {
    bool printInfos = mReporter->mPrintInfos;
    mReporter->mPrintInfos = false;
    XVexilLoadContext ctx;
    ctx.mCompile = CompileVexilSource;
    ctx.mpReporter = mReporter;
    ctx.mCompileMode = 2;
    ctx.mFunctionSet = 2;
    ctx.mpExports = mpExports.get();
    std::uint64_t failuresBefore = mReporter->FailureCount();
    auto image = std::make_unique<SObjectData>();
    XVexilProgram scratch(Now());
    bool ok = image->Read("<syntax check>", buffer, size, ctx) &&
              scratch.Bind(std::move(image), ctx, *mpExports, Now());
    mReporter->mPrintInfos = printInfos;
    if (mReporter->FailureCount() != failuresBefore) {
        mReporter->Reset();
        ok = false;
    }
    return ok;
}

// The low 16 bits pick the slot; inactive programs are returned as well. -1 needs its own test,
// since masking turns it into slot 0xFFFF, which a full table has.
XVexilProgram* XVexilEngine::GetProgram(int handle) const {
    std::size_t slot = static_cast<std::uint32_t>(handle) & 0xFFFFu;
    return handle != -1 && slot < mPrograms.size() ? mPrograms[slot].get() : nullptr;
}

// Machines and the reference count are left alone: the program can no longer be found by name, yet
// a machine already on it keeps it.
void XVexilEngine::DeactivateProgram(int handle) {
    if (XVexilProgram* p = GetProgram(handle))
        p->Activate(false, Now());
}

// Stronger than DeactivateProgram: every machine holding the program is reset first, then the
// count is forced to zero, whatever the resets left of it.
void XVexilEngine::ReleaseProgram(int handle) {
    XVexilProgram* p = GetProgram(handle);
    if (!p)
        return;
    for (auto& m : mMachines)
        if (m->GetProgram() == p)
            m->Reset();
    p->mReferences = 0;
    p->Activate(false, Now());
}

// Without lists every active program goes. With a list, a program must be referenced and have a
// running or suspended machine; the first such machine in table order supplies the host that
// decides.
void XVexilEngine::ReleaseAllPrograms(const std::vector<ParentControl*>* release,
                                      const std::vector<ParentControl*>* keep) {
    for (std::size_t i = 0; i < mPrograms.size(); ++i) {
        XVexilProgram* p = mPrograms[i].get();
        if (!p->mActive)
            continue;
        int handle = static_cast<int>(p->mId) << 16 | static_cast<int>(i);
        if (!release && !keep) {
            ReleaseProgram(handle);
            continue;
        }
        if (p->mReferences == 0)
            continue;
        const XVexilMachine* runner = nullptr;
        for (const auto& m : mMachines)
            if (m->GetProgram() == p && (m->GetState() == XVexilMachine::kRunning ||
                                         m->GetState() == XVexilMachine::kSuspended)) {
                runner = m.get();
                break;
            }
        if (!runner)
            continue;
        // A host on `release` is enough even if `keep` names it too. An empty `keep` releases
        // every program that gets this far, while a null one releases nothing by itself.
        if (Contains(release, runner->GetHost()) || (keep && !Contains(keep, runner->GetHost())))
            ReleaseProgram(handle);
    }
}

// A null or empty name asks whether there is any function at all, matching CallFunction, where
// such a name means function 0.
bool XVexilEngine::HasFunction(int handle, const char* name) const {
    const XVexilProgram* p = GetProgram(handle);
    const SObjectData* image = p ? p->GetImage() : nullptr;
    if (!image)
        return false;
    if (!name || !*name)
        return !image->Functions().empty();
    return image->FindFunction(name) >= 0;
}

int XVexilEngine::GetFunctionCount(int handle) const {
    const XVexilProgram* p = GetProgram(handle);
    return p && p->GetImage() ? static_cast<int>(p->GetImage()->Functions().size()) : 0;
}

// The returned pointer belongs to the program's image and is good only as long as that image is.
const char* XVexilEngine::GetFunctionName(int handle, int n) const {
    const XVexilProgram* p = GetProgram(handle);
    const SObjectData* image = p ? p->GetImage() : nullptr;
    if (!image || n < 0 || static_cast<std::size_t>(n) >= image->Functions().size())
        return nullptr;
    std::string_view name = image->Functions()[static_cast<std::size_t>(n)].mSig.mName;
    return name.empty() ? nullptr : name.data(); // NUL-terminated inside the image
}

// Up to four machines are passed over even when idle: the fifth call still adds one, and after
// that an idle machine without a program is reused first. Machines are held by pointer, so the
// result survives later growth of the table. Null means all 65536 slots are taken.
XVexilMachine* XVexilEngine::TakeMachine(std::size_t& index) {
    if (mMachines.size() > 4)
        for (std::size_t i = 0; i < mMachines.size(); ++i)
            if (mMachines[i]->GetState() == XVexilMachine::kIdle && !mMachines[i]->GetProgram()) {
                index = i;
                return mMachines[i].get();
            }
    if (mMachines.size() >= kMaxNotifySlots)
        return nullptr;
    mMachines.push_back(std::make_unique<XVexilMachine>(this));
    mMachines.back()->Activate();
    index = mMachines.size() - 1;
    return mMachines.back().get();
}

// Posts the completion even though nothing ran, so that a caller waiting for it is not left
// waiting.
int XVexilEngine::Fail(const GNotification* completion) {
    if (completion)
        PostNotify(*completion);
    return -1;
}

// The image and function are checked before a machine is taken, so a bad handle or name costs no
// slot. A mode outside the enum behaves like kQueue: the machine is started but not stepped.
int XVexilEngine::CallFunction(int handle, const char* function, const GNotification* completion,
                               ParentControl* host, int mode) {
    XVexilProgram* program = GetProgram(handle);
    const SObjectData* image = program ? program->GetImage() : nullptr;
    if (!image || !image->Component(SComp_Functions) || image->Functions().empty())
        return Fail(completion);
    int index = 0;
    if (function && *function) {
        index = image->FindFunction(function);
        if (index < 0)
            return Fail(completion);
    }
    // In this mode a function already running or suspended on the same program is not started
    // twice; the id of its machine is returned instead.
    if (mode == kRunToCompletion) {
        for (std::size_t i = 0; i < mMachines.size(); ++i) {
            const XVexilMachine& m = *mMachines[i];
            if (m.GetProgram() == program && m.GetFunctionIndex() == index &&
                (m.GetState() == XVexilMachine::kRunning ||
                 m.GetState() == XVexilMachine::kSuspended))
                return static_cast<int>(m.GetSerial()) << 16 | static_cast<int>(i);
        }
    }
    std::size_t slot = 0;
    XVexilMachine* machine = TakeMachine(slot);
    if (!machine)
        return Fail(completion);
    // Serial 7 in slot 2 gives 0x00070002.
    int id = static_cast<int>(machine->GetSerial()) << 16 | static_cast<int>(slot);
    if (mode == kRunToCompletion) {
        // The `host` argument plays no part in this mode: the machine joins the current layer. It
        // gets one Step, and any result but kReturn counts as failure for the caller.
        machine->Start(program, index, nullptr, CurrentLayer());
        machine->SetImmediate(true);
        // The machine runs on without a completion of its own, so a caller that gave one is
        // told at once, as on every other failure.
        return machine->Step() == XVexilMachine::kReturn ? id : Fail(completion);
    }
    if (mode == kStartUnhosted) {
        machine->Start(program, index, completion, nullptr, false);
        return id;
    }
    machine->Start(program, index, completion, host);
    if (mode == kRunToYield)
        machine->Step();
    return id;
}

XVexilMachine* XVexilEngine::GetMachine(int id) const {
    std::size_t slot = static_cast<std::uint32_t>(id) & 0xFFFFu;
    return id != -1 && slot < mMachines.size() ? mMachines[slot].get() : nullptr;
}

// Pointers are compared before `machine` is read, so null or a machine of another engine just
// gives -1.
int XVexilEngine::GetMachineId(const XVexilMachine* machine) const {
    for (std::size_t i = 0; i < mMachines.size(); ++i)
        if (mMachines[i].get() == machine)
            return static_cast<int>(machine->GetSerial()) << 16 | static_cast<int>(i);
    return -1;
}

void XVexilEngine::StopMachine(int id) {
    if (XVexilMachine* m = GetMachine(id))
        m->Reset();
}

// Unlike ReleaseProgram this leaves the program active. The count is tested again on each round,
// so the scan ends once no references remain, and does nothing if there were none.
void XVexilEngine::StopProgramMachines(int handle) {
    XVexilProgram* p = GetProgram(handle);
    if (!p)
        return;
    for (std::size_t i = 0; i < mMachines.size() && p->mReferences > 0; ++i) {
        XVexilMachine& m = *mMachines[i];
        if (m.GetProgram() == p &&
            (m.GetState() == XVexilMachine::kRunning || m.GetState() == XVexilMachine::kSuspended))
            m.Reset();
    }
}

void XVexilEngine::StopAllMachines() {
    for (std::size_t i = 0; i < mMachines.size(); ++i)
        if (mMachines[i]->GetState() != XVexilMachine::kIdle)
            mMachines[i]->Reset();
}

// The machine comes back even when it has no program and its state was left alone, so a non-null
// result does not prove that it was suspended.
XVexilMachine* XVexilEngine::SuspendMachine(int id) {
    XVexilMachine* m = GetMachine(id);
    if (m && m->GetProgram())
        m->SetState(XVexilMachine::kSuspended);
    return m;
}

// Only sets the state; no step is taken here.
XVexilMachine* XVexilEngine::ResumeMachine(int id) {
    XVexilMachine* m = GetMachine(id);
    if (m && m->GetProgram())
        m->SetState(XVexilMachine::kRunning);
    return m;
}

// Appends to `ids` without clearing it; suspended machines are listed as well.
void XVexilEngine::ListMachines(std::vector<int>& ids) const {
    for (std::size_t i = 0; i < mMachines.size(); ++i)
        if (mMachines[i]->GetState() != XVexilMachine::kIdle)
            ids.push_back(static_cast<int>(mMachines[i]->GetSerial()) << 16 | static_cast<int>(i));
}

// Takes the lowest free slot and grows the table when there is none. Generation 5 in slot 3 gives
// the handle 0x00050003.
std::uint32_t XVexilEngine::AllocateWaitHandle(XVexilMachine* machine, std::uint32_t index) {
    std::size_t slot = 0;
    while (slot < mNotifies.size() && mNotifies[slot].mInUse)
        ++slot;
    if (slot == mNotifies.size()) {
        if (slot >= kMaxNotifySlots)
            return 0xFFFFFFFFu; // never completes; the wait ends with a stop
        mNotifies.push_back({});
    }
    NotifySlot& s = mNotifies[slot];
    // Every use gets a fresh generation, so a late notification for an earlier use of the
    // slot cannot complete this wait.
    s.mGeneration = sNextGeneration++;
    s.mInUse = 1;
    s.mpMachine = machine;
    s.mIndex = index;
    return std::uint32_t(s.mGeneration) << 16 | static_cast<std::uint32_t>(slot);
}

// Generation and machine must both match, so a machine cannot cut off a wait that is not its own.
// mInUse stays set: OnNotify frees the slot later and, finding no machine, resumes nothing.
void XVexilEngine::DetachWait(std::uint32_t handle, const XVexilMachine* machine) {
    std::size_t slot = handle & 0xFFFFu;
    if (slot < mNotifies.size() && mNotifies[slot].mGeneration == handle >> 16 &&
        mNotifies[slot].mpMachine == machine)
        mNotifies[slot].mpMachine = nullptr;
}

void XVexilEngine::OnNotify(int code) {
    std::uint32_t c = static_cast<std::uint32_t>(code);
    std::size_t slot = c & 0xFFFFu;
    // The range test guards the two lookups after it. A second notification with the same code
    // finds mInUse cleared and is dropped.
    if (slot >= mNotifies.size() || mNotifies[slot].mGeneration != c >> 16 ||
        !mNotifies[slot].mInUse)
        return;
    NotifySlot& s = mNotifies[slot];
    // The slot is released before CompleteWait is called, and `s` is not used after it: a new wait
    // made during that call could take this very slot or move the whole table.
    s.mInUse = 0;
    XVexilMachine* machine = s.mpMachine;
    s.mpMachine = nullptr;
    if (machine)
        machine->CompleteWait(s.mIndex);
}

// Failed builds leave a slot too, so the table can be replaced only before the first build takes
// one. That also means no kept compiler can still refer to the old table, since mCompiler is
// filled only by a build.
bool XVexilEngine::ReplaceExportTable(std::unique_ptr<XVexilExportTable> exports) {
    if (!exports || !mPrograms.empty())
        return false;
    mpExports = std::move(exports);
    return true;
}

void XVexilEngine::SetUserReporter(std::unique_ptr<ZReporter> reporter) {
    // This destroys the previous user reporter, so mReporter has to be set anew in the same call;
    // references obtained from GetReporter end here too.
    mUserReporter = std::move(reporter);
    mReporter = mUserReporter ? mUserReporter.get() : &mBuiltInReporter;
}

// Free slots are saved as well, because a slot's position is half of its handle. Machine and wait
// index are left out.
std::vector<XVexilEngine::NotifySlotState> XVexilEngine::SaveNotifies() const {
    std::vector<NotifySlotState> out;
    out.reserve(mNotifies.size());
    for (const NotifySlot& s : mNotifies)
        out.push_back({s.mGeneration, s.mInUse != 0});
    return out;
}

bool XVexilEngine::LoadNotifies(const std::vector<NotifySlotState>& slots) {
    // Tested before anything is changed, so a refused table leaves the current waits working.
    if (slots.size() > kMaxNotifySlots)
        return false;
    // Waits of the saved machines are gone: detach what still listens.
    for (NotifySlot& s : mNotifies)
        s.mpMachine = nullptr;
    mNotifies.resize(slots.size());
    std::uint16_t highest = 0;
    bool any = false;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        mNotifies[i] = {slots[i].mMagic, static_cast<std::uint16_t>(slots[i].mIsUsed), nullptr,
                        0xFFFFFFFFu};
        highest = std::max(highest, slots[i].mMagic);
        any = true;
    }
    // Moves the shared counter past the restored generations, and only upwards: at 10 with a
    // highest of 40 it becomes 41. At 0xFFFF adding one would wrap to 0, so the counter is left
    // alone; `any` keeps an empty table from turning 0 into 1.
    if (any && sNextGeneration <= highest && highest < 0xFFFF)
        sNextGeneration = static_cast<std::uint16_t>(highest + 1);
    return true;
}
