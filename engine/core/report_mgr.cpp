/*
 * Routes reports to numbered streams. The free functions ask the report host for a ready manager
 * and, if there is one, pass the text straight to its stream. Without one the text is formatted at
 * once and queued in gEarlyReports if the host keeps early reports; a report to stream 0 raises
 * the fatal error instead. DeliverEarlyReports later empties the queue into the manager, and
 * gEarlyLock guards only that queue. ReportBlock pairs BeginBlock with EndBlock, so several writes
 * form one report.
 */
#include "engine/core/report_mgr.h"

#include "engine/core/report_host.h"
#include "engine/core/report_stream.h"
#include "engine/core/string_utils.h"
#include "engine/core/ui_hooks.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
// The index here is the stream number and must match kStreamFatal, kStreamSeriousError and
// kStreamResTrack: the constructor creates the streams in this order, and GetStreamIndex returns
// the index.
const char* const kBuiltInNames[] = {"Fatal", "SeriousError", "ResTrack"};
constexpr size_t kEarlyBuffer = 6000;
constexpr int kReportMgrOrder = 200;

GRuntimeClass* const kReportMgrBases[] = {&ParentControl::sRuntimeClass};

// Reports made before the report manager was ready, kept for it: bounded, so a start-up that
// reports in a loop cannot grow them without end.
struct EarlyReport {
    int stream;
    std::string name; // a stream made by name, when not empty
    int indent;
    std::string text;
};
constexpr std::size_t kMaxEarlyReports = 64;
std::mutex gEarlyLock;
std::vector<EarlyReport> gEarlyReports;

// True when the report was kept.
bool KeepEarly(int stream, const char* name, int indent, std::string text) {
    // A fatal report is refused, so the caller raises it now instead of leaving it in the queue.
    if (stream == kStreamFatal || !GetReportHost().KeepsEarlyReports())
        return false;
    std::lock_guard guard(gEarlyLock);
    // Once 64 reports are queued, later ones are discarded but still answered with true.
    if (gEarlyReports.size() < kMaxEarlyReports)
        gEarlyReports.push_back(EarlyReport{stream, name ? name : "", indent, std::move(text)});
    return true;
}

void* MakeReportMgr() {
    // The load-path constructor adds no streams; the default one would put three in ahead of the
    // restored ones.
    return new ReportMgr(ReportMgr::LoadPath{});
}
} // namespace

GRuntimeClass ReportMgr::sRuntimeClass("ReportMgr", 2, sizeof(ReportMgr), kReportMgrOrder,
                                       MakeReportMgr, nullptr, nullptr, 1, kReportMgrBases,
                                       &DeleteInstance<ReportMgr>);

ReportMgr::ReportMgr(LoadPath path) : ParentControl(path) {
    sRuntimeClass.AddInstance(this);
}

ReportMgr::ReportMgr() {
    sRuntimeClass.AddInstance(this);
    // Each stream starts with the action kReportFatal. "Fatal" keeps it; the other two are changed
    // below.
    for (const char* name : kBuiltInNames)
        mStreams.push_back(std::make_unique<ReportStream>(name));
    ReportStream& serious = *mStreams[kStreamSeriousError];
    serious.mAction = kReportError;
    serious.SetOutput(serious.mOutput | kReportOutputFile);
    // The default content 0x37 already holds the date (0x10). Adding user (0x40) and machine
    // (0x80) gives 0xF7, so category, time block and location stay out of the header.
    serious.mContent |= kReportUser | kReportMachine | kReportDate;
    serious.SetFilename("errors.log");
    // The tracking report closes a block at every change of place while "-ResTrack" runs: a
    // stream that raised the fatal error at each block's end would stop the game at its second
    // place.
    mStreams[kStreamResTrack]->mAction = kReportResTrack;
}

ReportMgr::~ReportMgr() {
    sRuntimeClass.RemoveInstance(this);
}

void ReportMgr::OnScreenChange(GSize, const GRect&, const GRect&) {
    SetRect(gCurrentScreenRect);
}

ReportStream* ReportMgr::GetStream(int stream) const {
    // For an unknown number the block and write methods below get null and do nothing.
    if (stream < 0 || stream >= GetStreamCount())
        return nullptr;
    return mStreams[static_cast<size_t>(stream)].get();
}

void ReportMgr::CloseStreams() {
    for (const auto& stream : mStreams)
        if (stream)
            stream->Close();
}

void ReportMgr::BeginBlock(int stream) {
    if (ReportStream* s = GetStream(stream))
        s->BeginBlock();
}

void ReportMgr::EndBlock(int stream) {
    if (ReportStream* s = GetStream(stream))
        s->EndBlock();
}

void ReportMgr::WriteV(int stream, int indent, const char* format, va_list args) {
    if (ReportStream* s = GetStream(stream))
        s->WriteV(indent, format, args);
}

void ReportMgr::WriteText(int stream, int indent, const char* text, int length) {
    if (ReportStream* s = GetStream(stream))
        s->WriteText(indent, text, length);
}

int ReportMgr::GetStreamIndex(const char* name) {
    for (int i = 0; i < 3; ++i) {
        if (StrEqualNoCase(name, kBuiltInNames[i]))
            return i;
    }
    for (int i = 3; i < GetStreamCount(); ++i) {
        if (StrEqualNoCase(name, mStreams[static_cast<size_t>(i)]->mName.c_str()))
            return i;
    }
    // A new stream keeps the default action kReportFatal, so unless mAction is changed, the end of
    // its first block raises the fatal error.
    mStreams.push_back(std::make_unique<ReportStream>(name ? name : ""));
    return GetStreamCount() - 1;
}

void DeliverEarlyReports() {
    ReportMgr* mgr = GetReportHost().GetReadyReportMgr();
    if (mgr == nullptr)
        return;
    std::vector<EarlyReport> reports;
    {
        // The list is swapped out under the lock and written after it is released, since writing
        // can open files or raise the fatal error. The queue is left empty, so no report is
        // delivered twice.
        std::lock_guard guard(gEarlyLock);
        reports.swap(gEarlyReports);
    }
    for (const EarlyReport& report : reports) {
        // Named reports were queued with stream -1, so their number is looked up, or their stream
        // added, only now.
        const int stream =
            report.name.empty() ? report.stream : mgr->GetStreamIndex(report.name.c_str());
        mgr->WriteText(stream, report.indent, report.text.c_str(),
                       static_cast<int>(report.text.size()));
    }
}

void DropEarlyReports() {
    std::lock_guard guard(gEarlyLock);
    gEarlyReports.clear();
}

void ReportV(int stream, int indent, const char* format, va_list args) {
    ReportHost& host = GetReportHost();
    if (ReportMgr* mgr = host.GetReadyReportMgr()) {
        mgr->WriteV(stream, indent, format, args);
        return;
    }
    char text[kEarlyBuffer];
    // Formatted now because the arguments do not outlive the call; text beyond 5999 characters is
    // cut.
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    // Other reports end here, queued or dropped. KeepEarly refuses stream 0, so only that one
    // reaches RaiseFatal.
    if (KeepEarly(stream, nullptr, indent, text) || stream != kStreamFatal)
        return;
    host.RaiseFatal(text);
}

void Report(int stream, int indent, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportV(stream, indent, format, args);
    va_end(args);
}

void ReportText(int stream, int indent, const char* text, int length) {
    ReportHost& host = GetReportHost();
    if (ReportMgr* mgr = host.GetReadyReportMgr()) {
        mgr->WriteText(stream, indent, text, length);
        return;
    }
    char buf[kEarlyBuffer];
    CopyTextBounded(buf, text, sizeof buf, length);
    if (KeepEarly(stream, nullptr, indent, buf) || stream != kStreamFatal)
        return;
    host.RaiseFatal(buf);
}

void ReportNamed(const char* name, int indent, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (ReportMgr* mgr = GetReportHost().GetReadyReportMgr()) {
        mgr->WriteV(mgr->GetStreamIndex(name), indent, format, args);
    } else {
        char text[kEarlyBuffer];
        std::vsnprintf(text, sizeof text, format ? format : "", args);
        KeepEarly(-1, name ? name : "", indent, text);
    }
    va_end(args);
}

void ReportNamedText(const char* name, int indent, const char* text, int length) {
    if (ReportMgr* mgr = GetReportHost().GetReadyReportMgr()) {
        mgr->WriteText(mgr->GetStreamIndex(name), indent, text, length);
        return;
    }
    char buf[kEarlyBuffer];
    CopyTextBounded(buf, text, sizeof buf, length);
    KeepEarly(-1, name ? name : "", indent, buf);
}

ReportBlock::ReportBlock(int stream) : mStream(stream) {
    // Without a ready manager mOpened stays false, and the destructor then sends no EndBlock that
    // would upset the stream's level count.
    if (ReportMgr* mgr = GetReportHost().GetReadyReportMgr()) {
        mgr->BeginBlock(mStream);
        mOpened = true;
    }
}

// Nests in the other block: its stream and indent are taken over, and the stream argument is not
// used. If the other block is open, the level goes from 1 to 2 and no second header is written.
ReportBlock::ReportBlock(int stream, const ReportBlock& other)
    : mIndent(other.mIndent), mStream(other.mStream) {
    (void)stream;
    if (ReportMgr* mgr = GetReportHost().GetReadyReportMgr()) {
        mgr->BeginBlock(mStream);
        mOpened = true;
    }
}

ReportBlock::~ReportBlock() {
    if (!mOpened)
        return;
    ReportMgr* mgr = GetReportHost().GetReadyReportMgr();
    if (mgr == nullptr)
        return;
    try {
        mgr->EndBlock(mStream);
    } catch (...) {
        // The fatal error has been shown and logged by now; it may not leave a destructor,
        // so the program ends here instead of unwinding.
        GetReportHost().EndProgram();
    }
}

void ReportBlock::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportV(mStream, mIndent, format, args);
    va_end(args);
}

void ReportBlock::Write(const char* text, int length) {
    ReportText(mStream, mIndent, text, length);
}
