#pragma once
// The constrainers' floor and box come from the current scene once a scene has been made.

// Idempotent: every scene installs it as it is made, so a scene made without the App (a tool,
// a test of the scene) is asked as the game's is.
void InstallGameConstrainerWorld();
