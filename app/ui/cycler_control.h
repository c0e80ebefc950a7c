#pragma once
// A control that shows one frame of a sequence and plays it forward, backward or back and
// forth on the update message, once (posting a notification at the end) or looping. It takes
// the size of the frame it shows.
#include "app/ui/anim_sequence.h"
#include "engine/core/control.h"
#include "engine/core/notify.h"

#include <cstdint>
#include <memory>

class GPersistState;

class CyclerControl : public Control {
    G_DECLARE_RUNTIME_CLASS()
    enum CycleType : int { kForward = 0, kBackward = 1, kPingPong = 2, kCycleTypeCount = 3 };

    CyclerControl();
    CyclerControl(GPoint position, const AnimSequence& sequence, int cycle);
    explicit CyclerControl(LoadPath path);
    ~CyclerControl() override;

    virtual bool HitTest(GPoint point);
    // The control shrinks to one pixel at the point until SizeToFrame.
    virtual void SetPosition(GPoint point);
    // Shows a copy of the sequence from frame 0.
    virtual void SetSequence(const AnimSequence& sequence);
    virtual void SetCycle(int cycle);

    void MoveTo(GPoint point) override;
    void LoadResources() override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void OnUpdate(int time) override;

    void SizeToFrame();
    // Returns the index of the last frame (-1 without a sequence).
    int SetFrame(int index);
    // A single play; the notification (or none) is posted when it ends or is stopped with
    // delivery.
    void Play(const GNotification* notify = nullptr);
    void Loop();
    void Stop(bool deliver);
    bool IsCycling() const { return mbCycling; }
    int GetCurrentFrame() const { return mCurrentFrame; }

    static bool IsValidCycle(int cycle) { return cycle >= 0 && cycle < kCycleTypeCount; }
    // "Forward", "Backward", "PingPong"; "" for any other value.
    static const char* CycleName(int cycle);
    // -1 for a name that is none of them.
    static int CycleOfName(const char* name);

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::unique_ptr<AnimSequence> mSequence;
    GNotification mNotify;
    int mCurrentFrame = 0;
    std::uint32_t mNextUpdate = 0;
    int mCycle = kForward;
    bool mbCycling = false;
    bool mbLooping = false;
    bool mForwardCycle = true;

private:
    // One frame step; false when a single play has ended with it.
    bool Step();
    void End();
};
