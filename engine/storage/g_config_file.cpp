#include "engine/storage/g_config_file.h"

#include "engine/core/report_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/storage/decimal_text.h"
#include "engine/storage/file_input_stream.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/input_stream.h"
#include "engine/storage/persist_state.h"
#include "platform/os/atomic_file.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsWhite(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsWhite(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string FormatFloat(float value) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    // Only huge magnitudes need more room than the buffer.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f", static_cast<double>(value));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// A "%f" conversion of a scanf format: white space, then a decimal number.
bool ScanFloat(const char*& text, float& out) {
    const std::size_t length = DecimalNumberLength(text);
    if (length == 0)
        return false;
    out = ParseDecimalNumber(std::string_view(text, length));
    text += length;
    return true;
}

// Automatic base: "0x" hexadecimal, a leading "0" octal, else decimal. Hexadecimal and
// octal values take their 32-bit pattern, so what SetHex wrote reads back unchanged.
int ParseAutoBaseInt(const char* text) {
    const char* p = text;
    while (IsWhite(*p))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    if (*p != '0')
        return ParseDecimalInt(text);
    const long long value = std::clamp(std::strtoll(text, nullptr, 0), -0xFFFFFFFFll, 0xFFFFFFFFll);
    const std::uint32_t bits =
        value < 0 ? 0u - static_cast<std::uint32_t>(-value) : static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(bits);
}

} // namespace

GRuntimeClass GConfigFile::sRuntimeClass("GConfigFile", 1, sizeof(GConfigFile),
                                         GRuntimeClass::kDefaultOrder, nullptr,
                                         &GConfigFile::PersistMembers, nullptr, 0, nullptr);

bool GConfigFile::PersistMembers(void* object, GPersistState& state, int) {
    auto* self = static_cast<GConfigFile*>(object);
    std::string data;
    if (state.IsSaving())
        data = self->WriteToString();
    if (!state.PersistString("data", data))
        return false;
    if (!state.IsSaving())
        self->ParseText(data);
    return true;
}

GConfigFile::GConfigFile(const char* fileName)
    : mFileName(fileName ? fileName : ""), mCurrent(mSections.end()) {
    sRuntimeClass.AddInstance(this);
}

GConfigFile::~GConfigFile() {
    sRuntimeClass.RemoveInstance(this);
}

bool GConfigFile::OnSectionAdded(Section&) {
    return true;
}

void GConfigFile::BeginParse() {
    Clear();
    mProblems.clear();
    mLineNumber = 0;
    mLastLineEnded = true;
    mStopped = !AddSection("");
}

GConfigFile::Line GConfigFile::SplitLine(std::string_view raw) {
    Line out;
    const std::string_view line = TrimLeft(raw);
    if (line.empty())
        return out;
    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos) {
            out.kind = Line::kBrokenHeader;
            return out;
        }
        out.kind = Line::kHeader;
        out.text = TrimRight(line.substr(1, close - 1));
        return out;
    }
    if (line.front() == ';' || line.substr(0, 2) == "//") {
        out.kind = Line::kComment;
        out.text = TrimRight(line);
        return out;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        out.kind = Line::kKey;
        out.text = TrimRight(equals == 0 ? line.substr(1) : line);
        return out;
    }
    out.kind = Line::kKeyValue;
    out.text = TrimRight(line.substr(0, equals));
    out.value = TrimRight(TrimLeft(line.substr(equals + 1)));
    return out;
}

std::string GConfigFile::HeaderProblem(std::string_view fileName, std::size_t lineNumber,
                                       std::string_view raw) {
    const std::string_view shown = raw.substr(0, std::min<std::size_t>(raw.size(), 200));
    return std::string(fileName) + "(" + std::to_string(lineNumber) +
           "): Error in INI section header: \"" + std::string(TrimRight(shown)) + "\"";
}

bool GConfigFile::ParseLine(std::string_view raw) {
    if (mStopped)
        return false;
    ++mLineNumber;
    const Line line = SplitLine(raw);
    switch (line.kind) {
    case Line::kBlank:
        break;
    case Line::kBrokenHeader:
        // The engine log keeps the line exactly as read; the report stream also gets the file
        // and line number.
        if (Ventrix* engine = GetEngine())
            engine->Log("Error in INI section header: \"%s\"\n", std::string(raw).c_str());
        if (mProblems.size() < 32)
            mProblems.push_back(HeaderProblem(mFileName, mLineNumber, raw));
        break;
    case Line::kHeader:
        mStopped = !AddSection(line.text);
        mCurrent->line = static_cast<int>(mLineNumber);
        return !mStopped;
    case Line::kComment:
        mCurrent->entries.push_back(
            Entry{std::nullopt, std::string(line.text), static_cast<int>(mLineNumber)});
        break;
    case Line::kKey:
        mCurrent->entries.push_back(
            Entry{std::string(line.text), std::nullopt, static_cast<int>(mLineNumber)});
        break;
    case Line::kKeyValue:
        if (FindNumberPastInt(line.value) != std::string_view::npos && mProblems.size() < 32)
            mProblems.push_back(mFileName + "(" + std::to_string(mLineNumber) + "): \"" +
                                std::string(line.text) +
                                "\" holds a number past the largest a value takes, cut to it");
        mCurrent->entries.push_back(
            Entry{std::string(line.text), std::string(line.value), static_cast<int>(mLineNumber)});
        break;
    }
    return true;
}

void GConfigFile::EndParse() {
    if (!mStopped)
        mCurrent = mSections.begin();
}

template <class ReadLine> void GConfigFile::ParseLines(ReadLine&& readLine) {
    constexpr int32_t kChunk = 6000;
    char buffer[kChunk];
    std::string longLine;
    BeginParse();
    for (;;) {
        const int32_t count = readLine(buffer, kChunk);
        if (count <= 0)
            break;
        std::string_view line(buffer, static_cast<std::size_t>(count));
        if (count == kChunk - 1 && buffer[count - 1] != '\n') {
            // Longer than the buffer: gather the rest, however long, before parsing.
            longLine.assign(line);
            for (;;) {
                const int32_t more = readLine(buffer, kChunk);
                if (more <= 0)
                    break;
                longLine.append(buffer, static_cast<std::size_t>(more));
                if (buffer[more - 1] == '\n')
                    break;
            }
            line = longLine;
        }
        mLastLineEnded = line.back() == '\n';
        if (!ParseLine(line))
            break;
    }
    EndParse();
    for (const std::string& problem : mProblems)
        Report(kStreamSeriousError, 0, "%s\n", problem.c_str());
}

bool GConfigFile::Parse(GInputStream& stream) {
    ParseLines([&](char* buffer, int32_t size) { return stream.ReadLine(buffer, size); });
    return true;
}

bool GConfigFile::Load(GFileMgr* manager) {
    GFileMgr* const m = manager ? manager : gFileMgr;
    if (!m)
        return false;
    // The file stream reads through the current manager: the given one is current until the
    // load returns, however it returns.
    struct CurrentManager {
        GFileMgr* previous;
        ~CurrentManager() { gFileMgr = previous; }
    } current{gFileMgr};
    gFileMgr = m;
    uint32_t file = 0;
    m->Open(file, mFileName.c_str(), GFileMgr::kModeRead);
    if (file == 0)
        return false;
    struct Closer {
        GFileMgr& manager;
        uint32_t file;
        ~Closer() { manager.Close(file); }
    } closer{*m, file};
    GFileInputStream stream(file);
    return Parse(stream);
}

namespace {

bool WriteAll(GFileMgr& m, uint32_t file, std::string_view data) {
    while (!data.empty()) {
        const auto piece = static_cast<int32_t>(std::min<std::size_t>(data.size(), 1 << 30));
        if (m.Write(file, data.data(), 1, piece) != piece)
            return false;
        data.remove_prefix(static_cast<std::size_t>(piece));
    }
    return true;
}

bool WriteFile(GFileMgr& m, const std::string& name, std::string_view data) {
    uint32_t file = 0;
    m.Open(file, name.c_str(), GFileMgr::kModeCreate);
    if (file == 0)
        return false;
    const bool written = WriteAll(m, file, data);
    return m.Close(file) == 0 && written;
}

} // namespace

bool GConfigFile::Save(GFileMgr* manager) const {
    GFileMgr* const m = manager ? manager : gFileMgr;
    if (!m)
        return false;
    const std::string text = WriteToString();
    const std::string tempName = mFileName + ".tmp~";
    if (!WriteFile(*m, tempName, text))
        return false;
    char tempPath[4096];
    if (!m->FindFile(tempName.c_str(), tempPath, sizeof tempPath) || !tempPath[0]) {
        // A manager that cannot name its files on disk: write in place.
        return WriteFile(*m, mFileName, text);
    }
    const std::string temp(tempPath);
    const std::size_t cut = mFileName.find_last_of("\\/:");
    const std::string base = cut == std::string::npos ? mFileName : mFileName.substr(cut + 1);
    const std::string target = plat::NativePath(temp.substr(0, temp.rfind('/') + 1) + base);
    if (plat::SyncFile(temp) && plat::ReplaceFile(temp, target))
        return true;
    plat::RemoveFile(temp);
    return false;
}

std::string GConfigFile::WriteToString() const {
    std::string out;
    Write([&](const char* data, std::size_t size) { out.append(data, size); });
    return out;
}

bool GConfigFile::ParseText(std::string_view text) {
    BeginParse();
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::size_t length = lf == std::string_view::npos ? text.size() : lf + 1;
        if (!ParseLine(text.substr(0, length)))
            break;
        text.remove_prefix(length);
    }
    EndParse();
    return true;
}

void GConfigFile::Write(const Sink& sink) const {
    static constexpr char kLineEnd[] = "\r\n";
    auto put = [&](std::string_view s) { sink(s.data(), s.size()); };
    bool first = true;
    for (const Section& section : mSections) {
        // An unnamed section after the first keeps its (empty) header, or its entries
        // would join the section before it when the file is read again.
        if (!section.name.empty() || !first) {
            put("[");
            put(section.name);
            put("]\r\n");
        }
        first = false;
        for (const Entry& entry : section.entries) {
            if (entry.key) {
                const std::string_view key = *entry.key;
                // A key without a value that would read back as something else (a header,
                // a comment, a key with a value, another key, or nothing) is written in the
                // "=key" form, which reads as exactly that key.
                if (!entry.value && (key.empty() || IsWhite(key.front()) || key.front() == '[' ||
                                     key.front() == ';' || key.substr(0, 2) == "//" ||
                                     key.find('=') != std::string_view::npos))
                    put("=");
                put(key);
                if (entry.value) {
                    put("=");
                    put(*entry.value);
                }
            } else if (entry.value) {
                put(*entry.value);
            }
            put(kLineEnd);
        }
        put(kLineEnd);
    }
}

bool GConfigFile::AddSection(std::string_view name) {
    mCurrent = mSections.insert(mSections.end(), Section{std::string(name), {}, 0});
    return OnSectionAdded(*mCurrent);
}

GConfigFile::SectionIter GConfigFile::FindSection(std::string_view name) {
    return std::find_if(mSections.begin(), mSections.end(),
                        [&](const Section& s) { return EqualNoCase(s.name, name); });
}

void GConfigFile::SetSection(std::string_view name) {
    const SectionIter found = FindSection(name);
    if (found != mSections.end())
        mCurrent = found;
    else
        AddSection(name);
}

bool GConfigFile::HasSection(std::string_view name) const {
    return const_cast<GConfigFile*>(this)->FindSection(name) != mSections.end();
}

bool GConfigFile::HasKey(std::string_view section, std::string_view key) const {
    const auto found = const_cast<GConfigFile*>(this)->FindSection(section);
    if (found == mSections.end())
        return false;
    return std::any_of(found->entries.begin(), found->entries.end(),
                       [&](const Entry& e) { return e.key && EqualNoCase(*e.key, key); });
}

const char* GConfigFile::GetCurrentSectionName() const {
    return mCurrent == mSections.end() ? nullptr : mCurrent->name.c_str();
}

void GConfigFile::RemoveSection(std::string_view name) {
    const SectionIter found = FindSection(name);
    if (found != mSections.end())
        mSections.erase(found);
    mCurrent = mSections.end();
}

void GConfigFile::ClearSection(std::string_view name) {
    const SectionIter found = FindSection(name);
    if (found == mSections.end()) {
        AddSection(name);
        return;
    }
    mCurrent = found;
    mCurrent->entries.clear();
}

void GConfigFile::Clear() {
    mSections.clear();
    mCurrent = mSections.end();
}

void GConfigFile::StripComments() {
    for (Section& section : mSections)
        section.entries.remove_if([](const Entry& e) { return e.IsComment(); });
}

std::list<GConfigFile::Entry>::const_iterator GConfigFile::FindKey(std::string_view key) const {
    return std::find_if(mCurrent->entries.cbegin(), mCurrent->entries.cend(),
                        [&](const Entry& e) { return e.key && EqualNoCase(*e.key, key); });
}

const std::optional<std::string>* GConfigFile::FindValue(std::string_view key) const {
    if (mCurrent == mSections.end())
        return nullptr;
    const auto found = FindKey(key);
    return found == mCurrent->entries.cend() ? nullptr : &found->value;
}

const char* GConfigFile::GetString(std::string_view key, const char* def) const {
    const std::optional<std::string>* value = FindValue(key);
    if (!value)
        return def;
    return *value ? (*value)->c_str() : nullptr;
}

int GConfigFile::GetInt(std::string_view key, int def) const {
    const std::optional<std::string>* value = FindValue(key);
    return value && *value ? ParseAutoBaseInt((*value)->c_str()) : def;
}

bool GConfigFile::GetBool(std::string_view key, bool def) const {
    return GetInt(key, def ? 1 : 0) != 0;
}

int GConfigFile::GetBool(std::string_view key, int def) const {
    return GetInt(key, def);
}

float GConfigFile::GetFloat(std::string_view key, float def) const {
    const std::optional<std::string>* value = FindValue(key);
    return value && *value ? ParseDecimalNumber(**value) : def;
}

bool GConfigFile::GetVector(std::string_view key, float& x, float& y, float& z) const {
    const std::optional<std::string>* value = FindValue(key);
    if (!value || !*value)
        return false;
    const char* text = (*value)->c_str();
    auto comma = [&] { return *text == ',' && ++text; };
    return ScanFloat(text, x) && comma() && ScanFloat(text, y) && comma() && ScanFloat(text, z);
}

void GConfigFile::SetString(std::string_view key, const char* value) {
    if (mCurrent == mSections.end())
        return;
    Entry entry{std::string(key), value ? std::optional<std::string>(value) : std::nullopt};
    auto& entries = mCurrent->entries;
    const auto found = FindKey(key);
    if (found != entries.cend())
        *entries.erase(found, found) = std::move(entry);
    else
        entries.push_back(std::move(entry));
}

void GConfigFile::SetInt(std::string_view key, int value) {
    SetString(key, std::to_string(value).c_str());
}

void GConfigFile::SetFloat(std::string_view key, float value) {
    SetString(key, FormatFloat(value).c_str());
}

void GConfigFile::SetVector(std::string_view key, float x, float y, float z) {
    SetString(key, (FormatFloat(x) + "," + FormatFloat(y) + "," + FormatFloat(z)).c_str());
}

void GConfigFile::SetHex(std::string_view key, int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(value));
    SetString(key, buffer);
}

void GConfigFile::AddComment(std::string_view text) {
    AddEntry(nullptr, std::string(text).c_str());
}

void GConfigFile::RemoveKey(std::string_view key) {
    if (mCurrent == mSections.end())
        return;
    const auto found = FindKey(key);
    if (found != mCurrent->entries.cend())
        mCurrent->entries.erase(found);
}

void GConfigFile::AddEntry(const char* key, const char* value) {
    if (mCurrent == mSections.end() || (!key && !value))
        return;
    mCurrent->entries.push_back(Entry{key ? std::optional<std::string>(key) : std::nullopt,
                                      value ? std::optional<std::string>(value) : std::nullopt});
}

const char* GConfigFile::GetFirstSection(SectionIter& it) {
    it = mSections.begin();
    return it == mSections.end() ? nullptr : it->name.c_str();
}

const char* GConfigFile::GetNextSection(SectionIter& it) {
    if (it == mSections.end() || ++it == mSections.end())
        return nullptr;
    return it->name.c_str();
}

const char* GConfigFile::GetFirstKey(KeyIter& it) {
    if (mCurrent == mSections.end())
        return nullptr;
    it = mCurrent->entries.begin();
    while (it != mCurrent->entries.end() && it->IsComment())
        ++it;
    return it == mCurrent->entries.end() ? nullptr : it->key->c_str();
}

const char* GConfigFile::GetNextKey(KeyIter& it) {
    if (mCurrent == mSections.end() || it == mCurrent->entries.end())
        return nullptr;
    do
        ++it;
    while (it != mCurrent->entries.end() && it->IsComment());
    return it == mCurrent->entries.end() ? nullptr : it->key->c_str();
}
