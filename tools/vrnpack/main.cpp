// vrnpack: packs the files of a source directory into one directory of a Vorn archive.
//
//   vrnpack [options] OUTPUT.vrn SOURCE_DIR
//   vrnpack [options] --files LIST OUTPUT.vrn
//     --files LIST      packs the files LIST names (a path a line) instead of a folder's:
//                       a build packs what its rules make, not what an earlier build left
//     --id CODE         four-letter directory id (default CORE)
//     --name TEXT       directory name (default: the id)
//     --compress KIND   none, zlib or lzo (default zlib)
//     --patch N         patch level (0 Factory .. 3 CustomHigh)
//     --disc N          disc number kept in the directory trailer
//     --priority N      default priority kept in the directory trailer
//     --no-trailer      write the directory without the disc/priority trailer
//     --no-index        write no sorted name index
//
// The files of SOURCE_DIR are packed under their names, upper-cased, in a repeatable order;
// empty files are stored. A subfolder is refused: the game opens bare names only.

#include "tools/vorn_pack/vorn_packer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Usage(const char* message) {
    std::fprintf(stderr,
                 "vrnpack: %s\nusage: vrnpack [options] OUTPUT.vrn SOURCE_DIR\n"
                 "       vrnpack [options] --files LIST OUTPUT.vrn\n",
                 message);
    return 2;
}

// The paths a list file names, one a line; blank lines are skipped.
bool ReadList(const fs::path& list, std::vector<fs::path>& files) {
    std::ifstream in(list);
    if (!in) {
        std::fprintf(stderr, "vrnpack: cannot read the list %s\n", list.c_str());
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::error_code ec;
        if (!fs::is_regular_file(line, ec)) {
            std::fprintf(stderr, "vrnpack: %s:%d: %s is not a file\n", list.c_str(), number,
                         line.c_str());
            return false;
        }
        files.emplace_back(line);
    }
    return true;
}

// The regular files of a folder; a subfolder is refused.
bool ListFolder(const fs::path& source, std::vector<fs::path>& files) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(source, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (it->is_directory()) {
            // The game opens bare names only: a file in a subfolder could never be read.
            std::fprintf(stderr,
                         "vrnpack: %s holds the folder %s; archives hold bare file names, so "
                         "pack each folder as an archive of its own\n",
                         source.c_str(), it->path().filename().c_str());
            return false;
        }
        if (it->is_regular_file()) {
            files.push_back(it->path());
        }
    }
    if (ec) {
        std::fprintf(stderr, "vrnpack: cannot list %s: %s\n", source.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool ReadWhole(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return bool(in) || in.eof();
}

} // namespace

int main(int argc, char** argv) {
    vornpack::PackArchive archive;
    vornpack::PackDirectory dir;
    dir.name.clear();
    uint8_t compression = vorn::kCompressZlib;
    std::vector<std::string> positional;
    std::string list;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--id") {
            const char* v = value();
            if (!v || std::string(v).size() != 4) {
                return Usage("--id takes four letters");
            }
            dir.id = vorn::FourCC(v[0], v[1], v[2], v[3]);
        } else if (arg == "--name") {
            const char* v = value();
            if (!v) {
                return Usage("--name takes a text");
            }
            dir.name = v;
        } else if (arg == "--compress") {
            const char* v = value();
            const std::string kind = v ? v : "";
            if (kind == "none") {
                compression = vorn::kCompressNone;
            } else if (kind == "zlib") {
                compression = vorn::kCompressZlib;
            } else if (kind == "lzo") {
                compression = vorn::kCompressLzo;
            } else {
                return Usage("--compress takes none, zlib or lzo");
            }
        } else if (arg == "--files") {
            const char* v = value();
            if (!v) {
                return Usage("--files takes a list file");
            }
            list = v;
        } else if (arg == "--patch" || arg == "--disc" || arg == "--priority") {
            const char* v = value();
            if (!v) {
                return Usage("a number is missing");
            }
            const auto n = uint32_t(std::strtoul(v, nullptr, 10));
            (arg == "--patch"  ? archive.patchLevel
             : arg == "--disc" ? dir.disc
                               : dir.defaultPriority) = n;
        } else if (arg == "--no-trailer") {
            dir.trailer = false;
        } else if (arg == "--no-index") {
            dir.sortedIndex = false;
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage(("unknown option " + arg).c_str());
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != (list.empty() ? 2u : 1u)) {
        return Usage(list.empty() ? "an output file and a source directory are needed"
                                  : "an output file is needed, and no source directory");
    }
    if (dir.name.empty()) {
        dir.name = vorn::KindText(dir.id);
    }
    const fs::path output = positional[0];
    std::vector<fs::path> files;
    if (!(list.empty() ? ListFolder(positional[1], files) : ReadList(list, files))) {
        return 1;
    }
    // By name alone, so that a list packs as the folder holding the same files does.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const auto& file : files) {
        vornpack::PackEntry entry;
        entry.name = file.filename().string();
        entry.compression = compression;
        if (!ReadWhole(file, entry.bytes)) {
            std::fprintf(stderr, "vrnpack: cannot read %s\n", file.c_str());
            return 1;
        }
        dir.entries.push_back(std::move(entry));
    }
    archive.fileName = output.filename().string();
    archive.directories.push_back(std::move(dir));
    std::string image, error;
    if (!vornpack::PackOne(archive, image, error)) {
        std::fprintf(stderr, "vrnpack: %s\n", error.c_str());
        return 1;
    }
    const fs::path temp = output.string() + ".tmp";
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(image.data(), std::streamsize(image.size()));
        if (!out) {
            std::fprintf(stderr, "vrnpack: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    fs::rename(temp, output, ec);
    if (ec) {
        std::fprintf(stderr, "vrnpack: cannot write %s: %s\n", output.c_str(),
                     ec.message().c_str());
        return 1;
    }
    return 0;
}
