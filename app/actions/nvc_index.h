#pragma once
// The noun-verb-case index of a stage: noun nodes in ascending noun id, each with its verb
// nodes in ascending verb id, each with its case nodes in the order they are tried
// (priority down, then case id up). The index owns every node.

#include "app/actions/made_nouns.h"
#include "app/actions/nvc_action.h"
#include "app/actions/stage_node_memory.h"
#include "engine/core/runtime_class.h"

#include <unordered_map>
#include <unordered_set>

class ActionData;

class CaseNode {
    G_DECLARE_RUNTIME_CLASS()

public:
    CaseNode();
    CaseNode(int noun, int verb, int caseId, const NVCActionBody& body, int priority);
    ~CaseNode();
    CaseNode(const CaseNode&) = delete;
    CaseNode& operator=(const CaseNode&) = delete;
    static void* operator new(std::size_t bytes) { return stage_nodes::Allocate(bytes); }
    static void operator delete(void* node, std::size_t bytes) noexcept {
        stage_nodes::Release(node, bytes);
    }

    // The node's action with its noun, verb and case.
    void Fill(NVCAction& action) const;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    int mNoun = 0;
    int mVerb = 0;
    int mCase = 0;
    NVCActionBody mAct;
    int mPri = -1;
    CaseNode* mpNext = nullptr;
};

class VerbNode {
    G_DECLARE_RUNTIME_CLASS()

public:
    VerbNode();
    VerbNode(int noun, int verb);
    ~VerbNode();
    VerbNode(const VerbNode&) = delete;
    VerbNode& operator=(const VerbNode&) = delete;
    static void* operator new(std::size_t bytes) { return stage_nodes::Allocate(bytes); }
    static void operator delete(void* node, std::size_t bytes) noexcept {
        stage_nodes::Release(node, bytes);
    }

    void AddCase(int noun, int caseId, const NVCActionBody& body);
    bool HasValidCase() const;
    bool FirstValidCase(NVCAction& action) const;
    bool FindGivenCase(int caseId, NVCAction& action) const;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    int mNoun = 0;
    int mVerb = 0;
    CaseNode* mpCaseList = nullptr;
    VerbNode* mpNext = nullptr;
};

class NounNode {
    G_DECLARE_RUNTIME_CLASS()

public:
    NounNode();
    explicit NounNode(int noun);
    ~NounNode();
    NounNode(const NounNode&) = delete;
    NounNode& operator=(const NounNode&) = delete;
    static void* operator new(std::size_t bytes) { return stage_nodes::Allocate(bytes); }
    static void operator delete(void* node, std::size_t bytes) noexcept {
        stage_nodes::Release(node, bytes);
    }

    void AddVerbCase(int noun, int verb, int caseId, const NVCActionBody& body);
    VerbNode* FindVerb(int verb) const;
    bool FindVerbCase(int verb, NVCAction& action) const;
    bool FindGivenCase(int verb, int caseId, NVCAction& action) const;
    // Verb iteration over mLatestVerb: every verb, or only those with a case that holds.
    void ResetVerbIteration() { mLatestVerb = 0; }
    int NextVerb();
    bool NextValidCase(NVCAction& action);
    int NextValidVerb();
    static bool PersistMembers(void* object, GPersistState& state, int version);

    int mNoun = 0;
    VerbNode* mpVerbList = nullptr;
    NounNode* mpNext = nullptr;
    int mLatestVerb = 0;

private:
    // The node after the one of mLatestVerb, the first with mLatestVerb 0.
    VerbNode* AfterLatest() const;
};

class NVCIndex {
    G_DECLARE_RUNTIME_CLASS()

public:
    // An absent action data gives an empty index.
    explicit NVCIndex(ActionData* data = nullptr);
    ~NVCIndex();
    NVCIndex(const NVCIndex&) = delete;
    NVCIndex& operator=(const NVCIndex&) = delete;

    NounNode* FindNode(int noun) const;
    void Insert(int key, int noun, int verb, int caseId, const NVCActionBody& body);
    NounNode* GetFirst() const { return mpNounList; }

    // After a load: true when every chain is in order and ends. A cycle, a node reached
    // twice or a key out of order or repeated is refused: the chain is cut before it.
    bool CheckLoaded();

    static bool PersistMembers(void* object, GPersistState& state, int version);
    // Once a load has read every node: the indexes it read are checked, and each one that had
    // to be cut is reported through the load; then a noun object whose node no index holds
    // (a crafted save's, whose chains nothing checked) loses it, also reported. A load that
    // reads an index or a noun object runs it.
    static void CheckReadIndexes(GPersistState& state);

private:
    void DeleteAll();

    NounNode* mpNounList = nullptr;
    // The nodes made by Insert, by noun, so that building does not walk the list per action: a
    // new noun's node goes in after the made node of the next smaller noun (every node before a
    // made one has a smaller noun, whatever else the list holds).
    MadeNouns mMade;
    // Whether every node of the list is a made one (no load has given the index its list), so
    // that FindNode can answer from mMade.
    bool mOnlyMade = true;
    // Nodes cut from a refused save, deleted with the index.
    std::unordered_set<void*> mCutNouns, mCutVerbs, mCutCases;
    // Read by a load whose nodes are not all read yet.
    bool mUnchecked = false;
};
