/*
 * Fills a rectangle with one colour at a given opacity, and registers the class so that a load can
 * make the control through its factory and then fill in its colour and opacity.
 */
#include "app/ui/color_control.h"

#include "app/ui/ui_paint.h"
#include "engine/storage/member_persist.h"

namespace {
GRuntimeClass* const kColorControlBases[] = {&Control::sRuntimeClass};
void* MakeColorControl() {
    return new ColorControl(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass ColorControl::sRuntimeClass("ColorControl", 2, sizeof(ColorControl),
                                          GRuntimeClass::kDefaultOrder, &MakeColorControl,
                                          &ColorControl::PersistMembers, nullptr, 1,
                                          kColorControlBases, &DeleteInstance<ColorControl>);

// The mask drops the top byte, so 0xFF0000FF is kept as 0x0000FF, full red.
ColorControl::ColorControl(const GRect& rect, std::uint32_t color, float opacity)
    : Control(rect), mColor(color & 0xFFFFFF), mOpacity(opacity) {
    sRuntimeClass.AddInstance(this);
}

// Colour and opacity keep their header defaults, black and 1.0, until PersistMembers runs.
ColorControl::ColorControl(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

ColorControl::~ColorControl() {
    sRuntimeClass.RemoveInstance(this);
}

void ColorControl::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    for (const GRect& r : ClipRects(clip, mRect))
        FillColor(target, mColor, r, mOpacity);
}

bool ColorControl::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<ColorControl*>(object);
    bool ok = PersistHexInt(s, "mColor", c->mColor, 0);
    // The call stands before "&& ok" so that the opacity is still processed when the colour
    // failed.
    ok = PersistFloat(s, "mOpacity", c->mOpacity, 1.0f) && ok;
    return ok;
}
