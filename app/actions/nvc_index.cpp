#include "app/actions/nvc_index.h"

#include "app/actions/action_data.h"
#include "app/actions/action_host.h"
#include "app/actions/case_table.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

void* CreateCaseNode() {
    return new CaseNode;
}
void* CreateVerbNode() {
    return new VerbNode;
}
void* CreateNounNode() {
    return new NounNode;
}
void* CreateIndex() {
    return new NVCIndex;
}

bool Holds(const CaseNode& c) {
    return GetActionHost().EvaluateCase(c.mNoun, c.mVerb, c.mCase);
}

// Whether case node a is tried before b.
bool TriedBefore(const CaseNode& a, const CaseNode& b) {
    return a.mPri > b.mPri || (a.mPri == b.mPri && a.mCase < b.mCase);
}

// Walks a loaded chain; cuts it at the first node seen before or out of order, so every
// chain ends. True when nothing had to be cut.
template <class Node, class Ordered>
bool CutChain(Node*& head, Node* Node::*next, std::unordered_set<void*>& seen,
              std::unordered_set<void*>& cut, Ordered ordered) {
    Node** link = &head;
    Node* previous = nullptr;
    while (*link != nullptr) {
        Node* node = *link;
        if (seen.count(node) != 0) {
            *link = nullptr;
            return false;
        }
        if (previous != nullptr && !ordered(*previous, *node)) {
            // The refused tail is kept aside, to be deleted with the index.
            for (Node* n = node; n != nullptr && seen.count(n) == 0 && cut.insert(n).second;
                 n = n->*next) {
            }
            *link = nullptr;
            return false;
        }
        seen.insert(node);
        previous = node;
        link = &(node->*next);
    }
    return true;
}

} // namespace

GRuntimeClass CaseNode::sRuntimeClass("CaseNode", 1, sizeof(CaseNode), GRuntimeClass::kDefaultOrder,
                                      &CreateCaseNode, &CaseNode::PersistMembers, nullptr, 0,
                                      nullptr, &DeleteInstance<CaseNode>);
GRuntimeClass VerbNode::sRuntimeClass("VerbNode", 1, sizeof(VerbNode), GRuntimeClass::kDefaultOrder,
                                      &CreateVerbNode, &VerbNode::PersistMembers, nullptr, 0,
                                      nullptr, &DeleteInstance<VerbNode>);
GRuntimeClass NounNode::sRuntimeClass("NounNode", 1, sizeof(NounNode), GRuntimeClass::kDefaultOrder,
                                      &CreateNounNode, &NounNode::PersistMembers, nullptr, 0,
                                      nullptr, &DeleteInstance<NounNode>);
GRuntimeClass NVCIndex::sRuntimeClass("NVCIndex", 1, sizeof(NVCIndex), GRuntimeClass::kDefaultOrder,
                                      &CreateIndex, &NVCIndex::PersistMembers, nullptr, 0, nullptr,
                                      &DeleteInstance<NVCIndex>);

// ---- CaseNode ----

CaseNode::CaseNode() {
    sRuntimeClass.AddInstance(this);
}

CaseNode::CaseNode(int noun, int verb, int caseId, const NVCActionBody& body, int priority)
    : mNoun(noun), mVerb(verb), mCase(caseId), mAct(body), mPri(priority) {
    sRuntimeClass.AddInstance(this);
}

CaseNode::~CaseNode() {
    sRuntimeClass.RemoveInstance(this);
}

void CaseNode::Fill(NVCAction& action) const {
    action.mNoun = mNoun;
    action.mVerb = mVerb;
    action.mCase = mCase;
    action.mBody = mAct;
}

bool CaseNode::PersistMembers(void* object, GPersistState& s, int) {
    auto* n = static_cast<CaseNode*>(object);
    bool ok = s.PersistNounAsText("mNoun", n->mNoun, 0);
    ok = s.PersistVerbAsText("mVerb", n->mVerb, 0) && ok;
    ok = s.PersistCaseAsText("mCase", n->mCase, 0) && ok;
    {
        GPersistScope scope(s, "mAct", GPersistScope::kMember);
        ok = n->mAct.PersistFields(s) && ok;
    }
    ok = PersistInt(s, "mPri", n->mPri, -1) && ok;
    ok = PersistPointer(s, "mpNext", n->mpNext) && ok;
    return ok;
}

// ---- VerbNode ----

VerbNode::VerbNode() {
    sRuntimeClass.AddInstance(this);
}

VerbNode::VerbNode(int noun, int verb) : mNoun(noun), mVerb(verb) {
    sRuntimeClass.AddInstance(this);
}

VerbNode::~VerbNode() {
    sRuntimeClass.RemoveInstance(this);
}

void VerbNode::AddCase(int noun, int caseId, const NVCActionBody& body) {
    const int priority = GetCasePriority(caseId);
    CaseNode** link = &mpCaseList;
    while (*link != nullptr &&
           ((*link)->mPri > priority || ((*link)->mPri == priority && (*link)->mCase < caseId)))
        link = &(*link)->mpNext;
    if (*link != nullptr && (*link)->mCase == caseId && (*link)->mPri == priority) {
        // The first action that is not a generated default wins.
        if ((*link)->mAct.isDefault)
            (*link)->mAct = body;
        return;
    }
    auto* node = new CaseNode(noun, mVerb, caseId, body, priority);
    node->mpNext = *link;
    *link = node;
}

bool VerbNode::HasValidCase() const {
    for (const CaseNode* c = mpCaseList; c != nullptr; c = c->mpNext)
        if (Holds(*c))
            return true;
    return false;
}

bool VerbNode::FirstValidCase(NVCAction& action) const {
    for (const CaseNode* c = mpCaseList; c != nullptr; c = c->mpNext) {
        if (Holds(*c)) {
            c->Fill(action);
            return true;
        }
    }
    return false;
}

bool VerbNode::FindGivenCase(int caseId, NVCAction& action) const {
    for (const CaseNode* c = mpCaseList; c != nullptr; c = c->mpNext) {
        if (c->mCase == caseId) {
            c->Fill(action);
            return true;
        }
    }
    return false;
}

bool VerbNode::PersistMembers(void* object, GPersistState& s, int) {
    auto* n = static_cast<VerbNode*>(object);
    bool ok = s.PersistNounAsText("mNoun", n->mNoun, 0);
    ok = s.PersistVerbAsText("mVerb", n->mVerb, 0) && ok;
    ok = PersistPointer(s, "mpCaseList", n->mpCaseList) && ok;
    ok = PersistPointer(s, "mpNext", n->mpNext) && ok;
    return ok;
}

// ---- NounNode ----

NounNode::NounNode() {
    sRuntimeClass.AddInstance(this);
}

NounNode::NounNode(int noun) : mNoun(noun) {
    sRuntimeClass.AddInstance(this);
}

NounNode::~NounNode() {
    sRuntimeClass.RemoveInstance(this);
}

void NounNode::AddVerbCase(int noun, int verb, int caseId, const NVCActionBody& body) {
    VerbNode** link = &mpVerbList;
    while (*link != nullptr && (*link)->mVerb < verb)
        link = &(*link)->mpNext;
    if (*link != nullptr && (*link)->mVerb == verb) {
        (*link)->AddCase(noun, caseId, body);
        return;
    }
    auto* node = new VerbNode(noun, verb);
    node->AddCase(noun, caseId, body);
    node->mpNext = *link;
    *link = node;
}

VerbNode* NounNode::FindVerb(int verb) const {
    for (VerbNode* v = mpVerbList; v != nullptr; v = v->mpNext)
        if (v->mVerb == verb)
            return v;
    return nullptr;
}

bool NounNode::FindVerbCase(int verb, NVCAction& action) const {
    const VerbNode* v = FindVerb(verb);
    return v != nullptr && v->FirstValidCase(action);
}

bool NounNode::FindGivenCase(int verb, int caseId, NVCAction& action) const {
    const VerbNode* v = FindVerb(verb);
    return v != nullptr && v->FindGivenCase(caseId, action);
}

VerbNode* NounNode::AfterLatest() const {
    if (mLatestVerb == 0)
        return mpVerbList;
    const VerbNode* latest = FindVerb(mLatestVerb);
    return latest != nullptr ? latest->mpNext : nullptr;
}

int NounNode::NextVerb() {
    VerbNode* v = AfterLatest();
    if (v == nullptr)
        return 0;
    mLatestVerb = v->mVerb;
    return mLatestVerb;
}

bool NounNode::NextValidCase(NVCAction& action) {
    if (mLatestVerb == 0) {
        if (mpVerbList == nullptr)
            return false;
        mLatestVerb = mpVerbList->mVerb;
        if (mpVerbList->FirstValidCase(action))
            return true;
    }
    for (VerbNode* v = AfterLatest(); v != nullptr; v = v->mpNext) {
        if (v->FirstValidCase(action)) {
            mLatestVerb = v->mVerb;
            return true;
        }
    }
    return false;
}

int NounNode::NextValidVerb() {
    NVCAction action;
    return NextValidCase(action) ? action.mVerb : 0;
}

bool NounNode::PersistMembers(void* object, GPersistState& s, int) {
    auto* n = static_cast<NounNode*>(object);
    bool ok = s.PersistNounAsText("mNoun", n->mNoun, 0);
    ok = PersistPointer(s, "mpVerbList", n->mpVerbList) && ok;
    ok = PersistPointer(s, "mpNext", n->mpNext) && ok;
    ok = s.PersistVerbAsText("mLatestVerb", n->mLatestVerb, 0) && ok;
    return ok;
}

// ---- NVCIndex ----

NVCIndex::NVCIndex(ActionData* data) {
    sRuntimeClass.AddInstance(this);
    if (data == nullptr)
        return;
    data->Rewind();
    // The actions are read in place: a copy of each body on the way was two strings an action.
    for (const NVCAction* action = data->GetCurrent(); action != nullptr && action->mNoun != 0;
         data->Next(), action = data->GetCurrent()) {
        const NVCActionBody& body = action->mBody;
        const int noun = action->mNoun;
        const int verb = action->mVerb;
        const int caseId = action->mCase;
        Insert(noun, noun, verb, caseId, body);
        // A generated INSPECT of a group is no action of its members.
        if (verb == 108 && body.isDefault)
            continue;
        NounTable::MemberIterator members(noun);
        for (int member = members.NextMember(); member != 0; member = members.NextMember())
            Insert(member, noun, verb, caseId, body);
    }
}

NVCIndex::~NVCIndex() {
    DeleteAll();
    sRuntimeClass.RemoveInstance(this);
}

namespace {

// Takes every node of a chain into `out`, unlinking each as it goes: a chain that comes back
// on itself, or runs into a node another chain reached first, ends at the first node already
// taken (whose link is gone by then), so no link is followed twice.
template <class Node> void TakeChain(Node* node, Node* Node::*next, std::vector<Node*>& out) {
    while (node != nullptr) {
        out.push_back(node);
        node = std::exchange(node->*next, nullptr);
    }
}

// Each node once, however many chains reached it.
template <class Node> void Deduplicate(std::vector<Node*>& nodes) {
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

// Empties the list; its room too when that is more than `kept`.
template <class Node> void Release(std::vector<Node*>& nodes, std::size_t kept) {
    nodes.clear();
    if (nodes.capacity() > kept)
        std::vector<Node*>().swap(nodes);
}

// Kept from one teardown to the next: grown from empty, the lists of a stage's thousands of
// nodes were a dozen allocations, the larger ones each a sweep of the allocator's bins. Never
// destroyed: a stage its owner lets go at the program's exit, after the thread's and the
// statics' destructors have run, still finds them. Main thread only, as every index is.
struct TeardownLists {
    std::vector<NounNode*> nouns;
    std::vector<VerbNode*> verbs;
    std::vector<CaseNode*> cases;
};

TeardownLists& KeptTeardownLists() {
    static TeardownLists* const lists = new TeardownLists;
    return *lists;
}

template <class Node> void AddCut(std::unordered_set<void*>& cut, std::vector<Node*>& nodes) {
    for (void* p : cut)
        nodes.push_back(static_cast<Node*>(p));
    cut.clear();
}

} // namespace

// Every node reachable from the head and every node cut from a refused save, once each,
// whatever the chains look like. The teardown of every stage runs it, so it keeps to vectors.
void NVCIndex::DeleteAll() {
    mMade.Clear();
    TeardownLists& lists = KeptTeardownLists();
    std::vector<NounNode*>& nouns = lists.nouns;
    std::vector<VerbNode*>& verbs = lists.verbs;
    std::vector<CaseNode*>& cases = lists.cases;
    nouns.clear();
    verbs.clear();
    cases.clear();
    TakeChain(std::exchange(mpNounList, nullptr), &NounNode::mpNext, nouns);
    AddCut(mCutNouns, nouns);
    Deduplicate(nouns);
    for (NounNode* n : nouns)
        TakeChain(std::exchange(n->mpVerbList, nullptr), &VerbNode::mpNext, verbs);
    AddCut(mCutVerbs, verbs);
    Deduplicate(verbs);
    for (VerbNode* v : verbs)
        TakeChain(std::exchange(v->mpCaseList, nullptr), &CaseNode::mpNext, cases);
    AddCut(mCutCases, cases);
    Deduplicate(cases);
    for (CaseNode* c : cases)
        delete c;
    for (VerbNode* v : verbs)
        delete v;
    for (NounNode* n : nouns)
        delete n;
    // What a crafted save's index of millions of nodes needed is not kept.
    constexpr std::size_t kKept = 1 << 16;
    Release(nouns, kKept);
    Release(verbs, kKept);
    Release(cases, kKept);
}

NounNode* NVCIndex::FindNode(int noun) const {
    if (mOnlyMade)
        return mMade.Find(noun);
    for (NounNode* n = mpNounList; n != nullptr && n->mNoun <= noun; n = n->mpNext)
        if (n->mNoun == noun)
            return n;
    return nullptr;
}

void NVCIndex::Insert(int key, int noun, int verb, int caseId, const NVCActionBody& body) {
    if (NounNode* made = mMade.Find(key)) {
        made->AddVerbCase(noun, verb, caseId, body);
        return;
    }
    NounNode* before = mMade.Before(key);
    NounNode** link = before != nullptr ? &before->mpNext : &mpNounList;
    while (*link != nullptr && (*link)->mNoun < key)
        link = &(*link)->mpNext;
    if (*link != nullptr && (*link)->mNoun == key) {
        (*link)->AddVerbCase(noun, verb, caseId, body);
        return;
    }
    auto* node = new NounNode(key);
    node->AddVerbCase(noun, verb, caseId, body);
    node->mpNext = *link;
    *link = node;
    mMade.Add(key, node);
}

bool NVCIndex::CheckLoaded() {
    std::unordered_set<void*> seenNouns, seenVerbs, seenCases;
    bool sound = CutChain(mpNounList, &NounNode::mpNext, seenNouns, mCutNouns,
                          [](const NounNode& a, const NounNode& b) { return a.mNoun < b.mNoun; });
    for (NounNode* n = mpNounList; n != nullptr; n = n->mpNext) {
        sound = CutChain(n->mpVerbList, &VerbNode::mpNext, seenVerbs, mCutVerbs,
                         [](const VerbNode& a, const VerbNode& b) { return a.mVerb < b.mVerb; }) &&
                sound;
        for (VerbNode* v = n->mpVerbList; v != nullptr; v = v->mpNext)
            sound =
                CutChain(v->mpCaseList, &CaseNode::mpNext, seenCases, mCutCases,
                         [](const CaseNode& a, const CaseNode& b) { return TriedBefore(a, b); }) &&
                sound;
    }
    return sound;
}

bool NVCIndex::PersistMembers(void* object, GPersistState& s, int) {
    auto* index = static_cast<NVCIndex*>(object);
    GPersistScope scope(s, "mpIndex", GPersistScope::kMember);
    const bool ok = PersistPointer(s, "mpNounList", index->mpNounList);
    // A chain is judged once every node is read: a node read later may close a loop, which
    // would leave FindNode and every walk of the stage's nouns without an end.
    if (GPersistLoader* loader = s.IsSaving() ? nullptr : s.GetLoader()) {
        index->mUnchecked = true;
        index->mOnlyMade = false;
        loader->RunAfterRead(&NVCIndex::CheckReadIndexes);
    }
    return ok;
}

void NVCIndex::CheckReadIndexes(GPersistState& s) {
    std::unordered_set<const NounNode*> indexed;
    for (const auto& [address, record] : sRuntimeClass.GetInstances()) {
        auto* index = static_cast<NVCIndex*>(const_cast<void*>(address));
        if (std::exchange(index->mUnchecked, false) && !index->CheckLoaded())
            s.Report(GPersistState::kBadFileFormat,
                     "NVCIndex: a chain of nodes that loops, repeats a node or breaks its order "
                     "is cut");
        // The chain now ends, so the walk does.
        for (const NounNode* n = index->mpNounList; n != nullptr; n = n->mpNext)
            indexed.insert(n);
    }
    if (NounObject::DropNodesOutside(indexed) > 0)
        s.Report(GPersistState::kBadFileFormat,
                 "NounObject: a noun whose node no index holds is left without actions");
}
