#pragma once
// The report files of one run of the engine: the files its error and log lines go to, and
// which files the run has written at all.
//
// A line's file stays open from one line to the next (opening and closing it for each took two
// more system calls a line, dozens during a load of a game), and each line is handed to the
// system as it is written, so a crash loses none.
//
// A report stream may start its file empty, but never one this run has written to already: the
// engine's error file also takes the reports of every stream made by name, and a loaded save
// brings its streams anew. Files are known by what they are, whatever path named them.
#include "platform/os/log_file.h"

#include <array>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class ReportFiles {
public:
    // Appends the bytes of one line to the file at the path, created when missing. A file that
    // will not open is tried again at the next line.
    void AppendLine(const std::string& path, const std::string& line);
    // Opens a report stream's file at the path for appending, created when missing; emptied
    // first when `startEmpty` is set and nothing in this run has written to it yet.
    bool OpenStreamFile(plat::LogFile& file, const std::string& path, bool startEmpty);

private:
    // Few files take lines at once (the error file and the log file); the one written longest
    // ago makes room for a new path.
    struct KeptFile {
        std::string path;
        std::unique_ptr<plat::LogFile> file;
        unsigned long lastUse = 0;
    };

    // Notes the open file as written in this run; false when it was already.
    bool NoteWritten(const plat::LogFile& file);

    std::mutex mLock;
    std::array<KeptFile, 4> mKept;
    unsigned long mUses = 0;
    std::set<plat::FileIdentity> mWritten;
};
