// The dialogue manager's saved form: the next key, the language, the used topics. Running lines
// and runs are not kept: a load ends them (their animations belong to the state the load
// replaces), so the saved queues are always empty.
#include "app/actions/dialogue_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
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

bool DialogueMgr::PersistMembers(void* object, GPersistState& s, int) {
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
    if (!s.IsSaving())
        d->StopAll();
    std::vector<std::string> none;
    ok = PersistSequence(s, "mSeqs", none) && ok;
    none.clear();
    ok = PersistSequence(s, "mLines", none) && ok;
    bool playing = false;
    ok = PersistBool(s, "mSequencePlaying", playing, false) && ok;
    return ok;
}
