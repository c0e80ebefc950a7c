#pragma once
// The least CORE archive a game starts from: its tuning file and the pointer the game cannot
// start without.
#include "tests/support/temp_dir.h"
#include "tools/vorn_pack/vorn_packer.h"

#include <string>

inline bool PackMinimalCore(std::string& image, std::string& error,
                            const std::string& tuning = "[Game]\r\n") {
    vornpack::PackArchive archive;
    vornpack::PackDirectory directory;
    directory.id = vorn::FourCC('C', 'O', 'R', 'E');
    directory.name = "CORE";
    vornpack::PackEntry entry;
    entry.name = "game.cfg";
    entry.bytes = tuning;
    directory.entries.push_back(entry);
    entry.name = "c_point.bmp";
    entry.bytes = OnePixelBitmap();
    directory.entries.push_back(entry);
    archive.directories.push_back(directory);
    return vornpack::PackOne(archive, image, error);
}
