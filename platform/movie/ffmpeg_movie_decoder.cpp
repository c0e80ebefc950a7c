// Movies through FFmpeg: libavformat reads the container from a MovieSource through a custom
// I/O context (so movies inside archives play), libavcodec decodes, libswscale converts to
// the 16-bit screen formats and libswresample converts the sound to the sink's format.
#include "platform/movie/ffmpeg_library.h"
#include "platform/movie/movie_decoder.h"
#include "platform/movie/movie_pacer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace plat {
namespace {

constexpr int kIoBufferSize = 32 * 1024;

int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
    const int n = static_cast<MovieSource*>(opaque)->Read(buffer, size);
    return n == 0 ? AVERROR_EOF : n < 0 ? AVERROR(EIO) : n;
}

std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence) {
    auto* source = static_cast<MovieSource*>(opaque);
    if (whence & AVSEEK_SIZE)
        return source->GetSize();
    whence &= ~AVSEEK_FORCE;
    const int origin = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
    return source->Seek(offset, origin);
}

bool ValidRate(AVRational rate) {
    return rate.num > 0 && rate.den > 0;
}

// Truncates 32-bit BGRA rows to 16-bit pixels: red keeps its top five bits at `redShift`,
// green its top `redShift` - 5 bits at 5, blue its top five at 0. One format a loop and no
// branch inside it, so the compiler vectorises it.
template <int redShift>
[[gnu::always_inline]] inline void Reduce(const std::uint8_t* from, int stride, std::uint8_t* out,
                                          int pitch, int width, int height) {
    constexpr int kRedDown = 19 - redShift, kGreenDown = 16 - redShift;
    constexpr std::uint32_t kRed = 0x1Fu << redShift;
    constexpr std::uint32_t kGreen = ((1u << (redShift - 5)) - 1) << 5;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* bgra = from + static_cast<std::size_t>(y) * stride;
        auto* row = out + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            std::uint32_t p;
            std::memcpy(&p, bgra + x * 4, 4); // little-endian: B, G, R, A from the low byte
            const auto q = static_cast<std::uint16_t>((p >> kRedDown & kRed) |
                                                      (p >> kGreenDown & kGreen) | (p >> 3 & 0x1F));
            std::memcpy(row + x * 2, &q, 2);
        }
    }
}

// The same loop built for AVX2 as well, picked when the processor has it: twice the pixels a step.
#if defined(__x86_64__)
[[gnu::target_clones("avx2", "default")]]
#endif
void ReduceTo16(const std::uint8_t* from, int stride, std::uint8_t* out, int pitch, int width,
           int height, bool is565) {
    if (is565)
        Reduce<11>(from, stride, out, pitch, width, height);
    else
        Reduce<10>(from, stride, out, pitch, width, height);
}

class FfmpegMovieDecoder : public MovieDecoder {
public:
    explicit FfmpegMovieDecoder(const FfmpegLoad& load)
        : mLibrary(load.library), mAv(load.library.get()), mLoadError(load.error) {}
    ~FfmpegMovieDecoder() override { Close(); }

    bool Open(std::unique_ptr<MovieSource> source, MovieAudioSink* audio) override {
        Close();
        if (!mAv)
            return false;
        mSource = std::move(source);
        if (!mSource || !OpenContainer() || !OpenVideo()) {
            Close();
            return false;
        }
        if (audio)
            OpenAudio(audio);
        mFrame = mAv->av_frame_alloc();
        mPacket = mAv->av_packet_alloc();
        if (!mFrame || !mPacket) {
            Close();
            return false;
        }
        mPacer.Reset(mInfo.frameRate, mInfo.frameRateDiv);
        return true;
    }

    bool IsOpen() const override { return mFormat != nullptr; }
    const MovieInfo& GetInfo() const override { return mInfo; }

    std::string GetOpenError() const override { return mLoadError; }

    void Close() override {
        if (!mAv)
            return; // nothing was opened without the libraries
        mAv->sws_freeContext(mScale);
        mScale = nullptr;
        mAv->swr_free(&mResample);
        mAv->av_frame_free(&mFrame);
        mAv->av_frame_free(&mAudioFrame);
        mAv->av_packet_free(&mPacket);
        mAv->avcodec_free_context(&mVideo);
        mAv->avcodec_free_context(&mAudio);
        mAv->avformat_close_input(&mFormat);
        if (mIo) {
            mAv->av_freep(&mIo->buffer);
            mAv->avio_context_free(&mIo);
        }
        mSource.reset();
        mSink = nullptr;
        mInfo = MovieInfo{};
        ResetPosition();
        mRunning = false;
    }

    void Pause(bool on) override { mPacer.SetPaused(on); }
    bool Wait() override { return IsOpen() && mPacer.IsEarly(mCurrent); }

    bool DoFrame() override {
        if (!IsOpen())
            return false;
        while (mDecoded < mCurrent + 1)
            if (!DecodeNext())
                return false;
        return true;
    }

    // Frames are converted to 32-bit colour with chroma interpolated at full resolution (the
    // fast bilinear path halves it), then reduced to 16 bits here by truncation: swscale's own
    // 16-bit output dithers, which costs more than the reduction. Four bytes a pixel rather than
    // three carry the same colours and let the reduction load each pixel in one word.
    static constexpr int kScaleFlags = SWS_BICUBIC | SWS_FULL_CHR_H_INT;

    bool CopyToBuffer(void* pixels, int pitch, int width, int height,
                      MoviePixelFormat format) override {
        if (!IsOpen() || !mHaveFrame || !pixels || width <= 0 || height <= 0 || pitch < width * 2)
            return false;
        mScale = mAv->sws_getCachedContext(
            mScale, mFrame->width, mFrame->height, static_cast<AVPixelFormat>(mFrame->format),
            width, height, AV_PIX_FMT_BGRA, kScaleFlags, nullptr, nullptr, nullptr);
        if (!mScale)
            return false;
        // swscale's vector code may write past the end of a row, so it fills a padded
        // buffer of our own and only whole rows of pixels reach the caller's.
        const int stride = (width * 4 + 63) & ~63;
        const std::size_t need = static_cast<std::size_t>(stride) * (height + 1) + 64;
        if (mScratch.size() < need)
            mScratch.assign(need, 0);
        std::uint8_t* aligned =
            mScratch.data() + (-reinterpret_cast<std::uintptr_t>(mScratch.data()) & 31);
        std::uint8_t* planes[4] = {aligned, nullptr, nullptr, nullptr};
        int strides[4] = {stride, 0, 0, 0};
        if (mAv->sws_scale(mScale, mFrame->data, mFrame->linesize, 0, mFrame->height, planes,
                           strides) <= 0)
            return false;
        auto* out = static_cast<std::uint8_t*>(pixels);
        ReduceTo16(aligned, stride, out, pitch, width, height, format == MoviePixelFormat::k565);
        return true;
    }

    void NextFrame() override {
        if (IsOpen())
            ++mCurrent;
    }
    std::uint32_t GetFrameNumber() const override { return mDecoded; }

    MovieSummary GetSummary() const override {
        return {mDecoded, mInfo.frameCount, mInfo.frameRate, mInfo.frameRateDiv};
    }

    bool Rewind() override {
        if (!IsOpen())
            return false;
        const std::int64_t start = mFormat->start_time == AV_NOPTS_VALUE ? 0 : mFormat->start_time;
        if (mAv->av_seek_frame(mFormat, -1, start, AVSEEK_FLAG_BACKWARD) < 0 &&
            mAv->avformat_seek_file(mFormat, -1, INT64_MIN, start, start, 0) < 0)
            return false;
        mAv->avcodec_flush_buffers(mVideo);
        if (mAudio)
            mAv->avcodec_flush_buffers(mAudio);
        ResetPosition();
        mPacer.Reset(mInfo.frameRate, mInfo.frameRateDiv);
        mPacer.SetPaused(true);
        return true;
    }

    void SetRunning(bool on) override {
        mRunning = on;
        mPacer.SetPaused(!on);
    }

    bool UpdateSample() override {
        if (!IsOpen())
            return false;
        if (!mRunning || (mDecoded > 0 && mPacer.IsEarly(mDecoded)))
            return true;
        if (!DecodeNext())
            return false;
        mCurrent = mDecoded;
        return true;
    }

    std::int64_t GetPosition() const override { return mDecoded; }
    std::int64_t GetDuration() const override { return mInfo.frameCount; }

private:
    bool OpenContainer() {
        auto* buffer = static_cast<std::uint8_t*>(mAv->av_malloc(kIoBufferSize));
        if (!buffer)
            return false;
        mIo = mAv->avio_alloc_context(buffer, kIoBufferSize, 0, mSource.get(), ReadPacket, nullptr,
                                      SeekSource);
        if (!mIo) {
            mAv->av_free(buffer);
            return false;
        }
        mFormat = mAv->avformat_alloc_context();
        if (!mFormat)
            return false;
        mFormat->pb = mIo;
        mFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (mAv->avformat_open_input(&mFormat, nullptr, nullptr, nullptr) < 0) {
            mFormat = nullptr; // freed by the failed open
            return false;
        }
        return mAv->avformat_find_stream_info(mFormat, nullptr) >= 0;
    }

    AVCodecContext* OpenCodec(const AVStream* stream) {
        const AVCodec* codec = mAv->avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec)
            return nullptr;
        AVCodecContext* context = mAv->avcodec_alloc_context3(codec);
        if (!context)
            return nullptr;
        // One thread: frames come out in order at once and the cost stays on the caller.
        context->thread_count = 1;
        if (mAv->avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
            mAv->avcodec_open2(context, codec, nullptr) < 0)
            mAv->avcodec_free_context(&context);
        return context;
    }

    bool OpenVideo() {
        mVideoIndex = mAv->av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (mVideoIndex < 0)
            return false;
        const AVStream* stream = mFormat->streams[mVideoIndex];
        mVideo = OpenCodec(stream);
        if (!mVideo || mVideo->width <= 0 || mVideo->height <= 0 ||
            mVideo->width > kMaxMovieDimension || mVideo->height > kMaxMovieDimension)
            return false;
        AVRational rate = stream->avg_frame_rate;
        if (!ValidRate(rate))
            rate = stream->r_frame_rate;
        if (!ValidRate(rate))
            return false; // a movie without a frame rate cannot be paced
        mInfo.width = mVideo->width;
        mInfo.height = mVideo->height;
        mInfo.frameRate = static_cast<std::uint32_t>(rate.num);
        mInfo.frameRateDiv = static_cast<std::uint32_t>(rate.den);
        std::int64_t frames = stream->nb_frames;
        if (frames <= 0 && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            frames = mAv->av_rescale_q(stream->duration, stream->time_base, av_inv_q(rate));
        if (frames <= 0 && mFormat->duration > 0)
            frames = mAv->av_rescale(mFormat->duration, rate.num,
                                     static_cast<std::int64_t>(rate.den) * AV_TIME_BASE);
        mInfo.frameCount = static_cast<std::uint32_t>(std::clamp<std::int64_t>(frames, 0, INT_MAX));
        return true;
    }

    // Sound is optional: a track that cannot be decoded leaves the movie silent.
    void OpenAudio(MovieAudioSink* sink) {
        mAudioIndex =
            mAv->av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, mVideoIndex, nullptr, 0);
        if (mAudioIndex < 0)
            return;
        mAudio = OpenCodec(mFormat->streams[mAudioIndex]);
        mAudioFrame = mAudio ? mAv->av_frame_alloc() : nullptr;
        if (!mAudioFrame) {
            mAv->avcodec_free_context(&mAudio);
            return;
        }
        mSink = sink;
        mInfo.hasAudio = true;
    }

    void ResetPosition() {
        mCurrent = 0;
        mDecoded = 0;
        mHaveFrame = false;
        mDraining = false;
        mEnded = false;
    }

    // The next picture of the video stream into mFrame; sound met on the way goes to the sink.
    bool DecodeNext() {
        if (mEnded)
            return false;
        for (;;) {
            const int got = mAv->avcodec_receive_frame(mVideo, mFrame);
            if (got == 0) {
                if (mFrame->width <= 0 || mFrame->height <= 0 ||
                    mFrame->width > kMaxMovieDimension || mFrame->height > kMaxMovieDimension)
                    continue;
                ++mDecoded;
                mHaveFrame = true;
                return true;
            }
            if (got != AVERROR(EAGAIN) || mDraining)
                break;
            if (mAv->av_read_frame(mFormat, mPacket) < 0) {
                mAv->avcodec_send_packet(mVideo, nullptr);
                mDraining = true;
                continue;
            }
            if (mPacket->stream_index == mVideoIndex)
                mAv->avcodec_send_packet(mVideo, mPacket); // a bad packet is skipped
            else if (mPacket->stream_index == mAudioIndex && mAudio)
                DecodeAudio();
            mAv->av_packet_unref(mPacket);
        }
        mEnded = true;
        // The container's count was a guess or a lie: the frames that came are the movie.
        mInfo.frameCount = mDecoded;
        return false;
    }

    void DecodeAudio() {
        if (mAv->avcodec_send_packet(mAudio, mPacket) < 0)
            return;
        while (mAv->avcodec_receive_frame(mAudio, mAudioFrame) == 0) {
            if (!mResample && !StartResampler())
                continue;
            const int room = mAv->swr_get_out_samples(mResample, mAudioFrame->nb_samples);
            if (room <= 0 || room > (1 << 20))
                continue;
            mSamples.resize(static_cast<std::size_t>(room) * mSink->GetChannels());
            std::uint8_t* out = reinterpret_cast<std::uint8_t*>(mSamples.data());
            const int made = mAv->swr_convert(
                mResample, &out, room, const_cast<const std::uint8_t**>(mAudioFrame->extended_data),
                mAudioFrame->nb_samples);
            if (made > 0)
                mSink->Write(mSamples.data(), made);
        }
    }

    bool StartResampler() {
        AVChannelLayout outLayout{};
        mAv->av_channel_layout_default(&outLayout, mSink->GetChannels());
        // The copy frees what the target holds first: it must start empty, not undefined.
        AVChannelLayout inLayout{};
        if (mAv->av_channel_layout_copy(&inLayout, &mAudioFrame->ch_layout) < 0)
            return false;
        if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
            mAv->av_channel_layout_default(&inLayout, inLayout.nb_channels);
        const int made = mAv->swr_alloc_set_opts2(
            &mResample, &outLayout, AV_SAMPLE_FMT_S16, mSink->GetSampleRate(), &inLayout,
            static_cast<AVSampleFormat>(mAudioFrame->format), mAudioFrame->sample_rate, 0, nullptr);
        mAv->av_channel_layout_uninit(&inLayout);
        mAv->av_channel_layout_uninit(&outLayout);
        if (made < 0 || mAv->swr_init(mResample) < 0) {
            mAv->swr_free(&mResample);
            return false;
        }
        return true;
    }

    std::shared_ptr<const FfmpegLibrary> mLibrary;
    const FfmpegLibrary* mAv; // mLibrary's functions, null when the libraries did not load
    std::string mLoadError;
    std::unique_ptr<MovieSource> mSource;
    AVIOContext* mIo = nullptr;
    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mVideo = nullptr;
    AVCodecContext* mAudio = nullptr;
    SwsContext* mScale = nullptr;
    SwrContext* mResample = nullptr;
    AVFrame* mFrame = nullptr;
    AVFrame* mAudioFrame = nullptr;
    AVPacket* mPacket = nullptr;
    int mVideoIndex = -1;
    int mAudioIndex = -1;
    MovieAudioSink* mSink = nullptr;
    std::vector<std::int16_t> mSamples;
    std::vector<std::uint8_t> mScratch;
    MovieInfo mInfo;
    MoviePacer mPacer;
    std::uint32_t mCurrent = 0; // index of the frame DoFrame shows
    std::uint32_t mDecoded = 0; // frames decoded so far
    bool mHaveFrame = false;
    bool mDraining = false;
    bool mEnded = false;
    bool mRunning = false;
};

} // namespace

std::unique_ptr<MovieDecoder> MakeFfmpegMovieDecoder() {
    return MakeFfmpegMovieDecoder(SharedFfmpegLibrary());
}

std::unique_ptr<MovieDecoder> MakeFfmpegMovieDecoder(const FfmpegLoad& load) {
    return std::make_unique<FfmpegMovieDecoder>(load);
}

} // namespace plat
