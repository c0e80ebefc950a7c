#pragma once
// A spoken line (its dialogue animation carries the voice, the lip sync and the events that
// name the speaker, show the caption and give the cue) and a run of consecutive lines.
#include "engine/core/notify.h"

#include <cstdint>
#include <string>

class Actor;
class DialogueMgr;

class DialogueLine : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    // The code of the animation's end.
    static constexpr int kEnded = 1;
    // How long a line's caption stays after the line, in ms of game time.
    static constexpr int kCaptionTimeout = 1000;

    DialogueLine(DialogueMgr& manager, std::string key, const GNotification& notify, bool fidgets);
    // A line a save brought back; its manager takes it over.
    explicit DialogueLine(LoadPath path);
    // The listen fidget back for the speaker, the caption timed out, a pending notification sent.
    ~DialogueLine() override;

    // Starts the animation; false when it did not start.
    bool Play();
    void Notify(int code) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    DialogueMgr* mMgr = nullptr;
    std::string mLine;
    Actor* mActor = nullptr;
    int mNoun = 0;
    bool mbDoFidgets = true;
    GAutoNotification mExternalNotify;
    int mCaptionHandle = 0;
    std::uint32_t mAnimation = 0;
};

class DialogueSeq : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    // The code of a line's end or cue.
    static constexpr int kLineDone = 1;

    DialogueSeq(DialogueMgr& manager, std::string key, const GNotification& notify, int lines,
                bool fidgets);
    // A run a save brought back; its manager takes it over.
    explicit DialogueSeq(LoadPath path);
    // A run that never finished still wakes its caller.
    ~DialogueSeq() override;

    // Plays the line at mLine; false when it could not be added or did not play.
    bool Start();
    void Notify(int code) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    DialogueMgr* mMgr = nullptr;
    std::string mLine;
    int mLinesLeft = 0;
    bool mbDoFidgets = true;
    GAutoNotification mExternalNotify;
};
