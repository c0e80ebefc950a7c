/*
 * Keeps a stage's named objects and passes questions about their verbs and cases to the index node
 * attached to each. The list owns and deletes its objects, while the nodes are only pointed to.
 * Objects are added first and get their nodes later; without a node the queries answer false or 0.
 * Rewind, Next and the getters without a noun or name argument share one cursor. Loading replaces
 * the objects and keeps those the loader lets the list claim.
 */
#include "app/actions/noun_list.h"

#include "app/actions/action_host.h"
#include "app/actions/noun_table.h"
#include "app/actions/nvc_index.h"
#include "app/actions/verb_table.h"
#include "engine/core/string_utils.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/persist_graph.h"

#include <algorithm>
#include <climits>

namespace {
void* CreateNounObject() {
    return new NounObject;
}
void* CreateNounList() {
    return new NounList;
}
constexpr int kInspect = 108;
constexpr int kInspectUndo = 109;
} // namespace

GRuntimeClass NounObject::sRuntimeClass("NounObject", 1, sizeof(NounObject),
                                        GRuntimeClass::kDefaultOrder, &CreateNounObject,
                                        &NounObject::PersistMembers, nullptr, 0, nullptr,
                                        &DeleteInstance<NounObject>);
GRuntimeClass NounList::sRuntimeClass("NounList", 1, sizeof(NounList), GRuntimeClass::kDefaultOrder,
                                      &CreateNounList, &NounList::PersistMembers, nullptr, 0,
                                      nullptr, &DeleteInstance<NounList>);

// ---- NounObject ----

NounObject::NounObject() {
    // DropNodesOutside walks these instance records, so every constructor must add the object and
    // the destructor must remove it.
    sRuntimeClass.AddInstance(this);
}

NounObject::NounObject(int noun, const std::string& name, int defaultVerb)
    : mName(name), mNoun(noun), mDefaultVerb(defaultVerb) {
    sRuntimeClass.AddInstance(this);
}

NounObject::~NounObject() {
    sRuntimeClass.RemoveInstance(this);
}

void NounObject::SetNounNode(NounNode* node) {
    mMyScript = node;
    // This also holds for a verb settled by an earlier call: once a null node has made it INSPECT,
    // a later node is attached but the verb stays.
    if (mDefaultVerb != 0)
        return;
    if (node == nullptr) {
        mDefaultVerb = kInspect;
        return;
    }
    // The position of the walk lives in the node, so it is reset before counting and again
    // afterwards. A walk someone else had under way on this node starts over.
    node->ResetVerbIteration();
    const int first = node->NextVerb();
    // A second answer of 0 proves there is just one verb. A node with no verbs leaves the default
    // at 0, as one with several does.
    const bool one = first != 0 && node->NextVerb() == 0;
    node->ResetVerbIteration();
    if (one)
        mDefaultVerb = first;
}

int NounObject::GetDefaultVerb() const {
    // Decided anew at each call, because the inspect target can change; the stored verb stays
    // INSPECT.
    if (mDefaultVerb == kInspect && !mName.empty() &&
        EqualNoCase(GetActionHost().GetInspectTarget(), mName))
        return kInspectUndo;
    return mDefaultVerb;
}

bool NounObject::HasValidVerb() const {
    if (mMyScript == nullptr)
        return false;
    for (const VerbNode* v = mMyScript->mpVerbList; v != nullptr; v = v->mpNext)
        if (v->HasValidCase())
            return true;
    return false;
}

bool NounObject::HasValidTopic() const {
    if (mMyScript == nullptr)
        return false;
    const VerbTable& verbs = VerbTable::Get();
    // The topic test comes first, so the cases of other verbs are not evaluated.
    for (const VerbNode* v = mMyScript->mpVerbList; v != nullptr; v = v->mpNext)
        if (verbs.IsTopic(v->mVerb) && v->HasValidCase())
            return true;
    return false;
}

bool NounObject::HasValidCase(int verb) const {
    const VerbNode* v = mMyScript != nullptr ? mMyScript->FindVerb(verb) : nullptr;
    return v != nullptr && v->HasValidCase();
}

bool NounObject::FindCase(int verb, NVCAction& action) const {
    // Without a node the action is left as the caller passed it, so the result must be tested
    // before the action is used.
    return mMyScript != nullptr && mMyScript->FindVerbCase(verb, action);
}

bool NounObject::FindGivenCase(int verb, int caseId, NVCAction& action) const {
    return mMyScript != nullptr && mMyScript->FindGivenCase(verb, caseId, action);
}

void NounObject::ResetVerbIteration() {
    if (mMyScript != nullptr)
        mMyScript->ResetVerbIteration();
}

int NounObject::NextVerb() {
    // 0 ends the walk. Objects attached to the same node share its position, so their walks must
    // not be interleaved.
    return mMyScript != nullptr ? mMyScript->NextVerb() : 0;
}

bool NounObject::NextValidAction(NVCAction& action) {
    return mMyScript != nullptr && mMyScript->NextValidCase(action);
}

int NounObject::DropNodesOutside(const std::unordered_set<const NounNode*>& indexed) {
    int dropped = 0;
    // Covers the live noun objects of all lists. The node is compared by address and not read,
    // since its contents may be unchecked.
    for (const auto& [address, record] : sRuntimeClass.GetInstances()) {
        auto* o = static_cast<NounObject*>(const_cast<void*>(address));
        if (o->mMyScript != nullptr && !indexed.contains(o->mMyScript)) {
            o->mMyScript = nullptr;
            ++dropped;
        }
    }
    return dropped;
}

bool NounObject::PersistMembers(void* object, GPersistState& s, int) {
    auto* o = static_cast<NounObject*>(object);
    bool ok = PersistPointer(s, "mMyScript", o->mMyScript);
    // Judged with the indexes once every node is read.
    if (GPersistLoader* loader = s.IsSaving() ? nullptr : s.GetLoader())
        loader->RunAfterRead(&NVCIndex::CheckReadIndexes);
    // The call stands before "&& ok" so that this field is still read or written when an earlier
    // one failed; otherwise the fields after it would be skipped.
    ok = PersistString(s, "mName", o->mName, "") && ok;
    ok = s.PersistNounAsText("mNoun", o->mNoun, 0) && ok;
    ok = s.PersistVerbAsText("mDefaultVerb", o->mDefaultVerb, 0) && ok;
    return ok;
}

// ---- NounList ----

NounList::NounList() {
    sRuntimeClass.AddInstance(this);
}

NounList::~NounList() {
    for (NounObject* o : mNouns)
        delete o;
    sRuntimeClass.RemoveInstance(this);
}

int NounList::AddNounWithDefaultVerb(int noun, const std::string& name, int defaultVerb) {
    mNouns.push_back(new NounObject(noun, name, defaultVerb));
    // A noun in two groups makes three objects with one name. The noun's own object goes in first,
    // so among these it is the one a search by name finds.
    NounTable::GroupIterator groups(noun);
    for (int group = groups.NextGroup(); group != 0; group = groups.NextGroup())
        mNouns.push_back(new NounObject(group, name, defaultVerb));
    return noun;
}

int NounList::AddDynamicNoun(const std::string& name, int defaultVerb) {
    // Keeps the sum below within int. The first dynamic noun gets 1363 and the next 1364; the
    // counter is saved, so numbering goes on after a load.
    if (mLastNoun >= static_cast<uint32_t>(INT_MAX - NounTable::kDynamicBase))
        return 0;
    const int noun = NounTable::kDynamicBase + static_cast<int>(mLastNoun++);
    mNouns.push_back(new NounObject(noun, name, defaultVerb));
    return noun;
}

NounObject* NounList::FindObjectByName(const std::string& name) const {
    // Where objects share a name, the one added first is found.
    for (NounObject* o : mNouns)
        if (o != nullptr && EqualNoCase(o->GetName(), name))
            return o;
    return nullptr;
}

int NounList::FindNounId(const std::string& name) const {
    const NounObject* o = FindObjectByName(name);
    return o != nullptr ? o->GetNoun() : 0;
}

NounObject* NounList::GetObject(int noun) const {
    for (NounObject* o : mNouns)
        if (o != nullptr && o->GetNoun() == noun)
            return o;
    return nullptr;
}

NounObject* NounList::Current() const {
    // The cursor may stand one past the last object. Null then makes the getters answer 0 or an
    // empty name, and SetCurrentNounNode do nothing.
    return mCurrent < mNouns.size() ? mNouns[mCurrent] : nullptr;
}

bool NounList::Holds(const NounObject* object) const {
    return object != nullptr && std::find(mNouns.begin(), mNouns.end(), object) != mNouns.end();
}

void NounList::Next() {
    // Stops at the end position, so further calls change nothing.
    if (mCurrent < mNouns.size())
        ++mCurrent;
}

int NounList::GetNoun() const {
    const NounObject* o = Current();
    return o != nullptr ? o->GetNoun() : 0;
}

std::string NounList::GetName() const {
    const NounObject* o = Current();
    return o != nullptr ? o->GetName() : std::string();
}

int NounList::GetDefaultVerb() const {
    const NounObject* o = Current();
    return o != nullptr ? o->GetDefaultVerb() : 0;
}

void NounList::SetCurrentNounNode(NounNode* node) {
    if (NounObject* o = Current())
        o->SetNounNode(node);
}

void NounList::SetNounNodeForNoun(int noun, NounNode* node) {
    // Goes through the whole list, because a group can stand in it several times, once for each
    // member added.
    for (NounObject* o : mNouns)
        if (o != nullptr && o->GetNoun() == noun)
            o->SetNounNode(node);
}

bool NounList::PersistMembers(void* object, GPersistState& s, int) {
    auto* l = static_cast<NounList*>(object);
    bool ok = PersistUInt(s, "Current", l->mCurrent, 0);
    ok = PersistUInt(s, "LastNoun", l->mLastNoun, 0) && ok;
    if (!s.IsSaving()) {
        // The list holds the owning pointers, so the old objects must go before the loaded
        // sequence takes their place.
        for (NounObject* o : l->mNouns)
            delete o;
        l->mNouns.clear();
    }
    ok = PersistSequence(s, "vNounList", l->mNouns) && ok;
    if (!s.IsSaving()) {
        // A save may name one object twice, or one the load did not make: this list owns
        // only what it can claim.
        GPersistLoader* loader = s.GetLoader();
        // An entry that cannot be claimed is set to null, not deleted, as it may belong to another
        // owner. Keeping it would let the destructor delete an object twice.
        for (NounObject*& o : l->mNouns)
            if (o != nullptr && (loader == nullptr || !loader->Claim(o)))
                o = nullptr;
        std::erase(l->mNouns, nullptr);
        // Runs after the erase, which may have shortened the list: with two objects left, a saved
        // cursor of 3 becomes 2, the end position.
        if (l->mCurrent > l->mNouns.size())
            l->mCurrent = static_cast<uint32_t>(l->mNouns.size());
        // The limit itself is accepted: it is the counter of a list that has used up its ids, for
        // which AddDynamicNoun goes on returning 0.
        if (l->mLastNoun > static_cast<uint32_t>(INT_MAX - NounTable::kDynamicBase))
            l->mLastNoun = 0;
    }
    return ok;
}
