#pragma once
// The exit button the full-screen item screens and the insets' ways out share: bottom-left,
// Escape as its shortcut, notification 0 to the screen.
class Button;
class GNotifyTarget;

// Loads the button at (5, screen height - 35) with its tool tip, posting the code to the
// screen (0 unless given); false, with the button left empty and a report, when the game has
// no exit art (the screen then takes Escape itself).
bool LoadExitButton(Button& button, const GNotifyTarget* target, const char* toolTipKey,
                    int notifyCode = 0);
