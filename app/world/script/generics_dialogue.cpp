// Script commands that play dialogue lines and voice-overs and show captions. The preload pass
// of a dialogue walks the lines from the license plate it keeps, so a continued dialogue loads
// its own lines and no others.
#include "app/actions/dialogue_mgr.h"
#include "app/actions/fixed_nouns.h"
#include "app/actors/actor.h"
#include "app/world/base/caption_hooks.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/dialogue_preload.h"
#include "app/world/script/generics.h"
#include "app/world/script/generics_cast.h"
#include "engine/storage/file_mgr.h"

#include <string>

namespace {
// Copies the script's notification, or makes an empty one for null, so the commands below can pass
// their pointer on without testing it.
GNotification Wait(GNotification* notify) {
    return notify != nullptr ? *notify : GNotification();
}

// Returns 1 when there are no captions to add to or no text. Callers without a particular speaker
// pass noun 0.
int AddSpokenCaption(const char* text, int noun) {
    CaptionHooks& captions = GetCaptionHooks();
    if (!captions.HasCaptions() || text == nullptr)
        return 1;
    captions.AddCaptionForNoun(text, noun);
    return 0;
}
} // namespace

int Generics::PreloadDialogueLines(int numLines, bool continued) {
    DialogueMgr* dialogue = GetDialogueMgr();
    if (dialogue == nullptr)
        return 1;
    // The leading :: is needed: without it the name would resolve to this member function, not to
    // the free function that walks the lines. That function gets its file test and its loader as
    // callbacks.
    return ::PreloadDialogueLines(
        *dialogue, mLastDialogue, numLines, continued,
        [](const std::string& file) {
            // Without a file manager each file counts as absent.
            return gFileMgr != nullptr && gFileMgr->Exists(file.c_str());
        },
        [this](const std::string& file) { return Preload(file.c_str(), nullptr); });
}

// Common path of the commands that start a dialogue or voice-over; they differ only in the fidgets
// argument. A preload loads the lines and returns without starting anything, and the notification
// is then left unused.
int Generics::StartLines(int preload, GNotification* notify, const char* licensePlate, int numLines,
                         bool fidgets) {
    if (licensePlate == nullptr)
        return 1;
    if (preload) {
        // The plate is kept before the preload because PreloadDialogueLines takes it from
        // mLastDialogue, not from an argument.
        mLastDialogue = licensePlate;
        return PreloadDialogueLines(numLines, false);
    }
    DialogueMgr* dialogue = GetDialogueMgr();
    if (dialogue == nullptr)
        return 1;
    // Kept when playing too, so that a later ContinueLines preload works from the dialogue started
    // last, whether or not that one was preloaded.
    mLastDialogue = licensePlate;
    dialogue->StartDialogue(licensePlate, Wait(notify), numLines, fidgets);
    return 0;
}

// No license plate is given here: a preload relies on the mLastDialogue that StartLines left,
// while playing relies on the dialogue manager to know where to go on. A start must therefore come
// first.
int Generics::ContinueLines(int preload, GNotification* notify, int numLines, bool fidgets) {
    if (preload)
        return PreloadDialogueLines(numLines, true);
    DialogueMgr* dialogue = GetDialogueMgr();
    if (dialogue == nullptr)
        return 1;
    dialogue->ContinueDialogue(Wait(notify), numLines, fidgets);
    return 0;
}

int Generics::StartDialogue(int preload, GNotification* notify, const char* licensePlate,
                            int numLines) {
    return StartLines(preload, notify, licensePlate, numLines, true);
}

int Generics::StartDialogueNoFidgets(int preload, GNotification* notify, const char* licensePlate,
                                     int numLines) {
    return StartLines(preload, notify, licensePlate, numLines, false);
}

int Generics::StartVoiceOver(int preload, GNotification* notify, const char* licensePlate,
                             int numLines) {
    return StartLines(preload, notify, licensePlate, numLines, true);
}

int Generics::ContinueDialogue(int preload, GNotification* notify, int numLines) {
    return ContinueLines(preload, notify, numLines, true);
}

int Generics::ContinueDialogueNoFidgets(int preload, GNotification* notify, int numLines) {
    return ContinueLines(preload, notify, numLines, false);
}

int Generics::SetConversation(GNotification* notify, const char* conversationName) {
    DialogueMgr* dialogue = GetDialogueMgr();
    if (dialogue == nullptr || conversationName == nullptr)
        return 1;
    // A conversation that the manager turns down is reported as 1, the same as a missing manager
    // or name.
    return dialogue->SetConversation(conversationName, Wait(notify)) ? 0 : 1;
}

int Generics::EndConversation(GNotification* notify) {
    DialogueMgr* dialogue = GetDialogueMgr();
    if (dialogue == nullptr)
        return 1;
    dialogue->EndConversation(Wait(notify));
    return 0;
}

int Generics::AddCaptionDefault(const char* captionText) {
    return AddSpokenCaption(captionText, 0);
}

int Generics::AddCaptionEgo(const char* captionText) {
    const Actor* ego = cast::FindEgo();
    // Without an ego the caption is still added, under noun 0 as in AddCaptionDefault.
    return AddSpokenCaption(captionText, ego != nullptr ? ego->mNoun : 0);
}

int Generics::AddCaptionVoiceOver(const char* captionText) {
    return AddSpokenCaption(captionText, kNounVoiceOver);
}

int Generics::ClearCaptionText() {
    CaptionHooks& captions = GetCaptionHooks();
    if (!captions.HasCaptions())
        return 1;
    captions.ClearCaptions();
    return 0;
}
