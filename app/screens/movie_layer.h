#pragma once
// The layer that plays a movie over everything else: it pushes itself, hides the pointer,
// holds the game in its movie state, shows the companion subtitles, and when the movie ends
// (or the player skips it) pops itself and lets the caller go on.
#include "app/ui/layer.h"
#include "engine/core/notify.h"

#include <cstdint>
#include <memory>
#include <vector>

class GMovie;
class GPersistState;
class GameStateLock;
class HideCursor;

class MovieLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    // The code of the movie's own notification to the layer.
    static constexpr int kMovieDone = 1;

    MovieLayer();
    explicit MovieLayer(BroadcastTarget::LoadPath path);
    ~MovieLayer() override;

    // The notification (or none) is posted once the movie has played or could not play.
    void PlayMovie(const char* name, const GNotification* notify, bool fullScreen,
                   bool closeWhenDone, bool reportErrors);
    void CloseMovie();
    void Pause();
    void Resume();
    bool IsPaused() const;
    // Milliseconds played and the part of the movie played (0..1); both 0 without a movie.
    void GetMoviePosition(std::uint32_t& position, float& part) const;
    GMovie* GetMovie() const { return mpMovie.get(); }
    const std::vector<Control*>& GetBars() const { return mpBackgrounds; }

    void HandleMessage(const RefHolder<UIMessage>& message) override;
    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    void OnUpdate(int time) override;
    void OnLayerMessage1031(ParentControl*, ParentControl*) override {}
    void OnLayerMessage1032(ParentControl* previous, ParentControl* top) override;
    void OnLayerMessage1033(ParentControl* oldTop, ParentControl* newTop) override;
    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;
    bool OnChar(int character, int flags) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void Notify(int code) override;

    // In a script's preload pass a movie file needs no loading: true when it is there (by its
    // extension, or ".bik" when the name has none).
    static bool PreloadMovie(const char* name);

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::unique_ptr<GMovie> mpMovie;
    bool mbFullScreen = false;
    GNotification mExternalNotify;
    std::unique_ptr<GameStateLock> pMovieLock;
    std::unique_ptr<HideCursor> pHideCursor;
    bool mCloseWhenDone = true;
    bool mAddedControls = false;
    std::uint32_t mSubtitles = 0;
    std::vector<Control*> mpBackgrounds;

private:
    void Fit();
    void RemoveBars();
    void StartPlaying();
    void StopSubtitles();
    void Finish();
};
