#pragma once
// A named log: an action (what a finished report means), outputs (a file, a message box) and
// content flags (which header items and parts of a report are written).

#include "engine/core/runtime_class.h"
#include "platform/os/log_file.h"

#include <cstdarg>
#include <cstdint>
#include <string>

enum ReportAction : int32_t {
    kReportLog = 0,
    kReportWarning = 1,
    kReportError = 2,
    kReportFatal = 3,
    kReportResTrack = 4,
};

enum ReportOutput : uint32_t {
    kReportOutputFile = 0x1,
    kReportOutputWin32Dialog = 0x2,
};

enum ReportContent : uint32_t {
    kReportBegin = 0x1,
    kReportContent = 0x2,
    kReportEnd = 0x4,
    kReportCategory = 0x8,
    kReportDate = 0x10,
    kReportTime = 0x20,
    kReportUser = 0x40,
    kReportMachine = 0x80,
    kReportTimeblock = 0x100,
    kReportLocation = 0x200,
};

// Text forms.
const char* ReportActionToText(int action);
bool TextToReportAction(const char* text, int& out);
bool IsValidReportAction(int value);
std::string ReportOutputToText(uint32_t flags);
bool TextToReportOutput(const char* text, uint32_t& out);
std::string ReportContentToText(uint32_t flags);
bool TextToReportContent(const char* text, uint32_t& out);

// Writes out what every report stream holds back. The fatal-error and crash paths call it, and
// so does the program's exit; it makes system calls only, so a crash handler may call it.
void FlushReportStreams();

class ReportStream {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr uint32_t kDefaultContent = 0x37;
    static constexpr int kMaxIndent = 50;

    ReportStream();
    explicit ReportStream(const std::string& name);
    virtual ~ReportStream();
    ReportStream(const ReportStream&) = delete;
    ReportStream& operator=(const ReportStream&) = delete;

    void SetOutput(uint32_t flags);
    void SetFilename(const std::string& name);
    // After values were restored from a save: only a plain file name in the log directory is
    // kept, so a save can never make the program write elsewhere.
    void SanitizeRestored();

    void BeginBlock();
    void EndBlock();
    void WriteV(int indent, const char* format, va_list args);
    void Write(int indent, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void WriteText(int indent, const char* text, int length);

    bool IsFileOpen() const { return mFile.IsOpen(); }
    // Writes the file output held back (see Emit).
    void Flush();
    // Flushes and closes the file; the next report opens it again, appending.
    void Close() { CloseFile(); }

    std::string mName;
    int32_t mAction = kReportFatal;
    uint32_t mOutput = kReportOutputFile;
    uint32_t mContent = kDefaultContent;
    std::string mFilename;

private:
    plat::LogFile mFile;

public:
    // The file starts empty when first opened, unless this run has written to it already.
    bool mFileTruncate = true;
    std::string mBuffer;
    int mBlockLevel = 0;
    bool mEnabled = true;
    bool mReporting = false;

private:
    friend void FlushReportStreams();

    void LinkStream();
    void Emit(const char* text, size_t length);
    void CloseFile();
    void EmitIndent(int indent);
    void WriteHeader();
    bool OpenFile();
    void DropFileOutput();

    // File output not yet written, line ends already in the file's form.
    std::string mFileBuffer;
    // What the block of a fatal stream said so far (bounded), told on the error stream when
    // the block ends the program; never saved.
    std::string mFatalText;
    // Every stream, for FlushReportStreams.
    ReportStream* mPrevStream = nullptr;
    ReportStream* mNextStream = nullptr;
};
