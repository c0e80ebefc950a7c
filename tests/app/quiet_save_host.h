#pragma once
// The engine's save and load for tests, without the pause that shows the finished progress
// screen; failure messages are kept for the test to print. Make it with the engine running, so
// that it saves the engine's resources.
#include "engine/savegame/save_game.h"

#include <string>

class QuietSaveHost : public EngineSaveHost {
public:
    void Linger(int) override {}
    void ShowMessage(const std::string& text) override { mMessages += text; }
    std::string mMessages;
};
