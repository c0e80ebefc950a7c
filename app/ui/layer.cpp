/*
 * Runs a layer's private clock, its four border strips and its moves on and off the stack.
 * Deactivate notes the game time, Activate adds the gap since then to the delay, and HandleMessage
 * passes time messages on in the layer's own time. Stack calls go to the interface manager and do
 * nothing without one. CaptureBorders fills the strips from a screen picture, DrawBorders shows
 * them, and Activate discards them.
 */
#include "app/ui/layer.h"

#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "engine/core/game_clock.h"
#include "engine/core/region.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "platform/display/surface.h"

namespace {
GRuntimeClass* const kLayerBases[] = {&ParentControl::sRuntimeClass};
GRuntimeClass* const kBottomBases[] = {&Layer::sRuntimeClass};

void* MakeLayer() {
    return new Layer(BroadcastTarget::LoadPath{});
}

// Moves r so that its centre (integer halves of each side's sum) is the centre of `on`.
GRect CenteredOn(const GRect& r, const GRect& on) {
    // Integer halves drop the odd pixel: 0..5 centred on 0..10 moves by 5 - 2 = 3 to 3..8, while
    // 100..541 on 0..640 stays put because 641 / 2 is 320.
    const int cx = (on.left + on.right) / 2 - (r.left + r.right) / 2;
    const int cy = (on.top + on.bottom) / 2 - (r.top + r.bottom) / 2;
    return GRect(r.left + cx, r.top + cy, r.right + cx, r.bottom + cy);
}

bool IsZero(const GRect& r) {
    return r == GRect::kEmpty;
}
} // namespace

GRuntimeClass Layer::sRuntimeClass("Layer", 2, sizeof(Layer), GRuntimeClass::kDefaultOrder,
                                   &MakeLayer, &Layer::PersistMembers, nullptr, 1, kLayerBases,
                                   &DeleteInstance<Layer>);
GRuntimeClass PrivateBottomLayer::sRuntimeClass("PrivateBottomLayer", 1, sizeof(PrivateBottomLayer),
                                                GRuntimeClass::kDefaultOrder, nullptr, nullptr,
                                                nullptr, 1, kBottomBases);

// Tries the live screen surface, then a valid gCurrentScreenRect, then 640 by 480, so a caller
// gets a rectangle even without an engine.
GRect GetScreenRect() {
    if (GetEngine() != nullptr)
        if (const auto& screen = GetDisplayState().mScreen)
            return GRect(0, 0, screen->Width(), screen->Height());
    if (gCurrentScreenRect.IsValid())
        return gCurrentScreenRect;
    return GRect(0, 0, 640, 480);
}

// ---- Layer ----

Layer::Layer() : mSavedTime(EngineGameTime()) {
    sRuntimeClass.AddInstance(this);
}

Layer::Layer(const GRect& rect) : ParentControl(rect), mSavedTime(EngineGameTime()) {
    sRuntimeClass.AddInstance(this);
}

Layer::Layer(GPoint origin, std::uint32_t sprite)
    : ParentControl(origin, sprite), mSavedTime(EngineGameTime()) {
    sRuntimeClass.AddInstance(this);
}

Layer::Layer(LoadPath path) : ParentControl(path), mSavedTime(EngineGameTime()) {
    sRuntimeClass.AddInstance(this);
}

Layer::~Layer() {
    ClearBorders();
    sRuntimeClass.RemoveInstance(this);
}

void Layer::ClearBorders() {
    mLeft.Clear();
    mTop.Clear();
    mRight.Clear();
    mBottom.Clear();
}

// Created inactive at 1000 and activated at 1500, a layer has a delay of 500 and reads 1200 at
// 1700. Covered from 2000 to 2600 it stands at 1500, and the delay grows to 1100.
int Layer::GetTime(int gameTime) const {
    return (mIsActive ? gameTime : mSavedTime) - mTimeDelay;
}

int Layer::GetTime() const {
    return GetTime(EngineGameTime());
}

void Layer::Activate() {
    // A second call while active would add the time since mSavedTime again and set the clock back.
    if (mIsActive)
        return;
    ClearBorders();
    BroadcastTarget::Activate();
    mTimeDelay += EngineGameTime() - mSavedTime;
}

void Layer::Deactivate() {
    // Saving the time again while inactive would make the stopped clock jump forward.
    if (!mIsActive)
        return;
    mSavedTime = EngineGameTime();
    BroadcastTarget::Deactivate();
}

void Layer::HandleMessage(const RefHolder<UIMessage>& message) {
    if (message && message->mKind == 2 &&
        (message->mId == kMsgActivate || message->mId == kMsgDeactivate ||
         message->mId == kMsgUpdate)) {
        // The cast relies on kind 2 messages with these ids being time messages. A new message
        // carries the local time, so the one passed in stays unchanged.
        const int local = GetTime(static_cast<const UITimeMessage&>(*message).mValue);
        ParentControl::HandleMessage(CreateTimeMessage(message->mId, local));
        return;
    }
    ParentControl::HandleMessage(message);
}

void Layer::OnLayerMessage1032(ParentControl*, ParentControl*) {
    LoadResources();
}

void Layer::OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) {
    const GRect screen = GetScreenRect();
    // A layer the size of the old screen fills the new one. A centred one stays centred:
    // (220,140,420,340) on a 640 by 480 design moves by 80 and 60 for 800 by 600. Others keep
    // their place.
    if (mRect.GetSize() == oldScreen) {
        SetRect(screen);
    } else if (CenteredOn(mRect, oldDesign) == mRect) {
        const GRect moved = CenteredOn(mRect, newDesign);
        MoveWithChildren(GPoint(moved.left, moved.top));
    }
    if (mLeft.IsEmpty() && mTop.IsEmpty() && mRight.IsEmpty() && mBottom.IsEmpty())
        return;
    // The hole between the strips, read from their inner edges; a side without a strip reaches to
    // the old screen's edge.
    const GRect inner(!mLeft.IsEmpty() ? mLeft.mRect.right : 0,
                      !mTop.IsEmpty() ? mTop.mRect.bottom : 0,
                      !mRight.IsEmpty() ? mRight.mRect.left : oldScreen.cx,
                      !mBottom.IsEmpty() ? mBottom.mRect.top : oldScreen.cy);
    if (inner == screen) {
        ClearBorders();
        return;
    }
    GRect strips[4];
    screen.SplitAround(CenteredOn(inner, screen), strips[0], strips[1], strips[2], strips[3]);
    LayerBorder* borders[4] = {&mLeft, &mTop, &mRight, &mBottom};
    for (int i = 0; i < 4; ++i) {
        if (IsZero(strips[i]))
            borders[i]->Clear();
        else
            borders[i]->SetRect("Layer", strips[i]);
    }
}

void Layer::Push(int pauseMode) {
    if (InterfaceMgr* mgr = GetInterfaceMgr())
        mgr->Push(this, pauseMode);
}

// Does nothing unless the layer is on top, so PopToLayer compares stack sizes to learn whether a
// pop took place.
void Layer::Pop() {
    if (InterfaceMgr* mgr = GetInterfaceMgr(); mgr != nullptr && IsTopLayer())
        mgr->Pop(true);
}

void Layer::PopNoResume() {
    if (InterfaceMgr* mgr = GetInterfaceMgr(); mgr != nullptr && IsTopLayer())
        mgr->Pop(false);
}

bool Layer::IsTopLayer() {
    InterfaceMgr* mgr = GetInterfaceMgr();
    return mgr != nullptr && mgr->GetCurrentLayer() == this;
}

bool Layer::IsInStack() {
    InterfaceMgr* mgr = GetInterfaceMgr();
    return mgr != nullptr && mgr->IsInStack(this);
}

void Layer::CaptureBorders(std::uint32_t screenSprite, const GRect& rect) {
    GRect strips[4];
    GetScreenRect().SplitAround(rect, strips[0], strips[1], strips[2], strips[3]);
    LayerBorder* borders[4] = {&mLeft, &mTop, &mRight, &mBottom};
    Ventrix* engine = GetEngine();
    for (int i = 0; i < 4; ++i) {
        // A side with no strip is skipped and its border left as it was, whereas OnScreenChange
        // clears it.
        if (IsZero(strips[i]))
            continue;
        borders[i]->SetRect("Layer", strips[i]);
        if (engine == nullptr || borders[i]->IsEmpty())
            continue;
        // The copy must come before the half-strength fill, or it would cover the dimming.
        BlitOnto(borders[i]->GetSprite(), screenSprite, GPoint(), &strips[i], nullptr);
        FillOnto(borders[i]->GetSprite(), 0, nullptr, 0.5f);
    }
}

void Layer::DrawBorders(std::uint32_t target, const GRegion* region) {
    mLeft.Draw(target, region);
    mTop.Draw(target, region);
    mRight.Draw(target, region);
    mBottom.Draw(target, region);
}

// ---- PrivateBottomLayer ----

PrivateBottomLayer::PrivateBottomLayer() : Layer(GetScreenRect()) {
    sRuntimeClass.AddInstance(this);
}

PrivateBottomLayer::PrivateBottomLayer(LoadPath path) : Layer(path) {
    sRuntimeClass.AddInstance(this);
}

PrivateBottomLayer::~PrivateBottomLayer() {
    sRuntimeClass.RemoveInstance(this);
}

void PrivateBottomLayer::Draw(std::uint32_t target, const GRegion* clip) {
    // No clip means the whole target, while an empty region paints nothing.
    if (clip == nullptr) {
        FillOnto(target, 0, nullptr, 1.0f);
        return;
    }
    for (const GRect& r : *clip)
        FillOnto(target, 0, &r, 1.0f);
}
