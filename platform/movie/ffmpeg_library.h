#pragma once
// FFmpeg's libraries, opened when the first movie opens rather than when the program starts:
// they and the codec libraries they pull in are most of the dynamic loader's work at start-up,
// and most runs show a movie late or never. The functions come from the files whose major
// versions the headers were built against, so the structures the headers describe match.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>
#include <vector>

namespace plat {

// Every function the decoder calls, with the library that exports it.
#define TQ5_FFMPEG_FUNCTIONS(X)                                                                    \
    X(kAvUtil, av_log_set_level)                                                                   \
    X(kAvUtil, av_malloc)                                                                          \
    X(kAvUtil, av_free)                                                                            \
    X(kAvUtil, av_freep)                                                                           \
    X(kAvUtil, av_rescale)                                                                         \
    X(kAvUtil, av_rescale_q)                                                                       \
    X(kAvUtil, av_frame_alloc)                                                                     \
    X(kAvUtil, av_frame_free)                                                                      \
    X(kAvUtil, av_channel_layout_default)                                                          \
    X(kAvUtil, av_channel_layout_copy)                                                             \
    X(kAvUtil, av_channel_layout_uninit)                                                           \
    X(kSwResample, swr_alloc_set_opts2)                                                            \
    X(kSwResample, swr_init)                                                                       \
    X(kSwResample, swr_free)                                                                       \
    X(kSwResample, swr_get_out_samples)                                                            \
    X(kSwResample, swr_convert)                                                                    \
    X(kSwScale, sws_getCachedContext)                                                              \
    X(kSwScale, sws_scale)                                                                         \
    X(kSwScale, sws_freeContext)                                                                   \
    X(kAvCodec, avcodec_find_decoder)                                                              \
    X(kAvCodec, avcodec_alloc_context3)                                                            \
    X(kAvCodec, avcodec_parameters_to_context)                                                     \
    X(kAvCodec, avcodec_open2)                                                                     \
    X(kAvCodec, avcodec_free_context)                                                              \
    X(kAvCodec, avcodec_flush_buffers)                                                             \
    X(kAvCodec, avcodec_send_packet)                                                               \
    X(kAvCodec, avcodec_receive_frame)                                                             \
    X(kAvCodec, av_packet_alloc)                                                                   \
    X(kAvCodec, av_packet_free)                                                                    \
    X(kAvCodec, av_packet_unref)                                                                   \
    X(kAvFormat, avio_alloc_context)                                                               \
    X(kAvFormat, avio_context_free)                                                                \
    X(kAvFormat, avformat_alloc_context)                                                           \
    X(kAvFormat, avformat_open_input)                                                              \
    X(kAvFormat, avformat_find_stream_info)                                                        \
    X(kAvFormat, avformat_close_input)                                                             \
    X(kAvFormat, av_find_best_stream)                                                              \
    X(kAvFormat, av_read_frame)                                                                    \
    X(kAvFormat, av_seek_frame)                                                                    \
    X(kAvFormat, avformat_seek_file)

// The libraries in the order they are opened, each after those it needs.
enum FfmpegPart { kAvUtil, kSwResample, kSwScale, kAvCodec, kAvFormat, kFfmpegPartCount };

struct FfmpegLibrary {
#define TQ5_FFMPEG_POINTER(part, name) decltype(&::name) name = nullptr;
    TQ5_FFMPEG_FUNCTIONS(TQ5_FFMPEG_POINTER)
#undef TQ5_FFMPEG_POINTER
};

struct FfmpegLoad {
    std::shared_ptr<const FfmpegLibrary> library; // null when a file or function is missing
    std::string error;                            // then what was missing, by name
};

// The file names the headers were built for ("libavcodec.so.59", ...), in FfmpegPart order.
std::vector<std::string> FfmpegLibraryFiles();
// Opens `files` (one per FfmpegPart, in its order) and finds every function. Opened files stay
// loaded for the rest of the run: FFmpeg keeps state that must not outlive its code.
FfmpegLoad LoadFfmpegLibrary(const std::vector<std::string>& files);
// The process's copy, loaded from FfmpegLibraryFiles() on the first call; a failure is kept.
const FfmpegLoad& SharedFfmpegLibrary();

} // namespace plat
