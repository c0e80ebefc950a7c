// The movie resource: loading, locking, play state, notifications and the factory.
#include "engine/display/movie.h"

#include "engine/core/region.h"
#include "engine/core/report_mgr.h"
#include "engine/core/sound_services.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/display/movie_source.h"
#include "engine/display/screen_sprite.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/storage/file_mgr.h"
#include "platform/display/surface.h"
#include "platform/movie/device_movie_audio_sink.h"
#include "platform/movie/movie_decoder.h"

#include <cstring>
#include <string>

namespace {

GMovieDecoderMaker& DecoderMaker() {
    static GMovieDecoderMaker maker;
    return maker;
}

// The extension with its ".", or "" when the last name of the path has none.
std::string SplitExtension(const std::string& name, std::string* base) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) {
        if (base)
            *base = name;
        return {};
    }
    if (base)
        *base = name.substr(0, dot);
    return name.substr(dot);
}

bool SameText(const std::string& a, const char* b) {
    return IsEqualNoCase(a.c_str(), b);
}

template <class Movie> std::unique_ptr<GMovie> MakeLoaded(const std::string& name) {
    auto movie = std::make_unique<Movie>(name.c_str());
    if (!movie->TryLoad())
        return nullptr;
    return movie;
}

} // namespace

GMovieDecoderMaker SetMovieDecoderMaker(GMovieDecoderMaker maker) {
    GMovieDecoderMaker previous = std::move(DecoderMaker());
    DecoderMaker() = std::move(maker);
    return previous;
}

std::uint32_t MovieFramesToMs(std::uint64_t frames, std::uint32_t rate, std::uint32_t div) {
    if (rate == 0 || div == 0)
        return 0;
    // frames / (rate / div) seconds, rounded to the nearest millisecond.
    const std::uint64_t ms = (frames * 1000u * div * 2 + rate) / (2ull * rate);
    return ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
}

std::unique_ptr<GMovie> OpenMovie(const char* name) {
    if (!name || !*name)
        return nullptr;
    std::string base;
    const std::string extension = SplitExtension(name, &base);
    if (SameText(extension, ".avi"))
        return MakeLoaded<GAviMovie>(name);
    if (SameText(extension, ".bik"))
        return MakeLoaded<GBinkMovie>(name);
    if (!extension.empty() || !gFileMgr)
        return nullptr;
    if (gFileMgr->Exists((base + ".bik").c_str()))
        return MakeLoaded<GBinkMovie>(base + ".bik");
    if (gFileMgr->Exists((base + ".avi").c_str()))
        return MakeLoaded<GAviMovie>(base + ".avi");
    return nullptr;
}

GMovie::GMovie(const char* name) : GResource(name) {}

GMovie::~GMovie() {
    ReleaseAudioSink();
}

bool GMovie::TryLoad() {
    if (m_Loaded)
        return true;
    GResource::Load();
    std::string path = GetName();
    if (path.find('.') == std::string::npos)
        path += ".avi";
    // An unlock to no lock closes the movie, and the next play opens it again: the owner that
    // placed it on its screen is not told, so the movie keeps the place it was given (and its
    // colour key) rather than falling back to the top-left corner at its own size.
    const GRect given = mRect;
    if (!Open(path.c_str()))
        return false;
    if (mRectGiven) {
        SetRect(given);
    } else {
        const GSize size = GetSize();
        mRect = GRect(0, 0, size.cx, size.cy);
    }
    if (mFlags & kTransparent)
        ApplyTransparency(true, mColorKey);
    return true;
}

void GMovie::Load() {
    TryLoad();
}

int GMovie::Unload() {
    const int count = GResource::Unload();
    if (!m_Loaded)
        Close();
    return count;
}

int GMovie::Unlock() {
    const int count = GResource::Unlock();
    if (count == 0)
        Unload();
    return count;
}

void GMovie::Play(bool loop, const GNotification& notification) {
    Lock();
    mNotification.SendAndAssign(&notification);
    mFlags = static_cast<std::uint8_t>((mFlags | kPlaying) & ~kPaused);
    mFlags = static_cast<std::uint8_t>(loop ? (mFlags | kLooping) : (mFlags & ~kLooping));
    StartPlayback();
}

void GMovie::Stop(bool notify) {
    if (!m_Loaded)
        return;
    StopPlayback();
    if (notify)
        mNotification.Send();
    else
        mNotification.Clear();
    mFlags = static_cast<std::uint8_t>(mFlags & ~(kPlaying | kPaused));
    Unlock();
}

void GMovie::Pause() {
    if ((mFlags & kPlaying) == 0 || (mFlags & kPaused) != 0)
        return;
    Touch();
    PausePlayback();
    mFlags |= kPaused;
}

void GMovie::Resume() {
    if ((mFlags & kPaused) == 0)
        return;
    Touch();
    ResumePlayback();
    mFlags = static_cast<std::uint8_t>(mFlags & ~kPaused);
}

bool GMovie::Update() {
    if ((mFlags & kPlaying) == 0)
        return false;
    Touch();
    return AdvanceFrame();
}

void GMovie::Draw(std::uint32_t sprite) {
    Draw(sprite, nullptr);
}

void GMovie::Draw(std::uint32_t sprite, const GRegion* clip) {
    if ((mFlags & kPlaying) == 0)
        return;
    Touch();
    mClip = clip;
    DrawFrame(sprite);
    mClip = nullptr;
}

void GMovie::SetRect(const GRect& rect) {
    mRect = rect;
    mRectGiven = true;
    const bool stretched = !(rect.GetSize() == GetSize());
    mFlags = static_cast<std::uint8_t>(stretched ? (mFlags | kStretched) : (mFlags & ~kStretched));
}

void GMovie::SetTransparency(bool on, std::uint32_t colorKey) {
    mFlags = static_cast<std::uint8_t>(on ? (mFlags | kTransparent) : (mFlags & ~kTransparent));
    mColorKey = colorKey;
    ApplyTransparency(on, colorKey);
}

void GMovie::GetTimes(std::uint32_t& position, std::uint32_t& length) {
    position = 0;
    length = 0;
    QueryTimes(position, length);
}

bool GMovie::OpenDecoder(const char* path) {
    // The file first: making a decoder loads the decoder libraries, which a movie that is not
    // there (the title's logo in the demo) must not cost at start-up.
    auto source = OpenMovieSource(path);
    if (!source) {
        CloseDecoder();
        return false;
    }
    mDecoder = MakeDecoder();
    if (mDecoder && mDecoder->Open(std::move(source), GetAudioSink()))
        return true;
    // A missing decoder library is no fault of the file: say which one, or the movie would
    // only be reported missing.
    if (mDecoder) {
        const std::string reason = mDecoder->GetOpenError();
        if (!reason.empty())
            Report(kStreamSeriousError, 0, "Movie '%s' cannot play: %s.\n", path, reason.c_str());
    }
    CloseDecoder();
    return false;
}

void GMovie::CloseDecoder() {
    if (mDecoder)
        mDecoder->Close();
    mDecoder.reset();
}

std::unique_ptr<plat::MovieDecoder> GMovie::MakeDecoder() {
    if (const GMovieDecoderMaker& maker = DecoderMaker())
        return maker();
    return plat::MakeFfmpegMovieDecoder();
}

plat::MovieAudioSink* GMovie::GetAudioSink() {
    // Sound only when the sound manager runs. Its device mixes the movie's sound beside the
    // game's; a manager without a device gets the sound decoded in step and dropped.
    Ventrix* engine = GetEngine();
    if (!engine || !engine->m_SoundMgr || !engine->m_SoundMgr->mRunning)
        return nullptr;
    plat::audio::AudioDevice* device = engine->m_SoundMgr->GetAudioDevice();
    const auto* onDevice = dynamic_cast<const plat::DeviceMovieAudioSink*>(mAudioSink.get());
    if (mAudioSink && (onDevice ? onDevice->GetDevice() != device : device != nullptr))
        ReleaseAudioSink();
    if (!mAudioSink) {
        if (device)
            mAudioSink = std::make_unique<plat::DeviceMovieAudioSink>(*device);
        else
            mAudioSink = std::make_unique<plat::NullMovieAudioSink>();
    }
    return mAudioSink.get();
}

void GMovie::ReleaseAudioSink() {
    if (auto* sink = dynamic_cast<plat::DeviceMovieAudioSink*>(mAudioSink.get())) {
        // A device closed since the sink was made took the stream with it; a pointer equal
        // to the open one is the same device (a removal from any other would find nothing).
        Ventrix* engine = GetEngine();
        plat::audio::AudioDevice* open =
            engine && engine->m_SoundMgr ? engine->m_SoundMgr->GetAudioDevice() : nullptr;
        if (open != sink->GetDevice())
            sink->Forget();
    }
    mAudioSink.reset();
}

void GMovie::BlitToSprite(std::uint32_t sprite, GSurface& source) {
    Ventrix* engine = GetEngine();
    if (!engine)
        return;
    const GRect from(0, 0, source.GetWidth(), source.GetHeight());
    GSprite* target = engine->GetSprite(sprite);
    // The screen sprites hold their platform surface directly.
    plat::Surface* screen = target == nullptr ? FindSpriteSurface(*engine, sprite) : nullptr;
    if (target == nullptr && (screen == nullptr || !source.GetPlatformSurface()))
        return;
    auto blit = [&](const GRect& to, const GRect& part) {
        if (target != nullptr) {
            if (GSurface* surface = target->GetSurface())
                surface->StretchBlit(source, &to, &part);
            return;
        }
        const plat::Rect dest{to.left, to.top, to.right, to.bottom};
        const plat::Rect src{part.left, part.top, part.right, part.bottom};
        std::uint32_t flags = plat::DDBLT_WAIT;
        if (source.IsTransparent() && (source.GetFlags() & GSurface::kColorKeyed))
            flags |= plat::DDBLT_KEYSRC;
        screen->Blt(&dest, source.GetPlatformSurface(), &src, flags, nullptr);
    };
    if (mClip == nullptr) {
        blit(mRect, from);
        return;
    }
    const int width = mRect.right - mRect.left, height = mRect.bottom - mRect.top;
    if (width <= 0 || height <= 0)
        return;
    // Each clip rectangle's share of the movie's rectangle takes the matching share of the
    // frame (the same pixels when the movie is not stretched).
    for (const GRect& r : *mClip) {
        GRect to;
        if (!to.Intersect(r, mRect))
            continue;
        const auto scale = [](int offset, int sourceSize, int size) {
            return static_cast<int>(static_cast<std::int64_t>(offset) * sourceSize / size);
        };
        const GRect part(scale(to.left - mRect.left, from.right, width),
                         scale(to.top - mRect.top, from.bottom, height),
                         scale(to.right - mRect.left, from.right, width),
                         scale(to.bottom - mRect.top, from.bottom, height));
        if (part.left < part.right && part.top < part.bottom)
            blit(to, part);
    }
}
