#pragma once
// What the crash journal needs of the system: fatal-signal handlers on an alternate stack,
// registers, a module table taken before any crash, a readability test and a journal file
// written with async-signal-safe calls only.

#include <cstddef>
#include <cstdint>

namespace plat {

struct CrashRegisters {
    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
    uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    uint64_t rip = 0;
    uint32_t eflags = 0;
    uint16_t cs = 0, ss = 0, fs = 0, gs = 0;
};

// The exception record of a crash: a code in the engine's exception-code space (the
// access violation is 0xC0000005) and the address of the faulting instruction.
struct CrashRecord {
    uint32_t code = 0;
    uint64_t address = 0;
    int signal = 0;
};

struct CrashPointers {
    const CrashRecord* record = nullptr;
    const CrashRegisters* context = nullptr;
};

// Called on the crashing thread, on the alternate stack: async-signal-safe code only.
using CrashHandler = void (*)(const CrashPointers& pointers, void* user);

// What was installed before, to be put back.
struct CrashPrevious {
    bool installed = false;
    CrashHandler handler = nullptr;
    void* user = nullptr;
    CrashPrevious* outer = nullptr;
    alignas(16) unsigned char storage[6 * 160] = {};
};

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP on an
// alternate stack of the calling thread. On a crash the handler runs once, then what was
// installed before is put back and takes the fault in turn (the default action ends the
// process). A fault while the handler runs takes the default action at once. Installing
// also refreshes the module table and the cached names and clock.
bool InstallCrashHandler(CrashHandler handler, void* user, CrashPrevious& previous);
void RestoreCrashHandler(CrashPrevious& previous);

// The registers of the calling function at the point of the call (its frame pointer and the
// return address into it).
void CaptureRegisters(CrashRegisters& out);
// The registers a signal interrupted, from the context a signal handler is given.
void RegistersFromSignalContext(const void* context, CrashRegisters& out);

// The system's text of a code that the port itself mints, or that an exception of the language
// travels under (null for others).
const char* GetCrashCodeMessage(uint32_t code);

// ---- modules, from a table taken at install time (no locks or allocation when read; a
// module's sections are read from its file, async-signal-safely, at the first look-up) ----
void RefreshModuleTable();
// The module holding the address: its base and file name.
bool FindModule(uint64_t address, uint64_t& base, const char*& name);
// The section holding the address (1-based index), its name and the offset inside it.
bool FindSection(uint64_t address, int& index, const char*& name, uint64_t& offset);

// True when the address lies in the code section of a known module.
bool IsCodeAddress(uint64_t address);

// True when size bytes at p can be read (no fault is taken to find out).
bool IsReadable(const void* p, size_t size);

// ---- values cached at install time ----
const char* GetCachedMachineName();
const char* GetCachedUserName();
// The local time now in the C library's ctime form ("Sat Dec 12 04:08:56 2026\n").
void FormatCrashTime(char (&out)[32]);

// ---- a journal written from a signal handler ----
int OpenJournal(const char* path); // appending, created when missing; -1 on failure
void WriteJournal(int fd, const char* text, size_t length);
void CloseJournal(int fd);

// ---- dynamic libraries ----
// Functions are bound as the load happens unless `bindOnCall`: then each on its first call, as
// the libraries the program was linked with are (the cheaper for a library that pulls in many
// others of which a run calls little).
void* LoadDynamicLibrary(const char* name, bool bindOnCall = false);
void* FindDynamicSymbol(void* library, const char* name);
bool FreeDynamicLibrary(void* library);
// Why the last load or look-up on this thread failed (the loader's words, naming the file or
// symbol); empty when nothing failed since the last call.
const char* DynamicLibraryError();

} // namespace plat
