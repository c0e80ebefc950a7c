#pragma once
// Conversations: a named situation of a scene in which the ego talks with listeners. Setting one
// brings each listener out of what it was doing and gives it the conversation's talk and listen
// fidgets; ending it gives them their own back. Each stage has one ConversationMgr holding the
// conversations of its scene and at most one running Conversation.
#include "app/anim/sif_records.h"
#include "engine/core/notify.h"
#include "engine/core/string_utils.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ConversationData {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr std::size_t kMaxCameras = 6;

    ConversationData();
    explicit ConversationData(std::string label);
    ~ConversationData();

    // A seventh camera is ignored.
    void AddCamera(const SifDialogueCamera& camera);
    void AddListener(const SifListener& listener);

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::string mLabel;
    std::string mFinalCam;
    std::string mInitialCam;
    std::vector<SifDialogueCamera> mCameras;
    std::vector<SifListener> mListeners;
};

class Conversation : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    // The bit of a listener's turn code that marks a turn of entering.
    static constexpr unsigned kEnteringBit = 0x80000000u;
    // The state messages of a conversation entered and ended.
    static constexpr int kStateEntered = 5;
    static constexpr int kStateEnded = 6;

    explicit Conversation(ConversationData* data = nullptr);
    explicit Conversation(LoadPath path);
    ~Conversation() override;

    void Begin(const GNotification& notify);
    void End(const GNotification& notify);
    // A listener's turn has ended.
    void Notify(int code) override;

    bool IsEntering() const { return mbEntering; }

    static bool PersistMembers(void* object, GPersistState& state, int version);

    ConversationData* conData = nullptr;
    int mNotifyCount = 0;
    bool mbEntering = false;
    // A begin or end asked for while the turns of the other direction were outstanding: it is
    // carried out when they finish, and its caller hears then.
    bool mPending = false;
    GAutoNotification mPendingNotify;
    GAutoNotification mBeginNotify;
    GAutoNotification mEndNotify;

private:
    // Both directions: true when the request was kept for later or refused.
    bool DeferWhileTurning(const GNotification& notify, bool entering);
    void FinishEntering();
    // Deletes this conversation unless a begin was waiting.
    void FinishEnding();
};

class ConversationMgr {
    G_DECLARE_RUNTIME_CLASS()
    ConversationMgr();
    ~ConversationMgr();
    ConversationMgr(const ConversationMgr&) = delete;
    ConversationMgr& operator=(const ConversationMgr&) = delete;

    // The conversations of the scene description's dialogue cameras and listeners.
    void Load(const std::vector<SifDialogueCamera>& cameras,
              const std::vector<SifListener>& listeners);
    // The same lists of a scene description (anything holding mDlgCams and mListeners).
    template <class Description> void Load(const Description& sif) {
        Load(sif.mDlgCams, sif.mListeners);
    }
    // False (and the notification posted) while one runs or when the name is unknown.
    bool SetConversation(const std::string& name, const GNotification& notify);
    // Without a running conversation the notification is posted at once.
    void EndConversation(const GNotification& notify);
    Conversation* GetCurrent() const { return mCurrConv.get(); }
    void SetCurrent(Conversation* conversation);
    void ClearCurrent(Conversation* conversation);
    ConversationData* FindData(const std::string& name) const;
    bool HoldsData(const ConversationData* data) const;

    int GetDialogueCameraCount() const;
    // Appends the labels of the running conversation's cameras (else the script's) and returns
    // their number.
    int GetDialogueCameras(std::vector<std::string>& out) const;
    void AddDialogueCamera(const std::string& label);
    void ClearDialogueCameras() { mDialogueCameras.clear(); }

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::unique_ptr<Conversation> mCurrConv;
    std::map<std::string, std::unique_ptr<ConversationData>, NoCaseLess> mConvMap;
    std::vector<std::string> mDialogueCameras;
};
