// The graphics options.
#include "app/screens/graphics_options_bar.h"

GraphicsOptionsBar::GraphicsOptionsBar(RCBarDataHolder spec)
    : SubBar(spec, spec->mGraphicsOptBackSprite) {
    MakeButtons(mSpec->mGraphicsButtons, RCBarData::kGraphicsButtonNames, {kIncremental});
}

GraphicsOptionsBar::~GraphicsOptionsBar() = default;

void GraphicsOptionsBar::Notify(int) {}
