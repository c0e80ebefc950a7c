#pragma once
// The lip-sync track of a dialogue line: frame after frame it picks a mouth shape for the
// speaking actor's face, from the authored mouth keys when there are any, else from the level
// of the line's speech sound, else at random; at the authored moment it signals the dialogue
// cue.
#include "app/anim/anim_events.h"

#include <cstdint>
#include <string>
#include <vector>

class AnimLipSyncTrack : public AnimGameEvent {
public:
    static constexpr int kSilenceLevel = 4096;
    static constexpr std::uint32_t kShortestHold = 200;
    static constexpr std::uint32_t kNoCue = 0xFFFFFFFFu;

    explicit AnimLipSyncTrack(int speaker);

    GAnimEvent* Clone(render::GAnimation&) const override;
    void Execute(render::GAnimation& animation) override;
    void LoadResources() override {}
    void End() override;
    void ApplyFrame(int frame) override;

    void SetCue(int frame);
    void AddKey(const AnimLipSyncEvent& event);
    int MouthIndex(const std::string& name);
    int ChooseMouth(std::uint32_t position, int level);

    struct Key {
        std::uint32_t time;
        int mouth;
    };
    std::vector<Key> mKeys;
    std::size_t mKeyCursor = 0;
    std::uint32_t mLastPosition = 0;
    int mMouth = 0;
    int mSpeaker;
    render::GAnimation* mAnimation = nullptr;
    int mSyncSound = 0;
    bool mNoSyncSound = false;
    std::vector<std::string> mMouthNames;
    std::uint32_t mCue = kNoCue;
    // A number from 0 to 32767 (tests make it predictable).
    int (*mRandom)() = nullptr;

private:
    void FindSyncSound();
    int Random() const;
};
