/*
 * Opens a movie by name, keeps it in step with the control's rectangle and tells the caller when
 * it has ended. Play opens the movie if needed, stores the caller's notification in mExtNotify and
 * asks the movie to notify this control with code 1. Notify then passes the stored notification on
 * and may close the movie. mMovie is therefore null before the first opening, after a failed one
 * and after a close, and the methods that use it check for that.
 */
#include "app/ui/movie_control.h"

#include "app/ui/movie_message.h"
#include "app/ui/ui_paint.h"
#include "engine/core/region.h"
#include "engine/display/movie.h"
#include "engine/display/movie_persist.h"
#include "engine/storage/member_persist.h"

#include <strings.h>

namespace {
GRuntimeClass* const kMovieControlBases[] = {&Control::sRuntimeClass,
                                             &GNotifyTarget::sRuntimeClass};
void* MakeMovieControl() {
    return new MovieControl(BroadcastTarget::LoadPath{});
}
// One message per run for every movie control together.
bool gReportedMissing = false;
} // namespace

// The 2 before kMovieControlBases is the number of entries in that table and must change with it.
GRuntimeClass MovieControl::sRuntimeClass("MovieControl", 2, sizeof(MovieControl), 500,
                                          MakeMovieControl, MovieControl::PersistMembers, nullptr,
                                          2, kMovieControlBases, &DeleteInstance<MovieControl>);

// The rectangle starts without any area; the size comes from the movie or from a later resize.
MovieControl::MovieControl(GPoint position)
    : Control(GRect(position.x, position.y, position.x, position.y)) {
    sRuntimeClass.AddInstance(this);
    mExtNotify.mAutoSend = false;
}

MovieControl::MovieControl(BroadcastTarget::LoadPath path)
    : Control(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

MovieControl::~MovieControl() {
    CloseTheMovie();
    sRuntimeClass.RemoveInstance(this);
}

void MovieControl::SetMovie(const char* name, bool sizeToMovie) {
    const char* n = name != nullptr ? name : "";
    // The comparison ignores case, and setting the same name and flag again leaves a running movie
    // alone. A change of either one closes and reopens it. A null name counts as empty, which
    // closes the movie and opens none.
    if (strcasecmp(n, mMovieName.c_str()) == 0 && sizeToMovie == mSizeToMovie)
        return;
    mMovieName = n;
    mSizeToMovie = sizeToMovie;
    CloseTheMovie();
    OpenTheMovie();
}

// Does nothing when a movie is open or no name is set, so Play can call it every time. After a
// failure mMovie stays null, and the next Play tries again without a second message.
void MovieControl::OpenTheMovie() {
    if (mMovie != nullptr || mMovieName.empty())
        return;
    mMovie = OpenMovie(mMovieName.c_str());
    if (mMovie == nullptr) {
        ReportMissingMovie(gReportedMissing, mMovieName.c_str());
        return;
    }
    // The size is set first so that SetRect below hands the movie the final rectangle.
    if (mSizeToMovie)
        SetSize(mMovie->GetSize());
    mMovie->SetRect(mRect);
    mMovie->SetTransparency(mHasTransparency, mTransparentColor);
}

void MovieControl::CloseTheMovie() {
    if (mMovie == nullptr)
        return;
    mMovie->Stop(false);
    mMovie.reset();
}

void MovieControl::Play(bool loop, const GNotification* notify) {
    OpenTheMovie();
    if (mMovie == nullptr) {
        // Without a movie no end will ever be reported, so the caller's notification goes out at
        // once and the caller is not left waiting.
        if (notify != nullptr)
            GNotification(*notify).Send();
        return;
    }
    // A notification left from an earlier Play is sent before it is overwritten; otherwise that
    // earlier caller would not hear of its end.
    if (mExtNotify.m_Target != 0)
        mExtNotify.Send();
    if (notify != nullptr)
        static_cast<GNotification&>(mExtNotify) = *notify;
    else
        mExtNotify.Clear();
    // The movie reports to this control, not to the caller; code 1 is the one Notify accepts.
    mMovie->Play(loop, GNotification(this, 1));
}

void MovieControl::Stop() {
    if (mMovie != nullptr)
        mMovie->Stop(true);
}

void MovieControl::Pause() {
    if (mMovie != nullptr)
        mMovie->Pause();
}

void MovieControl::Resume() {
    if (mMovie != nullptr)
        mMovie->Resume();
}

bool MovieControl::IsPlaying() const {
    return mMovie != nullptr && mMovie->IsPlaying();
}

// A paused movie is not idle, so SetDeleteMovieOnStop does not close it.
bool MovieControl::IsIdle() const {
    return mMovie == nullptr || (mMovie->GetFlags() & (GMovie::kPlaying | GMovie::kPaused)) == 0;
}

void MovieControl::SetTransparency(bool on, std::uint32_t color) {
    mHasTransparency = on;
    mTransparentColor = color;
    if (mMovie != nullptr)
        mMovie->SetTransparency(on, color);
}

void MovieControl::SetDeleteMovieOnStop(bool on) {
    mDeleteMovieOnStop = on;
    // An idle movie has no end to come that would make Notify close it, so it is closed here. A
    // playing or paused one is left for Notify.
    if (on && IsIdle())
        CloseTheMovie();
}

void MovieControl::OnUpdate(int time) {
    Control::OnUpdate(time);
    // The checks run from left to right, so a hidden movie is not updated, and a redraw is asked
    // for only when Update returns true.
    if (mVisible && mMovie != nullptr && mMovie->Update())
        Invalidate();
}

void MovieControl::UnloadResources() {
    // Unlike CloseTheMovie this keeps the movie object, and a locked movie is left as it is.
    if (mMovie != nullptr && !mMovie->IsLocked())
        mMovie->Unload();
}

void MovieControl::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible || mMovie == nullptr)
        return;
    // A null clip sets no limit, so the movie is drawn.
    if (clip != nullptr && !clip->Intersects(mRect))
        return;
    mMovie->Draw(target, clip);
}

void MovieControl::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    Control::OnRectChanged(oldRect, newRect);
    if (mMovie != nullptr)
        mMovie->SetRect(newRect);
}

void MovieControl::Notify(int code) {
    if (code != 1)
        return;
    if (mExtNotify.m_Target != 0)
        mExtNotify.Send();
    // Closing comes after the send. With the flag off the movie stays open, and a later Play uses
    // it again.
    if (mDeleteMovieOnStop)
        CloseTheMovie();
}

bool MovieControl::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<MovieControl*>(object);
    bool ok = PersistMovie(s, "mMovie", c->mMovie);
    // The call stands before "&& ok" so that it runs even after an earlier member failed; the
    // other way round, one failure would skip the members that follow.
    ok = PersistString(s, "mMovieName", c->mMovieName, "") && ok;
    ok = PersistBool(s, "mSizeToMovie", c->mSizeToMovie, true) && ok;
    ok = PersistBool(s, "mHasTransparency", c->mHasTransparency, false) && ok;
    ok =
        PersistHexInt(s, "mTransparentColor", c->mTransparentColor, kDefaultTransparentColor) && ok;
    ok = PersistBool(s, "mDeleteMovieOnStop", c->mDeleteMovieOnStop, true) && ok;
    ok = c->mExtNotify.Persist(s, "mExtNotify") && ok;
    return ok;
}
