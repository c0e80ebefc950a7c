// The dialogue manager's saved form: the next key, the language, the used topics, and the
// lines and runs playing, which go on after a load where their animations resume.
#include "app/actions/dialogue_mgr.h"
#include "app/actions/dialogue_world.h"
#include "app/actors/actor.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

bool DialogueKey::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = s.PersistNounAsText(scope.Name("n").c_str(), noun, 0);
    ok = s.PersistVerbAsText(scope.Name("v").c_str(), verb, 0) && ok;
    ok = s.PersistCaseAsText(scope.Name("c").c_str(), caseId, 0) && ok;
    return PersistBool(s, scope.Name("egoIsToby").c_str(), egoIsToby, false) && ok;
}

bool LinesPlayedRecord::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = s.PersistStringBuffer(scope.Name("licensePlate").c_str(), licensePlate.data(),
                                    static_cast<int>(licensePlate.size()));
    // Sixteen saved bytes need not end in a NUL: the plate is always read as terminated.
    licensePlate.back() = '\0';
    ok = PersistInt(s, scope.Name("current").c_str(), current, 0) && ok;
    return PersistUInt(s, scope.Name("lines").c_str(), lines, 0) && ok;
}

bool DialogueLine::PersistMembers(void* object, GPersistState& s, int) {
    auto* line = static_cast<DialogueLine*>(object);
    bool ok = PersistString(s, "mLine", line->mLine, "");
    // An actor that has gone since the line named it is no object to save.
    if (s.IsSaving() && line->mActor != nullptr &&
        Actor::sRuntimeClass.FindInstance(line->mActor) == nullptr)
        line->mActor = nullptr;
    ok = PersistPointer(s, "mActor", line->mActor) && ok;
    ok = s.PersistNounAsText("mNoun", line->mNoun, 0) && ok;
    ok = PersistBool(s, "mbDoFidgets", line->mbDoFidgets, true) && ok;
    ok = line->mExternalNotify.Persist(s, "mExternalNotify") && ok;
    ok = PersistInt(s, "mCaptionHandle", line->mCaptionHandle, 0) && ok;
    // The animator resumes the line's animation; the engine keeps one per name, so the key
    // finds the handle the stage's unload stops.
    if (!s.IsSaving())
        line->mAnimation = line->mLine.empty() ? 0 : GetDialogueWorld().FindLine(line->mLine);
    return ok;
}

bool DialogueSeq::PersistMembers(void* object, GPersistState& s, int) {
    auto* seq = static_cast<DialogueSeq*>(object);
    bool ok = PersistString(s, "mLine", seq->mLine, "");
    ok = PersistInt(s, "mLinesLeft", seq->mLinesLeft, 0) && ok;
    ok = PersistBool(s, "mbDoFidgets", seq->mbDoFidgets, true) && ok;
    ok = seq->mExternalNotify.Persist(s, "mExternalNotify") && ok;
    return ok;
}

namespace {

// The running lines or runs: the manager owns the ones a load brought back, once each, and
// they answer to it.
template <class T>
bool PersistRunning(GPersistState& s, const char* name, DialogueMgr& mgr,
                    std::deque<std::unique_ptr<T>>& queue) {
    std::vector<T*> held;
    for (const auto& entry : queue)
        held.push_back(entry.get());
    bool autoDelete = false;
    const bool ok = PersistOwningSequence(s, name, held, autoDelete);
    if (s.IsSaving())
        return ok;
    GPersistLoader* loader = s.GetLoader();
    for (T* entry : held)
        if (entry != nullptr && (loader == nullptr || loader->Claim(entry))) {
            entry->mMgr = &mgr;
            queue.emplace_back(entry);
        }
    return ok;
}

} // namespace

// Version 3 keeps the running lines and runs with their notifications: a line a stage timer
// or a background script started plays on after a load, and its caption times out. Version 2
// saves hold none.
bool DialogueMgr::PersistMembers(void* object, GPersistState& s, int version) {
    auto* d = static_cast<DialogueMgr*>(object);
    bool ok = PersistString(s, "mLine", d->mLine, "");
    int language = static_cast<unsigned char>(d->mLanguage);
    ok = PersistInt(s, "mLanguage", language, 'E') && ok;
    if (!s.IsSaving())
        d->mLanguage = language > 0 && language < 128 ? static_cast<char>(language) : 'E';
    ok = PersistString(s, "mCurrentConversation", d->mCurrentConversation, "") && ok;
    ok = PersistSequence(s, "mDialogueCams", d->mDialogueCams) && ok;
    ok = PersistSequence(s, "mListeners", d->mListeners) && ok;
    ok = d->mDlgKey.Persist(s, "mDlgKey") && ok;
    ok = PersistMap(s, "mLinesPlayed", d->mLinesPlayed) && ok;
    if (!s.IsSaving()) {
        // The running game's lines end with the state the load replaces, waking nobody.
        for (const auto& line : d->mLines)
            line->mExternalNotify.Clear();
        for (const auto& seq : d->mSeqs)
            seq->mExternalNotify.Clear();
        d->StopAll();
    }
    if (s.IsSaving() || version >= 3) {
        ok = PersistRunning(s, "mSeqs", *d, d->mSeqs) && ok;
        ok = PersistRunning(s, "mLines", *d, d->mLines) && ok;
    } else {
        std::vector<std::string> none;
        ok = PersistSequence(s, "mSeqs", none) && ok;
        none.clear();
        ok = PersistSequence(s, "mLines", none) && ok;
    }
    bool playing = d->mSequencePlaying;
    ok = PersistBool(s, "mSequencePlaying", playing, false) && ok;
    if (!s.IsSaving())
        d->mSequencePlaying = playing && !d->mSeqs.empty();
    return ok;
}
