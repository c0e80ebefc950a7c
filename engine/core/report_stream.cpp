/*
 * Turns report text into file output and message boxes. WriteV and WriteText indent the text and
 * pass it to Emit, which collects it in mFileBuffer for the file and in mBuffer for the dialog.
 * mBlockLevel ties calls into one report: the outermost BeginBlock writes the header, and the
 * matching EndBlock flushes the file, shows the dialog and, for a fatal action, raises the fatal
 * error. A file is opened at the first output that needs it, and a failure switches file output
 * off. The streams are chained from gFirstStream so that FlushReportStreams reaches them.
 */
#include "engine/core/report_stream.h"

#include "engine/core/flag_text.h"
#include "engine/core/report_host.h"
#include "engine/core/string_utils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by the ReportAction value, so a new action needs its name at the same place and a higher
// kActionCount.
const char* const kActionNames[] = {"Log", "Warning", "Error", "Fatal", "ResTrack"};
constexpr int kActionCount = 5;
const char* const kOutputNames[] = {"File", "Win32Dialog"};
// In the order of the ReportContent bits: Date has index 4 and the flag 0x10, which is 1 << 4.
const char* const kContentNames[] = {"Begin", "Content", "End",     "Category",  "Date",
                                     "Time",  "User",    "Machine", "Timeblock", "Location"};

constexpr size_t kPiece = 256;
// File output collects up to this much before it is written.
constexpr size_t kFileBuffer = 4096;

ReportStream* gFirstStream = nullptr;
constexpr size_t kFormatBuffer = 5000;
// The most of a fatal report told on the error stream: its first lines say what and where.
constexpr size_t kFatalTextLimit = 2000;
constexpr size_t kHeaderBuffer = 500;

// Appends a formatted item to a fixed buffer, never past its end.
void AppendItem(char* buf, size_t size, size_t& used, bool& first, const char* format,
                const char* a) {
    if (used + 1 >= size)
        return;
    if (!first) {
        buf[used++] = '*';
        buf[used] = '\0';
    }
    first = false;
    // snprintf returns the length it wanted, not what fitted. With size 500 and used 490, a
    // 30-character item writes 9 characters, and the limit moves used to 499, onto the terminator.
    const int n = std::snprintf(buf + used, size - used, format, a);
    if (n > 0)
        used += std::min(static_cast<size_t>(n), size - used - 1);
}

} // namespace

const char* ReportActionToText(int action) {
    return IsValidReportAction(action) ? kActionNames[action] : "";
}

bool IsValidReportAction(int value) {
    return value >= 0 && value < kActionCount;
}

bool TextToReportAction(const char* text, int& out) {
    const int index = FindNameLinear(kActionNames, kActionCount, text, false);
    if (index < 0)
        return false;
    out = index;
    return true;
}

std::string ReportOutputToText(uint32_t flags) {
    return FlagsToText(flags, kOutputNames, 2);
}

bool TextToReportOutput(const char* text, uint32_t& out) {
    return TextToFlags(text, kOutputNames, 2, out);
}

std::string ReportContentToText(uint32_t flags) {
    return FlagsToText(flags, kContentNames, 10);
}

bool TextToReportContent(const char* text, uint32_t& out) {
    return TextToFlags(text, kContentNames, 10, out);
}

namespace {
void* MakeReportStream() {
    return new ReportStream();
}
} // namespace

GRuntimeClass ReportStream::sRuntimeClass("ReportStream", 1, sizeof(ReportStream),
                                          GRuntimeClass::kDefaultOrder, MakeReportStream, nullptr,
                                          nullptr, 0, nullptr, &DeleteInstance<ReportStream>);

void FlushReportStreams() {
    for (ReportStream* s = gFirstStream; s != nullptr; s = s->mNextStream)
        s->Flush();
}

ReportStream::ReportStream() {
    LinkStream();
    sRuntimeClass.AddInstance(this);
}

// A named stream starts on the host's error file. The default constructor leaves mFilename empty,
// and OpenFile then derives a name from mName unless one was set before.
ReportStream::ReportStream(const std::string& name)
    : mName(name), mFilename(GetReportHost().GetErrorFilePath()) {
    LinkStream();
    sRuntimeClass.AddInstance(this);
}

void ReportStream::LinkStream() {
    // Whatever the program's way out, what the streams hold back reaches their files.
    static const bool kFlushAtExit = std::atexit(&FlushReportStreams) == 0;
    (void)kFlushAtExit;
    // New streams go in at the head, so a null mPrevStream marks the first one, and the destructor
    // then moves gFirstStream on.
    mNextStream = gFirstStream;
    if (mNextStream != nullptr)
        mNextStream->mPrevStream = this;
    gFirstStream = this;
}

ReportStream::~ReportStream() {
    Flush();
    (mPrevStream != nullptr ? mPrevStream->mNextStream : gFirstStream) = mNextStream;
    if (mNextStream != nullptr)
        mNextStream->mPrevStream = mPrevStream;
    sRuntimeClass.RemoveInstance(this);
}

void ReportStream::Flush() {
    if (mFileBuffer.empty())
        return;
    // After a failed write the held text is lost and file output is off.
    if (mFile.IsOpen() && !mFile.Write(mFileBuffer.data(), mFileBuffer.size()))
        DropFileOutput();
    mFileBuffer.clear();
}

void ReportStream::CloseFile() {
    Flush();
    mFile.Close();
}

void ReportStream::SetOutput(uint32_t flags) {
    // Turning the file off first writes what is held back. Setting the flag again lets a stream
    // try its file once more after DropFileOutput.
    if (!(flags & kReportOutputFile))
        CloseFile();
    mOutput = flags;
}

void ReportStream::SetFilename(const std::string& name) {
    // The same name in another case keeps the file open. Otherwise the file is closed before the
    // name changes, so held text still goes to the old one.
    if (EqualNoCase(name, mFilename))
        return;
    CloseFile();
    mFilename = name;
}

namespace {

// The last component of a name, or empty when what is left is no plain file name.
std::string PlainFileName(const std::string& name) {
    // Both slashes and the drive colon separate: "C:\logs\a.log" gives "a.log", and a name ending
    // in a separator gives an empty one.
    const size_t cut = name.find_last_of("/\\:");
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    if (base == "." || base == "..")
        return {};
    for (char c : base) {
        if (static_cast<unsigned char>(c) < 0x20)
            return {};
    }
    return base;
}

} // namespace

void ReportStream::SanitizeRestored() {
    CloseFile();
    // An empty result makes the next OpenFile build the name from mName.
    mFilename = PlainFileName(mFilename);
}

void ReportStream::BeginBlock() {
    // Only the step from 0 to 1 starts a report; inner blocks just count.
    const int before = mBlockLevel++;
    mReporting = false;
    if (before == 0)
        mFatalText.clear();
    if (before != 0 || !mEnabled || !(mContent & kReportBegin))
        return;
    WriteHeader();
}

// Builds one line with '*' between the chosen items: category and time alone give "----- 'Fatal' *
// 14:05:07 -----". With no items the line is dashes only.
void ReportStream::WriteHeader() {
    ReportHeaderData data;
    GetReportHost().GetHeaderData(data);
    char buf[kHeaderBuffer];
    std::strcpy(buf, "-----");
    size_t used = 5;
    bool first = true;
    char number[64];
    if (mContent & kReportCategory)
        AppendItem(buf, sizeof buf, used, first, " '%s' ", mName.c_str());
    if (mContent & kReportMachine)
        AppendItem(buf, sizeof buf, used, first, " \\\\%s ", data.machine.c_str());
    if (mContent & kReportUser)
        AppendItem(buf, sizeof buf, used, first, " [%s] ", data.user.c_str());
    if (data.hasStage && (mContent & kReportTimeblock))
        AppendItem(buf, sizeof buf, used, first, " TB: '%s' ", data.timeBlock.c_str());
    if (data.hasStage && (mContent & kReportLocation))
        AppendItem(buf, sizeof buf, used, first, " Loc: '%s' ", data.location.c_str());
    const GSystemTime& t = data.localTime;
    if (mContent & kReportDate) {
        std::snprintf(number, sizeof number, "%02u/%02u/%4u", unsigned{t.wMonth}, unsigned{t.wDay},
                      unsigned{t.wYear});
        AppendItem(buf, sizeof buf, used, first, " %s ", number);
    }
    if (mContent & kReportTime) {
        std::snprintf(number, sizeof number, "%02u:%02u:%02u", unsigned{t.wHour},
                      unsigned{t.wMinute}, unsigned{t.wSecond});
        AppendItem(buf, sizeof buf, used, first, " %s ", number);
    }
    const char* ending = first ? "--------------------\n" : "-----\n";
    std::snprintf(buf + used, sizeof buf - used, "%s", ending);
    // A header cut by an overlong name still ends its line.
    used = std::strlen(buf);
    if (buf[used - 1] != '\n')
        buf[used - 1] = '\n';
    Emit(buf, used);
}

void ReportStream::EndBlock() {
    // Calls must pair with BeginBlock. Only the step from 1 to 0 ends the report; inner ends leave
    // the flush, the dialog and the action to the outermost one.
    const int before = mBlockLevel--;
    mReporting = false;
    if (before != 1 || !mEnabled)
        return;
    if (mContent & kReportEnd)
        Emit("\n", 1);
    // A finished report is on disk before anything else can happen to the program.
    Flush();
    if ((mOutput & kReportOutputWin32Dialog) && !mBuffer.empty()) {
        // The text is taken out first, so a report made while the message is up starts with an
        // empty mBuffer and does not show this text again.
        const std::string text = std::move(mBuffer);
        mBuffer.clear();
        GetReportHost().ShowMessage(text.c_str());
    }
    ReportHost& host = GetReportHost();
    // A report that ends while a fatal error is being handled must not raise another. mFatalText
    // is cleared before RaiseFatal because that call can leave by an exception, which ~ReportBlock
    // catches.
    if (mAction == kReportFatal && !host.IsHandlingFatal()) {
        host.TellFatalReport(mFatalText.c_str());
        mFatalText.clear();
        char text[600];
        std::snprintf(text, sizeof text,
                      "Cannot continue after previous error (category '%s') [see error log for "
                      "more information]. Aborting...",
                      mName.c_str());
        host.RaiseFatal(text);
    }
}

void ReportStream::WriteV(int indent, const char* format, va_list args) {
    if (!mEnabled || !(mContent & kReportContent))
        return;
    char buf[kFormatBuffer + 1];
    const int n = std::vsnprintf(buf, sizeof buf, format ? format : "", args);
    // vsnprintf returns the length it wanted, so 7200 becomes 5000. An error becomes 0, because
    // WriteText takes a negative length as a request to measure the text.
    const int length = n < 0 ? 0 : std::min(n, static_cast<int>(kFormatBuffer));
    WriteText(indent, buf, length);
}

void ReportStream::Write(int indent, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteV(indent, format, args);
    va_end(args);
}

void ReportStream::EmitIndent(int indent) {
    static const char kSpaces[kMaxIndent + 1] =
        "                                                  ";
    // indent must not exceed kMaxIndent, the number of spaces kSpaces holds; WriteText limits it
    // before calling.
    Emit(kSpaces, static_cast<size_t>(indent));
}

void ReportStream::WriteText(int indent, const char* text, int length) {
    if (!mEnabled || mOutput == 0)
        return;
    // Text outside a block becomes a whole report of its own, so a single call on a fatal stream
    // can end in RaiseFatal.
    const bool ownBlock = mBlockLevel == 0;
    if (ownBlock)
        BeginBlock();
    if ((mContent & kReportContent) && text != nullptr) {
        size_t len = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
        // With 1900 characters collected, a text of 300 adds only its first 100.
        if (mAction == kReportFatal && mFatalText.size() < kFatalTextLimit)
            mFatalText.append(text, std::min(len, kFatalTextLimit - mFatalText.size()));
        if (indent > kMaxIndent)
            indent = kMaxIndent;
        if (indent > 0) {
            // mReporting means a line is already begun. Inside one block with indent 2, "ab" and
            // then "c\nd\n" give "  abc\n  d\n": the second call puts no indent before "c", and
            // its last newline clears the flag.
            if (!mReporting) {
                mReporting = true;
                EmitIndent(indent);
            }
            const char* p = text;
            const char* end = text + len;
            while (const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
                const char* nl = static_cast<const char*>(found);
                Emit(p, static_cast<size_t>(nl + 1 - p));
                p = nl + 1;
                if (p < end)
                    EmitIndent(indent);
                else
                    mReporting = false;
            }
            Emit(p, static_cast<size_t>(end - p));
        } else {
            Emit(text, len);
        }
    }
    if (ownBlock)
        EndBlock();
}

void ReportStream::Emit(const char* text, size_t length) {
    if (mOutput == 0 || text == nullptr || length == 0)
        return;
    // The kFileBuffer limit is checked once a piece. From at most 4095 bytes, a piece of 256
    // newlines adds 512, so mFileBuffer never passes 4607.
    for (size_t at = 0; at < length; at += kPiece) {
        const size_t n = std::min(kPiece, length - at);
        const char* piece = text + at;
        if (mOutput & kReportOutputFile) {
            // If opening fails, the file flag is cleared; later pieces skip the file, while the
            // dialog still gets them.
            if (mFile.IsOpen() || OpenFile()) {
                bool lineEnded = false;
                for (size_t i = 0; i < n; ++i) {
                    if (piece[i] == '\n') {
                        mFileBuffer.push_back('\r');
                        lineEnded = true;
                    }
                    mFileBuffer.push_back(piece[i]);
                }
                // Warnings and worse are written line by line, so a crash in the middle of a
                // report keeps the lines before it; logs wait for the report's end.
                if (mFileBuffer.size() >= kFileBuffer ||
                    (lineEnded && mAction != kReportLog && mAction != kReportResTrack))
                    Flush();
            }
        }
        if (mOutput & kReportOutputWin32Dialog)
            mBuffer.append(piece, n);
    }
}

bool ReportStream::OpenFile() {
    if (mFilename.empty()) {
        // A stream name is no path: anything that would leave the log directory is kept out.
        std::string base = mName;
        // A stream named "A/B:C" writes to "A_B_C.log".
        for (char& c : base) {
            if (c == '/' || c == '\\' || c == ':')
                c = '_';
        }
        mFilename = base + ".log";
    }
    if (!GetReportHost().OpenStreamFile(mFile, ResolveLogPath(mFilename), mFileTruncate)) {
        DropFileOutput();
        return false;
    }
    return true;
}

void ReportStream::DropFileOutput() {
    mFileBuffer.clear();
    mFile.Close();
    // With the flag gone, later output does not try the failed file again; the dialog flag stays.
    mOutput &= ~static_cast<uint32_t>(kReportOutputFile);
}
