#pragma once
// The horizontal sliders of the options bars: thumbs that move between two ends of a track
// laid out from their bar's left edge, dragged with the mouse held in place.
#include "app/ui/locked_drag_util.h"
#include "engine/core/control.h"

#include <memory>
#include <vector>

class ParentControl;

class BarSliders {
public:
    // The index of no slider.
    static constexpr int kNone = -1;

    explicit BarSliders(ParentControl& bar) : mBar(bar) { mDrag.SetControl(nullptr); }
    BarSliders(const BarSliders&) = delete;
    BarSliders& operator=(const BarSliders&) = delete;

    // A thumb at the bar's top-left plus `min`, shown and put at the bottom of the bar's
    // children; the track ends at the bar's left plus max.x.
    int Add(std::uint32_t sprite, GPoint min, GPoint max);
    int GetCount() const { return static_cast<int>(mSliders.size()); }
    SpriteControl& GetThumb(int i) { return *mSliders[i].thumb; }

    // Clamps x to the track and puts the thumb there: the percent it stands for. A track
    // whose ends coincide (or cross) gives 0 with the thumb at its left end.
    int MoveSlider(int i, int x);
    void SetPercent(int i, int percent);
    int GetPercent(int i) const;
    // The thumb's left edge at a fraction of the track (0 at the left end).
    void SetFraction(int i, double t);
    double GetFraction(int i) const;
    int GetMin(int i) const;
    int GetMax(int i) const;

    // The drag of a thumb: it must start on one; the right-click bar's trap is hidden meanwhile
    // and the mouse held in place.
    int FindThumb(GPoint point);
    bool StartDrag(GPoint point);
    bool IsDragging() const { return mSelected != kNone && mDrag.IsLocked(); }
    int GetSelected() const { return mSelected; }
    // Ends a drag: the trap comes back and the pointer stands on the thumb's centre.
    void EndDrag();
    void OnMessage(int id);
    void KeepMouseLocked() { mDrag.KeepMouseLocked(); }

private:
    struct Slider {
        std::unique_ptr<SpriteControl> thumb;
        int minX = 0;
        int maxX = 0;
    };
    ParentControl& mBar;
    std::vector<Slider> mSliders;
    LockedDragUtil mDrag;
    int mSelected = kNone;
};

// Shows or hides the right-click bar's mouse trap, when a bar is up.
void ShowRCBarTrap(bool show);
// The right-click bar keeps its width and grows (or shrinks) by dy.
void GrowRCBar(int dy);
// The height of a sprite (0 for none).
int SpriteHeight(std::uint32_t sprite);
