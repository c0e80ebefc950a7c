// Per-frame cost of a movie at 640x480: decode, conversion to 565 and the draw into a target
// surface, beside the same work done with FFmpeg alone: libavcodec decodes, libswscale converts
// to 565 and the rows are copied into a target of the same size (at twice the size, libswscale
// stretches the 565 frame with its nearest-neighbour scaler). What
// `ffmpeg -benchmark -i f.avi -f null -` times for the decode alone is printed too.
#include "bench/ratio_reporter.h"
#include "engine/display/display_state.h"
#include "engine/display/movie_source.h"
#include "engine/display/surface.h"
#include "platform/display/display_device.h"
#include "platform/movie/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Times one movie frame from decoding to a filled 565 target, once through the engine's decoder
// and surfaces and once through FFmpeg's libraries called directly. Both sides play the same
// generated clip, start over when it runs out, and run at scales 1 and 2. The clip is made on the
// first request for its path, and an empty path means it could not be made, which the benchmarks
// check before doing anything else. The engine side also needs the display state set up before it
// creates its surfaces.
const std::string& MoviePath() {
    // The lambda runs once per process and its result is kept, including a failure, so later calls
    // neither run ffmpeg again nor retry it.
    static const std::string path = [] {
        const std::string file = "/tmp/tq5_bench_movie_640x480.avi";
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=30 "
            "-frames:v 90 -c:v mpeg4 -q:v 4 -f avi " +
            file;
        return std::system(command.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

std::vector<std::uint8_t> MovieBytes() {
    // The whole file is held in memory, so the engine side does no disk reads while it is timed.
    std::ifstream in(MoviePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SetUpDisplay() {
    GDisplayState& d = GetDisplayState();
    // The benchmark function can be entered several times in one process; the device is created on
    // the first entry and kept.
    if (d.mDirectDraw)
        return;
    plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
    d.mScreenFormat = plat::PixelFormat::Rgb565();
    // Derived from the format set on the line above, so the two assignments must stay in this
    // order.
    d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
}

void BM_MovieDecodeConvertDraw(benchmark::State& state) {
    if (MoviePath().empty())
        return state.SkipWithError("ffmpeg could not make the movie");
    SetUpDisplay();
    // Declared before the decoder and so destroyed after it, which keeps the bytes valid for as
    // long as the decoder exists.
    const auto bytes = MovieBytes();
    auto decoder = plat::MakeFfmpegMovieDecoder();
    if (!decoder->Open(plat::MakeMemoryMovieSource(bytes.data(), bytes.size()), nullptr))
        return state.SkipWithError("the movie did not open");
    const int scale = static_cast<int>(state.range(0));
    auto frame = MakeMovieSurface(640, 480);
    GSurface target;
    target.Create(640 * scale, 480 * scale, kKindScreen, 0, 0);
    const GRect whole(0, 0, 640, 480), dest(0, 0, 640 * scale, 480 * scale);
    for (auto _ : state) {
        // A false result is taken as the end of the clip: the decoder is rewound and the first
        // frame decoded, so the loop can run for more iterations than the clip has frames.
        if (!decoder->DoFrame()) {
            decoder->Rewind();
            decoder->DoFrame();
        }
        CopyMovieFrame(*decoder, *frame);
        target.StretchBlit(*frame, &dest, &whole);
        // Advances after the picture has been copied out, ready for the next iteration's DoFrame.
        decoder->NextFrame();
    }
}
// The arguments become the /1 and /2 suffixes that the pairs in main refer to.
BENCHMARK(BM_MovieDecodeConvertDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The peer: demux and decode on one thread, convert to 565 and copy (or stretch) into a target.
void BM_FfmpegDecodeConvertCopy(benchmark::State& state) {
    if (MoviePath().empty())
        return state.SkipWithError("ffmpeg could not make the movie");
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, MoviePath().c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0)
        return state.SkipWithError("the movie did not open");
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    // Has to be set before avcodec_open2, which fixes the threading; one thread keeps this a
    // single-core comparison.
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const int scale = static_cast<int>(state.range(0));
    const int width = 640, height = 480, pitch = width * 2;
    // Two bytes per 565 pixel: 1,280 bytes a row at scale 1 and 2,560 at scale 2.
    const int targetPitch = width * scale * 2;
    std::vector<std::uint8_t> converted(static_cast<std::size_t>(pitch) * height + 64);
    std::vector<std::uint8_t> target(static_cast<std::size_t>(targetPitch) * height * scale + 64);
    SwsContext* convert = nullptr;
    SwsContext* stretch =
        scale == 1
            ? nullptr
            : sws_getContext(width, height, AV_PIX_FMT_RGB565LE, width * scale, height * scale,
                             AV_PIX_FMT_RGB565LE, SWS_POINT, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        // Asks for a finished frame first and feeds a packet only when there is none, so the
        // decoder has room for the input it is sent. Several packets may go in before one frame
        // comes out.
        for (;;) {
            if (avcodec_receive_frame(context, frame) == 0)
                break;
            if (av_read_frame(format, packet) < 0) {
                av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD);
                // After the jump back to the start, the decoder still holds state from the end of
                // the clip; flushing drops it so that decoding restarts cleanly at the first
                // packet.
                avcodec_flush_buffers(context);
                continue;
            }
            if (packet->stream_index == index)
                avcodec_send_packet(context, packet);
            // Done for packets of other streams too, because av_read_frame hands over a reference
            // that must be released before the packet is reused.
            av_packet_unref(packet);
        }
        // The frame's size and pixel format are known only after decoding, so the converter is
        // requested here. While they stay the same the existing context comes back; otherwise the
        // old one is freed and replaced, which is why the result is assigned back.
        convert = sws_getCachedContext(
            convert, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
            height, AV_PIX_FMT_RGB565LE, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        // 565 is a packed format, so the first plane holds the whole picture and the other entries
        // stay empty.
        std::uint8_t* planes[4] = {converted.data(), nullptr, nullptr, nullptr};
        int strides[4] = {pitch, 0, 0, 0};
        sws_scale(convert, frame->data, frame->linesize, 0, frame->height, planes, strides);
        if (stretch == nullptr) {
            for (int y = 0; y < height; ++y)
                std::memcpy(target.data() + static_cast<std::size_t>(y) * targetPitch,
                            converted.data() + static_cast<std::size_t>(y) * pitch,
                            static_cast<std::size_t>(pitch));
        } else {
            const std::uint8_t* from[4] = {converted.data(), nullptr, nullptr, nullptr};
            std::uint8_t* to[4] = {target.data(), nullptr, nullptr, nullptr};
            int toStrides[4] = {targetPitch, 0, 0, 0};
            // The converted picture is now the source, so the strides it was written with are
            // passed again as its input strides.
            sws_scale(stretch, from, strides, 0, height, to, toStrides);
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    // At scale 1 this is null, which sws_freeContext accepts.
    sws_freeContext(stretch);
    sws_freeContext(convert);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
}
BENCHMARK(BM_FfmpegDecodeConvertCopy)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // This first call creates the clip, so making it falls outside the timed loops.
    if (!MoviePath().empty()) {
        std::printf("ffmpeg -benchmark on the same file (90 frames, one thread):\n");
        // The child process writes to the same output, so the heading is flushed first or it could
        // appear after ffmpeg's lines.
        std::fflush(stdout);
        // ffmpeg reports its timings on standard error, so that is merged into the pipe for grep
        // to pick out the bench lines.
        const std::string command = "ffmpeg -nostdin -hide_banner -threads 1 -benchmark -i " +
                                    MoviePath() + " -f null - 2>&1 | grep bench:";
        [[maybe_unused]] const int ignored = std::system(command.c_str());
    }
    return RunWithRatios(argc, argv,
                         {{"BM_MovieDecodeConvertDraw/1", "BM_FfmpegDecodeConvertCopy/1"},
                          {"BM_MovieDecodeConvertDraw/2", "BM_FfmpegDecodeConvertCopy/2"}});
}
