/*
 * Holds settings as keys with named values, in memory and in a text file of one line per key or
 * value. Open reads the file through Parse and, when something in it is unreadable, has SetAside
 * rename it so that a later save cannot overwrite it. The setters end in Set, which writes the
 * whole hive again and keeps a change only if that succeeds. mWritable rules both: SetAside clears
 * it when the damaged file cannot be moved, and Set then refuses. With an empty mPath, Set changes
 * memory alone.
 */
#include "platform/os/settings_hive.h"

#include "platform/os/atomic_file.h"
#include "platform/os/file.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace plat {

namespace {

// Serialize writes this as the first line; Parse skips it wherever it stands and does not insist
// on it.
constexpr std::string_view kMagic = "TQ5 settings hive 1";
// Settings files are small; anything larger is not one of ours.
constexpr int64_t kMaxHiveBytes = 16 << 20;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the caller's text and lives no longer than that. Since "\r" counts as
// space, files with CRLF line ends parse too.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "dword:" and 1 to 8 hex digits.
bool ReadDWord(std::string_view text, uint32_t& out) {
    // 14 is the prefix of 6 and at most 8 digits, which fill 32 bits exactly, so the sum below
    // cannot overflow.
    if (text.substr(0, 6) != "dword:" || text.size() <= 6 || text.size() > 14)
        return false;
    out = 0;
    for (char c : text.substr(6)) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        // "dword:1f" gives 1, then 1 * 16 + 15 = 31. After a bad digit `out` holds a partial
        // number, so it counts only when true is returned.
        out = out * 16 + static_cast<uint32_t>(d);
    }
    return true;
}

// A value written as a plain number ("50", "-1"): meant as one, but not in a number's form.
bool LooksLikeNumber(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    // A lone sign is not a number, as nothing is left after it. "12a" is not one either, and Parse
    // keeps it as raw text.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Levels joined by single backslashes, without a leading or trailing one.
std::string NormalizeKeyPath(std::string_view path) {
    // "\A\\B\" becomes "A\B", and a path of backslashes alone becomes empty. Letter case is kept
    // here; Less is what ignores it.
    std::string out;
    for (char c : path) {
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += c;
    }
    if (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

// Parse splits the text at line feeds before it looks at quotes, so a line feed inside a value has
// to be escaped or it would tear the value apart. TakeQuoted undoes each escape made here.
void AppendQuoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        // Through unsigned char, bytes from 0x80 up are not mistaken for negative control codes;
        // they are written unchanged, so UTF-8 text stays readable.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                out += "\\x";
                out += kHex[u >> 4];
                out += kHex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Reads a quoted text at the start of `s` and removes it; null on success, else the reason.
const char* TakeQuoted(std::string_view& s, std::string& out) {
    // On an error `s` is left as it was, while `out` may hold the part read so far.
    if (s.empty() || s.front() != '"')
        return "expected a quoted name";
    out.clear();
    std::size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash as the last character leaves i at the end, which the check after the loop
        // reports as a missing closing quote.
        if (++i >= s.size())
            break;
        switch (s[i]) {
        case '\\':
        case '"':
            out += s[i];
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // Each digit is checked against the end of the text before it is read. "\x0a" gives 0
            // and 10, a line feed; i then skips both digits, and the loop's own step moves on from
            // the last one.
            const int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
            const int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return "bad \\x escape";
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            return "unknown escape";
        }
    }
    if (i >= s.size())
        return "text without its closing quote";
    // Removes both quotes and what lies between, so the caller goes on with the rest of the line.
    s.remove_prefix(i + 1);
    return nullptr;
}

} // namespace

bool SettingsHive::Less::operator()(const std::string& a, const std::string& b) const {
    // Names that differ only in case are the same name, so no tie-break by case here.
    auto fold = [](char c) {
        // Only ASCII letters are folded. The unsigned result sorts bytes above 0x7F after the
        // ASCII ones, whether char is signed or not.
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

bool SettingsHive::Open(const std::string& path, bool writable) {
    // Set before the file is touched, because SetAside depends on both the path and the writable
    // flag.
    mPath = path;
    mWritable = writable;
    mKeys.clear();
    mProblems.clear();
    mSetAside.clear();
    // A save that a kill cut short leaves its temporary file behind; the hive is read once
    // at start-up, which is when they go.
    if (writable)
        RemoveStaleTemporaries(path);
    File file;
    if (!file.Open(path, OpenMode::ReadExisting)) {
        const int error = LastError();
        // A file that does not exist yet is the normal first start: the hive is empty, and the
        // first successful Set creates it.
        if (error == ENOENT)
            return true;
        SetAside("cannot be opened: " + ErrorText(error));
        return false;
    }
    const int64_t size = file.Size();
    // Checked before the buffer is allocated, so an enormous file costs no memory.
    if (size < 0 || size > kMaxHiveBytes) {
        file.Close();
        SetAside("not a settings file (too large)");
        return false;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0 && file.Read(text.data(), text.size()) != size) {
        // The error is fetched before Close, which could replace it with its own.
        const int error = LastError();
        file.Close();
        SetAside("cannot be read: " + ErrorText(error));
        return false;
    }
    file.Close();
    Parse(text, path);
    // The first save would write back only the lines that could be read: the file as it
    // stands is kept first, and what was read goes into a fresh one.
    if (!mProblems.empty() && SetAside("has lines that cannot be read") && !mKeys.empty())
        WriteFileAtomically(mPath, Serialize());
    // True even when lines were dropped; mProblems then says which, and mSetAside names the kept
    // file if there is one.
    return true;
}

bool SettingsHive::SetAside(const std::string& why) {
    // A hive opened for reading leaves the file where it is and just notes the problem. The false
    // also keeps Open from rewriting it.
    if (!mWritable) {
        mProblems.push_back(mPath + ": " + why);
        return false;
    }
    for (int number = 1; number < 1000; ++number) {
        const std::string kept = mPath + ".bad" + std::to_string(number);
        struct stat st;
        // lstat sees a dangling link as an existing name, and an error other than ENOENT also
        // counts as taken: rename would silently replace whatever is there.
        if (::lstat(kept.c_str(), &st) == 0 || errno != ENOENT)
            continue;
        // A failed rename ends the search, and the hive becomes unwritable below.
        if (::rename(mPath.c_str(), kept.c_str()) != 0)
            break;
        mSetAside = kept;
        mProblems.push_back(mPath + ": " + why + "; kept as " + kept + ", a fresh one starts");
        return true;
    }
    // Kept in place: nothing this run changes is saved over it.
    mWritable = false;
    mProblems.push_back(mPath + ": " + why + "; it cannot be set aside (" + ErrorText(LastError()) +
                        "), so settings are not saved this run");
    return false;
}

void SettingsHive::Parse(std::string_view text, const std::string& sourceName) {
    mKeys.clear();
    mProblems.clear();
    Values* current = nullptr;
    std::size_t lineNumber = 0;
    auto problem = [&](const char* what) {
        // At most 32 problems are listed, but the lines after them are still parsed.
        if (mProblems.size() < 32)
            mProblems.push_back(sourceName + "(" + std::to_string(lineNumber) + "): " + what);
    };
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t lf = text.find('\n');
        std::string_view line = Trim(text.substr(0, lf));
        // A last line without a line feed is taken whole, and the text is then empty, which ends
        // the loop.
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (line.empty() || line.front() == ';' || line == kMagic)
            continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                problem("key line without \"]\"");
                // Without this the values that follow would land in the key before; now each is
                // reported as standing outside a key.
                current = nullptr;
                continue;
            }
            const std::string path = NormalizeKeyPath(line.substr(1, line.size() - 2));
            // Creates the key even if no value follows, so HasKey finds it and Serialize writes
            // it. A key that appears twice is continued, and a value named twice keeps the later
            // content.
            current = &mKeys[path];
            continue;
        }
        std::string name;
        if (const char* error = TakeQuoted(line, name)) {
            problem(error);
            continue;
        }
        line = Trim(line);
        if (line.empty() || line.front() != '=') {
            problem("expected \"=\" after the value name");
            continue;
        }
        line = Trim(line.substr(1));
        // Tested only after the name and "=" were read, so a line broken in itself is reported for
        // that first.
        if (!current) {
            problem("value outside a key");
            continue;
        }
        HiveValue value;
        if (!line.empty() && line.front() == '"') {
            value.type = HiveValueType::String;
            if (const char* error = TakeQuoted(line, value.text)) {
                problem(error);
                continue;
            }
            // Anything after the quote would be lost at the next save, so the line counts as
            // damaged instead of being read in part.
            if (!Trim(line).empty()) {
                problem("text after the closing quote");
                continue;
            }
        } else if (line.substr(0, 6) == "dword:" || LooksLikeNumber(line)) {
            // A number in any other form would read as the default and go at the next save:
            // the line is damage, so the file is kept aside with the rest.
            if (!ReadDWord(line, value.dword)) {
                problem("a number is \"dword:\" and 1 to 8 hex digits");
                continue;
            }
            value.type = HiveValueType::DWord;
        } else {
            // Kept as raw text and written back without quotes, so values of forms not interpreted
            // here survive a save.
            value.type = HiveValueType::Other;
            value.text = line;
        }
        (*current)[name] = std::move(value);
    }
}

// Writes only what mKeys holds, so comment lines and blank lines added by hand are gone after a
// save. The order comes from the maps and not from the order of the changes.
std::string SettingsHive::Serialize() const {
    std::string out(kMagic);
    out += '\n';
    for (const auto& [path, values] : mKeys) {
        out += "\n[" + path + "]\n";
        for (const auto& [name, value] : values) {
            AppendQuoted(out, name);
            out += '=';
            switch (value.type) {
            case HiveValueType::String:
                AppendQuoted(out, value.text);
                break;
            case HiveValueType::DWord: {
                char buffer[16];
                // Eight digits are written whatever the value, 50 as "dword:00000032", which
                // ReadDWord accepts.
                std::snprintf(buffer, sizeof buffer, "dword:%08x", value.dword);
                out += buffer;
                break;
            }
            default:
                out += value.text;
            }
            out += '\n';
        }
    }
    return out;
}

// A missing key and a missing value both give a default HiveValue; HasKey tells whether the key is
// there.
HiveValue SettingsHive::Query(std::string_view keyPath, std::string_view valueName) const {
    const auto key = mKeys.find(NormalizeKeyPath(keyPath));
    if (key == mKeys.end())
        return {};
    const auto value = key->second.find(std::string(valueName));
    return value == key->second.end() ? HiveValue{} : value->second;
}

bool SettingsHive::HasKey(std::string_view keyPath) const {
    return mKeys.count(NormalizeKeyPath(keyPath)) != 0;
}

bool SettingsHive::Set(std::string_view keyPath, std::string_view valueName, HiveValue value) {
    const std::string path = NormalizeKeyPath(keyPath);
    if (!mWritable || path.empty())
        return false;
    // A line feed in the path would split the key line when the file is read back, and "]" is the
    // mark that closes it.
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == ']')
            return false;
    }
    // The change is made on a copy, so mKeys is untouched until the new state is complete.
    Keys next = mKeys;
    // Adds the missing parents: for "A\B\C" these are "A" and "A\B". try_emplace leaves the values
    // of those already there alone.
    for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
        next.try_emplace(path.substr(0, at));
    next[path][std::string(valueName)] = std::move(value);
    if (!mPath.empty()) {
        // Serialize reads mKeys, so the new state is swapped in before writing and `next` holds
        // the old one. If the write fails, swapping back makes memory agree with the file again.
        std::swap(next, mKeys);
        const bool saved = WriteFileAtomically(mPath, Serialize());
        if (!saved)
            std::swap(next, mKeys);
        return saved;
    }
    mKeys = std::move(next);
    return true;
}

bool SettingsHive::SetString(std::string_view keyPath, std::string_view valueName,
                             std::string_view text) {
    return Set(keyPath, valueName, HiveValue{HiveValueType::String, std::string(text), 0});
}

bool SettingsHive::SetDWord(std::string_view keyPath, std::string_view valueName, uint32_t value) {
    return Set(keyPath, valueName, HiveValue{HiveValueType::DWord, std::string(), value});
}

bool SettingsHive::SetOther(std::string_view keyPath, std::string_view valueName,
                            std::string_view raw) {
    // It must come back as written: one line that reads as neither text nor number.
    const std::string_view trimmed = Trim(raw);
    // The size differs when blanks surround the text, which Parse would trim away. "50" is refused
    // because Parse would report it as a damaged number, while "hex:01,02" passes.
    if (trimmed.empty() || trimmed.size() != raw.size() || raw.front() == '"' ||
        raw.substr(0, 6) == "dword:" || LooksLikeNumber(raw))
        return false;
    for (char c : raw) {
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return Set(keyPath, valueName, HiveValue{HiveValueType::Other, std::string(raw), 0});
}

std::string UserSettingsHivePath() {
    std::string base = GetEnv("XDG_CONFIG_HOME");
    // A relative value is treated as unset, and the directory under $HOME is used.
    if (base.empty() || base.front() != '/') {
        const std::string home = GetEnv("HOME");
        if (home.empty())
            return std::string();
        base = home + "/.config";
    }
    // Keeps "/cfg/" from giving a double slash: the result is "/cfg/tq5/user.hive".
    if (base.back() == '/')
        base.pop_back();
    return base + "/tq5/user.hive";
}

std::string MachineSettingsHivePath() {
    const std::string exe = ExecutablePath();
    const std::size_t slash = exe.rfind('/');
    // The cut keeps the slash, so "/opt/game/run" gives "/opt/game/machine.hive". When the
    // executable is unknown, the bare name is relative to the current directory.
    return slash == std::string::npos ? std::string("machine.hive")
                                      : exe.substr(0, slash + 1) + "machine.hive";
}

} // namespace plat
