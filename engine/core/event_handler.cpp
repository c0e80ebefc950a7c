/*
 * Ties EventHandler into the runtime class records and supplies its default input handlers. Both
 * constructors add the object to the class's instances and the destructor takes it out, so the two
 * stay paired whichever way an object is made. The handlers ignore their arguments, so a derived
 * class overrides just the events it wants.
 */
#include "engine/core/event_handler.h"

namespace {
// Only an address is stored, which is valid even before the base's static record is constructed.
GRuntimeClass* const kEventHandlerBases[] = {&BroadcastTarget::sRuntimeClass};
} // namespace

// The last number must match the length of kEventHandlerBases.
GRuntimeClass EventHandler::sRuntimeClass("EventHandler", 1, sizeof(EventHandler),
                                          GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                          1, kEventHandlerBases);

EventHandler::EventHandler() {
    sRuntimeClass.AddInstance(this);
}
EventHandler::EventHandler(LoadPath path) : BroadcastTarget(path) {
    sRuntimeClass.AddInstance(this);
}
// This body runs before the base destructor, so the object leaves this class's record first.
EventHandler::~EventHandler() {
    sRuntimeClass.RemoveInstance(this);
}

bool EventHandler::OnLButtonDown(GPoint) {
    return false;
}
bool EventHandler::OnMButtonDown(GPoint) {
    return false;
}
bool EventHandler::OnRButtonDown(GPoint) {
    return false;
}
bool EventHandler::OnMouseOver(GPoint) {
    return false;
}
bool EventHandler::OnLButtonUp(GPoint) {
    return false;
}
bool EventHandler::OnMButtonUp(GPoint) {
    return false;
}
bool EventHandler::OnRButtonUp(GPoint) {
    return false;
}
bool EventHandler::OnPollKeys() {
    return false;
}
bool EventHandler::OnKeyDown(int, int) {
    return false;
}
bool EventHandler::OnKeyUp(int, int) {
    return false;
}
bool EventHandler::OnChar(int, int) {
    return false;
}
bool EventHandler::OnClick(GPoint, int) {
    return false;
}
bool EventHandler::OnRightClick(GPoint, int) {
    return false;
}
bool EventHandler::OnMouseMove(GPoint, GPoint, int) {
    return false;
}
bool EventHandler::OnDragStart(GPoint, GPoint, int) {
    return false;
}
bool EventHandler::OnDrag(GPoint, GPoint, int) {
    return false;
}
bool EventHandler::OnDragEnd(GPoint, int) {
    return false;
}
