/*
 * Names error logs by start time and prunes a directory by those names alone, not by file times.
 * RemoveOldErrorLogs collects the names IsErrorLogName accepts, sorts them and deletes the
 * surplus, so the name format and the pattern constants must change together.
 */
#include "app/world/error_logs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view kPrefix = "errors-";
constexpr std::string_view kSuffix = ".log";
// Between them: the date's eight digits, a dash and the time's six digits.
constexpr std::string_view kStamp = "00000000-000000";

} // namespace

std::string ErrorLogName(std::time_t start) {
    std::tm local{};
    localtime_r(&start, &local);
    char text[32];
    std::strftime(text, sizeof text, "errors-%Y%m%d-%H%M%S.log", &local);
    return text;
}

bool IsErrorLogName(std::string_view name) {
    // The exact length, 7 + 15 + 4 = 26 characters, also ensures that the stamp cut out below is
    // complete.
    if (name.size() != kPrefix.size() + kStamp.size() + kSuffix.size() ||
        !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return false;
    const std::string_view stamp = name.substr(kPrefix.size(), kStamp.size());
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
        if (kStamp[i] == '-' ? stamp[i] != '-' : !digit)
            return false;
    }
    return true;
}

void RemoveOldErrorLogs(const std::string& directory, std::size_t keep) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> logs;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A link is no log of ours, whatever it points at.
        std::error_code kind;
        if (IsErrorLogName(name) && fs::is_regular_file(it->symlink_status(kind)))
            logs.push_back(name);
    }
    // After a read error the list may be partial, so nothing is deleted.
    if (error || logs.size() <= keep)
        return;
    // Descending order puts the newest first: with keep 2 and three logs, only index 2, the
    // oldest, goes.
    std::sort(logs.begin(), logs.end(), std::greater<>());
    // A failed removal does not stop the later ones, and its error is not reported.
    for (std::size_t i = keep; i < logs.size(); ++i)
        fs::remove(fs::path(directory) / logs[i], error);
}
