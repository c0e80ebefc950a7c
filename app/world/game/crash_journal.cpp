/*
 * Wraps the engine's create and run entries so that a fault inside them is appended to a journal
 * on disk. InstallCrashGuards prepares the path, build text and printed save journals in static
 * buffers beforehand, because the fault handler should only have to copy finished text. A guarded
 * entry installs the handler, calls the entry it replaced and restores the earlier handler; a
 * fault reaches WriteCrashJournal through OnFault. An atomic mark limits the output to one journal
 * until ResetCrashJournal clears it.
 */
#include "app/world/game/crash_journal.h"

#include "engine/core/crash_report.h"
#include "engine/core/win_main.h"
#include "engine/storage/version_info.h"
#include "platform/os/process_paths.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// The archive manager's code for a player who gave up at the insert-disc prompt.
constexpr std::uint32_t kDiscDeclined = 0x44494521;
constexpr std::uint32_t kIllegalInstruction = 0xC000001D;

// The entries that were installed before the guards; the guards call them, so they must be set
// before a guard runs.
CreateHook gPreviousCreate = nullptr;
RunHook gPreviousRun = nullptr;
std::atomic<bool> gJournalWritten{false};
char gJournalPath[4096] = {};
// The journals' printed forms, ready for the fault handler.
char gSaveJournal[1024] = "<No recorded journal data>\n";
char gLoadJournal[1024] = "<No recorded journal data>\n";
// The program's build text and a line break, taken while nothing is wrong; empty when the
// program carries no version record.
char gBuildLine[1024] = "";

// Cuts the text to 1023 characters and ends it with a zero: of 2000 characters the first 1023
// stay.
void CopyBounded(char (&out)[1024], const std::string& text) {
    const std::size_t n = std::min(text.size(), sizeof out - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Builds the path from the program's bare name: "/opt/game/play.bin" with directory "/logs" gives
// "/logs/play.crash". An empty result means that no journal can be written.
void ComputeJournalPath(const std::string& directory) {
    std::string program = plat::ExecutablePath();
    const std::size_t slash = program.find_last_of('/');
    if (slash != std::string::npos)
        program.erase(0, slash + 1);
    // Only the last extension goes, and a dot in first place is kept, so ".play" does not become
    // an empty name.
    const std::size_t dot = program.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        program.erase(dot);
    if (program.empty()) {
        gJournalPath[0] = '\0';
        return;
    }
    const std::string path = directory + "/" + program + ".crash";
    // A path that does not fit writes no journal rather than one in a place nobody chose.
    if (path.size() < sizeof gJournalPath)
        std::memcpy(gJournalPath, path.c_str(), path.size() + 1);
    else
        gJournalPath[0] = '\0';
}

void OnFault(const plat::CrashPointers& pointers, void*) {
    WriteCrashJournal(pointers);
}

// Runs the entry with the fault handler installed for its length.
template <class Fn> auto Guarded(Fn&& fn) {
    plat::CrashPrevious previous;
    plat::InstallCrashHandler(&OnFault, nullptr, previous);
    // The destructor puts the earlier handler back on a normal return and when an exception leaves
    // the entry.
    struct Restore {
        plat::CrashPrevious& previous;
        ~Restore() { plat::RestoreCrashHandler(previous); }
    } restore{previous};
    return fn();
}

plat::HWND GuardedCreate(plat::HINSTANCE instance, plat::HINSTANCE previous,
                         const char* commandLine, int show) {
    return Guarded([&] { return gPreviousCreate(instance, previous, commandLine, show); });
}

int GuardedRun(plat::HWND window) {
    return Guarded([&] { return gPreviousRun(window); });
}

} // namespace

void InstallCrashGuards() {
    // Called for its effect: the path is worked out now if it is still empty, so a directory set
    // earlier through SetCrashJournalDirectory is kept.
    GetCrashJournalPath();
    const VersionInfo version;
    CopyBounded(gBuildLine, version.IsValid() ? version.GetBuildText() + "\n" : std::string());
    SetCrashJournalWriter(&WriteCrashJournal);
    NoteSaveJournals(SaveJournal{}, SaveJournal{});
    // Whatever entries are installed now are wrapped, once.
    if (GetAppHooks().create != &GuardedCreate)
        gPreviousCreate = SetCreateHook(&GuardedCreate);
    // Without this test a second call would store GuardedRun as its own predecessor, and the guard
    // would call itself without end.
    if (GetAppHooks().run != &GuardedRun)
        gPreviousRun = SetRunHook(&GuardedRun);
}

void NoteSaveJournals(const SaveJournal& save, const SaveJournal& load) {
    CopyBounded(gSaveJournal, save.Print());
    CopyBounded(gLoadJournal, load.Print());
}

const char* GetCrashJournalPath() {
    if (gJournalPath[0] == '\0')
        ComputeJournalPath(plat::FindWritableDirectory());
    return gJournalPath;
}

void SetCrashJournalDirectory(const std::string& directory) {
    ComputeJournalPath(directory);
}

void ResetCrashJournal() {
    gJournalWritten = false;
}

int WriteCrashJournal(const plat::CrashPointers& pointers) {
    const std::uint32_t code = pointers.record != nullptr ? pointers.record->code : 0;
    // Leaves before the mark is touched, so a declined disc does not use up the run's journal.
    if (code == kDiscDeclined)
        return 1;
    const bool illegal = code == kIllegalInstruction ||
                         (pointers.record != nullptr && pointers.record->signal == SIGILL);
    // The order matters: an illegal instruction returns without setting the mark, and the exchange
    // lets just one of several faulting threads go on.
    if (illegal || gJournalWritten.exchange(true))
        return 0;
    if (gJournalPath[0] == '\0')
        return 0;
    const int fd = plat::OpenJournal(gJournalPath);
    if (fd < 0)
        return 0;
    {
        CrashOutput out(fd);
        out.Text("\n");
        out.Text(gBuildLine);
        {
            // The inner scope ends the report before the journal text follows; the outer one ends
            // the output before its descriptor is closed.
            CrashReport report(out);
            report.SetExceptionPointers(pointers);
            report.Write(true, nullptr, true);
        }
        out.Text("\n");
        out.Text("-- Executable Journal --\n\n[Last Save Game Journal]\n\n");
        out.Text(gSaveJournal);
        out.Text("\n[Last Load Game Journal]\n\n");
        out.Text(gLoadJournal);
        out.Text("\n");
    }
    plat::CloseJournal(fd);
    return 0;
}
