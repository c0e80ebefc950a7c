/*
 * Plays a single spoken line and strings consecutive lines into a run. DialogueSeq::Start hands a
 * new DialogueLine to the manager and plays it; the line's end or cue comes back to the run as
 * kLineDone, which moves the key on and starts the next line. After the last one the run tells its
 * caller and has the manager delete it.
 */
#include "app/actions/dialogue_line.h"

#include "app/actions/dialogue_mgr.h"
#include "app/actions/dialogue_world.h"

namespace {
GRuntimeClass* const kDialogueLineBases[] = {&GNotifyTarget::sRuntimeClass};

void* CreateDialogueLine() {
    return new DialogueLine(GNotifyTarget::LoadPath{});
}

void* CreateDialogueSeq() {
    return new DialogueSeq(GNotifyTarget::LoadPath{});
}

GAutoNotification Hold(const GNotification& notify) {
    GNotification copy = notify;
    return GAutoNotification(copy);
}
} // namespace

// ---- DialogueLine ----

GRuntimeClass DialogueLine::sRuntimeClass("DialogueLine", 2, sizeof(DialogueLine),
                                          GRuntimeClass::kDefaultOrder, &CreateDialogueLine,
                                          &DialogueLine::PersistMembers, nullptr, 1,
                                          kDialogueLineBases, &DeleteInstance<DialogueLine>);

// Leaves mMgr null until the manager takes the loaded line over, which is why Notify tests it.
DialogueLine::DialogueLine(LoadPath path) : GNotifyTarget(path) {
    sRuntimeClass.AddInstance(this);
}

DialogueLine::DialogueLine(DialogueMgr& manager, std::string key, const GNotification& notify,
                           bool fidgets)
    : mMgr(&manager), mLine(std::move(key)), mbDoFidgets(fidgets), mExternalNotify(Hold(notify)) {
    sRuntimeClass.AddInstance(this);
}

DialogueLine::~DialogueLine() {
    DialogueWorld& world = GetDialogueWorld();
    if (mActor != nullptr && mbDoFidgets)
        world.RequestFidget(mActor, 1);
    if (mCaptionHandle != 0)
        world.SetCaptionTimeout(mCaptionHandle, kCaptionTimeout);
    // Sends only what is still pending; code that wants a line to die silently clears the
    // notification first.
    mExternalNotify.SendAndReset();
    sRuntimeClass.RemoveInstance(this);
}

bool DialogueLine::Play() {
    mAnimation = GetDialogueWorld().StartLine(mLine, GNotification(this, kEnded));
    return mAnimation != 0;
}

void DialogueLine::Notify(int code) {
    if (code != kEnded)
        return;
    // Already empty when the line's cue has sent it, in which case a run has moved on while this
    // animation was still playing.
    mExternalNotify.SendAndReset();
    // Deletes this line: nothing of it is touched afterwards.
    if (mMgr != nullptr)
        mMgr->RemoveLine(this);
}

// ---- DialogueSeq ----

GRuntimeClass DialogueSeq::sRuntimeClass("DialogueSeq", 2, sizeof(DialogueSeq),
                                         GRuntimeClass::kDefaultOrder, &CreateDialogueSeq,
                                         &DialogueSeq::PersistMembers, nullptr, 1,
                                         kDialogueLineBases, &DeleteInstance<DialogueSeq>);

DialogueSeq::DialogueSeq(LoadPath path) : GNotifyTarget(path) {
    sRuntimeClass.AddInstance(this);
}

DialogueSeq::DialogueSeq(DialogueMgr& manager, std::string key, const GNotification& notify,
                         int lines, bool fidgets)
    : mMgr(&manager), mLine(std::move(key)), mLinesLeft(lines), mbDoFidgets(fidgets),
      mExternalNotify(Hold(notify)) {
    sRuntimeClass.AddInstance(this);
}

DialogueSeq::~DialogueSeq() {
    mExternalNotify.SendAndReset();
    sRuntimeClass.RemoveInstance(this);
}

bool DialogueSeq::Start() {
    if (mMgr == nullptr)
        return false;
    auto* line = new DialogueLine(*mMgr, mLine, GNotification(this, kLineDone), mbDoFidgets);
    if (!mMgr->AddLine(line)) {
        // Its notification would only reach this run, which ends now anyway.
        line->mExternalNotify.Clear();
        delete line;
        return false;
    }
    // The manager owns the line by now, so a failure removes it through the queue instead of
    // deleting it here. The notification is cleared first, or the destructor would report a
    // finished line to this run.
    if (!line->Play()) {
        line->mExternalNotify.Clear();
        mMgr->RemoveLine(line);
        return false;
    }
    // Start runs for each line, so a run of three lines sends this message three times but the
    // ended message once.
    mMgr->mSequencePlaying = true;
    GetDialogueWorld().SendStateMessage(DialogueMgr::kStateRunStarted);
    return true;
}

void DialogueSeq::Notify(int code) {
    if (code != kLineDone)
        return;
    --mLinesLeft;
    if (mLinesLeft > 0 && DialogueMgr::AdvanceLicensePlate(mLine, 1) && Start())
        return;
    mExternalNotify.SendAndReset();
    if (mMgr != nullptr)
        mMgr->mSequencePlaying = false;
    GetDialogueWorld().SendStateMessage(DialogueMgr::kStateRunEnded);
    // Deletes this run: nothing of it is touched afterwards.
    if (mMgr != nullptr)
        mMgr->RemoveSeq(this);
}
