// The frame-stepping player: it asks the decoder whether the next frame is due, decodes it
// into its own surface and stops itself once the last frame has had its time.
#include "engine/display/display_state.h"
#include "engine/display/movie.h"
#include "engine/display/movie_source.h"
#include "engine/display/surface.h"
#include "platform/display/surface.h"
#include "platform/movie/movie_decoder.h"

#include <cstring>

GBinkMovie::GBinkMovie(const char* name) : GMovie(name) {}

GBinkMovie::~GBinkMovie() {
    Close();
}

bool GBinkMovie::Open(const char* path) {
    mFrameReady = false;
    if (!path || std::strlen(path) >= sizeof mPath)
        return false;
    std::memmove(mPath, path, std::strlen(path) + 1);
    if (!OpenDecoder(path)) {
        Close();
        return false;
    }
    mDecoder->Pause(true);
    SetUpSurfaces();
    if (!CreateDecodeSurface()) {
        Close();
        return false;
    }
    return true;
}

bool GBinkMovie::CreateDecodeSurface() {
    if (!mDecodeSurface) {
        const GSize size = GetSize();
        mDecodeSurface = MakeMovieSurface(size.cx, size.cy);
    }
    return mDecodeSurface != nullptr;
}

void GBinkMovie::SetUpSurfaces() {
    const GSize size = GetSize();
    GDisplayState& display = GetDisplayState();
    // The display's two blit abilities as the set-up settled them (hardware description files
    // included): video-memory blits that stretch, and system-to-video blits that stretch. When
    // only the first stretches, the frame goes to video memory first and is stretched there.
    const bool hardwareStretch = display.mCanStretchBlit;
    const bool emulatedStretch = display.mAllowSysToVidBlit;
    if (hardwareStretch && !emulatedStretch) {
        if (!mVideoSurface)
            mVideoSurface = MakeMovieSurface(size.cx, size.cy);
        mHardwareSurface = true;
        return;
    }
    if (emulatedStretch || mStretchMode == 2) {
        mHardwareSurface = true;
        return;
    }
    mHardwareSurface = false;
    // Small movies on a large screen are shown at twice their size.
    if (mStretchMode == 0 && display.mScreen && display.mScreen->Width() >= 2 * size.cx &&
        display.mScreen->Height() >= 2 * size.cy)
        mRect = GRect(0, 0, 2 * size.cx, 2 * size.cy);
}

void GBinkMovie::SetStretchMode(int mode) {
    mStretchMode = mode;
    if (mode == 1) {
        mVideoSurface.reset();
        mHardwareSurface = false;
        return;
    }
    if (mDecoder && mDecoder->IsOpen()) {
        CreateDecodeSurface();
        SetUpSurfaces();
    }
}

void GBinkMovie::StartPlayback() {
    // A stop that could not rewind closed the decoder: playing again opens it afresh.
    if (m_Loaded && (!mDecoder || !mDecoder->IsOpen()) && mPath[0])
        Open(mPath);
    mFrameReady = false;
    if (mDecoder)
        mDecoder->Pause(false);
}

void GBinkMovie::PausePlayback() {
    if (mDecoder)
        mDecoder->Pause(true);
}

void GBinkMovie::ResumePlayback() {
    if (mDecoder)
        mDecoder->Pause(false);
}

void GBinkMovie::StopPlayback() {
    // Rewound and paused rather than closed, so the resource stays usable while locked.
    if (mDecoder && !mDecoder->Rewind())
        mDecoder->Close();
    mFrameReady = false;
}

bool GBinkMovie::AdvanceFrame() {
    if (!mDecoder || !mDecoder->IsOpen() || !mDecodeSurface) {
        Stop(true);
        return false;
    }
    if (mDecoder->Wait())
        return true;
    // The last frame has had its time (or the data ran out): the movie is over.
    const std::uint32_t count = mDecoder->GetInfo().frameCount;
    if ((count != 0 && mDecoder->GetFrameNumber() >= count) || !mDecoder->DoFrame()) {
        Stop(true);
        return false;
    }
    mFrameReady = CopyMovieFrame(*mDecoder, *mDecodeSurface) || mFrameReady;
    mDecoder->NextFrame();
    return true;
}

void GBinkMovie::DrawFrame(std::uint32_t sprite) {
    if (!mFrameReady || !mDecodeSurface)
        return;
    GSurface* source = mDecodeSurface.get();
    if (mVideoSurface) {
        const GRect whole(0, 0, source->GetWidth(), source->GetHeight());
        if (mVideoSurface->PlainBlit(*source, whole, whole))
            source = mVideoSurface.get();
    }
    BlitToSprite(sprite, *source);
}

GSize GBinkMovie::GetSize() const {
    if (!mDecoder || !mDecoder->IsOpen())
        return GSize(0, 0);
    const plat::MovieInfo& info = mDecoder->GetInfo();
    return GSize(info.width, info.height);
}

void GBinkMovie::QueryTimes(std::uint32_t& position, std::uint32_t& length) {
    if (!mDecoder || !mDecoder->IsOpen())
        return;
    const plat::MovieSummary summary = mDecoder->GetSummary();
    position = MovieFramesToMs(summary.framesPlayed, summary.frameRate, summary.frameRateDiv);
    length = MovieFramesToMs(summary.totalFrames, summary.frameRate, summary.frameRateDiv);
}

void GBinkMovie::Close() {
    CloseDecoder();
    mDecodeSurface.reset();
    mVideoSurface.reset();
    mHardwareSurface = false;
    mFrameReady = false;
}
