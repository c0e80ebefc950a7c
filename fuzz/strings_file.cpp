// The strings file of a language ("strings" + language + ".txt") from outside, loaded through
// the file manager as the game loads it at start-up; then every text the game could ask for:
// each key of each section, and the names the input lists after its first NUL (a
// "section/key" a line), looked up the way the game's text lookup does.
#include "fuzz/game_data_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// As the game engine's text lookup: a key the section does not hold is the empty text.
std::string Text(GConfigFile& texts, const std::string& section, const std::string& key) {
    if (!texts.HasKey(section, key))
        return {};
    texts.SetSection(section);
    const char* value = texts.GetString(key.c_str(), "");
    return value != nullptr ? value : "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536)
        return 0;
    LoadedConfigInput input("stringsE.txt",
                            std::string_view(reinterpret_cast<const char*>(data), size));
    GConfigFile& texts = input.config;
    std::size_t asked = 0;
    GConfigFile::SectionIter section;
    for (const char* name = texts.GetFirstSection(section); name != nullptr && asked < 4096;
         name = texts.GetNextSection(section)) {
        const std::string sectionName = name;
        texts.SetCurrentSection(section);
        GConfigFile::KeyIter key;
        for (const char* k = texts.GetFirstKey(key); k != nullptr && asked < 4096;
             k = texts.GetNextKey(key), ++asked) {
            const std::string keyName = k;
            (void)Text(texts, sectionName, keyName);
            texts.SetCurrentSection(section);
        }
    }
    std::string_view names = input.rest;
    while (!names.empty() && asked++ < 8192) {
        const std::size_t end = names.find('\n');
        const std::string_view line = names.substr(0, end);
        names = end == std::string_view::npos ? "" : names.substr(end + 1);
        const std::size_t slash = line.find('/');
        const std::string sectionName(slash == std::string_view::npos ? "" : line.substr(0, slash));
        const std::string keyName(slash == std::string_view::npos ? line : line.substr(slash + 1));
        (void)Text(texts, sectionName, keyName);
    }
    return 0;
}
