#pragma once
// The data a benchmark's game starts from: a CORE archive of its own, made by the packing tool
// in a temporary directory that is the current directory and the settings' home while it lives.
#include "platform/os/process_paths.h"
#include "tests/support/temp_dir.h"
#include "tools/vorn_pack/vorn_packer.h"

#include <cstdlib>
#include <string>

// The game's data: a CORE archive holding its tuning file, and nothing else, so the engine
// starts and shows its start screen.
class GameData {
public:
    GameData()
        : mOldDirectory(plat::CurrentDirectory()), mOldConfig(plat::GetEnv("XDG_CONFIG_HOME")) {
        vornpack::PackArchive archive;
        vornpack::PackDirectory directory;
        directory.id = vorn::FourCC('C', 'O', 'R', 'E');
        directory.name = "CORE";
        vornpack::PackEntry entry;
        entry.name = "game.cfg";
        entry.bytes = "[Game]\r\n";
        directory.entries.push_back(entry);
        // The pointer the game cannot start without.
        entry.name = "c_point.bmp";
        entry.bytes = OnePixelBitmap();
        directory.entries.push_back(entry);
        archive.directories.push_back(directory);
        std::string image;
        if (!vornpack::PackOne(archive, image, mError))
            return;
        mDir.Write("core.vrn", image);
        setenv("XDG_CONFIG_HOME", (mDir / "config").c_str(), 1);
        if (!plat::ChangeDirectory(mDir.Path()))
            mError = "cannot change to " + mDir.Path();
    }
    ~GameData() {
        plat::ChangeDirectory(mOldDirectory);
        if (mOldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", mOldConfig.c_str(), 1);
    }
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // Empty when the data is in place.
    const std::string& Error() const { return mError; }

private:
    TempDir mDir;
    std::string mOldDirectory, mOldConfig, mError;
};
