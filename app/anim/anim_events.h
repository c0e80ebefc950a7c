/*
 * Holds what a parsed line leaves behind until its frame is reached: nouns, names, resource
 * handles and frame counts, stored in the event when it is built. The shared base passes the frame
 * and the capability flags on to the engine's event and adds the type used for ordering. Clone
 * relies on the copy constructor, and only events with state of a single run, such as a lock or a
 * shown caption, reset it in the copy. A new field of that sort has to be reset in Clone too.
 */
#pragma once
// The game's animation events: the "[TQ5]" lines of the game's animation files. Each runs at
// its frame; events that name an actor keep its noun and find the actor again when they run,
// so an actor that has gone makes the event do nothing.
#include "app/anim/anim_actor.h"
#include "engine/core/rect.h"
#include "engine/render/anim_event.h"

#include <cstdint>
#include <string>

// Event types, used to order the game events of one frame.
enum : int {
    // Shared by MOOD and EXPRESSION, although their keyword bits differ (0x1 and 0x2), so the type
    // does not order one against the other.
    kGameMood = 0x1,
    kGameBlink = 0x4,
    kGameGlance = 0x8,
    kGameSpeaker = 0x10,
    kGameCaption = 0x20,
    kGameDialogue = 0x40,
    kGameDialogueCue = 0x80,
    kGameCamera = 0x100,
    kGameLipSync = 0x200,
    // Covers FOOTSTEP and FOOTSCUFF alike; mStep tells them apart.
    kGameFootstep = 0x400,
    kGameActorCue = 0x1000,
    kGameFaceTex = 0x2000,
    kGameVexil = 0x4000,
    // All four sound track keywords have this type, so a start and a stop on the same frame are
    // not ordered by it.
    kGameSoundTrack = 0x8000,
    kGameSpeakerCaption = 0x10000,
};

// Common base of the game events. Capabilities default to 0; an event that relies on ApplyFrame or
// End has to declare it here with the engine's flags, as the two events further down do.
class AnimGameEvent : public render::GAnimEvent {
public:
    AnimGameEvent(int frame, int eventType, int capabilities = 0)
        : GAnimEvent(frame, render::kEventGame, capabilities), mEventType(eventType) {}
    int mEventType;
};

// The actor of a noun in the animator's actor list, or null.
AnimActor* FindEventActor(int noun);
// That actor when its face is active, or null.
AnimActor* FindActorWithActiveFace(int noun);

class AnimMoodEvent : public AnimGameEvent {
public:
    AnimMoodEvent(int frame, int actor, std::string name, bool mood)
        : AnimGameEvent(frame, kGameMood), mActor(actor), mName(std::move(name)), mMood(mood) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimMoodEvent(*this); }
    void Execute(render::GAnimation&) override;
    void LoadResources() override;
    int mActor;
    std::string mName;
    // True for MOOD, false for EXPRESSION; it selects which face call both Execute and
    // LoadResources make.
    bool mMood;
};

class AnimBlinkEvent : public AnimGameEvent {
public:
    AnimBlinkEvent(int frame, int actor, std::uint32_t blink)
        : AnimGameEvent(frame, kGameBlink), mActor(actor), mBlink(blink) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimBlinkEvent(*this); }
    void Execute(render::GAnimation&) override;
    void LoadResources() override;
    void LockResources() override;
    void UnlockResources() override;
    int mActor;
    std::uint32_t mBlink; // animation handle, 0 for none
};

class AnimGlanceEvent : public AnimGameEvent {
public:
    AnimGlanceEvent(int frame, int actor, GPoint from, GPoint to, int frames)
        : AnimGameEvent(frame, kGameGlance), mActor(actor), mFrom(from), mTo(to), mFrames(frames) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimGlanceEvent(*this); }
    void Execute(render::GAnimation&) override;
    int mActor;
    GPoint mFrom;
    // Equal to mFrom when the line gives only one point.
    GPoint mTo;
    // A count of frames, turned into time only when the event runs, so it follows the frame rate
    // of the animation that plays it.
    int mFrames;
};

class AnimSpeakerEvent : public AnimGameEvent {
public:
    AnimSpeakerEvent(int frame, int noun) : AnimGameEvent(frame, kGameSpeaker), mNoun(noun) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimSpeakerEvent(*this); }
    void Execute(render::GAnimation&) override;
    // 0 clears the speaker instead of naming one.
    int mNoun;
};

class AnimCaptionEvent : public AnimGameEvent {
public:
    AnimCaptionEvent(int frame, std::string text)
        : AnimGameEvent(frame, kGameCaption), mText(std::move(text)) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimCaptionEvent(*this); }
    void Execute(render::GAnimation&) override;
    std::string mText;
};

class AnimDialogueEvent : public AnimGameEvent {
public:
    AnimDialogueEvent(int frame, std::string plate, std::uint32_t line)
        : AnimGameEvent(frame, kGameDialogue), mPlate(std::move(plate)), mLine(line) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimDialogueEvent(*this); }
    void Execute(render::GAnimation&) override;
    void LoadResources() override;
    void LockResources() override;
    void UnlockResources() override;
    // The argument text as written on the line. The world makes a key from it to find the
    // animation in mLine, and the dialogue itself is started with this text.
    std::string mPlate;
    std::uint32_t mLine; // the line's ".yak" animation
};

class AnimDialogueCueEvent : public AnimGameEvent {
public:
    explicit AnimDialogueCueEvent(int frame) : AnimGameEvent(frame, kGameDialogueCue) {}
    GAnimEvent* Clone(render::GAnimation&) const override {
        return new AnimDialogueCueEvent(*this);
    }
    void Execute(render::GAnimation&) override;
};

class AnimCameraEvent : public AnimGameEvent {
public:
    AnimCameraEvent(int frame, std::string angle, bool glide)
        : AnimGameEvent(frame, kGameCamera), mAngle(std::move(angle)), mGlide(glide) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimCameraEvent(*this); }
    void Execute(render::GAnimation&) override;
    // Checked against the world's camera angles when the line is read; Execute uses it without
    // checking again.
    std::string mAngle;
    // True only when the line's second token is "glide" in any letter case; a missing or different
    // word gives a cut.
    bool mGlide;
};

class AnimLipSyncEvent : public AnimGameEvent {
public:
    AnimLipSyncEvent(int frame, int actor, std::string shape, std::uint32_t sprite)
        : AnimGameEvent(frame, kGameLipSync), mActor(actor), mShape(std::move(shape)),
          mSprite(sprite) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimLipSyncEvent(*this); }
    void Execute(render::GAnimation&) override;
    void LoadResources() override;
    void LockResources() override;
    void UnlockResources() override;
    int mActor;
    // The shape without the face's prefix. Execute needs only this, so the mouth still moves when
    // no sprite is held.
    std::string mShape;
    // It is 0 when the actor or the engine was not there as the line was read, since the sprite's
    // name starts with the actor's face mouth name; loading and locking then do nothing.
    std::uint32_t mSprite; // the mouth sprite
};

class AnimFootstepEvent : public AnimGameEvent {
public:
    AnimFootstepEvent(int frame, int actor, bool step)
        : AnimGameEvent(frame, kGameFootstep), mActor(actor), mStep(step) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimFootstepEvent(*this); }
    void Execute(render::GAnimation&) override;
    int mActor;
    bool mStep; // FOOTSTEP, else FOOTSCUFF
};

class AnimActorCueEvent : public AnimGameEvent {
public:
    AnimActorCueEvent(int frame, int actor) : AnimGameEvent(frame, kGameActorCue), mActor(actor) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimActorCueEvent(*this); }
    void Execute(render::GAnimation&) override;
    // Never 0, because a line whose text is no actor's noun makes no event.
    int mActor;
};

class AnimFaceTexEvent : public AnimGameEvent {
public:
    AnimFaceTexEvent(int frame, int actor, int part, int extraParts, std::string texture,
                     const FaceTextureOptions& options)
        : AnimGameEvent(frame, kGameFaceTex), mValid(true), mActor(actor), mPart(part),
          mExtraParts(extraParts), mTexture(std::move(texture)), mOptions(options) {}
    // A clone starts unlocked: the lock belongs to the event that took it, which gives it back.
    GAnimEvent* Clone(render::GAnimation&) const override {
        auto* copy = new AnimFaceTexEvent(*this);
        copy->mSpriteLocked = false;
        return copy;
    }
    void Execute(render::GAnimation&) override;
    // The sprite the face part shows by that name (the face draws sprites), through the
    // actor's face; nothing while the actor has no active face.
    void LoadResources() override;
    void LockResources() override;
    void UnlockResources() override;
    // Execute does nothing while this is false; the constructor sets it to true.
    bool mValid;
    int mActor;
    // A single bit, 1 shifted by the part's place in "RLHEMF": R is 1, L is 2, H is 4, up to F,
    // which is 32.
    int mPart;
    // Bits of further parts, each placed before the main part in that order, and never the main
    // part itself. Main part H with extras "RL" gives mPart 4 and mExtraParts 1 | 2 = 3. It is 0
    // for UNFACETEX.
    int mExtraParts;
    std::string mTexture; // empty: UNFACETEX
    // Holds the mask bitmap's handle when the texture was written as "texture/mask"; the part
    // after the slash is the mask.
    FaceTextureOptions mOptions;

private:
    // Whether the face holds a lock on the sprite for this event, to be given back once.
    bool mSpriteLocked = false;
};

class AnimVexilEvent : public AnimGameEvent {
public:
    AnimVexilEvent(int frame, std::string command)
        : AnimGameEvent(frame, kGameVexil), mCommand(std::move(command)) {}
    GAnimEvent* Clone(render::GAnimation&) const override { return new AnimVexilEvent(*this); }
    void Execute(render::GAnimation&) override;
    std::string mCommand;
};

class AnimPlaySoundTrackEvent : public AnimGameEvent {
public:
    // The capabilities parameter is there for the derived event below, which also has an End.
    AnimPlaySoundTrackEvent(int frame, std::string name, int capabilities = 0)
        : AnimGameEvent(frame, kGameSoundTrack, capabilities), mName(std::move(name)) {}
    GAnimEvent* Clone(render::GAnimation&) const override {
        return new AnimPlaySoundTrackEvent(*this);
    }
    void Execute(render::GAnimation&) override;
    std::string mName;
};

class AnimStopSoundTrackEvent : public AnimGameEvent {
public:
    AnimStopSoundTrackEvent(int frame, std::string name)
        : AnimGameEvent(frame, kGameSoundTrack), mName(std::move(name)) {}
    GAnimEvent* Clone(render::GAnimation&) const override {
        return new AnimStopSoundTrackEvent(*this);
    }
    void Execute(render::GAnimation&) override;
    std::string mName;
};

class AnimStopAllSoundTracksEvent : public AnimGameEvent {
public:
    explicit AnimStopAllSoundTracksEvent(int frame) : AnimGameEvent(frame, kGameSoundTrack) {}
    GAnimEvent* Clone(render::GAnimation&) const override {
        return new AnimStopAllSoundTracksEvent(*this);
    }
    void Execute(render::GAnimation&) override;
};

// A sound track that lasts as long as its animation.
class AnimPlaySoundTrackTBSEvent : public AnimPlaySoundTrackEvent {
public:
    // Starting the track is inherited; the end flag is what this event adds, for the End that
    // stops the track by the same name.
    AnimPlaySoundTrackTBSEvent(int frame, std::string name)
        : AnimPlaySoundTrackEvent(frame, std::move(name), render::kEventCanEnd) {}
    // Has to be overridden again: the inherited Clone would make a plain play event, whose track
    // is not stopped with the animation.
    GAnimEvent* Clone(render::GAnimation&) const override {
        return new AnimPlaySoundTrackTBSEvent(*this);
    }
    void End() override;
};

class AnimSpeakerCaptionEvent : public AnimGameEvent {
public:
    AnimSpeakerCaptionEvent(int frame, int noun, std::string text, int frames)
        : AnimGameEvent(frame, kGameSpeakerCaption,
                        render::kEventCanApplyFrame | render::kEventCanEnd),
          mNoun(noun), mText(std::move(text)), mFrames(frames) {}
    GAnimEvent* Clone(render::GAnimation&) const override {
        auto* copy = new AnimSpeakerCaptionEvent(*this);
        // With a copied handle the clone would skip its own caption in ApplyFrame, and its End
        // would remove the one the source event had shown.
        copy->mCaption = 0;
        copy->mAnimation = nullptr;
        return copy;
    }
    // Shows nothing yet; ApplyFrame needs the animation for its frame time. The pointer is not
    // owned, so the animation must still exist whenever ApplyFrame is called.
    void Execute(render::GAnimation& animation) override { mAnimation = &animation; }
    void LoadResources() override;
    void ApplyFrame(int frame) override;
    void End() override;
    int mNoun;
    std::string mText;
    // Counts both the first and the last frame: a line at frame 10 that ends at 24 gives 24 - 10 +
    // 1 = 15, which at 50 ms a frame is a timeout of 750 ms. An end at frame 8 would give -1 and
    // is raised to 0.
    int mFrames;
    int mCaption = 0; // caption handle, 0 none
    render::GAnimation* mAnimation = nullptr;
};
