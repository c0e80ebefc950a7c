/*
 * Saves and loads noun-verb-case actions and case conditions field by field, under the fields'
 * names. Persist opens a scope that lasts until it returns, and the body's fields go straight into
 * it.
 */
#include "app/actions/nvc_action.h"

#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

bool NVCActionBody::PersistFields(GPersistState& s) {
    bool ok = PersistString(s, "egoTarget", egoTarget, "");
    // The call stands before "&& ok", so a failed field does not keep the later ones from being
    // persisted.
    ok = s.PersistApproachTypeAsText("egoApproach", egoApproach, ApproachType_NoApproach) && ok;
    ok = PersistString(s, "action", action, "") && ok;
    ok = s.PersistNounAsText("talker", talker, 0) && ok;
    ok = PersistBool(s, "isDefault", isDefault, false) && ok;
    return ok;
}

bool NVCAction::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = s.PersistNounAsText("mNoun", mNoun, 0);
    ok = s.PersistVerbAsText("mVerb", mVerb, 0) && ok;
    ok = s.PersistCaseAsText("mCase", mCase, 0) && ok;
    ok = mBody.PersistFields(s) && ok;
    ok = PersistBool(s, "mAllowEasySkip", mAllowEasySkip, false) && ok;
    return ok;
}

bool CaseLogic::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = s.PersistCaseAsText("mCase", mCase, 0);
    ok = PersistString(s, "evalString", evalString, "") && ok;
    return ok;
}
