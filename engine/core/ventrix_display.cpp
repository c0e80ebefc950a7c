// The display device's side of the engine object: the display library's entries when it is
// installed; otherwise there are no surfaces, the display is always ready and nothing is lost.
#include "engine/core/display_services.h"
#include "engine/core/render_services.h"
#include "engine/core/ventrix.h"

namespace {
const GDisplayServices* gDisplayServices = nullptr;
} // namespace

void SetDisplayServices(const GDisplayServices* services) {
    gDisplayServices = services;
}

const GDisplayServices* GetDisplayServices() {
    return gDisplayServices;
}

bool Ventrix::SetUpDisplay() {
    LoadDisplaySettings();
    if (gDisplayServices && gDisplayServices->setUp) {
        gDisplayServices->setUp(*this);
        return true;
    }
    UpdateWindowRects();
    return true;
}

void Ventrix::ShutDownDisplay() {
    if (gDisplayServices && gDisplayServices->shutDown)
        gDisplayServices->shutDown(*this);
}

void Ventrix::FlipToGdi() {
    if (gDisplayServices && gDisplayServices->flipToGdi)
        gDisplayServices->flipToGdi(*this);
}

bool Ventrix::IsDisplayReady() const {
    if (gDisplayServices && gDisplayServices->isReady)
        return gDisplayServices->isReady(*this);
    return true;
}

void TakeEngineCursorUnit(bool take) {
    // One engine per process: the unit is the process's.
    static bool taken = false;
    if (take == taken)
        return;
    taken = take;
    if (gDisplayServices && gDisplayServices->showCursor)
        gDisplayServices->showCursor(!take);
}

bool Ventrix::RestoreLostSurfaces(bool force) {
    if (!gDisplayServices || !gDisplayServices->restoreLost)
        return false;
    const bool restored = gDisplayServices->restoreLost(*this, force);
    // Once models have been drawn the player has seen the gamma: a restore must not leave the
    // screen in the display's own ramp.
    if (restored && m_GammaActive)
        if (auto reapply = SceneRendererHooks().reapplyGamma)
            reapply();
    return restored;
}
