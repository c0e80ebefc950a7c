#include "engine/core/event_handler.h"

namespace {
GRuntimeClass* const kBases[] = {&BroadcastTarget::sRuntimeClass};
} // namespace

GRuntimeClass EventHandler::sRuntimeClass("EventHandler", 1, sizeof(EventHandler),
                                          GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                          1, kBases);

EventHandler::EventHandler() {
    sRuntimeClass.AddInstance(this);
}
EventHandler::EventHandler(LoadPath path) : BroadcastTarget(path) {
    sRuntimeClass.AddInstance(this);
}
EventHandler::~EventHandler() {
    sRuntimeClass.RemoveInstance(this);
}

int EventHandler::OnLButtonDown(GPoint, int) {
    return 0;
}
int EventHandler::OnMButtonDown(GPoint, int) {
    return 0;
}
int EventHandler::OnRButtonDown(GPoint, int) {
    return 0;
}
int EventHandler::OnMouseOver(GPoint, int) {
    return 0;
}
int EventHandler::OnLButtonUp(GPoint, int) {
    return 0;
}
int EventHandler::OnMButtonUp(GPoint, int) {
    return 0;
}
int EventHandler::OnRButtonUp(GPoint, int) {
    return 0;
}
int EventHandler::OnPollKeys() {
    return 0;
}
int EventHandler::OnKeyDown(int, int) {
    return 0;
}
int EventHandler::OnKeyUp(int, int) {
    return 0;
}
int EventHandler::OnChar(int, int) {
    return 0;
}
int EventHandler::OnClick(GPoint, int) {
    return 0;
}
int EventHandler::OnRightClick(GPoint, int) {
    return 0;
}
int EventHandler::OnMouseMove(GPoint, int) {
    return 0;
}
int EventHandler::OnDragStart(GPoint, int) {
    return 0;
}
int EventHandler::OnDrag(GPoint, int) {
    return 0;
}
int EventHandler::OnDragEnd(GPoint, int) {
    return 0;
}
