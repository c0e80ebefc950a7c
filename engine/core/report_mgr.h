#pragma once
// The report manager owns the numbered report streams; everything in the program reports
// through the global entry points below, which reach it once the game is ready.

#include "engine/core/parent_control.h"

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

class ReportStream;

enum : int {
    kStreamFatal = 0,
    kStreamSeriousError = 1,
    kStreamResTrack = 2,
};

// A control with no drawing of its own; the application object keeps it as mReportMgr.
class ReportMgr : public ParentControl {
    G_DECLARE_RUNTIME_CLASS()
    // Creates the streams "Fatal", "SeriousError" and "ResTrack".
    ReportMgr();
    // A manager rebuilt from a save: its streams come from the save.
    explicit ReportMgr(LoadPath path);
    ~ReportMgr() override;
    ReportMgr(const ReportMgr&) = delete;
    ReportMgr& operator=(const ReportMgr&) = delete;

    void BeginBlock(int stream);
    void EndBlock(int stream);
    void WriteV(int stream, int indent, const char* format, va_list args);
    void WriteText(int stream, int indent, const char* text, int length);
    // The number of the stream of that name; a new stream is added when there is none.
    int GetStreamIndex(const char* name);

    ReportStream* GetStream(int stream) const;
    // Writes out and closes every stream's file; a later report opens it again.
    void CloseStreams();
    int GetStreamCount() const { return static_cast<int>(mStreams.size()); }

    // Reports have nothing to do per frame.
    void OnUpdate(int) override {}
    // The manager covers the whole screen, whatever its size becomes.
    void OnScreenChange(GSize size, const GRect& rect1, const GRect& rect2) override;

    std::vector<std::unique_ptr<ReportStream>> mStreams;
};

// Global entry points, usable before the report manager exists: until then a report to
// stream 0 raises the engine's fatal error, and every other report is kept while the report
// host asks for it (`KeepsEarlyReports`) and dropped otherwise.
void ReportV(int stream, int indent, const char* format, va_list args);
void Report(int stream, int indent, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ReportText(int stream, int indent, const char* text, int length = -1);
void ReportNamed(const char* name, int indent, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void ReportNamedText(const char* name, int indent, const char* text, int length = -1);
// Writes the reports kept before the report manager was ready into it, in the order they
// were made; does nothing until it is ready.
void DeliverEarlyReports();
// Forgets the kept reports (the host that asked for them goes).
void DropEarlyReports();

// A report block on the stack: opens a block on its stream, and closes it when it goes.
// Closing never throws out of the destructor: when the block closes a fatal stream the
// engine's fatal path runs and the program ends there.
class ReportBlock {
public:
    explicit ReportBlock(int stream);
    ReportBlock(int stream, const ReportBlock& other);
    ~ReportBlock();
    ReportBlock(const ReportBlock&) = delete;
    ReportBlock& operator=(const ReportBlock&) = delete;

    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Write(const char* text, int length = -1);

    int mIndent = 0;
    int mStream = 0;

private:
    bool mOpened = false;
};
