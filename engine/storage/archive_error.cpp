/*
 * Supplies the texts and the exception for failed archive reads, and routes storage reports either
 * to an installed sink or to the report streams. The sink is shared by all threads, so it is read
 * and replaced only under one lock.
 */
#include "engine/storage/archive_error.h"

#include "engine/core/report_mgr.h"

#include <cstdio>
#include <mutex>
#include <utility>

const char* const kZlibCorruptText = "Read error: ZLib data corrupted (CD may be scratched?)";
const char* const kLzoCorruptText = "Read error: LZO data corrupted (CD may be scratched?)";
const char* const kUnknownFormatText = "Read error: Unknown vorn format (CD may be scratched?)";
const char* const kCriticalResourceText =
    "An error occurred while trying to read from a critical data resource (%s). You may need "
    "to reboot your machine.";

std::string CriticalResourceMessage(const std::string& entry, const std::string& archive) {
    const std::string where = archive.empty() ? entry : entry + " in " + archive;
    // snprintf cuts a message that would not fit, so a very long path loses the end of the text.
    char text[1024];
    std::snprintf(text, sizeof text, kCriticalResourceText, where.c_str());
    return text;
}

// mText keeps the pointer and not a copy, so text must outlive the exception, as the fixed texts
// do.
ArchiveReadError::ArchiveReadError(const char* text, const std::string& where)
    : std::runtime_error(std::string(text) + " [" + where + "]"), mText(text) {}

namespace {
std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}
StorageReportSink& Sink() {
    static StorageReportSink sink;
    return sink;
}
} // namespace

// An empty sink brings back the default streams.
void SetStorageReportSink(StorageReportSink sink) {
    std::lock_guard guard(SinkLock());
    Sink() = std::move(sink);
}

void ReportStorage(bool fatal, const std::string& text) {
    // The sink is copied under the lock but called after its release, so it may itself report or
    // replace the sink without deadlock.
    StorageReportSink sink;
    {
        std::lock_guard guard(SinkLock());
        sink = Sink();
    }
    if (sink) {
        sink(fatal, text);
    } else {
        ReportText(fatal ? kStreamFatal : kStreamSeriousError, 0, text.c_str());
    }
}
