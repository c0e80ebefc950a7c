// Script commands that copy files out of the game's archives, for developers and support: one
// name, a "{expression}" of names or an "@list" file of names, and the listing of every entry.
#include "app/world/base/game_host.h"
#include "app/world/base/save_screen_hooks.h"
#include "app/world/script/generics.h"
#include "engine/core/regex.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/vorn_file_mgr.h"
#include "platform/os/process_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr char kDefaultListing[] = "tq5.log";
constexpr char kReadme[] = "!!!Readme.txt";

// The archives behind the game's file manager.
VornFileMgr* Archives() {
    // The host's own archive manager is preferred. Failing that, the global file manager serves if
    // it is of the archive kind; the cast gives null for any other kind and for a null pointer, so
    // callers must test the result.
    if (VornFileMgr* archives = GetGameHost().GetArchiveMgr())
        return archives;
    return dynamic_cast<VornFileMgr*>(gFileMgr);
}

std::vector<std::string> ArchiveNames(const std::function<bool(const std::string&)>& matches) {
    std::vector<std::string> names;
    if (VornFileMgr* archives = Archives())
        archives->FindFiles(matches, names);
    // Sorting must come before unique, which drops only neighbouring duplicates. A, B, A becomes
    // A, A, B and then A, B. Without archives the list is simply empty.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Trailing separators go because callers add their own "/". A bare "/" becomes empty, which still
// joins to "/name".
std::string WritableDirectory() {
    std::string directory = plat::FindWritableDirectory();
    while (!directory.empty() && (directory.back() == '/' || directory.back() == '\\'))
        directory.pop_back();
    return directory;
}

bool ReadWholeFile(const std::string& name, std::string& bytes) {
    if (gFileMgr == nullptr)
        return false;
    // The handle alone tells whether Open worked: it starts at 0, and 0 afterwards means failure.
    std::uint32_t file = 0;
    gFileMgr->Open(file, name.c_str(), GFileMgr::kModeRead);
    if (file == 0)
        return false;
    const std::int32_t size = gFileMgr->GetSize(file);
    bytes.assign(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // An empty file succeeds without a read, a negative size fails, and so does a read that
    // returns fewer bytes than the size. The result is held in ok so that the file is closed on
    // either outcome.
    const bool ok = size >= 0 && (size == 0 || gFileMgr->Read(file, bytes.data(), 1, size) == size);
    gFileMgr->Close(file);
    return ok;
}

// Written whole under a temporary name first, so a failed copy leaves no half file.
bool WriteWholeFile(const std::string& target, const std::string& bytes) {
    std::error_code error;
    // This error is not tested: if the directory could not be made, the stream below fails to open
    // and the write reports it.
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
    const std::string temporary = target + ".part";
    {
        // The inner scope closes the stream before the rename, which Windows may refuse for an
        // open file. The explicit flush brings out write errors that the destructor would swallow.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
            return false;
    }
    std::filesystem::rename(temporary, target, error);
    if (error)
        std::filesystem::remove(temporary, error);
    return !error;
}

bool EndsWithNoCase(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           EqualNoCase(std::string_view(text).substr(text.size() - end.size()), end);
}

bool ExtractOne(const std::string& name, const std::string& directory) {
    std::string target;
    if (!Generics::ExtractTarget(directory, name, target))
        return false;
    // Bitmaps are not copied as bytes: the engine loads the sprite by its name without the four
    // characters of the extension, "ROOM.BMP" as "ROOM", and writes it out as an image. This needs
    // an engine, which the plain copy does not.
    if (EndsWithNoCase(name, ".bmp")) {
        Ventrix* engine = GetEngine();
        const std::uint32_t sprite =
            engine != nullptr ? engine->TryLoadSprite(name.substr(0, name.size() - 4).c_str(), 0)
                              : 0;
        return sprite != 0 && engine->SaveSpriteImage(sprite, target.c_str());
    }
    std::string bytes;
    return ReadWholeFile(name, bytes) && WriteWholeFile(target, bytes);
}

bool ReadNameList(const std::string& listFile, std::vector<std::string>& names) {
    std::string text;
    if (!ReadWholeFile(listFile, text))
        return false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        TrimString(line);
        if (!line.empty())
            names.push_back(line);
        // Steps over the newline. For a last line without one, end is text.size(), so at lands
        // past it and the loop ends.
        at = end + 1;
    }
    return true;
}
} // namespace

// Joins an archive name to the output directory while keeping the result beneath it.
// "ART\ROOM.BMP" gives directory + "/ART/ROOM.BMP"; "/X", "C:X" and "A/../X" are refused. The
// target is written only on success.
bool Generics::ExtractTarget(const std::string& directory, std::string_view name,
                             std::string& target) {
    std::string relative(name);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (relative.empty() || relative.front() == '/' || (relative.size() >= 2 && relative[1] == ':'))
        return false;
    std::size_t at = 0;
    // The test is <= so that a trailing slash shows up as an empty last part. For "A/" the second
    // round starts at 2, equal to the size, finds an empty part and refuses the name.
    while (at <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', at), relative.size());
        const std::string_view part = std::string_view(relative).substr(at, end - at);
        // "." and empty parts are harmless but say nothing; ".." and control characters are
        // refused outright.
        if (part == ".." || part.empty() || std::any_of(part.begin(), part.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20;
            }))
            return false;
        at = end + 1;
    }
    target = directory + "/" + relative;
    return true;
}

int Generics::ExtractResourceDir(const char* fileName) {
    std::string name = fileName != nullptr && *fileName ? fileName : kDefaultListing;
    // A bare name goes to the writable directory; one with a separator or a colon is used as it
    // stands.
    if (name.find_first_of("/\\:") == std::string::npos)
        name = WritableDirectory() + "/" + name;
    std::string listing;
    for (const std::string& entry : ArchiveNames([](const std::string&) { return true; }))
        listing += entry + "\r\n";
    return WriteWholeFile(name, listing) ? 0 : 1;
}

int Generics::Extract(const char* request, const char* outputPath) {
    std::string wanted = request != nullptr ? request : "";
    std::string directory = outputPath != nullptr ? outputPath : "";
    while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/'))
        directory.pop_back();
    if (directory.empty())
        directory = WritableDirectory();
    // An empty request writes the full listing first and then carries on as a request for the
    // readme. It also guarantees that wanted is not empty when front() is called below.
    if (wanted.empty()) {
        if (ExtractResourceDir(nullptr) != 0)
            return 1;
        wanted = kReadme;
    }
    // A single name is therefore written to disk in upper case, while names found by a pattern or
    // read from a list keep their own case. The unsigned char parameter matters, as toupper is
    // undefined for negative values.
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::vector<std::string> names;
    // The length test keeps a lone "{" from counting as both braces and making the substr length
    // below wrap around.
    const bool pattern = wanted.size() >= 2 && wanted.front() == '{' && wanted.back() == '}';
    if (pattern) {
        Regex expression(1);
        if (expression.Compile(wanted.substr(1, wanted.size() - 2).c_str()) == nullptr)
            return 1;
        names = ArchiveNames(
            [&](const std::string& entry) { return expression.Match(entry.c_str()) >= 0; });
    } else if (wanted.front() == '@') {
        if (!ReadNameList(wanted.substr(1), names))
            return 1;
    } else {
        names.push_back(wanted);
    }
    if (names.empty())
        return 1;
    // The frame loop stands still while a list is copied: the bar shows that work goes on.
    std::unique_ptr<ProgressSink> bar;
    if (pattern || wanted.front() == '@') {
        bar = GetSaveScreenHooks().MakeProgressBar();
        if (bar)
            bar->SetTotal(static_cast<int>(std::min<std::size_t>(names.size(), 0x7FFFFFFF)));
    }
    for (const std::string& name : names) {
        // The first failure ends the whole request; files copied before it stay where they are.
        if (!ExtractOne(name, directory))
            return 1;
        if (bar)
            bar->Advance(1);
    }
    return 0;
}
