/*
 * Stages a dialogue: turns its listeners in and out, cuts the camera and tells the caller when
 * each phase is over. ConversationMgr keeps cameras and listeners by dialogue name and owns the
 * one current Conversation, which borrows its data from that map. Begin and End start a turn for
 * each listener whose actor is found and count them in mNotifyCount; Notify counts them down, and
 * the last one releases the caller's notification. A request for the opposite direction waits
 * until the turns under way are over. An ending with nothing waiting has the manager delete the
 * conversation.
 */
#include "app/actions/conversation.h"

#include "app/actions/dialogue_world.h"

namespace {

GRuntimeClass* const kConversationBases[] = {&GNotifyTarget::sRuntimeClass};

void Post(GNotification notify) {
    notify.Send();
}

// Packs the direction into one bit beside the noun, so that Notify can recover both from a single
// int. That bit is masked off the noun first, so a noun can't change the direction.
int TurnCode(int noun, bool entering) {
    const unsigned bits = static_cast<unsigned>(noun) & ~Conversation::kEnteringBit;
    return static_cast<int>(entering ? bits | Conversation::kEnteringBit : bits);
}

void* CreateConversationData() {
    return new ConversationData;
}

void* CreateConversation() {
    return new Conversation(GNotifyTarget::LoadPath{});
}

void* CreateConversationMgr() {
    return new ConversationMgr;
}

} // namespace

// ---- ConversationData ----

GRuntimeClass ConversationData::sRuntimeClass("ConversationData", 2, sizeof(ConversationData),
                                              GRuntimeClass::kDefaultOrder, &CreateConversationData,
                                              &ConversationData::PersistMembers, nullptr, 0,
                                              nullptr, &DeleteInstance<ConversationData>);

ConversationData::ConversationData() {
    sRuntimeClass.AddInstance(this);
}

ConversationData::ConversationData(std::string label) : mLabel(std::move(label)) {
    sRuntimeClass.AddInstance(this);
}

ConversationData::~ConversationData() {
    sRuntimeClass.RemoveInstance(this);
}

void ConversationData::AddCamera(const SifDialogueCamera& camera) {
    // A camera past the limit is dropped whole: its initial and final flags are not looked at
    // either. Among those kept, the last one flagged wins.
    if (mCameras.size() >= kMaxCameras)
        return;
    mCameras.push_back(camera);
    if (camera.final)
        mFinalCam = camera.label;
    if (camera.initial)
        mInitialCam = camera.label;
}

void ConversationData::AddListener(const SifListener& listener) {
    mListeners.push_back(listener);
}

// ---- Conversation ----

GRuntimeClass Conversation::sRuntimeClass("Conversation", 2, sizeof(Conversation),
                                          GRuntimeClass::kDefaultOrder, &CreateConversation,
                                          &Conversation::PersistMembers, nullptr, 1,
                                          kConversationBases, &DeleteInstance<Conversation>);

Conversation::Conversation(ConversationData* data) : conData(data) {
    sRuntimeClass.AddInstance(this);
}

Conversation::Conversation(LoadPath path) : GNotifyTarget(path) {
    sRuntimeClass.AddInstance(this);
}

Conversation::~Conversation() {
    sRuntimeClass.RemoveInstance(this);
}

// True means the request is dealt with here and the caller must return; false, with no turn
// outstanding, lets it go ahead. With two listeners still entering, a first End is stored, while
// another Begin or a second End has its notification posted at once.
bool Conversation::DeferWhileTurning(const GNotification& notify, bool entering) {
    if (mNotifyCount == 0)
        return false;
    if (mbEntering != entering && !mPending) {
        // The other direction is still under way: this request waits for it.
        mPending = true;
        GNotification taken = notify;
        mPendingNotify = GAutoNotification(taken);
        return true;
    }
    // The same direction again, or a second request while one waits: nothing to do.
    Post(notify);
    return true;
}

void Conversation::Begin(const GNotification& notify) {
    if (DeferWhileTurning(notify, true))
        return;
    DialogueWorld& world = GetDialogueWorld();
    mbEntering = true;
    GNotification taken = notify;
    mBeginNotify = GAutoNotification(taken);
    mNotifyCount = 0;
    if (conData == nullptr) {
        FinishEntering();
        return;
    }
    for (const SifListener& listener : conData->mListeners) {
        Actor* actor = world.FindActorByNoun(listener.actor);
        // An absent actor could not report back, so it is skipped before the count goes up.
        if (actor == nullptr)
            continue;
        // Each counted turn owes one notification. When PlayAnimation returns false it is posted
        // here instead, or the count would never reach zero and the phase would hang.
        ++mNotifyCount;
        const GNotification turn(this, TurnCode(listener.actor, true));
        if (listener.enter.empty())
            world.InterruptActor(actor, turn, true, true);
        else if (!world.PlayAnimation(listener.enter, turn))
            Post(turn);
    }
    // The opening view falls back to the final camera when no initial one is named; with neither,
    // the view is left alone.
    const std::string& camera =
        !conData->mInitialCam.empty() ? conData->mInitialCam : conData->mFinalCam;
    if (!camera.empty())
        world.CutToCameraAngle(camera);
    // Nobody was found to turn, so no Notify will come to finish the phase.
    if (mNotifyCount == 0)
        FinishEntering();
}

// Mirrors Begin, but prefers the final camera and cuts to it before the turns start. With no
// listener to wait for, the conversation may be deleted before this returns, so it must not be
// touched afterwards.
void Conversation::End(const GNotification& notify) {
    if (DeferWhileTurning(notify, false))
        return;
    DialogueWorld& world = GetDialogueWorld();
    mbEntering = false;
    GNotification taken = notify;
    mEndNotify = GAutoNotification(taken);
    mNotifyCount = 0;
    if (conData != nullptr) {
        const std::string& camera =
            !conData->mFinalCam.empty() ? conData->mFinalCam : conData->mInitialCam;
        if (!camera.empty())
            world.CutToCameraAngle(camera);
        for (const SifListener& listener : conData->mListeners) {
            Actor* actor = world.FindActorByNoun(listener.actor);
            if (actor == nullptr)
                continue;
            ++mNotifyCount;
            const GNotification turn(this, TurnCode(listener.actor, false));
            if (listener.exit.empty())
                world.InterruptActor(actor, turn, false, false);
            else if (!world.PlayAnimation(listener.exit, turn))
                Post(turn);
        }
    }
    if (mNotifyCount == 0)
        FinishEnding();
}

void Conversation::Notify(int code) {
    const bool entering = (static_cast<unsigned>(code) & kEnteringBit) != 0;
    const int noun = static_cast<int>(static_cast<unsigned>(code) & ~kEnteringBit);
    // A code from the other direction, or one arriving with nothing outstanding, is ignored;
    // counting it would end the current phase early.
    if (entering != mbEntering || mNotifyCount <= 0)
        return;
    --mNotifyCount;
    DialogueWorld& world = GetDialogueWorld();
    if (conData != nullptr) {
        // The actor is looked up afresh and may be gone by now. Its turn has already been counted
        // off, so the phase still finishes.
        Actor* actor = world.FindActorByNoun(noun);
        for (const SifListener& listener : conData->mListeners) {
            if (listener.actor != noun || actor == nullptr)
                continue;
            // Entering stores the listener's talk fidget under 2 and its listen fidget under 1,
            // skipping an empty one, then starts 1. Leaving restores both before starting 0.
            if (entering) {
                if (!listener.talk.empty())
                    world.SetFidget(actor, 2, listener.talk);
                if (!listener.listen.empty())
                    world.SetFidget(actor, 1, listener.listen);
                world.StartFidget(actor, 1);
            } else {
                world.RestoreFidget(actor, 2);
                world.RestoreFidget(actor, 1);
                world.StartFidget(actor, 0);
            }
        }
    }
    if (mNotifyCount > 0)
        return;
    if (entering)
        FinishEntering();
    else
        FinishEnding(); // may delete this conversation: nothing of it is touched afterwards
}

// Runs once no turn is outstanding, so the End made here for a waiting request isn't deferred
// again. That End may delete this conversation, so nothing may follow it. Clearing mPending first
// lets a Begin that arrives during the new turns wait in its place.
void Conversation::FinishEntering() {
    DialogueWorld& world = GetDialogueWorld();
    mBeginNotify.SendAndReset();
    world.SendStateMessage(kStateEntered);
    if (mPending) {
        mPending = false;
        GNotification waiting;
        mPendingNotify.Detach(waiting);
        End(waiting);
    }
}

void Conversation::FinishEnding() {
    DialogueWorld& world = GetDialogueWorld();
    mEndNotify.SendAndReset();
    world.SendStateMessage(kStateEnded);
    if (mPending) {
        // The conversation begins again at once: a chooser open over it stays, as closing it
        // would end the conversation anew.
        mPending = false;
        GNotification waiting;
        mPendingNotify.Detach(waiting);
        Begin(waiting);
        return;
    }
    // The conversation stops being current before the chooser closes: a chooser closing over
    // a current conversation ends it through the script a second time.
    if (ConversationMgr* conversations = world.GetConversations())
        conversations->ClearCurrent(this); // deletes this conversation
    // Goes through the local reference, since this object may already be gone.
    world.CloseVerbChooser();
}

// ---- ConversationMgr ----

GRuntimeClass ConversationMgr::sRuntimeClass("ConversationMgr", 3, sizeof(ConversationMgr),
                                             GRuntimeClass::kDefaultOrder, &CreateConversationMgr,
                                             &ConversationMgr::PersistMembers, nullptr, 0, nullptr,
                                             &DeleteInstance<ConversationMgr>);

ConversationMgr::ConversationMgr() {
    sRuntimeClass.AddInstance(this);
}

// The current conversation goes before the map, because its conData points into the map's entries.
ConversationMgr::~ConversationMgr() {
    mCurrConv.reset();
    mConvMap.clear();
    sRuntimeClass.RemoveInstance(this);
}

// The first mention of a dialogue, by camera or listener, creates its entry; later ones add to it.
// Loading the same lists twice therefore appends their listeners twice.
void ConversationMgr::Load(const std::vector<SifDialogueCamera>& cameras,
                           const std::vector<SifListener>& listeners) {
    auto find = [this](const std::string& name) -> ConversationData& {
        std::unique_ptr<ConversationData>& slot = mConvMap[name];
        if (slot == nullptr)
            slot = std::make_unique<ConversationData>(name);
        return *slot;
    };
    for (const SifDialogueCamera& camera : cameras)
        find(camera.dialogue).AddCamera(camera);
    for (const SifListener& listener : listeners)
        find(listener.dialogue).AddListener(listener);
}

ConversationData* ConversationMgr::FindData(const std::string& name) const {
    const auto found = mConvMap.find(name);
    return found != mConvMap.end() ? found->second.get() : nullptr;
}

bool ConversationMgr::SetConversation(const std::string& name, const GNotification& notify) {
    ConversationData* data = FindData(name);
    // A refused request still gets its notification, so a caller waiting on it isn't left hanging.
    if (mCurrConv != nullptr || data == nullptr) {
        Post(notify);
        return false;
    }
    // Made current before Begin, because EndConversation and ClearCurrent find the conversation
    // through mCurrConv alone.
    SetCurrent(new Conversation(data));
    mCurrConv->Begin(notify);
    return true;
}

void ConversationMgr::EndConversation(const GNotification& notify) {
    if (mCurrConv == nullptr) {
        Post(notify);
        return;
    }
    // The conversation stays current while its listeners turn away, so SetConversation refuses a
    // new one until that is over.
    mCurrConv->End(notify);
}

void ConversationMgr::SetCurrent(Conversation* conversation) {
    // Resetting the pointer to the object it already holds would delete that object and keep its
    // address.
    if (conversation == mCurrConv.get())
        return;
    mCurrConv.reset(conversation);
}

void ConversationMgr::ClearCurrent(Conversation* conversation) {
    // The comparison keeps a conversation that isn't the current one from removing the one that
    // is.
    if (conversation != nullptr && conversation == mCurrConv.get())
        SetCurrent(nullptr);
}

// Compares addresses and never reads through the pointer, so it can be asked about one that may be
// stale.
bool ConversationMgr::HoldsData(const ConversationData* data) const {
    for (const auto& [name, held] : mConvMap) {
        if (held.get() == data)
            return true;
    }
    return false;
}

// A current conversation with data answers even when it has no cameras: the result is then 0, not
// the size of the separate list.
int ConversationMgr::GetDialogueCameraCount() const {
    if (mCurrConv != nullptr && mCurrConv->conData != nullptr)
        return static_cast<int>(mCurrConv->conData->mCameras.size());
    return static_cast<int>(mDialogueCameras.size());
}

// Appends to the caller's list without clearing it and returns how many were added: a list of 2
// given 3 cameras ends with 5, and the result is 3.
int ConversationMgr::GetDialogueCameras(std::vector<std::string>& out) const {
    if (mCurrConv != nullptr && mCurrConv->conData != nullptr) {
        for (const SifDialogueCamera& camera : mCurrConv->conData->mCameras)
            out.push_back(camera.label);
        return static_cast<int>(mCurrConv->conData->mCameras.size());
    }
    out.insert(out.end(), mDialogueCameras.begin(), mDialogueCameras.end());
    return static_cast<int>(mDialogueCameras.size());
}

void ConversationMgr::AddDialogueCamera(const std::string& label) {
    // The separate list obeys the same limit as a dialogue's own; a label past it is dropped
    // silently.
    if (mDialogueCameras.size() < ConversationData::kMaxCameras)
        mDialogueCameras.push_back(label);
}
