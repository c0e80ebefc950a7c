// The overlays closed around a save or load.
#include "app/screens/save_overlays.h"

// Clears the overlays around a save or load and gates both by layer type. Saving passes its own
// three refusals first and then the load test, so a layer type refused for loading is refused for
// saving too.
void CloseSaveOverlays() {
    VerbChooser::Close();
    if (RCBarPopper* popper = RCBarPopper::Get())
        popper->PrepareForSave();
}

bool CanLoadGame(int layerType) {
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

bool CanSaveGame(int layerType, bool interruptible, int location) {
    if (!interruptible || VerbChooser::IsOpen() || location == kNoSaveLocation)
        return false;
    return CanLoadGame(layerType);
}
