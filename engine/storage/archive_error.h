#pragma once
// Failures of the archive code. Decoding errors are exceptions carrying one of the fixed
// texts below; they pass through the file-manager operations to their caller.

#include "engine/core/disc_service.h"

#include <functional>
#include <stdexcept>
#include <string>

extern const char* const kZlibCorruptText;      // "Read error: ZLib data corrupted ..."
extern const char* const kLzoCorruptText;       // "Read error: LZO data corrupted ..."
extern const char* const kUnknownFormatText;    // "Read error: Unknown vorn format ..."
extern const char* const kCriticalResourceText; // string-table entry 5005, one "%s"

// kCriticalResourceText filled with the entry and, when it has one, the archive it lies in:
// an entry name alone does not tell a player or a modder which file is damaged.
std::string CriticalResourceMessage(const std::string& entry, const std::string& archive);

class ArchiveReadError : public std::runtime_error {
public:
    // `text` is one of the fixed texts; `where` names the archive and the entry.
    ArchiveReadError(const char* text, const std::string& where);
    const char* Text() const { return mText; }

private:
    const char* mText;
};

// Where the archive code sends its reports (mapping failures, rejected archives): by
// default the fatal and the serious-error report streams; tests and tools may catch them.
using StorageReportSink = std::function<void(bool fatal, const std::string& text)>;
void SetStorageReportSink(StorageReportSink sink);
void ReportStorage(bool fatal, const std::string& text);
