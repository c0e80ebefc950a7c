/*
 * Holds one table of getter functions and forwards each manager lookup to it, answering null while
 * the wanted getter is unset.
 */
#include "app/actions/action_roots.h"

#include "app/actions/action_mgr.h"
#include "app/actions/dialogue_mgr.h"

namespace {

ActionRoots gRoots;

} // namespace

void SetActionRoots(const ActionRoots& roots) {
    gRoots = roots;
}

ActionMgr* GetActionMgr() {
    return gRoots.actionMgr != nullptr ? gRoots.actionMgr() : nullptr;
}

DialogueMgr* GetDialogueMgr() {
    return gRoots.dialogueMgr != nullptr ? gRoots.dialogueMgr() : nullptr;
}
