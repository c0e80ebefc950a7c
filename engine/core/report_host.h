#pragma once
// What the report streams need of the engine and the game around them. The defaults use the
// engine object and the platform; the game installs a host that adds its side (the report
// manager once it is ready, the time block and location of the header). Tests install their
// own.

#include "engine/core/system_time.h"

#include <string>

class ReportMgr;
namespace plat {
class LogFile;
}

struct ReportHeaderData {
    std::string machine;
    std::string user;
    bool hasStage = false; // the time block and location are known
    std::string timeBlock;
    std::string location;
    GSystemTime localTime;
};

class ReportHost {
public:
    virtual ~ReportHost();
    // The application's report manager when the game is ready to take reports, else null.
    virtual ReportMgr* GetReadyReportMgr();
    // True while reports made before the report manager is ready should be kept for it
    // (the game's start-up, whose settings problems the player must be able to read).
    virtual bool KeepsEarlyReports() { return false; }
    virtual void GetHeaderData(ReportHeaderData& out);
    // The engine's error file: where a stream made by name writes.
    virtual std::string GetErrorFilePath();
    // Where plain log names are placed.
    virtual std::string GetLogDirectory();
    // Opens a report stream's file at the path for appending, created when missing; emptied
    // first when `startEmpty` is set, but never over lines this run wrote there already (the
    // engine knows which files those are; without one only the flag counts).
    virtual bool OpenStreamFile(plat::LogFile& file, const std::string& path, bool startEmpty);
    virtual bool IsHandlingFatal();
    // The engine's fatal error: shows, logs and ends the program (it does not return
    // normally while an engine exists).
    virtual void RaiseFatal(const char* text);
    virtual void ShowMessage(const char* text);
    // The engine's message box (caption and style as the window system takes them); the
    // button pressed.
    virtual int MessageBox(const char* text, const char* caption, unsigned style);
    virtual bool HasEngine();
    // A line for the engine's error file.
    virtual void LogError(const char* text);
    // The text of a report that ends the program, for the program's error stream: the fatal
    // message itself only points to the error log, which a player may never find.
    virtual void TellFatalReport(const char* text);
    // In full-screen mode, shows the desktop surface so that a box can be seen.
    virtual void FlipToGdi();
    // The program's full path; empty when unknown.
    virtual std::string GetProgramPath();
    // The program's one-line build text (description, version, build number); the engine
    // carries no version record of its own, so only a host that has one answers it.
    virtual std::string GetBuildText() { return {}; }
    // Ends the program after the fatal path ran where it could not unwind (a destructor).
    [[noreturn]] virtual void EndProgram();
};

// The installed host; a default one when none was installed (null uninstalls).
ReportHost& GetReportHost();
void SetReportHost(ReportHost* host);

// The directory of a run's own logs (the error file, the log, named stream logs, journals):
// the one named by the TQ5_LOG_DIR environment variable when it exists, so that test runs keep
// theirs in their temporary folder rather than in the build; otherwise the first writable
// directory, beside the program in an install; otherwise the temporary directory.
std::string RunLogDirectory();

// Where a log file name goes: a plain name into the log directory, a drive-rooted Windows name
// that game data and settings still give ("c:\error.txt") into the same directory;
// backslashes become slashes.
std::string ResolveLogPath(const std::string& name);
