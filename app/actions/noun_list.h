#pragma once
// A stage's clickable things: one noun object per named scene object, actor, inset hot spot
// or inventory item, each attached to its noun's node of the index.

#include "app/actions/nvc_action.h"
#include "app/actions/stage_node_memory.h"
#include "engine/core/runtime_class.h"

#include <deque>
#include <string>
#include <unordered_set>

class NounNode;

class NounObject {
    G_DECLARE_RUNTIME_CLASS()

public:
    NounObject();
    NounObject(int noun, const std::string& name, int defaultVerb);
    ~NounObject();
    NounObject(const NounObject&) = delete;
    NounObject& operator=(const NounObject&) = delete;
    static void* operator new(std::size_t bytes) { return stage_nodes::Allocate(bytes); }
    static void operator delete(void* node, std::size_t bytes) noexcept {
        stage_nodes::Release(node, bytes);
    }

    // Attaches the node and settles the default verb: a given one stays; no node gives
    // INSPECT, a node of one verb that verb, of more verbs none.
    void SetNounNode(NounNode* node);
    // INSPECT_UNDO in place of INSPECT while the camera inspects this object.
    int GetDefaultVerb() const;
    bool HasActions() const { return mMyScript != nullptr; }
    bool HasValidVerb() const;
    bool HasValidTopic() const;
    bool HasValidCase(int verb) const;
    bool FindCase(int verb, NVCAction& action) const;
    bool FindGivenCase(int verb, int caseId, NVCAction& action) const;
    void ResetVerbIteration();
    int NextVerb();
    bool NextValidAction(NVCAction& action);

    int GetNoun() const { return mNoun; }
    const std::string& GetName() const { return mName; }
    NounNode* GetNounNode() const { return mMyScript; }

    static bool PersistMembers(void* object, GPersistState& state, int version);
    // After a load: every noun object whose node is not one of `indexed` loses it (its chains
    // were never checked, and a walk of a loop would not end). How many lost one.
    static int DropNodesOutside(const std::unordered_set<const NounNode*>& indexed);

private:
    NounNode* mMyScript = nullptr;
    std::string mName;
    int mNoun = 0;
    int mDefaultVerb = 0;
};

class NounList {
    G_DECLARE_RUNTIME_CLASS()

public:
    NounList();
    ~NounList();
    NounList(const NounList&) = delete;
    NounList& operator=(const NounList&) = delete;

    // Also one object per group that has the noun as a member.
    int AddNounWithDefaultVerb(int noun, const std::string& name, int defaultVerb);
    int AddNoun(int noun, const std::string& name) { return AddNounWithDefaultVerb(noun, name, 0); }
    // Ids 1363 + n in the order made; 0 when no id is left.
    int AddDynamicNoun(const std::string& name, int defaultVerb = 0);
    int FindNounId(const std::string& name) const;
    NounObject* FindObjectByName(const std::string& name) const;
    NounObject* GetObject(int noun) const;
    // Whether the object is one of this list's (compared by address, never read).
    bool Holds(const NounObject* object) const;

    void Rewind() { mCurrent = 0; }
    void Next();
    int GetNoun() const;
    std::string GetName() const;
    int GetDefaultVerb() const;
    void SetCurrentNounNode(NounNode* node);
    void SetNounNodeForNoun(int noun, NounNode* node);
    std::size_t GetCount() const { return mNouns.size(); }

    static bool PersistMembers(void* object, GPersistState& state, int version);

private:
    NounObject* Current() const;

    uint32_t mCurrent = 0;
    uint32_t mLastNoun = 0;
    std::deque<NounObject*> mNouns;
};
