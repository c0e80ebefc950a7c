// The crash guard around the engine's entries: a fault appends one journal with the fault's
// report and the last save and load journals; an illegal instruction or a second fault in the
// same run writes none.
#include "app/world/game/crash_journal.h"
#include "engine/core/win_main.h"
#include "engine/storage/version_info.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadJournal() {
    std::ifstream in(GetCrashJournalPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

SaveJournal Journal(const char* name, bool success) {
    SaveJournal journal;
    journal.mName = name;
    journal.mExecutableBuild = 42;
    journal.mExecutableMode = 3;
    journal.mTimestamp = GSystemTime{1999, 3, 0, 7, 14, 5, 9, 0};
    journal.mWarnings = 2;
    journal.mSuccess = success;
    return journal;
}

// A real fault, not a sanitizer report.
__attribute__((noinline, no_sanitize_address, no_sanitize_undefined)) int Fault(plat::HWND) {
    *static_cast<volatile int*>(nullptr) = 1;
    return 0;
}

// Each test keeps its journal in a directory of its own: next to the test program it would be
// shared with every other copy of the program running at the same time.
class CrashJournal : public ::testing::Test {
protected:
    CrashJournal() { SetCrashJournalDirectory(mDir.Path()); }
    TempDir mDir;
};

TEST_F(CrashJournal, AFaultInTheGuardedRunAppendsOneJournalWithTheBuildAndBothSaveJournals) {
    const RunHook oldRun = GetAppHooks().run;
    EXPECT_EXIT(
        {
            ResetCrashJournal();
            SetRunHook(&Fault);
            InstallCrashGuards();
            NoteSaveJournals(Journal("slot1.tq5", true), SaveJournal{});
            GetAppHooks().run(nullptr);
        },
        [](int status) { return status != 0; }, "");
    SetRunHook(oldRun);
    const std::string text = ReadJournal();
    // The header names the build that crashed before the fault's report.
    EXPECT_EQ(text.rfind("\n" + VersionInfo().GetBuildText() + "\n", 0), 0u) << text;
    EXPECT_NE(text.find("Code: C0000005 (Access violation)"), std::string::npos) << text;
    const std::string journals = "-- Executable Journal --\n\n[Last Save Game Journal]\n\n"
                                 "Name:                 slot1.tq5\n"
                                 "Executable Build:     42\n"
                                 "Executable Mode:      Release\n"
                                 "Timestamp:            03/07/1999 14:05:09\n"
                                 "Warnings Encountered: 2\n"
                                 "Final Success:        1\n";
    EXPECT_NE(text.find(journals), std::string::npos) << text;
    EXPECT_NE(text.find("\n[Last Load Game Journal]\n\n<No recorded journal data>\n\n"),
              std::string::npos)
        << text;
}

TEST_F(CrashJournal, IllegalInstructionsAndSecondFaultsWriteNothing) {
    ResetCrashJournal();
    plat::CrashRecord record;
    plat::CrashPointers pointers{&record, nullptr};
    record.code = 0xC000001D;
    record.signal = SIGILL;
    EXPECT_EQ(WriteCrashJournal(pointers), 0);
    EXPECT_EQ(ReadJournal(), "");
    // The archive manager's "the player gave up" is handled without a journal.
    record = {0x44494521, 0, 0};
    EXPECT_EQ(WriteCrashJournal(pointers), 1);
    EXPECT_EQ(ReadJournal(), "");
    record = {0xC0000005, 0, SIGSEGV};
    EXPECT_EQ(WriteCrashJournal(pointers), 0);
    const std::string first = ReadJournal();
    EXPECT_NE(first.find("-- Executable Journal --"), std::string::npos);
    EXPECT_EQ(WriteCrashJournal(pointers), 0);
    EXPECT_EQ(ReadJournal(), first);
    ResetCrashJournal();
}

} // namespace
