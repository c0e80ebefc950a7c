#include "app/screens/mini_console_settings.h"

#include "app/world/game/app.h"
#include "engine/storage/static_config.h"

#include <algorithm>

MiniConsoleSettings ReadMiniConsoleSettings() {
    MiniConsoleSettings s;
    App* app = GetApp();
    StaticConfig* config = app != nullptr ? app->mStaticConfig : nullptr;
    if (config == nullptr)
        return s;
    config->SetSection("MiniConsole");
    s.displayFont = config->GetString("Display Font", s.displayFont);
    s.displayBorder = config->GetInt("Display Border", s.displayBorder);
    s.commandFont = config->GetString("Command Font", s.commandFont);
    s.caretColor = config->GetColor("Command Caret Color", s.caretColor);
    s.commandBorder = config->GetInt("Command Border", s.commandBorder);
    // A negative limit keeps no history, as 0 does.
    s.maxHistory = static_cast<std::uint32_t>(
        std::max(config->GetInt("Command Max History", static_cast<int>(s.maxHistory)), 0));
    s.xOffset = config->GetInt("Console X Offset", s.xOffset);
    s.yOffset = config->GetInt("Console Y Offset", s.yOffset);
    s.consoleWidth = config->GetInt("Console Width", s.consoleWidth);
    s.background = config->GetString("Console Background", s.background);
    s.transparent = config->GetBool("Console Transparent", s.transparent);
    return s;
}
