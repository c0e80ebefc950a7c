#pragma once
// The game's animations: the engine's animation read with the game's own sections. "[TQ5]"
// lines add game events by keyword, "[OPTIONS]" sets the frame rate, interpolation and the
// blend-to-end length, "[SETTINGS]" and "[COMMENTS]" are skipped. Three file kinds share the
// format: ".anm" scene animations, ".mom" and ".yak" dialogue lines; they differ in the
// keywords they accept and in how their 3D sounds are placed.
#include "engine/render/animation.h"

#include <string>

class LineSource;
class Ventrix;

// Keyword bits each file kind accepts.
enum : int {
    kAnmEventMask = static_cast<int>(0xFFFFBFFF),
    kMomEventMask = 0x8D4F,
    kYakEventMask = 0x182BF,
};

class AnimBase : public render::GAnimation {
public:
    // Creator types of the engine's animation creator list.
    enum : int { kTypeAnm = 0, kTypeMom = 1, kTypeYak = 2, kTypeBlend = 3 };

    AnimBase(const char* name, int eventMask, const char* extension);

    // Registers the creators of types 0, 1 and 2 with the engine; 0 becomes the default type.
    static void RegisterCreators(Ventrix& engine);
    // The creator: an animation of the type's kind, or null for other types.
    static ::GResource* Create(const char* name, int type, int flags, void* userData);
    // A game event of the "[TQ5]" section from one line, or null when the keyword is unknown,
    // not allowed by the mask or its arguments are refused.
    static render::GAnimEvent* BuildEvent(int frame, const char* section, const char* keyword,
                                          const char* arguments, int allowedMask,
                                          const char* extension);

    void Load() override;
    const char* GetTypeName() const override { return "animation"; }
    render::GAnimation* Clone(const char* name, int kindMask) override;
    void AddSound(int frame, int type, const char* name, int volume, bool is3D,
                  const GVector3& position, render::GModelHandle model, float minDistance,
                  float maxDistance) override;
    int ClassifySection(const char* section) override;
    int ReadSectionLine(int frame, const char* section, const char* rest) override;

    virtual bool IsOwnSection(const char* section);
    virtual bool HandleLine(int frame, const char* section, const char* keyword,
                            const char* arguments);

    // Reads a whole file from the source as a load does (events sorted, lip sync merged).
    int ReadText(LineSource& source, const char* path);
    // Orders the events by frame, kind and event type, then folds the lip-sync lines into one
    // track.
    void FinishLoad();
    void MergeLipSync();

    int m_EventMask;
    int m_SimpleFrames = -1;

protected:
    // The sound type of the kind's sounds.
    virtual int SoundType() const { return 0; }
    // Fills the distances a 3D sound line left out from game.cfg.
    static void DefaultDistances(float& minDistance, float& maxDistance);
};

class AnmAnimation : public AnimBase {
public:
    explicit AnmAnimation(const char* name) : AnimBase(name, kAnmEventMask, ".anm") {}
    const char* GetTypeName() const override { return "tq5 animation"; }

protected:
    render::GAnimation* MakeEmpty(const char* name) const override {
        return new AnmAnimation(name);
    }
    int SoundType() const override { return 1; }
};

class MomAnimation : public AnimBase {
public:
    explicit MomAnimation(const char* name) : AnimBase(name, kMomEventMask, ".mom") {}
    const char* GetTypeName() const override { return "mom animation"; }

protected:
    render::GAnimation* MakeEmpty(const char* name) const override {
        return new MomAnimation(name);
    }
    int SoundType() const override { return 1; }
};

// Dialogue lines: their 3D sounds come from the speaking actor.
class YakAnimation : public AnimBase {
public:
    explicit YakAnimation(const char* name) : AnimBase(name, kYakEventMask, ".yak") {}
    const char* GetTypeName() const override { return "yak animation"; }
    void AddSound(int frame, int type, const char* name, int volume, bool is3D,
                  const GVector3& position, render::GModelHandle model, float minDistance,
                  float maxDistance) override;

protected:
    render::GAnimation* MakeEmpty(const char* name) const override {
        return new YakAnimation(name);
    }
    int SoundType() const override { return 8; }
};
