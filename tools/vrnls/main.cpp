// vrnls: names the files a Vorn archive holds, one a line, each after its directory's id:
//
//   vrnls ARCHIVE.vrn
//
// The archive is read as the game reads it, so a file it lists is one the game can find; an
// archive the game would refuse is named with the reason, and the answer is 1.

#include "engine/storage/vorn_archive.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vrnls ARCHIVE.vrn\n");
        return 2;
    }
    const std::filesystem::path path = argv[1];
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    VornArchive archive(folder, path.filename().string());
    if (!archive.Ready()) {
        std::fprintf(stderr, "vrnls: %s: %s\n", argv[1], archive.GetError().c_str());
        return 1;
    }
    for (const uint32_t id : archive.GetIndexIds()) {
        VornDirectoryInfo info;
        if (!archive.GetDirectoryInfo(id, info)) {
            continue;
        }
        const std::string kind = vorn::KindText(info.directoryId);
        for (const std::string& name : archive.ListNames(id)) {
            std::printf("%s %s\n", kind.c_str(), name.c_str());
        }
    }
    return 0;
}
