// Per-frame cost of a movie at 640x480: decode, conversion to 565 and the draw into a target
// surface, beside a plain libavformat/libavcodec decode loop of the same file (what
// `ffmpeg -benchmark -i f.avi -f null -` times, which is printed too). The difference is our
// overhead beyond the decode.
#include "bench/ratio_reporter.h"
#include "engine/display/display_state.h"
#include "engine/display/movie_source.h"
#include "engine/display/surface.h"
#include "platform/display/display_device.h"
#include "platform/movie/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string& MoviePath() {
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
    std::ifstream in(MoviePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SetUpDisplay() {
    GDisplayState& d = GetDisplayState();
    if (d.mDirectDraw)
        return;
    plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
    d.mScreenFormat = plat::PixelFormat::Rgb565();
    d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
}

void BM_MovieDecodeConvertDraw(benchmark::State& state) {
    if (MoviePath().empty())
        return state.SkipWithError("ffmpeg could not make the movie");
    SetUpDisplay();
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
        if (!decoder->DoFrame()) {
            decoder->Rewind();
            decoder->DoFrame();
        }
        CopyMovieFrame(*decoder, *frame);
        target.StretchBlit(*frame, &dest, &whole);
        decoder->NextFrame();
    }
}
BENCHMARK(BM_MovieDecodeConvertDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The peer: demux and decode only, one thread, as ffmpeg's null output does.
void BM_FfmpegDecodeOnly(benchmark::State& state) {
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
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        for (;;) {
            if (avcodec_receive_frame(context, frame) == 0)
                break;
            if (av_read_frame(format, packet) < 0) {
                av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD);
                avcodec_flush_buffers(context);
                continue;
            }
            if (packet->stream_index == index)
                avcodec_send_packet(context, packet);
            av_packet_unref(packet);
        }
        benchmark::DoNotOptimize(frame->data[0]);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
}
BENCHMARK(BM_FfmpegDecodeOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!MoviePath().empty()) {
        std::printf("ffmpeg -benchmark on the same file (90 frames, one thread):\n");
        std::fflush(stdout);
        const std::string command = "ffmpeg -nostdin -hide_banner -threads 1 -benchmark -i " +
                                    MoviePath() + " -f null - 2>&1 | grep bench:";
        [[maybe_unused]] const int ignored = std::system(command.c_str());
    }
    return RunWithRatios(argc, argv,
                         {{"BM_MovieDecodeConvertDraw/1", "BM_FfmpegDecodeOnly"},
                          {"BM_MovieDecodeConvertDraw/2", "BM_FfmpegDecodeOnly"}});
}
