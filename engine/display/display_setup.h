#pragma once
// Steps of the display set-up shared between its files.
#include "platform/display/display_device.h"

class Ventrix;

// Places and shows the main window for the chosen size (on the monitor when one is given).
void PlaceMainWindow(Ventrix& engine, plat::MonitorHandle monitor);
// The second half of the set-up: screen surfaces, pixel formats, z-buffer, 3D device, gamma.
void SetupScreenSurfaces(Ventrix& engine);
// Makes the display code the engine's (set-up, shut-down, readiness, lost surfaces).
void InstallDisplayServices();
// After a load: the loaded origin with the loaded camera's view, clipped to the screen, is set
// as the viewport again.
void RestoreViewportAfterLoad(Ventrix& engine);
