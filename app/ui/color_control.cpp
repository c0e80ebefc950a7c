#include "app/ui/color_control.h"

#include "app/ui/ui_paint.h"

namespace {
GRuntimeClass* const kBases[] = {&Control::sRuntimeClass};
}

GRuntimeClass ColorControl::sRuntimeClass("ColorControl", 2, sizeof(ColorControl),
                                          GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                          1, kBases);

ColorControl::ColorControl(const GRect& rect, std::uint32_t color, float opacity)
    : Control(rect), mColor(color & 0xFFFFFF), mOpacity(opacity) {
    sRuntimeClass.AddInstance(this);
}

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
