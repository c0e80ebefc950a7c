// The stream player: the stream runs on the decoder's clock and each update pulls the sample
// up to date; a failed update is the end of the movie.
#include "engine/display/movie.h"
#include "engine/display/movie_source.h"
#include "engine/display/surface.h"
#include "platform/movie/movie_decoder.h"

#include <cstring>

namespace {
// Longest path the stream player opens.
constexpr std::size_t kMaxAviPath = 300;
} // namespace

GAviMovie::GAviMovie(const char* name) : GMovie(name) {}

GAviMovie::~GAviMovie() {
    // Close is virtual, and a base destructor cannot reach this override, so the cleanup has to
    // start here.
    Close();
}

bool GAviMovie::Open(const char* path) {
    Close();
    if (!path || std::strlen(path) >= kMaxAviPath)
        return false;
    if (!OpenDecoder(path)) {
        Close();
        return false;
    }
    // The stream is held still until StartPlayback, so loading a movie uses up none of its time.
    mDecoder->SetRunning(false);
    const plat::MovieInfo& info = mDecoder->GetInfo();
    mSurface = MakeMovieSurface(info.width, info.height);
    if (!mSurface) {
        Close();
        return false;
    }
    // A reload makes a new surface, so a transparency chosen earlier is taken over from mFlags.
    if (mFlags & kTransparent)
        mSurface->SetTransparent(true);
    return true;
}

void GAviMovie::StartPlayback() {
    if (mDecoder)
        mDecoder->SetRunning(true);
}

void GAviMovie::ResumePlayback() {
    StartPlayback();
}

void GAviMovie::PausePlayback() {
    if (mDecoder)
        mDecoder->SetRunning(false);
}

void GAviMovie::StopPlayback() {
    if (!mDecoder)
        return;
    mDecoder->SetRunning(false);
    // From the start next time, as the frame-stepping player does.
    mDecoder->Rewind();
    // The surface still holds the old picture; clearing this keeps DrawFrame from showing it
    // before a new frame has been copied.
    mHaveSample = false;
}

bool GAviMovie::AdvanceFrame() {
    // Taken before UpdateSample so the two positions can be compared: while the same frame stays
    // current the copy is skipped, as the surface already has it.
    const std::int64_t before = mDecoder ? mDecoder->GetPosition() : 0;
    if (!mDecoder || !mSurface || !mDecoder->UpdateSample()) {
        Stop(true);
        return false;
    }
    // A failed copy does not clear mHaveSample and does not end the movie.
    if (mDecoder->GetPosition() != before && CopyMovieFrame(*mDecoder, *mSurface))
        mHaveSample = true;
    return true;
}

void GAviMovie::DrawFrame(std::uint32_t sprite) {
    if (mSurface && mHaveSample)
        BlitToSprite(sprite, *mSurface);
}

GSize GAviMovie::GetSize() const {
    return mSurface ? mSurface->GetSize() : GSize(0, 0);
}

void GAviMovie::ApplyTransparency(bool on, std::uint32_t colorKey) {
    if (!mSurface)
        return;
    mSurface->SetTransparent(on);
    if (on)
        mSurface->SetColorKey(colorKey);
}

void GAviMovie::QueryTimes(std::uint32_t& position, std::uint32_t& length) {
    // Both outputs are left as the caller set them, so a movie that is not playing reports the
    // zeros it was given.
    if (!IsPlaying() || !mDecoder || !mDecoder->IsOpen())
        return;
    const plat::MovieInfo& info = mDecoder->GetInfo();
    const std::int64_t at = mDecoder->GetPosition();
    const std::int64_t total = mDecoder->GetDuration();
    // A negative position would turn into a huge unsigned number, so it counts as 0. 50 frames at
    // 25 / 1 give 2000 ms.
    position = MovieFramesToMs(at > 0 ? static_cast<std::uint64_t>(at) : 0, info.frameRate,
                               info.frameRateDiv);
    length = MovieFramesToMs(total > 0 ? static_cast<std::uint64_t>(total) : 0, info.frameRate,
                             info.frameRateDiv);
}

void GAviMovie::Close() {
    CloseDecoder();
    mSurface.reset();
    mHaveSample = false;
}
