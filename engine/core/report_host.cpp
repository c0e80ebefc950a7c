/*
 * Default answers to what the report streams ask of their surroundings, used as they stand or
 * overridden by an installed host. Several calls look up the engine afresh and hand the work to it
 * when it exists; without one they fall back to standard error, the platform layer or a fixed
 * value, so reports still work before the engine is made. Log paths take a second route:
 * ResolveLogPath asks the current host for its directory, and the default host gets that from
 * RunLogDirectory.
 */
#include "engine/core/report_host.h"

#include "engine/core/report_stream.h"

#include "engine/core/string_utils.h"
#include "engine/core/system_info.h"
#include "engine/core/ventrix.h"
#include "platform/os/dialog.h"
#include "platform/os/local_time.h"
#include "platform/os/native_path.h"
#include "platform/os/process.h"
#include "platform/os/process_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
ReportHost gDefaultHost;
ReportHost* gHost = nullptr;
} // namespace

ReportHost::~ReportHost() = default;

ReportMgr* ReportHost::GetReadyReportMgr() {
    return nullptr;
}

void ReportHost::GetHeaderData(ReportHeaderData& out) {
    // Clears what a reused record held, so hasStage stays false unless an overriding host sets it.
    out = ReportHeaderData{};
    if (const GSystemInfo* info = GetSystemInfo()) {
        out.machine = info->m_MachineName;
        out.user = info->m_UserName;
    } else {
        out.machine = GetMachineNameForLogs();
        out.user = plat::GetUserName();
        if (out.user.empty())
            out.user = "(unknown user)";
    }
    const plat::LocalTime t = plat::GetLocalTime();
    // Filled by position: the day of the week stands between month and day.
    out.localTime = GSystemTime{t.year, t.month,  t.dayOfWeek, t.day,
                                t.hour, t.minute, t.second,    t.milliseconds};
}

std::string ReportHost::GetErrorFilePath() {
    if (const Ventrix* engine = GetEngine())
        return engine->m_ErrorFile;
    return "c:\\error.txt";
}

std::string ReportHost::GetLogDirectory() {
    return RunLogDirectory();
}

bool ReportHost::OpenStreamFile(plat::LogFile& file, const std::string& path, bool startEmpty) {
    if (Ventrix* engine = GetEngine())
        return engine->m_ReportFiles.OpenStreamFile(file, path, startEmpty);
    return file.Open(path, startEmpty);
}

bool ReportHost::IsHandlingFatal() {
    const Ventrix* engine = GetEngine();
    return engine != nullptr && engine->m_InFatalError;
}

void ReportHost::RaiseFatal(const char* text) {
    // Flushed before the engine takes over, since its fatal error may not return here.
    FlushReportStreams();
    if (Ventrix* engine = GetEngine()) {
        // Passed as an argument, not as the format, so a percent sign in the text prints as it is.
        engine->Error("%s", text ? text : "");
        return;
    }
    std::fprintf(stderr, "%s\n", text ? text : "");
    EndProgram();
}

void ReportHost::ShowMessage(const char* text) {
    if (Ventrix* engine = GetEngine()) {
        engine->MessageBox(text, nullptr, plat::MB_OK);
        return;
    }
    std::fprintf(stderr, "%s\n", text ? text : "");
}

int ReportHost::MessageBox(const char* text, const char* caption, unsigned style) {
    if (Ventrix* engine = GetEngine())
        return engine->MessageBox(text, caption, style);
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    // Nobody can press a button: the default one of the style.
    switch (style & 0xF) {
    case 0x2: // abort, retry, ignore
        // The style's default-button bits choose the answer: 0x002 gives 3 (abort), 0x102 gives 4
        // (retry), 0x202 gives 5 (ignore).
        return (style & 0x200) ? 5 : (style & 0x100) ? 4 : 3;
    default:
        return 1;
    }
}

bool ReportHost::HasEngine() {
    return GetEngine() != nullptr;
}

void ReportHost::LogError(const char* text) {
    if (Ventrix* engine = GetEngine()) {
        engine->LogError("%s", text ? text : "");
        return;
    }
    // Unlike ShowMessage, adds no line end; the text brings its own.
    std::fprintf(stderr, "%s", text ? text : "");
}

void ReportHost::TellFatalReport(const char* text) {
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0)
        return;
    std::fprintf(stderr, "%s%s", text, text[length - 1] == '\n' ? "" : "\n");
    std::fflush(stderr);
}

// The engine's message box shows the desktop surface itself in full-screen mode.
void ReportHost::FlipToGdi() {}

std::string ReportHost::GetProgramPath() {
    return plat::ExecutablePath();
}

void ReportHost::EndProgram() {
    FlushReportStreams();
    // Runs static destructors but does not unwind the stack, so locals of the callers are not
    // destroyed.
    std::exit(1);
}

ReportHost& GetReportHost() {
    return gHost != nullptr ? *gHost : gDefaultHost;
}

void SetReportHost(ReportHost* host) {
    // Only the pointer is kept: the host must outlive its use, or be uninstalled with null first.
    gHost = host;
}

std::string RunLogDirectory() {
    if (std::string own = plat::GetEnv("TQ5_LOG_DIR"); !own.empty() && plat::IsDirectory(own))
        return own;
    if (std::string directory = plat::FindWritableDirectory(); !directory.empty())
        return directory;
    const std::string temp = plat::TempDirectory();
    // Never empty, so a path joined to it with a slash cannot land in the root.
    return temp.empty() ? "." : temp;
}

std::string ResolveLogPath(const std::string& name) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    const std::string dir = GetReportHost().GetLogDirectory();
    // Drive-rooted Windows names ("c:\error.txt") land in the log directory.
    if (path.size() >= 2 && path[1] == ':') {
        // With the drive and leading slashes gone, folders remain: "c:\logs\a.txt" becomes
        // "logs/a.txt" under the log directory.
        path.erase(0, 2);
        while (!path.empty() && path[0] == '/')
            path.erase(0, 1);
        return dir + "/" + path;
    }
    if (path.find('/') == std::string::npos)
        return dir + "/" + path;
    // A path with a folder but no drive, such as "logs\a.txt", keeps its own place and only has
    // its slashes turned.
    return path;
}
