/*
 * Answers for the action system until the game installs its host: each default does nothing or
 * returns false, zero or empty. The calls that take an object pass on to the noun-only ones.
 */
#include "app/actions/action_host.h"

#include "engine/core/hook_slot.h"

bool ActionHost::EvaluateCase(int, int, int) {
    return false;
}
std::string ActionHost::GetInspectTarget() {
    return {};
}
int ActionHost::GetTimeBlock() {
    return 0;
}
void ActionHost::PreloadSprite(const std::string&) {}
bool ActionHost::HasValidCase(int, int) {
    return false;
}
bool ActionHost::CanStartAction() {
    return false;
}
void ActionHost::ExecuteAction(int, int) {}
void ActionHost::WalkEgoTo(const GVector3&) {}
void ActionHost::OpenVerbChooser(int, GPoint) {}
// Dispatches virtually, so a host that overrides just ExecuteAction still receives clicks made on
// an object.
void ActionHost::ExecuteClickAction(int noun, int verb, NounObject*) {
    ExecuteAction(noun, verb);
}
void ActionHost::OpenVerbChooserOn(NounObject*, int noun, GPoint point) {
    OpenVerbChooser(noun, point);
}
bool ActionHost::IsVerbChooserOpen() {
    return false;
}
void ActionHost::PushNouns(NounList*) {}
void ActionHost::PopNouns(NounList*) {}

ActionHost& GetActionHost() {
    return HookSlot<ActionHost>::Get();
}

void SetActionHost(ActionHost* host) {
    HookSlot<ActionHost>::Install(host);
}
