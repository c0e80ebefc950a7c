/*
 * Loads FFmpeg at run time and hands out a table of its functions. LoadFfmpegLibrary opens the
 * files in order, then looks up each function in its own library, and stops at the first thing
 * missing. The table is handed over only when complete, so callers need to test just the library
 * pointer. SharedFfmpegLibrary does this once for the process and also silences FFmpeg's log.
 */
#include "platform/movie/ffmpeg_library.h"

#include "platform/os/crash_support.h"

#include <array>
#include <mutex>

namespace plat {
namespace {

// AV_STRINGIFY expands its argument before quoting it, so a version macro worth 57 gives
// "libavutil.so.57" rather than the macro's name.
#define TQ5_SONAME(base, major) "lib" base ".so." AV_STRINGIFY(major)

// Call it straight after the failed load, while DynamicLibraryError still has that load's reason.
std::string MissingFile(const std::string& file) {
    std::string reason = DynamicLibraryError();
    return "the movie decoder library " + file + " cannot be loaded" +
           (reason.empty() ? std::string() : " (" + reason + ")");
}

} // namespace

std::vector<std::string> FfmpegLibraryFiles() {
    return {TQ5_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
            TQ5_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
            TQ5_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
            TQ5_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
            TQ5_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
}

FfmpegLoad LoadFfmpegLibrary(const std::vector<std::string>& files) {
    FfmpegLoad load;
    // The loop below indexes `files` by part, so the count has to match first.
    if (files.size() != kFfmpegPartCount) {
        load.error = "the movie decoder needs " + std::to_string(kFfmpegPartCount) +
                     " library files, " + std::to_string(files.size()) + " were named";
        return load;
    }
    std::array<void*, kFfmpegPartCount> handles{};
    for (std::size_t part = 0; part < handles.size(); ++part) {
        DynamicLibraryError(); // a stale reason must not be taken for this one
        handles[part] = LoadDynamicLibrary(files[part].c_str());
        if (!handles[part]) {
            load.error = MissingFile(files[part]);
            return load;
        }
    }
    auto library = std::make_shared<FfmpegLibrary>();
// `part` picks both the handle and the file name for the error. The return leaves
// LoadFfmpegLibrary itself, with load.library still null.
#define TQ5_FFMPEG_FIND(part, name)                                                                \
    library->name =                                                                                \
        reinterpret_cast<decltype(library->name)>(FindDynamicSymbol(handles[part], #name));        \
    if (!library->name) {                                                                          \
        load.error = "the movie decoder library " + files[part] + " has no function " #name;       \
        return load;                                                                               \
    }
    TQ5_FFMPEG_FUNCTIONS(TQ5_FFMPEG_FIND)
#undef TQ5_FFMPEG_FIND
    load.library = std::move(library);
    return load;
}

const FfmpegLoad& SharedFfmpegLibrary() {
    static std::once_flag once;
    static FfmpegLoad shared;
    // Threads that arrive during the first load wait here, so none sees a half-filled result.
    std::call_once(once, [] {
        shared = LoadFfmpegLibrary(FfmpegLibraryFiles());
        // Bad data is reported by the caller with the file's name; FFmpeg's own lines on
        // stderr would only repeat it.
        if (shared.library)
            shared.library->av_log_set_level(AV_LOG_QUIET);
    });
    return shared;
}

} // namespace plat
