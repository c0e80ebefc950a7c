#pragma once
// The crash journal: a plain-text record of a fault (or of a thread's state) naming the
// fault, the machine and user, the time, the module, section and offset, the registers
// and the call stack. Everything here runs inside a crash handler: no allocation, no
// locks, no stdio; output goes through a fixed buffer to a journal file.

#include "platform/os/crash_support.h"

#include <cstddef>
#include <cstdint>

const char* GetExceptionName(uint32_t code);

// A loaded dynamic library with optional entry points resolved by name.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    virtual ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool Load(const char* fileName);
    // Loads and fills table[i] with the entry point names[i]; when any is missing the table
    // is zeroed, the library freed and false returned.
    bool LoadWithImports(const char* fileName, void** table, const char* const* names, int count);
    bool Free();
    bool FreeWithImports(void** table, int count);
    bool IsLoaded() const { return mModule != nullptr; }

protected:
    void* mModule = nullptr;
};

// The Windows symbol-help library. It does not exist here, so Get()
// finds no instance and the journal walks the stack by frame pointers.
class DebugHelpLibrary : public DynamicLibrary {
public:
    static constexpr int kEntryCount = 11;
    static DebugHelpLibrary* Get();
    void* mEntries[kEntryCount] = {};
};

// Module, base and section of an address, looked up once per address.
class ModuleLocator {
public:
    void SetAddress(uint64_t address);
    uint64_t GetModuleBase();
    const char* GetModuleName();
    // The 1-based section number, its name and the offset of the address inside it.
    bool GetSection(int& index, const char*& name, uint64_t& offset);

private:
    void Refresh();
    uint64_t mAddress = 0;
    uint64_t mBase = 0;
    const char* mName = nullptr;
    bool mStale = true;
};

// Buffered text output to a journal file, with the few number forms the journal uses.
class CrashOutput {
public:
    explicit CrashOutput(int fd) : mFd(fd) {}
    ~CrashOutput() { Flush(); }
    CrashOutput(const CrashOutput&) = delete;
    CrashOutput& operator=(const CrashOutput&) = delete;

    CrashOutput& Text(const char* text);
    CrashOutput& Hex(uint64_t value, int digits);
    CrashOutput& Dec(uint64_t value);
    void Flush();

private:
    int mFd;
    char mBuffer[1024];
    size_t mUsed = 0;
};

class CrashReport {
public:
    static constexpr int kMaxFrames = 200;

    explicit CrashReport(CrashOutput& out) : mOut(out) {}
    virtual ~CrashReport() = default;
    CrashReport(const CrashReport&) = delete;
    CrashReport& operator=(const CrashReport&) = delete;

    void SetExceptionPointers(const plat::CrashPointers& pointers);
    // Uses the given registers; with null, the calling thread's, captured when Write runs so
    // that the frames walked are still alive.
    void SetContext(const plat::CrashRegisters* context);
    void SetSymbolPath(const char* path) { mSymbolPath = path ? path : ""; }
    void Write(bool header, const char* title, bool useDebugHelp);

private:
    void WriteFramePointerStack();

    plat::CrashRegisters mOwnedContext;
    const plat::CrashRegisters* mContext = nullptr;
    const plat::CrashRecord* mRecord = nullptr;
    bool mCaptureAtWrite = false;
    CrashOutput& mOut;
    const char* mSymbolPath = "";
};

// Installs the journal writer for crashes of the calling thread's scope: a crash appends a
// journal to "<program file name>.crash" in the log directory and then falls through to
// what was installed before. Destruction puts the previous handling back.
class CrashFilter {
public:
    CrashFilter();
    ~CrashFilter();
    CrashFilter(const CrashFilter&) = delete;
    CrashFilter& operator=(const CrashFilter&) = delete;

    const char* GetJournalPath() const { return mJournal; }

private:
    static void OnCrash(const plat::CrashPointers& pointers, void* user);
    plat::CrashPrevious mPrevious;
    char mJournal[4096] = {};
};

// An exception that ends a thread of the engine (one nobody waits on, such as the sound
// update thread) goes into the game's crash journal as a fault would: the game installs its
// journal writer here; null writes nothing.
using CrashJournalWriter = int (*)(const plat::CrashPointers& pointers);
void SetCrashJournalWriter(CrashJournalWriter writer);
// Writes the journal for an exception caught on the calling thread, at the catch.
void JournalThreadException();
