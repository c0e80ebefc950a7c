/*
 * Exercises the crash journal from the report writer up to the installed handler. Several tests
 * pass a record and registers, made up or null, through a journal file in a temporary directory
 * and search the resulting text; the frame-walk tests build chains of saved frame pointers in a
 * static array, so the number of printed frames is known beforehand. A real fault and a shortage
 * of descriptors run in child processes, because they would end or cripple this one. The report
 * host and the journal writer are process-wide, so a test that sets one here clears it again.
 */
#include "engine/core/crash_report.h"
#include "engine/core/report_host.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        mPath = (mDir / "journal.txt").string();
        // Loads the module table, names and clock the writer reads.
        plat::CrashPrevious previous;
        // The handler is taken out again at once: only the loaded tables are wanted, and the tests
        // go on under the previous handling.
        plat::InstallCrashHandler(nullptr, nullptr, previous);
        plat::RestoreCrashHandler(previous);
    }

    // Writes one report to a new file and returns its bytes. The old file is removed first, so
    // that several calls in one test do not see each other's text. The output object goes out of
    // scope before its descriptor is closed, so it cannot write to a closed one, and the file is
    // read only after that.
    std::string Journal(const plat::CrashRecord* record, const plat::CrashRegisters* context,
                        bool header) {
        fs::remove(mPath);
        const int fd = plat::OpenJournal(mPath.c_str());
        EXPECT_GE(fd, 0);
        {
            CrashOutput out(fd);
            CrashReport report(out);
            plat::CrashPointers pointers{record, context};
            report.SetExceptionPointers(pointers);
            report.Write(header, "Title line\n", false);
        }
        plat::CloseJournal(fd);
        std::ifstream in(mPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Counts the lines below the call stack's column heading, up to an empty line, a line that
    // starts with `***` or the end of the text. The notice about excessive depth is therefore not
    // counted as a frame, and a journal without the heading gives 0.
    static int CountFrameLines(const std::string& text) {
        const size_t at = text.find("Logical addr  Module\n");
        if (at == std::string::npos)
            return 0;
        int lines = 0;
        for (size_t p = text.find('\n', at) + 1; p < text.size(); p = text.find('\n', p) + 1) {
            if (text[p] == '\n' || text.compare(p, 3, "***") == 0)
                break;
            ++lines;
        }
        return lines;
    }

    TempDir mTemp;
    fs::path mDir{mTemp.Path()};
    std::string mPath;
};

TEST(ExceptionNames, TableAndFallback) {
    EXPECT_STREQ(GetExceptionName(0xC0000005), "Access violation");
    EXPECT_STREQ(GetExceptionName(0xC00000FD), "Stack overflow");
    EXPECT_STREQ(GetExceptionName(0x80000001), "Guard page");
    EXPECT_STREQ(GetExceptionName(0x12345678), "<Unknown Exception Code>");
    EXPECT_STRNE(GetExceptionName(0x40000015), "<Unknown Exception Code>");
}

// An exception caught where it ends a thread of the engine goes to the installed journal
// writer as a C++ exception at the catch, on that thread; without a writer nothing is written.
TEST(ThreadExceptions, AnExceptionEndingAThreadGoesToTheJournalWriter) {
    // The writer below is a lambda without captures, so what it records has to live in statics.
    // They outlast the test, hence the clearing before use.
    static std::vector<std::uint32_t> codes;
    static std::uint64_t address = 0;
    codes.clear();
    JournalThreadException(); // no writer yet
    SetCrashJournalWriter([](const plat::CrashPointers& pointers) {
        codes.push_back(pointers.record != nullptr ? pointers.record->code : 0);
        address = pointers.context != nullptr ? pointers.context->rip : 0;
        return 0;
    });
    std::thread worker([] {
        try {
            throw std::runtime_error("the device went away");
        } catch (const std::exception&) {
            JournalThreadException();
        }
    });
    // Joining first makes the worker's writes visible to the checks below and keeps the writer
    // installed until the worker has finished with it.
    worker.join();
    SetCrashJournalWriter(nullptr);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_STREQ(GetExceptionName(codes[0]), "C++ exception");
    EXPECT_NE(address, 0u);
}

// Neither a record nor registers are supplied, yet the report must show registers and at least two
// frames. The writer therefore has to take the state of the calling thread itself, and it leaves
// out the lines that need a record.
TEST_F(CrashReportTest, ThreadDumpHasNoExceptionLines) {
    fs::remove(mPath);
    const int fd = plat::OpenJournal(mPath.c_str());
    {
        CrashOutput out(fd);
        CrashReport report(out);
        report.SetContext(nullptr);
        report.Write(true, nullptr, false);
    }
    plat::CloseJournal(fd);
    std::ifstream in(mPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    EXPECT_EQ(text.find("Exception Fault"), std::string::npos);
    EXPECT_EQ(text.find("Time: "), std::string::npos);
    EXPECT_EQ(text.find("Code: "), std::string::npos);
    EXPECT_NE(text.find("\n-- Current Address --\n\nPhysical address: "), std::string::npos);
    EXPECT_NE(text.find("Module name: "), std::string::npos);
    EXPECT_NE(text.find("\n-- Registers --\n\nrax:"), std::string::npos);
    EXPECT_NE(text.find("\n-- Call Stack --\n\nAddress   Frame     Logical addr  Module\n"),
              std::string::npos);
    EXPECT_GE(CountFrameLines(text), 2) << text;
}

TEST_F(CrashReportTest, WithoutHeaderOnlyDataLines) {
    plat::CrashRecord record;
    record.code = 0x12345678;
    // An address this low belongs to no module, so the report gives the physical address and
    // leaves out the module lines.
    record.address = 0x10;
    plat::CrashRegisters regs;
    const std::string text = Journal(&record, &regs, false);
    // Section titles and the rule above the report both contain dashes, so the absence of `--`
    // shows that neither was written.
    EXPECT_EQ(text.find("--"), std::string::npos) << text;
    // A backward search that starts at position 0 can match only there, which makes this a test of
    // how the text begins.
    EXPECT_EQ(text.rfind("Title line\nTime: ", 0), 0u) << text;
    EXPECT_NE(text.find("Code: 12345678 (<Unknown Exception Code>)\n"), std::string::npos);
    EXPECT_NE(text.find("Physical address: 0000000000000010\n"), std::string::npos);
    EXPECT_EQ(text.find("Module name"), std::string::npos);
    EXPECT_NE(text.find("Flags:00000000\n"), std::string::npos);

    const std::string withHeader = Journal(&record, &regs, true);
    EXPECT_EQ(
        withHeader.rfind("\n" + std::string(50, '-') + "\nTitle line\n\n-- Exception Fault ", 0),
        0u)
        << withHeader;
}

TEST_F(CrashReportTest, FrameWalkStopsOnLoopsAndDepth) {
    alignas(16) static uint64_t frames[2 * 300];
    plat::CrashRegisters regs;
    regs.rip = 0x1234;
    // A frame that points back to itself.
    frames[0] = reinterpret_cast<uint64_t>(&frames[0]);
    frames[1] = 0x5678;
    regs.rbp = reinterpret_cast<uint64_t>(&frames[0]);
    // One line, for the starting `rip` and `rbp`. The saved pointer names the frame it was read
    // from, so the walk takes no further step.
    EXPECT_EQ(CountFrameLines(Journal(nullptr, &regs, true)), 1);
    // Three rising frames, then a chain that goes down.
    for (int i = 0; i < 3; ++i) {
        frames[2 * i] = reinterpret_cast<uint64_t>(&frames[2 * (i + 1)]);
        frames[2 * i + 1] = 0x1000 + i;
    }
    frames[6] = reinterpret_cast<uint64_t>(&frames[0]);
    // Four lines, for the frames at indices 0, 2, 4 and 6. The last one's saved pointer leads down
    // to index 0, and the walk accepts only rising addresses.
    EXPECT_EQ(CountFrameLines(Journal(nullptr, &regs, true)), 4);
    // A chain deeper than the walk goes.
    for (int i = 0; i < 299; ++i)
        frames[2 * i] = reinterpret_cast<uint64_t>(&frames[2 * (i + 1)]);
    // The final frame, at index 598, ends the chain inside the array. The loop sets the links
    // alone: return addresses from index 7 up are still zero, and the walk has to go on past them.
    frames[2 * 299] = 0;
    const std::string deep = Journal(nullptr, &regs, true);
    // The chain offers 300 frames, but 202 lines come out before the notice about the depth, which
    // the counter does not include.
    EXPECT_EQ(CountFrameLines(deep), 202);
    EXPECT_NE(deep.find("*** stack depth greater than 200, aborting stack walk ***\n"),
              std::string::npos);
    // A frame pointer into unmapped memory ends the walk without a fault.
    regs.rbp = 0x10;
    EXPECT_EQ(CountFrameLines(Journal(nullptr, &regs, true)), 1);
}

#if defined(__SANITIZE_ADDRESS__)
// A frame pointer of a caller built without frame pointers can name any stack memory,
// redzones included: the walk reads it as the kernel allows, never through the sanitizer.
TEST_F(CrashReportTest, FrameWalkReadsFramesTheSanitizerPoisoned) {
    alignas(16) static uint64_t frames[8];
    plat::CrashRegisters regs;
    regs.rip = 0x1234;
    for (int i = 0; i < 3; ++i) {
        frames[2 * i] = reinterpret_cast<uint64_t>(&frames[2 * (i + 1)]);
        frames[2 * i + 1] = 0x1000 + i;
    }
    frames[6] = 0;
    frames[7] = 0x2000;
    regs.rbp = reinterpret_cast<uint64_t>(&frames[0]);
    // Covers indices 2 and 3, the saved pointer and the return address of the second frame. An
    // instrumented read of either would stop the test with a sanitizer report.
    ASAN_POISON_MEMORY_REGION(&frames[2], 2 * sizeof(uint64_t));
    const std::string text = Journal(nullptr, &regs, true);
    // The array is static, so the poison would outlast this test if it were not lifted.
    ASAN_UNPOISON_MEMORY_REGION(&frames[2], 2 * sizeof(uint64_t));
    EXPECT_EQ(CountFrameLines(text), 4) << text;
}
#endif

// Supplies the log directory and the program path. The last part of the path names the journal:
// `/opt/game/tq5.bin` leads to `tq5.bin.crash` in the log directory.
class CrashHost : public ReportHost {
public:
    explicit CrashHost(std::string dir) : mDir(std::move(dir)) {}
    std::string GetLogDirectory() override { return mDir; }
    std::string GetProgramPath() override { return "/opt/game/tq5.bin"; }
    std::string mDir;
};

// A real fault, not a sanitizer report: the store itself must reach the null page.
__attribute__((noinline, no_sanitize_address, no_sanitize_undefined)) void Crash(volatile int* p) {
    *p = 1;
}
// The empty asm after the call keeps it from being turned into a tail call. Together with
// `noinline` this leaves a frame of its own for each function in the chain, so the walk has a
// known least number of callers to find.
__attribute__((noinline)) void CrashDeeper(volatile int* p) {
    Crash(p);
    asm volatile("");
}
__attribute__((noinline)) void CrashDeepest(volatile int* p) {
    CrashDeeper(p);
    asm volatile("");
}

TEST_F(CrashReportTest, NullDereferenceInsideTheGuardLeavesAJournal) {
    CrashHost host(mDir.string());
    SetReportHost(&host);
    // The fault happens in a child process, which needs the host already set so that it can find
    // the log directory. The parent then reads the file that the child left. Any nonzero wait
    // status is accepted, whether it comes from a signal or from an exit code.
    EXPECT_EXIT(
        {
            CrashFilter filter;
            CrashDeepest(nullptr);
        },
        [](int status) { return status != 0; }, "");
    SetReportHost(nullptr);
    std::ifstream in(mDir / "tq5.bin.crash", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    EXPECT_NE(text.find("\n-- Exception Fault "), std::string::npos) << text;
    EXPECT_NE(text.find("Code: C0000005 (Access violation)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Time: "), std::string::npos);
    EXPECT_NE(text.find("Module base address: "), std::string::npos) << text;
    EXPECT_NE(text.find("Module name: "), std::string::npos);
    EXPECT_NE(text.find("Section: "), std::string::npos) << text;
    EXPECT_NE(text.find("(.text)"), std::string::npos) << text;
    EXPECT_NE(text.find("Offset: "), std::string::npos);
    EXPECT_NE(text.find("-- Registers --"), std::string::npos);
    // The three crash functions and the test body that calls them make up the four.
    EXPECT_GE(CountFrameLines(text), 4) << text;
}

// The sections come from the module's file at the first look-up, which may be in a crash of a
// process that has run out of file descriptors.
__attribute__((noinline)) int SectionProbe(int x) {
    asm volatile("");
    return x + 1;
}

TEST(CrashModuleTable, NamesACodeSectionWhenEveryDescriptorIsTaken) {
    // A child of its own, so that no earlier look-up has read the program's sections.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child lowers its own limit to 64 descriptors and opens `/dev/null` until that fails, so
    // the look-up starts with none to spare. Status 7 stands for success, which keeps an ordinary
    // exit or a crash from passing, and `_exit` leaves without running exit handlers or static
    // destructors.
    EXPECT_EXIT(
        {
            plat::CrashPrevious previous;
            plat::InstallCrashHandler(nullptr, nullptr, previous);
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 64;
            setrlimit(RLIMIT_NOFILE, &limit);
            std::vector<int> taken;
            for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
                taken.push_back(fd);
            int index = 0;
            const char* name = nullptr;
            uint64_t offset = 0;
            const bool found =
                plat::FindSection(reinterpret_cast<uint64_t>(&SectionProbe), index, name, offset);
            _exit(found && name != nullptr && std::strcmp(name, ".text") == 0 ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(DynamicLibraryTest, ImportsAllOrNothing) {
    DynamicLibrary lib;
    // The slots start out non-null, so a null found in them later must have been written by the
    // loader.
    void* table[2] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(1)};
    const char* const good[] = {"cos", "sin"};
    const char* const bad[] = {"cos", "no_such_symbol_here"};
    EXPECT_FALSE(lib.Load("no-such-library.so"));
    ASSERT_TRUE(lib.LoadWithImports("libm.so.6", table, good, 2));
    EXPECT_NE(table[1], nullptr);
    EXPECT_FALSE(lib.LoadWithImports("libm.so.6", table, bad, 2));
    // `cos` does exist in the library, but the missing second name clears its slot too and leaves
    // the library unloaded, so no half-filled table remains.
    EXPECT_EQ(table[0], nullptr);
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(DebugHelpLibrary::Get(), nullptr);
}

} // namespace
