#include "platform/os/crash_support.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int kSignalCount = 6;
static_assert(sizeof(struct sigaction) * kSignalCount <= sizeof(CrashPrevious::storage));

CrashHandler gHandler = nullptr;
void* gUser = nullptr;
CrashPrevious* gActive = nullptr;

// The alternate stack: a stack overflow leaves no room on the thread's own stack. One per
// thread that installs a handler, kept until the thread ends.
constexpr size_t kAltStackSize = 128 * 1024;
struct AltStack {
    unsigned char* memory = nullptr;
    ~AltStack() {
        if (memory == nullptr)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        std::free(memory);
    }
};
thread_local AltStack tAltStack;

// ---- cached values ----
char gMachine[256];
char gUser_[256];
long gUtcOffset = 0;

// ---- module table ----
constexpr int kMaxModules = 64;
constexpr int kMaxSections = 64;
constexpr size_t kNameSize = 256;
constexpr size_t kSectionNameSize = 32;

struct Section {
    int index;
    uint64_t address; // relative to the load bias
    uint64_t size;
    char name[kSectionNameSize];
};

// A module's sections are read from its file the first time an address in it is looked up,
// not when the table is taken: a program has some fifty libraries loaded before its first
// frame and a report names a handful of them, if any.
enum SectionsState : int { kSectionsUnread, kSectionsReading, kSectionsRead };

struct Module {
    uint64_t bias;
    uint64_t low;
    uint64_t high;
    char name[kNameSize];
    // The program's own file opens through /proc/self/exe, which stays the running file even
    // when a new build has replaced the one at its path.
    bool isProgram;
    std::atomic<int> sectionsState;
    int sectionCount;
    Section sections[kMaxSections];
};
static_assert(std::atomic<int>::is_always_lock_free, "read from signal handlers");

Module gModules[kMaxModules];
int gModuleCount = 0;

int gProbe[2] = {-1, -1};
// A descriptor held back for reading a module's sections when a crash comes from the process
// running out of them.
int gSpareFd = -1;

void CopyName(char* out, size_t size, const char* in) {
    size_t i = 0;
    for (; in != nullptr && in[i] != '\0' && i + 1 < size; ++i)
        out[i] = in[i];
    out[i] = '\0';
}

bool ReadAt(int fd, uint64_t offset, void* out, size_t size) {
    unsigned char* p = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

int OpenModuleFile(const Module& m) {
    const char* path = m.isProgram ? "/proc/self/exe" : m.name;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && gSpareFd >= 0) {
        ::close(gSpareFd);
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
        gSpareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    return fd;
}

// Reads the section headers of a module's file (64-bit ELF only). Async-signal-safe.
void LoadSections(Module& m) {
    m.sectionCount = 0;
    const int fd = OpenModuleFile(m);
    if (fd < 0)
        return;
    Elf64_Ehdr eh;
    if (ReadAt(fd, 0, &eh, sizeof eh) && std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
        eh.e_ident[EI_CLASS] == ELFCLASS64 && eh.e_shentsize == sizeof(Elf64_Shdr) &&
        eh.e_shnum > 0 && eh.e_shnum < 4096 && eh.e_shstrndx < eh.e_shnum) {
        Elf64_Shdr strtab;
        if (ReadAt(fd, eh.e_shoff + uint64_t{eh.e_shstrndx} * sizeof(Elf64_Shdr), &strtab,
                   sizeof strtab)) {
            // Headers and names are read in blocks rather than one small read each.
            constexpr int kBlock = 32;
            Elf64_Shdr headers[kBlock];
            char names[4096];
            const bool namesRead = strtab.sh_size <= sizeof names &&
                                   ReadAt(fd, strtab.sh_offset, names, strtab.sh_size);
            int first = 0, count = 0;
            for (int i = 1; i < eh.e_shnum && m.sectionCount < kMaxSections; ++i) {
                if (i >= first + count) {
                    first = i;
                    count = std::min(kBlock, int{eh.e_shnum} - i);
                    if (!ReadAt(fd, eh.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr), headers,
                                sizeof(Elf64_Shdr) * static_cast<size_t>(count)))
                        break;
                }
                const Elf64_Shdr& sh = headers[i - first];
                if (!(sh.sh_flags & SHF_ALLOC) || sh.sh_addr == 0)
                    continue;
                Section& s = m.sections[m.sectionCount++];
                s.index = i;
                s.address = sh.sh_addr;
                s.size = sh.sh_size;
                s.name[0] = '\0';
                if (sh.sh_name < strtab.sh_size && namesRead) {
                    const size_t n =
                        std::min<size_t>(sizeof s.name - 1, strtab.sh_size - sh.sh_name);
                    std::memcpy(s.name, names + sh.sh_name, n);
                    s.name[n] = '\0';
                } else if (sh.sh_name < strtab.sh_size) {
                    ReadAt(fd, strtab.sh_offset + sh.sh_name, s.name, sizeof s.name - 1);
                }
                s.name[sizeof s.name - 1] = '\0';
            }
        }
    }
    ::close(fd);
}

int CollectModule(struct dl_phdr_info* info, size_t, void*) {
    if (gModuleCount >= kMaxModules)
        return 1;
    Module& m = gModules[gModuleCount];
    m.bias = info->dlpi_addr;
    m.isProgram = false;
    m.sectionCount = 0;
    m.sectionsState.store(kSectionsUnread);
    m.low = UINT64_MAX;
    m.high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        const uint64_t start = info->dlpi_addr + ph.p_vaddr;
        if (start < m.low)
            m.low = start;
        if (start + ph.p_memsz > m.high)
            m.high = start + ph.p_memsz;
    }
    if (m.low >= m.high)
        return 0;
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        CopyName(m.name, sizeof m.name, info->dlpi_name);
    } else if (gModuleCount == 0) {
        const ssize_t n = ::readlink("/proc/self/exe", m.name, sizeof m.name - 1);
        m.name[n > 0 ? n : 0] = '\0';
        m.isProgram = true;
    } else {
        return 0; // the vDSO and other nameless mappings
    }
    ++gModuleCount;
    return 0;
}

Module* ModuleOf(uint64_t address) {
    for (int i = 0; i < gModuleCount; ++i) {
        if (address >= gModules[i].low && address < gModules[i].high)
            return &gModules[i];
    }
    return nullptr;
}

uint32_t CodeOf(int sig, int code) {
    switch (sig) {
    case SIGSEGV:
        return 0xC0000005;
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return (code == ILL_PRVOPC || code == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return 0xC0000090;
        }
    case SIGTRAP:
        return code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGABRT:
        return 0x40000015; // the code of an aborted program
    default:
        return 0xC0000025;
    }
}

void FillRegisters(const ucontext_t* uc, CrashRegisters& r) {
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    r.rax = static_cast<uint64_t>(g[REG_RAX]);
    r.rbx = static_cast<uint64_t>(g[REG_RBX]);
    r.rcx = static_cast<uint64_t>(g[REG_RCX]);
    r.rdx = static_cast<uint64_t>(g[REG_RDX]);
    r.rsi = static_cast<uint64_t>(g[REG_RSI]);
    r.rdi = static_cast<uint64_t>(g[REG_RDI]);
    r.rbp = static_cast<uint64_t>(g[REG_RBP]);
    r.rsp = static_cast<uint64_t>(g[REG_RSP]);
    r.r8 = static_cast<uint64_t>(g[REG_R8]);
    r.r9 = static_cast<uint64_t>(g[REG_R9]);
    r.r10 = static_cast<uint64_t>(g[REG_R10]);
    r.r11 = static_cast<uint64_t>(g[REG_R11]);
    r.r12 = static_cast<uint64_t>(g[REG_R12]);
    r.r13 = static_cast<uint64_t>(g[REG_R13]);
    r.r14 = static_cast<uint64_t>(g[REG_R14]);
    r.r15 = static_cast<uint64_t>(g[REG_R15]);
    r.rip = static_cast<uint64_t>(g[REG_RIP]);
    r.eflags = static_cast<uint32_t>(g[REG_EFL]);
    const uint64_t segs = static_cast<uint64_t>(g[REG_CSGSFS]);
    r.cs = static_cast<uint16_t>(segs & 0xFFFF);
    r.gs = static_cast<uint16_t>((segs >> 16) & 0xFFFF);
    r.fs = static_cast<uint16_t>((segs >> 32) & 0xFFFF);
    r.ss = static_cast<uint16_t>((segs >> 48) & 0xFFFF);
#elif defined(__aarch64__)
    r.rip = uc->uc_mcontext.pc;
    r.rsp = uc->uc_mcontext.sp;
    r.rbp = uc->uc_mcontext.regs[29];
#else
    (void)uc;
    (void)r;
#endif
}

void OnCrashSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    CrashRegisters regs;
    FillRegisters(static_cast<const ucontext_t*>(context), regs);
    CrashRecord record;
    record.signal = sig;
    record.code = CodeOf(sig, info != nullptr ? info->si_code : 0);
    record.address = regs.rip;
    // A fault next to the stack pointer is the guard page of an overflowing stack.
    if (sig == SIGSEGV && info != nullptr) {
        const uint64_t fault = reinterpret_cast<uint64_t>(info->si_addr);
        const uint64_t sp = regs.rsp;
        if (fault + 65536 > sp && fault < sp + 65536 && fault != 0)
            record.code = 0xC00000FD;
    }
    CrashPointers pointers{&record, &regs};
    if (gHandler != nullptr)
        gHandler(pointers, gUser);
    // What was there before takes the fault: it runs again when the instruction does, and a
    // sent signal is raised again.
    if (gActive != nullptr) {
        const auto* old = reinterpret_cast<const struct sigaction*>(gActive->storage);
        for (int i = 0; i < kSignalCount; ++i)
            ::sigaction(kSignals[i], &old[i], nullptr);
    }
    errno = savedErrno;
    if (info == nullptr || info->si_code <= 0)
        ::raise(sig);
}

void CacheNames() {
    if (::gethostname(gMachine, sizeof gMachine) != 0)
        gMachine[0] = '\0';
    gMachine[sizeof gMachine - 1] = '\0';
    gUser_[0] = '\0';
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[1024];
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr)
        CopyName(gUser_, sizeof gUser_, found->pw_name);
    else if (const char* env = std::getenv("USER"))
        CopyName(gUser_, sizeof gUser_, env);
    const time_t now = ::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local) != nullptr)
        gUtcOffset = local.tm_gmtoff;
}

void Append(char* out, size_t& at, size_t size, const char* text) {
    while (*text != '\0' && at + 1 < size)
        out[at++] = *text++;
    out[at] = '\0';
}

void AppendNumber(char* out, size_t& at, size_t size, long value, int width, char fill) {
    char digits[24];
    int n = 0;
    unsigned long v = value < 0 ? 0 : static_cast<unsigned long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 20);
    while (n < width && n < 20)
        digits[n++] = fill;
    while (n > 0 && at + 1 < size)
        out[at++] = digits[--n];
    out[at] = '\0';
}

} // namespace

bool InstallCrashHandler(CrashHandler handler, void* user, CrashPrevious& previous) {
    RefreshModuleTable();
    CacheNames();
    if (gProbe[0] < 0 && ::pipe2(gProbe, O_CLOEXEC | O_NONBLOCK) != 0)
        gProbe[0] = gProbe[1] = -1;
    if (gSpareFd < 0)
        gSpareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    if (tAltStack.memory == nullptr)
        tAltStack.memory = static_cast<unsigned char*>(std::malloc(kAltStackSize));
    if (tAltStack.memory == nullptr)
        return false;
    stack_t ss{};
    ss.ss_sp = tAltStack.memory;
    ss.ss_size = kAltStackSize;
    ss.ss_flags = 0;
    if (::sigaltstack(&ss, nullptr) != 0)
        return false;

    previous.handler = gHandler;
    previous.user = gUser;
    previous.outer = gActive;
    gHandler = handler;
    gUser = user;
    gActive = &previous;
    struct sigaction sa {};
    sa.sa_sigaction = OnCrashSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    auto* old = reinterpret_cast<struct sigaction*>(previous.storage);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &sa, &old[i]);
    previous.installed = true;
    return true;
}

void RestoreCrashHandler(CrashPrevious& previous) {
    if (!previous.installed)
        return;
    auto* old = reinterpret_cast<struct sigaction*>(previous.storage);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &old[i], nullptr);
    gHandler = previous.handler;
    gUser = previous.user;
    gActive = previous.outer;
    previous.installed = false;
}

__attribute__((noinline)) void CaptureRegisters(CrashRegisters& out) {
    ucontext_t uc;
    if (::getcontext(&uc) == 0)
        FillRegisters(&uc, out);
    else
        out = CrashRegisters{};
    // The caller's frame and the place it called from: this function's own frame is gone
    // by the time anyone walks the stack.
    const auto* frame = static_cast<const uint64_t*>(__builtin_frame_address(0));
    out.rbp = frame[0];
    out.rip = frame[1];
    out.rsp = reinterpret_cast<uint64_t>(frame + 2);
}

void RegistersFromSignalContext(const void* context, CrashRegisters& out) {
    out = CrashRegisters{};
    if (context != nullptr)
        FillRegisters(static_cast<const ucontext_t*>(context), out);
}

const char* GetCrashCodeMessage(uint32_t code) {
    switch (code) {
    case 0x40000015:
        return "Abnormal program termination";
    case 0xE06D7363: // the code a C++ exception travels under
        return "C++ exception";
    default:
        return nullptr;
    }
}

namespace {
// The loader's counts of objects loaded and unloaded when the table was last collected: the
// table is current while they stay the same, so a second installation does not walk every
// library's files again.
unsigned long long gTableAdds = 0, gTableSubs = 0;
bool gTableValid = false;

int ReadLoadCounts(struct dl_phdr_info* info, size_t size, void* out) {
    auto* counts = static_cast<unsigned long long*>(out);
    if (size < offsetof(struct dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs)
        return 1; // an old loader without the counts: counts stay 0 and the table is rebuilt
    counts[0] = info->dlpi_adds;
    counts[1] = info->dlpi_subs;
    counts[2] = 1;
    return 1;
}
} // namespace

void RefreshModuleTable() {
    unsigned long long counts[3] = {0, 0, 0};
    ::dl_iterate_phdr(ReadLoadCounts, counts);
    if (gTableValid && counts[2] != 0 && counts[0] == gTableAdds && counts[1] == gTableSubs)
        return;
    gModuleCount = 0;
    ::dl_iterate_phdr(CollectModule, nullptr);
    gTableAdds = counts[0];
    gTableSubs = counts[1];
    gTableValid = counts[2] != 0;
}

bool FindModule(uint64_t address, uint64_t& base, const char*& name) {
    const Module* m = ModuleOf(address);
    if (m == nullptr)
        return false;
    base = m->low;
    name = m->name;
    return true;
}

bool IsCodeAddress(uint64_t address) {
    int index = 0;
    const char* name = nullptr;
    uint64_t offset = 0;
    return FindSection(address, index, name, offset) && name != nullptr &&
           std::strcmp(name, ".text") == 0;
}

bool FindSection(uint64_t address, int& index, const char*& name, uint64_t& offset) {
    Module* m = ModuleOf(address);
    if (m == nullptr)
        return false;
    // The first look-up reads the file; a second crashing thread that finds the reading under
    // way goes on without the sections rather than wait inside its signal handler.
    int state = kSectionsUnread;
    if (m->sectionsState.compare_exchange_strong(state, kSectionsReading)) {
        LoadSections(*m);
        m->sectionsState.store(kSectionsRead);
    } else if (state != kSectionsRead) {
        return false;
    }
    const uint64_t rel = address - m->bias;
    for (int i = 0; i < m->sectionCount; ++i) {
        const Section& s = m->sections[i];
        if (rel >= s.address && rel <= s.address + s.size) {
            index = s.index;
            name = s.name;
            offset = rel - s.address;
            return true;
        }
    }
    return false;
}

bool IsReadable(const void* p, size_t size) {
    if (p == nullptr || gProbe[1] < 0 || size > 4096)
        return false;
    // The kernel reads the bytes for us: an unreadable address fails with EFAULT instead
    // of a fault in this process. The calls go straight to the kernel: a sanitizer's wrapper
    // of write() would check the bytes itself and report a probe of memory it has poisoned
    // (a stack redzone that a stray frame pointer names), ending the journal half written.
    const long n = ::syscall(SYS_write, gProbe[1], p, size);
    if (n <= 0)
        return false;
    char drain[4096];
    while (::syscall(SYS_read, gProbe[0], drain, sizeof drain) > 0) {
    }
    return static_cast<size_t>(n) == size;
}

const char* GetCachedMachineName() {
    return gMachine;
}

const char* GetCachedUserName() {
    return gUser_;
}

void FormatCrashTime(char (&out)[32]) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    long long t = static_cast<long long>(ts.tv_sec) + gUtcOffset;
    long long days = t / 86400;
    long secs = static_cast<long>(t % 86400);
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    const int weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    // Civil date from days since the epoch.
    long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long year = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long day = static_cast<long>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    if (month <= 2)
        ++year;
    size_t at = 0;
    out[0] = '\0';
    Append(out, at, sizeof out, kDays[weekday]);
    Append(out, at, sizeof out, " ");
    Append(out, at, sizeof out, kMonths[month - 1]);
    Append(out, at, sizeof out, " ");
    AppendNumber(out, at, sizeof out, day, 2, ' ');
    Append(out, at, sizeof out, " ");
    AppendNumber(out, at, sizeof out, secs / 3600, 2, '0');
    Append(out, at, sizeof out, ":");
    AppendNumber(out, at, sizeof out, (secs / 60) % 60, 2, '0');
    Append(out, at, sizeof out, ":");
    AppendNumber(out, at, sizeof out, secs % 60, 2, '0');
    Append(out, at, sizeof out, " ");
    AppendNumber(out, at, sizeof out, static_cast<long>(year), 4, '0');
    Append(out, at, sizeof out, "\n");
}

int OpenJournal(const char* path) {
    if (path == nullptr || path[0] == '\0')
        return -1;
    return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

void WriteJournal(int fd, const char* text, size_t length) {
    while (fd >= 0 && length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void CloseJournal(int fd) {
    if (fd >= 0)
        ::close(fd);
}

void* LoadDynamicLibrary(const char* name, bool bindOnCall) {
    return name != nullptr ? ::dlopen(name, (bindOnCall ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL)
                           : nullptr;
}

void* FindDynamicSymbol(void* library, const char* name) {
    return library != nullptr && name != nullptr ? ::dlsym(library, name) : nullptr;
}

bool FreeDynamicLibrary(void* library) {
    return library != nullptr && ::dlclose(library) == 0;
}

const char* DynamicLibraryError() {
    const char* text = ::dlerror();
    return text != nullptr ? text : "";
}

} // namespace plat
