// The display device's side of the engine object. Until the display subsystem exists there
// are no surfaces: the display is always ready and nothing is ever lost.
#include "engine/core/ventrix.h"

bool Ventrix::SetUpDisplay() {
    LoadDisplaySettings();
    UpdateWindowRects();
    return true;
}

void Ventrix::ShutDownDisplay() {}

void Ventrix::FlipToGdi() {}

bool Ventrix::IsDisplayReady() const {
    return true;
}

bool Ventrix::RestoreLostSurfaces(bool) {
    return false;
}
