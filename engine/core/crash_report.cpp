/*
 * Writes a readable journal of a crash: the exception, the module and section it happened in, the
 * registers and a stack walk. CrashFilter works out the journal's path and installs a handler
 * while the program is healthy; on a fault the handler flushes the report streams, opens the
 * journal and lets CrashReport write through the buffered CrashOutput. ModuleLocator turns
 * addresses into modules and sections for both the header and the walk. JournalThreadException
 * takes another way in, building a record for a C++ exception and handing it to whichever writer
 * was registered.
 */
#include "engine/core/crash_report.h"

#include "engine/core/report_stream.h"

#include "engine/core/report_host.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

struct ExceptionName {
    uint32_t code;
    const char* name;
};

// The code a C++ exception travels under as a structured exception.
constexpr uint32_t kCppException = 0xE06D7363;

// Atomic because one thread may register the writer while another is journalling; null means that
// no writer is registered.
std::atomic<CrashJournalWriter> gJournalWriter{nullptr};

constexpr ExceptionName kExceptionNames[] = {
    {0x80000001, "Guard page"},
    {0x80000002, "Datatype misalignment"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0xC0000005, "Access violation"},
    {0xC0000006, "In page error"},
    {0xC0000008, "Invalid handle"},
    {0xC000001D, "Illegal instruction"},
    {0xC0000025, "Noncontinuable exception"},
    {0xC0000026, "Invalid disposition"},
    {0xC000008C, "Array bounds exceeded"},
    {0xC000008D, "Float denormal operand"},
    {0xC000008E, "Float divide by zero"},
    {0xC000008F, "Float inexact result"},
    {0xC0000090, "Float invalid operation"},
    {0xC0000091, "Float overflow"},
    {0xC0000092, "Float stack check"},
    {0xC0000093, "Float underflow"},
    {0xC0000094, "Integer divide by zero"},
    {0xC0000095, "Integer overflow"},
    {0xC0000096, "Privileged instruction"},
    {0xC00000FD, "Stack overflow"},
};

// Entry i of the library's table is filled from name i, so the order here fixes the order of that
// table.
const char* const kDebugHelpNames[DebugHelpLibrary::kEntryCount] = {
    "SymInitialize",    "SymCleanup",        "StackWalk",         "SymFunctionTableAccess",
    "SymGetModuleBase", "SymGetSymFromAddr", "SymGetSymFromName", "SymGetModuleInfo",
    "SymSetOptions",    "SymGetOptions",     "SymLoadModule"};

} // namespace

// The table is tried first, then the platform's own message, then a fixed text, so the answer is
// never null.
const char* GetExceptionName(uint32_t code) {
    for (const auto& e : kExceptionNames) {
        if (e.code == code)
            return e.name;
    }
    if (const char* text = plat::GetCrashCodeMessage(code))
        return text;
    return "<Unknown Exception Code>";
}

// ---- dynamic libraries ----

DynamicLibrary::~DynamicLibrary() {
    Free();
}

bool DynamicLibrary::Load(const char* fileName) {
    // Whatever was loaded before is released first, so after a failed load the object holds no
    // module.
    Free();
    mModule = plat::LoadDynamicLibrary(fileName);
    return mModule != nullptr;
}

// The imports are all or nothing: one missing symbol clears the whole table and unloads the
// library, so success means that every entry can be called.
bool DynamicLibrary::LoadWithImports(const char* fileName, void** table, const char* const* names,
                                     int count) {
    if (!Load(fileName))
        return false;
    for (int i = 0; i < count; ++i) {
        table[i] = plat::FindDynamicSymbol(mModule, names[i]);
        if (table[i] == nullptr) {
            FreeWithImports(table, count);
            return false;
        }
    }
    return true;
}

bool DynamicLibrary::Free() {
    if (mModule == nullptr)
        return false;
    const bool ok = plat::FreeDynamicLibrary(mModule);
    // Forgotten even when the release reports failure, so that the destructor does not release the
    // same module twice.
    mModule = nullptr;
    return ok;
}

bool DynamicLibrary::FreeWithImports(void** table, int count) {
    for (int i = 0; i < count; ++i)
        table[i] = nullptr;
    return Free();
}

// The load is tried once, on the first call. A failure is remembered as null and not tried again.
DebugHelpLibrary* DebugHelpLibrary::Get() {
    static DebugHelpLibrary* instance = [] {
        static DebugHelpLibrary library;
        return library.LoadWithImports("ImageHlp.dll", library.mEntries, kDebugHelpNames,
                                       kEntryCount)
                   ? &library
                   : nullptr;
    }();
    return instance;
}

// ---- module locator ----

void ModuleLocator::SetAddress(uint64_t address) {
    // The look-up is put off until a base or name is asked for, and setting the same address again
    // keeps the earlier answer.
    if (address != mAddress) {
        mAddress = address;
        mStale = true;
    }
}

void ModuleLocator::Refresh() {
    if (!mStale)
        return;
    mStale = false;
    // Cleared first so that the previous address's module is not reported for this one.
    mBase = 0;
    mName = nullptr;
    plat::FindModule(mAddress, mBase, mName);
}

uint64_t ModuleLocator::GetModuleBase() {
    Refresh();
    return mBase;
}

const char* ModuleLocator::GetModuleName() {
    Refresh();
    return mName;
}

bool ModuleLocator::GetSection(int& index, const char*& name, uint64_t& offset) {
    // Asked anew on each call; only the module's base and name are kept between calls.
    return plat::FindSection(mAddress, index, name, offset);
}

// ---- output ----

CrashOutput& CrashOutput::Text(const char* text) {
    if (text == nullptr)
        return *this;
    while (*text != '\0') {
        // A full buffer is written out before the next character goes in, so text of any length
        // passes through in pieces. A null text adds nothing.
        if (mUsed == sizeof mBuffer)
            Flush();
        mBuffer[mUsed++] = *text++;
    }
    return *this;
}

// Pads with zeros to the given width, which is held between 1 and 16: 5 in 4 digits gives 0005,
// while 0x1234 in 2 digits widens to 1234. The test for n below 16 also keeps the shift under 64
// bits, where it would be undefined.
CrashOutput& CrashOutput::Hex(uint64_t value, int digits) {
    char text[17];
    int n = digits < 1 ? 1 : digits > 16 ? 16 : digits;
    // Values wider than the field keep all their digits.
    while (n < 16 && (value >> (4 * n)) != 0)
        ++n;
    text[n] = '\0';
    for (int i = n - 1; i >= 0; --i) {
        text[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    return Text(text);
}

CrashOutput& CrashOutput::Dec(uint64_t value) {
    char text[21];
    // Twenty digits are enough for the largest 64-bit value. They are filled in from the back, and
    // the loop runs at least once so that zero prints as 0.
    int n = 20;
    text[n] = '\0';
    do {
        text[--n] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return Text(text + n);
}

void CrashOutput::Flush() {
    if (mUsed > 0)
        plat::WriteJournal(mFd, mBuffer, mUsed);
    mUsed = 0;
}

// ---- the journal ----

void CrashReport::SetExceptionPointers(const plat::CrashPointers& pointers) {
    // Only the pointers are kept, so the record and the registers must stay alive until Write has
    // finished.
    mContext = pointers.context;
    mRecord = pointers.record;
}

void CrashReport::SetContext(const plat::CrashRegisters* context) {
    // A null context means the registers are captured when Write begins, into the report's own
    // storage.
    mCaptureAtWrite = context == nullptr;
    mContext = context != nullptr ? context : &mOwnedContext;
}

// Writes the sections in a fixed order, leaving out those it has no data for. The header flag
// governs the rule and the section titles; the values themselves are written either way.
void CrashReport::Write(bool header, const char* title, bool useDebugHelp) {
    if (mCaptureAtWrite)
        plat::CaptureRegisters(mOwnedContext);
    if (header)
        mOut.Text("\n--------------------------------------------------\n");
    if (title != nullptr && *title != '\0')
        mOut.Text(title);

    if (mRecord != nullptr) {
        if (header) {
            const char* machine = plat::GetCachedMachineName();
            const char* user = plat::GetCachedUserName();
            // The heading adapts to the names it has: machine PC and user sam give \\PC\sam, while
            // a user alone goes in brackets as [sam].
            const bool hasMachine = machine != nullptr && *machine != '\0';
            mOut.Text("\n-- Exception Fault ");
            if (hasMachine)
                mOut.Text("\\\\").Text(machine);
            if (user != nullptr && *user != '\0') {
                if (hasMachine)
                    mOut.Text("\\").Text(user);
                else
                    mOut.Text("[").Text(user).Text("]");
            }
            if (hasMachine)
                mOut.Text(" ");
            mOut.Text("--\n\n");
        }
        char when[32];
        plat::FormatCrashTime(when);
        mOut.Text("Time: ").Text(when);
        mOut.Text("Code: ").Hex(mRecord->code, 8).Text(" (");
        mOut.Text(GetExceptionName(mRecord->code)).Text(")\n");
    }

    if (header)
        mOut.Text("\n-- Current Address --\n\n");
    // The fault's own address is preferred, then the instruction pointer of the context, then 0
    // when neither is set.
    const uint64_t address =
        mRecord != nullptr ? mRecord->address : (mContext != nullptr ? mContext->rip : 0);
    ModuleLocator locator;
    locator.SetAddress(address);
    mOut.Text("Physical address: ").Hex(address, 16).Text("\n");
    // A base of 0 means the address lies in no known module, and the module lines are left out.
    if (const uint64_t base = locator.GetModuleBase()) {
        mOut.Text("Module base address: ").Hex(base, 16).Text("\n");
        if (const char* name = locator.GetModuleName())
            mOut.Text("Module name: ").Text(name).Text("\n");
    }
    int section = 0;
    const char* sectionName = nullptr;
    uint64_t offset = 0;
    if (locator.GetSection(section, sectionName, offset)) {
        mOut.Text("Section: ").Dec(static_cast<uint64_t>(section)).Text(" (");
        mOut.Text(sectionName).Text(")\n");
        mOut.Text("Offset: ").Hex(offset, 8).Text("\n");
    }

    // Guards the stack walk as well, which reads mContext without testing it.
    if (mContext != nullptr) {
        const plat::CrashRegisters& r = *mContext;
        if (header)
            mOut.Text("\n-- Registers --\n\n");
        mOut.Text("rax:").Hex(r.rax, 16).Text(" rbx:").Hex(r.rbx, 16);
        mOut.Text(" rcx:").Hex(r.rcx, 16).Text(" rdx:").Hex(r.rdx, 16).Text("\n");
        mOut.Text("rsi:").Hex(r.rsi, 16).Text(" rdi:").Hex(r.rdi, 16).Text("\n");
        mOut.Text("r8:").Hex(r.r8, 16).Text(" r9:").Hex(r.r9, 16);
        mOut.Text(" r10:").Hex(r.r10, 16).Text(" r11:").Hex(r.r11, 16).Text("\n");
        mOut.Text("r12:").Hex(r.r12, 16).Text(" r13:").Hex(r.r13, 16);
        mOut.Text(" r14:").Hex(r.r14, 16).Text(" r15:").Hex(r.r15, 16).Text("\n");
        mOut.Text("cs:rip:").Hex(r.cs, 4).Text(":").Hex(r.rip, 16).Text("\n");
        mOut.Text("ss:rsp:").Hex(r.ss, 4).Text(":").Hex(r.rsp, 16);
        mOut.Text(" rbp:").Hex(r.rbp, 16).Text("\n");
        mOut.Text("fs:").Hex(r.fs, 4).Text(" gs:").Hex(r.gs, 4).Text("\n");
        mOut.Text("Flags:").Hex(r.eflags, 8).Text("\n");
        if (header)
            mOut.Text("\n-- Call Stack --\n\n");
        // The Windows symbol-help library never loads here (nor can it be
        // loaded inside a crash handler), so every stack is walked by frame pointers.
        (void)useDebugHelp;
        WriteFramePointerStack();
        if (header)
            mOut.Text("\n");
    }
    // Pushes out what is still buffered, since the caller closes the journal soon afterwards.
    mOut.Flush();
}

// The walk reads whatever the frame pointers name, once the kernel has said it is readable:
// memory a sanitizer poisoned (the redzones around locals) is read without its checks, which
// would otherwise end the journal at the first frame of a caller that keeps no frame pointer.
__attribute__((no_sanitize("address"))) void CrashReport::WriteFramePointerStack() {
    mOut.Text("Address   Frame     Logical addr  Module\n");
    // The first line shows where the fault or capture happened; the later ones show return
    // addresses.
    uint64_t address = mRecord != nullptr ? mRecord->address : mContext->rip;
    uint64_t frame = mContext->rbp;
    // A fault in a function that keeps no frame of its own (a leaf) leaves its return
    // address on top of the stack rather than above the frame pointer.
    uint64_t leafReturn = 0;
    // Tried only for a fault. The top of the stack counts when it is a code address and differs
    // from the return address above the frame pointer, as an equal one would be listed twice.
    if (mRecord != nullptr) {
        const auto* top = reinterpret_cast<const uint64_t*>(mContext->rsp);
        const auto* above = reinterpret_cast<const uint64_t*>(frame);
        if (plat::IsReadable(top, sizeof(uint64_t)) && plat::IsCodeAddress(top[0]) &&
            !(plat::IsReadable(above, 2 * sizeof(uint64_t)) && above[1] == top[0]))
            leafReturn = top[0];
    }
    ModuleLocator locator;
    for (int lines = 1;; ++lines) {
        locator.SetAddress(address);
        // Reset for each line, so that one frame's section is not carried over to the next.
        int section = 0;
        const char* sectionName = nullptr;
        uint64_t offset = 0;
        locator.GetSection(section, sectionName, offset);
        const char* module = locator.GetModuleName();
        mOut.Hex(address, 16).Text("  ").Hex(frame, 16).Text("  ");
        mOut.Hex(static_cast<uint64_t>(section), 4).Text(":").Hex(offset, 8).Text(" ");
        mOut.Text(module ? module : "").Text("\n");
        // Tested after the line is written, so kMaxFrames + 2 lines appear before the notice: with
        // a limit of 10, that is 12.
        if (lines >= kMaxFrames + 2) {
            mOut.Text("*** stack depth greater than ").Dec(kMaxFrames);
            mOut.Text(", aborting stack walk ***\n");
            return;
        }
        // The leaf's caller still owns the current frame pointer, so only the address changes and
        // the next line repeats the frame. Clearing the value makes this happen once.
        if (leafReturn != 0) {
            address = leafReturn;
            leafReturn = 0;
            continue;
        }
        // The frame holds the caller's frame pointer and, above it, the return address.
        const auto* slot = reinterpret_cast<const uint64_t*>(frame);
        // Both slots must be aligned and readable before they are touched, or a damaged frame
        // pointer would cause a second fault inside the handler.
        if (frame % sizeof(uint64_t) != 0 || !plat::IsReadable(slot, 2 * sizeof(uint64_t)))
            return;
        const uint64_t next = slot[0];
        const uint64_t ret = slot[1];
        // The stack grows downwards, so a caller's frame must lie higher. Insisting on that also
        // stops a chain that loops back on itself. When the next frame fails these tests, the walk
        // ends without listing the return address just read.
        if (next % sizeof(uint64_t) != 0 || next <= frame ||
            !plat::IsReadable(reinterpret_cast<const void*>(next), 2 * sizeof(uint64_t)))
            return;
        address = ret;
        frame = next;
    }
}

// ---- the filter ----

CrashFilter::CrashFilter() {
    ReportHost& host = GetReportHost();
    // The path is put together now so that the handler only has to read a finished buffer. A
    // program at /opt/game/bin/game with the log directory /tmp/logs gets /tmp/logs/game.crash.
    std::string program = host.GetProgramPath();
    const size_t slash = program.find_last_of("/\\");
    if (slash != std::string::npos)
        program.erase(0, slash + 1);
    if (program.empty())
        program = "program";
    const std::string path = host.GetLogDirectory() + "/" + program + ".crash";
    // The strict comparison leaves room for the closing NUL; a path that does not fit is not
    // copied at all, not even in part.
    if (path.size() < sizeof mJournal)
        std::memcpy(mJournal, path.c_str(), path.size() + 1);
    // Installed last, because a crash may call the handler from this point on and it reads
    // mJournal. The handler is given this object, so the filter has to stay alive until its
    // destructor puts the previous handler back.
    plat::InstallCrashHandler(&CrashFilter::OnCrash, this, mPrevious);
}

CrashFilter::~CrashFilter() {
    plat::RestoreCrashHandler(mPrevious);
}

void CrashFilter::OnCrash(const plat::CrashPointers& pointers, void* user) {
    auto* self = static_cast<CrashFilter*>(user);
    // The reports written up to the fault matter most to whoever reads the journal.
    FlushReportStreams();
    // Without a journal there is nowhere to write, so the handler returns after the flush above.
    const int fd = plat::OpenJournal(self->mJournal);
    if (fd < 0)
        return;
    {
        // The inner block ends the report and its output before the descriptor they use is closed.
        CrashOutput out(fd);
        CrashReport report(out);
        report.SetExceptionPointers(pointers);
        report.Write(true, nullptr, true);
    }
    plat::CloseJournal(fd);
}

void SetCrashJournalWriter(CrashJournalWriter writer) {
    gJournalWriter.store(writer);
}

// Does nothing until a writer has been registered.
void JournalThreadException() {
    const CrashJournalWriter write = gJournalWriter.load();
    if (write == nullptr)
        return;
    plat::CrashRegisters registers;
    // No fault supplied any registers, so they are taken here, and the record's address is this
    // call's own position, not that of the throw.
    plat::CaptureRegisters(registers);
    plat::CrashRecord record;
    record.code = kCppException;
    record.address = registers.rip;
    // The record and the registers live in this stack frame, so the writer must be done with them
    // when it returns.
    write(plat::CrashPointers{&record, &registers});
}
