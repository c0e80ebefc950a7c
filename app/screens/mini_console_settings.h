#pragma once
// The console's look and limits from the "MiniConsole" section of the game's configuration,
// read again at every layout.
#include <cstdint>
#include <string>

struct MiniConsoleSettings {
    std::string displayFont = "f_mconsole_display";
    int displayBorder = 5;
    std::string commandFont = "f_mconsole_command";
    // 0x00BBGGRR.
    std::uint32_t caretColor = 0xFFC8C8;
    int commandBorder = 5;
    std::uint32_t maxHistory = 20;
    int xOffset = 5;
    int yOffset = 5;
    int consoleWidth = 45;
    std::string background = "minisnaky";
    bool transparent = false;
};

MiniConsoleSettings ReadMiniConsoleSettings();
