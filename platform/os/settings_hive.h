#pragma once
// A per-user or per-machine store of typed settings standing in for a registry hive: keys
// named by paths with "\" between levels, each holding named values that are texts or
// 32-bit numbers. Key and value names compare without regard to ASCII case. A hive may be
// backed by a text file; a writable one saves itself after every change, atomically.
//
// File format, one item per line (blank lines and lines starting with ";" are skipped):
//   TQ5 settings hive 1
//   [Software\Maker\Product\Engine]
//   "Rasterizer"="hardware"
//   "Screen Width"=dword:00000320
// Texts escape "\" "\"" and control bytes (\n \r \t \xHH). A number is "dword:" and 1 to 8
// hex digits; one in another form ("dword:12g4", "50") is a line that cannot be read. A value
// in any other form ("hex:01,02") is kept as written and reads as a value of another type.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class HiveValueType { Absent, String, DWord, Other };

struct HiveValue {
    HiveValueType type = HiveValueType::Absent;
    std::string text; // a String's text, or the raw form of an Other
    uint32_t dword = 0;
};

class SettingsHive {
public:
    SettingsHive() = default;

    // Backs the hive by `path` (native) and loads it; a missing file is an empty hive.
    // False when the file exists but cannot be read. Malformed lines are skipped, each
    // leaving a "path(line): what" message in GetProblems(). A writable hive never saves
    // over a file it could not read whole: the file is first renamed beside itself to
    // `path` + ".bad" + the first free number (GetSetAside()), and what could be read goes
    // into a fresh file; when it cannot be renamed the hive saves nothing this run.
    bool Open(const std::string& path, bool writable);

    HiveValue Query(std::string_view keyPath, std::string_view valueName) const;
    bool HasKey(std::string_view keyPath) const;

    // Each creates the key with all its levels. A writable file-backed hive saves at
    // once; when that fails, the hive and its file keep their previous content and the
    // result is false. A read-only hive refuses every change.
    bool SetString(std::string_view keyPath, std::string_view valueName, std::string_view text);
    bool SetDWord(std::string_view keyPath, std::string_view valueName, uint32_t value);
    bool SetOther(std::string_view keyPath, std::string_view valueName, std::string_view raw);

    // The hive in its file form, and the reverse (replacing the content).
    std::string Serialize() const;
    void Parse(std::string_view text, const std::string& sourceName);

    const std::string& GetPath() const { return mPath; }
    const std::vector<std::string>& GetProblems() const { return mProblems; }
    // Where Open kept a file it could not read; empty when it kept none.
    const std::string& GetSetAside() const { return mSetAside; }

private:
    struct Less {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Values = std::map<std::string, HiveValue, Less>;
    using Keys = std::map<std::string, Values, Less>;

    bool Set(std::string_view keyPath, std::string_view valueName, HiveValue value);
    // Renames the file out of the way, saying why in the problems; true when it went.
    bool SetAside(const std::string& why);

    Keys mKeys;
    std::string mPath;
    bool mWritable = true;
    std::vector<std::string> mProblems;
    std::string mSetAside;
};

// $XDG_CONFIG_HOME/tq5/user.hive (else $HOME/.config/tq5/user.hive).
std::string UserSettingsHivePath();
// "machine.hive" in the program's directory.
std::string MachineSettingsHivePath();

} // namespace plat
