#pragma once
// Everything loaded for one location in one time block: the noun list, the noun-verb-case
// actions and their index, the scene description and the scene itself. The stage manager
// makes one per change of place and deletes it at the next; while it exists it is the
// current stage.
#include "engine/core/runtime_class.h"

#include <deque>
#include <string>

class ActionData;
class Inset;
class InsetData;
class ConversationMgr;
class NounList;
class NVCIndex;
class Scene;
class SifConditions;
class SifData;

class Stage {
    G_DECLARE_RUNTIME_CLASS()

public:
    Stage();
    // Builds the stage; missing scene, inset and action files leave their parts empty.
    Stage(int location, int timeBlock, const SifConditions* conditions = nullptr);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    const std::string& GetFloorName() const;
    Scene* GetScene() const { return mScene; }
    // Shows the inset of that declared name (case ignored) on the inset layer, replacing a
    // shown one; false when the stage has none of that name.
    bool ShowInset(const std::string& name);
    // False when no inset is shown.
    bool HideInset();
    Inset* GetInset() const { return mInset; }

    static bool PersistMembers(void* object, GPersistState& state, int version);

    static Stage* mpCurrentStage;

    NounList* mNouns = nullptr;
    ActionData* mActions = nullptr;
    // The scene's conversations.
    ConversationMgr* mConversations = nullptr;
    SifData* mSifData = nullptr;
    NVCIndex* mNVCIndex = nullptr;
    Scene* mScene = nullptr;
    Inset* mInset = nullptr;
    std::deque<InsetData*> mInsetColl;

private:
    void Build(int location, int timeBlock, const SifConditions* conditions);
    void TearDown();
};
