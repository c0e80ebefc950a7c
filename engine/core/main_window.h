#pragma once
// The main window, its window procedure and the message pump.
#include "engine/core/rect.h"
#include "platform/os/types.h"

// Display globals: full screen or windowed, the client size, and where the window goes.
extern bool gFullScreen;   // initial true
extern int gScreenWidth;   // initial 640
extern int gScreenHeight;  // initial 480
extern int gScreenHeight2; // initial 480; read by the display set-up only
extern int gWindowX;       // initial kWindowCentre
extern int gWindowY;       // initial kWindowCentre

constexpr int kWindowCentre = 0x40000000;
constexpr int kWindowSystemPlace = static_cast<int>(0x80000000u);
// The command the accelerator Ctrl+Q sends.
constexpr int kQuitCommand = 40001;

plat::HWND CreateMainWindow(plat::HINSTANCE instance, plat::HINSTANCE previous,
                            const char* commandLine, int showCommand);
// Pumps until WM_QUIT, shuts the engine down, discards the exit objects; the quit's code.
int RunMessageLoop(plat::HWND window);
// One step: every waiting message, then one frame, or a wait. True once WM_QUIT was seen.
bool PumpStep(plat::HWND window, int& exitCode);
void ShutdownEngine();
plat::LRESULT MainWindowProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                             plat::LPARAM lParam);
// Makes the accelerator table (Ctrl+Q -> kQuitCommand) the pump's.
void LoadMainAccelerators();
// Where the system's pointer was at the last mouse message the window took, in the game's
// coordinates; false before one came. Placing the pointer notes its place too.
bool GetPointerPos(GPoint& point);
void NotePointerPos(GPoint point);

// The main window's outer rectangle for a client size: full screen at (0, 0); otherwise each
// coordinate kWindowSystemPlace (left to the system: the result keeps kWindowSystemPlace),
// kWindowCentre (centred in bounds) or a position, and then moved inside bounds.
GRect MainWindowRect(int clientWidth, int clientHeight, bool fullScreen, int x, int y,
                     const GRect& bounds, int frameX, int frameY, int caption, int menu);
