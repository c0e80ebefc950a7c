#pragma once
// Feeds the cursor position from the window's mouse messages to the cursor (GMouse), which
// draws the cursor there; the platform has no cursor position to ask for. The display set-up
// installs it and its shut-down removes it.
class Ventrix;

void InstallMouseInput(Ventrix& engine);
void RemoveMouseInput(Ventrix& engine);
