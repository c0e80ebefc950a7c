#pragma once
// The screen between two time blocks: the old block's closing movie, the new block's title
// card with its clock sound and animated sequence, then the new block's opening movie. When
// the last movie ends the screen closes and tells the stage manager's held callback, which
// carries out the change. The game is not paused underneath.
#include "app/ui/layer.h"
#include "engine/core/notify.h"

#include <memory>
#include <vector>

class Button;
class Callback;
class ColorControl;
class CyclerControl;
class Timer;

class TimeBlockLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    enum Code : int { kEndMovieOver = 0, kBeginMovieOver = 1, kCardOver = 2, kSave = 3 };
    static constexpr int kCardMs = 4000;
    static constexpr int kClockFadeMs = 750;
    static constexpr const char* kClockSound = "clocktimeblock.wav";

    TimeBlockLayer();
    explicit TimeBlockLayer(BroadcastTarget::LoadPath path);
    ~TimeBlockLayer() override;

    using Layer::Show;
    // Takes the callback; a callback still held from an earlier change is told first.
    void Show(std::unique_ptr<Callback> callback, int enterTime, int exitTime, bool buttons);
    // Phase 0: the entering block's closing movie; phase 1: the new block's opening movie.
    void PlayMovie(int phase);
    void SetupCard();
    void ShowCard(bool show);
    // The held callback leaves the layer and, when asked, runs.
    void SignalCallback(bool run);

    void Notify(int code) override;
    void OnLayerMessage1032(ParentControl* previous, ParentControl* top) override;
    void OnLayerMessage1033(ParentControl* oldTop, ParentControl* newTop) override;
    void OnMessage(int id) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;

    // Where the card's sequence sits inside the card for a time block.
    static GPoint CardSequenceOffset(int timeBlock);
    // The movie a phase plays ("" when the block has none in the files).
    static std::string FindMovie(int timeBlock, int phase);

    static bool PersistMembers(void* object, GPersistState& state, int version);

    bool mShowTimeblock = false;
    bool mButtons = false;
    int mEnterTime = 0;
    int mExitTime = 0;
    Callback* mCallback = nullptr; // owned
    int mTimeBlockSound = 0;

    std::vector<Button*> mpButtons;
    CyclerControl* mCard = nullptr;
    ColorControl* mBorders[4] = {};
    Timer* mTimer = nullptr; // owned, made on first use

private:
    void MakeControls();
    void StartCardTimer();
    void DropSprite();
    void LoadCardSprite();
    bool mLocked = false;
};
