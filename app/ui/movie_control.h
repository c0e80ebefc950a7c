#pragma once
// A movie inside a window of the interface, optionally with a transparent colour. The movie
// opens on first use; when it has played the caller's notification is sent and, unless told
// otherwise, the movie is closed.
#include "engine/core/control.h"
#include "engine/core/notify.h"

#include <cstdint>
#include <memory>
#include <string>

class GMovie;
class GPersistState;

class MovieControl : public Control, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr std::uint32_t kDefaultTransparentColor = 0xF800F8;

    explicit MovieControl(GPoint position);
    explicit MovieControl(BroadcastTarget::LoadPath path);
    ~MovieControl() override;

    void SetMovie(const char* name, bool sizeToMovie);
    void Play(bool loop, const GNotification* notify);
    void Stop();
    void Pause();
    void Resume();
    bool IsPlaying() const;
    bool IsIdle() const;
    void SetTransparency(bool on, std::uint32_t color = kDefaultTransparentColor);
    void SetDeleteMovieOnStop(bool on);
    GMovie* GetMovie() const { return mMovie.get(); }

    void OnUpdate(int time) override;
    void UnloadResources() override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;
    void Notify(int code) override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::unique_ptr<GMovie> mMovie;
    std::string mMovieName;
    bool mSizeToMovie = true;
    bool mHasTransparency = false;
    std::uint32_t mTransparentColor = kDefaultTransparentColor;
    bool mDeleteMovieOnStop = true;
    GAutoNotification mExtNotify;

private:
    void OpenTheMovie();
    void CloseTheMovie();
};
