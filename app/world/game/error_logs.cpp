#include "app/world/game/error_logs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "errors-";
constexpr std::string_view kSuffix = ".log";
// Between them: the date's eight digits, a dash and the time's six digits.
constexpr std::string_view kStamp = "00000000-000000";

// A log's place in the order of runs, its start's date and time as the number YYYYMMDDHHMMSS
// followed by its run within the second in three digits; 0 for a name ErrorLogName does not
// give.
std::uint64_t OrderOf(std::string_view name) {
    if (name.size() < kPrefix.size() + kStamp.size() + kSuffix.size() ||
        !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return 0;
    const std::string_view stamp = name.substr(kPrefix.size(), kStamp.size());
    std::uint64_t order = 0;
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
        if (kStamp[i] == '-' ? stamp[i] != '-' : !digit)
            return 0;
        if (digit)
            order = order * 10 + static_cast<std::uint64_t>(stamp[i] - '0');
    }
    std::string_view number = name.substr(kPrefix.size() + kStamp.size());
    number.remove_suffix(kSuffix.size());
    int run = 1;
    if (!number.empty()) {
        // "-N" with N from 2, written without leading zeros.
        if (number.size() < 2 || number[0] != '-' || number[1] == '0')
            return 0;
        number.remove_prefix(1);
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), run);
        if (error != std::errc() || end != number.data() + number.size() || run < 2 ||
            run > kErrorLogsPerSecond)
            return 0;
    }
    static_assert(kErrorLogsPerSecond < 1000);
    return order * 1000 + static_cast<std::uint64_t>(run);
}

} // namespace

std::string ErrorLogName(std::time_t start, int run) {
    std::tm local{};
    localtime_r(&start, &local);
    char text[32];
    std::strftime(text, sizeof text, "errors-%Y%m%d-%H%M%S", &local);
    std::string name = text;
    if (run > 1)
        name += "-" + std::to_string(run);
    return name + std::string(kSuffix);
}

bool IsErrorLogName(std::string_view name) {
    return OrderOf(name) != 0;
}

std::string CreateErrorLog(const std::string& directory, std::time_t start) {
    for (int run = 1; run <= kErrorLogsPerSecond; ++run) {
        const std::string path = directory + "/" + ErrorLogName(start, run);
        // "x": the file is made here or not at all; whatever has the name (a log, a link, a
        // directory) makes the next name be tried.
        if (std::FILE* file = std::fopen(path.c_str(), "wx")) {
            std::fclose(file);
            return path;
        }
        std::error_code error;
        if (!fs::exists(fs::symlink_status(path, error)))
            break;
    }
    return directory + "/" + ErrorLogName(start);
}

void RemoveOldErrorLogs(const std::string& directory, std::size_t keep) {
    std::error_code error;
    std::vector<std::pair<std::uint64_t, std::string>> logs;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        // A link is no log of ours, whatever it points at.
        std::error_code kind;
        if (const std::uint64_t order = OrderOf(name);
            order != 0 && fs::is_regular_file(it->symlink_status(kind)))
            logs.emplace_back(order, std::move(name));
    }
    if (error || logs.size() <= keep)
        return;
    std::sort(logs.begin(), logs.end(), std::greater<>());
    for (std::size_t i = keep; i < logs.size(); ++i)
        fs::remove(fs::path(directory) / logs[i].second, error);
}

void RemoveErrorLogIfEmpty(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status) || fs::file_size(path, error) != 0 || error)
        return;
    fs::remove(path, error);
}
