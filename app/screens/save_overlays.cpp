// The overlays closed around a save or load.
#include "app/screens/save_overlays.h"

namespace {
RCBarPopper* gBar = nullptr;
} // namespace

RCBarPopper::RCBarPopper() {
    gBar = this;
}

RCBarPopper::~RCBarPopper() {
    if (gBar == this)
        gBar = nullptr;
}

bool RCBarPopper::Exists() {
    return gBar != nullptr;
}

RCBarPopper* RCBarPopper::Get() {
    return gBar;
}

void RCBarPopper::Close() {
    if (gBar == this)
        gBar = nullptr;
}

void CloseSaveOverlays() {
    VerbChooser::Close();
    if (RCBarPopper* bar = RCBarPopper::Get())
        bar->Close();
}

bool CanSaveGame(int layerType, bool interruptible, int location) {
    if (!interruptible || VerbChooser::IsOpen() || location == kNoSaveLocation)
        return false;
    switch (layerType) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 15:
        return false;
    default:
        return true;
    }
}
