// The graphics options.
#include "app/screens/graphics_options_bar.h"

GraphicsOptionsBar::GraphicsOptionsBar(RCBarDataHolder layout)
    : SubBar(layout, layout->mGraphicsOptBackSprite) {
    MakeButtons(mLayout->mGraphicsButtons, RCBarData::kGraphicsButtonNames, {kIncremental});
}

GraphicsOptionsBar::~GraphicsOptionsBar() = default;

void GraphicsOptionsBar::Notify(int) {}
