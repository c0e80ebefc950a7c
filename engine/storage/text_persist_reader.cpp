#include "engine/core/string_utils.h"
#include "engine/storage/attribute_parser.h"
#include "engine/storage/g_config_file.h"
#include "engine/storage/input_stream.h"
#include "engine/storage/text_persist.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {

using Section = GConfigFile::Section;

struct NoCaseHash {
    std::size_t operator()(std::string_view s) const {
        std::size_t h = 1469598103934665603ull;
        for (char c : s)
            h = (h ^ static_cast<unsigned char>(ToLowerAscii(c))) * 1099511628211ull;
        return h;
    }
};
struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const { return EqualNoCase(a, b); }
};

// Values of one section by key ignoring case, first occurrence winning as in GConfigFile.
// Small sections are searched directly; large ones (the maps of a big save) get an index
// whose keys point into the entries themselves.
class KeyIndex {
public:
    explicit KeyIndex(const Section& section) : mSection(section) {
        if (section.entries.size() > 16) {
            mIndex.reserve(section.entries.size());
            for (const GConfigFile::Entry& e : section.entries) {
                if (e.key)
                    mIndex.try_emplace(std::string_view(*e.key), &e);
            }
        }
    }
    const GConfigFile::Entry* Find(std::string_view key) const {
        if (mIndex.empty()) {
            for (const GConfigFile::Entry& e : mSection.entries) {
                if (e.key && EqualNoCase(*e.key, key))
                    return &e;
            }
            return nullptr;
        }
        const auto it = mIndex.find(key);
        return it == mIndex.end() ? nullptr : it->second;
    }

private:
    const Section& mSection;
    std::unordered_map<std::string_view, const GConfigFile::Entry*, NoCaseHash, NoCaseEqual> mIndex;
};

struct InstanceSections {
    std::vector<Section*> sections;
    std::size_t current = 0;
    std::map<std::string, Section*, NoCaseLess> members;
    std::map<std::string, Section*, NoCaseLess> strings;
    std::map<std::string, Section*, NoCaseLess> binaries;
};

struct ClassSections {
    Section* section = nullptr;
    std::map<int, InstanceSections> instances;
};

bool ParseIndex(const std::string& text, int& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

struct GTextPersistReader::Impl : GConfigFile {
    explicit Impl(const char* stop) : GConfigFile("<save>"), mStop(stop != nullptr ? stop : "") {
        // The parser of a save is never part of a save itself.
        if (GInstanceRecord* record = GConfigFile::sRuntimeClass.FindInstance(this))
            record->mKind = kInstanceGhost;
    }

    bool OnSectionAdded(Section& section) override {
        if (mFirst) {
            mFirst = false;
            return true;
        }
        if (!mStop.empty() && section.name == mStop)
            return false;
        const std::string& name = section.name;
        const std::size_t colon = name.find(':');
        if (colon == std::string::npos) {
            mPlain[name] = &section;
            return true;
        }
        // kind:class[:index[:name]], the name taking whatever follows.
        std::string_view parts[4];
        std::size_t count = 0;
        std::string_view rest(name);
        while (count < 3) {
            const std::size_t at = rest.find(':');
            if (at == std::string_view::npos)
                break;
            parts[count++] = rest.substr(0, at);
            rest.remove_prefix(at + 1);
        }
        parts[count++] = rest;
        const std::string_view kind = parts[0];
        if (EqualNoCase(kind, "Class")) {
            if (count == 2)
                Class(parts[1]).section = &section;
            return true;
        }
        int index = 0;
        if (count < 3 || !ParseIndex(std::string(parts[2]), index))
            return true;
        if (EqualNoCase(kind, "Instance")) {
            if (count != 3)
                return true;
            InstanceSections& inst = Class(parts[1]).instances[index];
            inst.sections.push_back(&section);
            inst.current = 0;
            return true;
        }
        if (count != 4)
            return true;
        InstanceSections& inst = Class(parts[1]).instances[index];
        if (EqualNoCase(kind, "Member"))
            inst.members[std::string(parts[3])] = &section;
        else if (EqualNoCase(kind, "String"))
            inst.strings[std::string(parts[3])] = &section;
        else if (EqualNoCase(kind, "Binary"))
            inst.binaries[std::string(parts[3])] = &section;
        return true;
    }

    ClassSections& Class(std::string_view name) {
        const auto it = mClasses.find(name);
        if (it != mClasses.end())
            return it->second;
        return mClasses[std::string(name)];
    }

    // Small sections are searched directly; large ones get an index, built once.
    const GConfigFile::Entry* FindEntry(const Section* section, std::string_view key) {
        if (section->entries.size() <= 16) {
            for (const GConfigFile::Entry& e : section->entries) {
                if (e.key && EqualNoCase(*e.key, key))
                    return &e;
            }
            return nullptr;
        }
        auto it = mKeyIndex.find(section);
        if (it == mKeyIndex.end())
            it = mKeyIndex.emplace(section, std::make_unique<KeyIndex>(*section)).first;
        return it->second->Find(key);
    }

    InstanceSections* FindInstance() {
        const auto cls = mClasses.find(mClass);
        if (cls == mClasses.end())
            return nullptr;
        const auto inst = cls->second.instances.find(mInstance);
        return inst == cls->second.instances.end() ? nullptr : &inst->second;
    }

    std::string mStop;
    bool mFirst = true;
    std::map<std::string, Section*, NoCaseLess> mPlain;
    std::map<std::string, ClassSections, NoCaseLess> mClasses;
    std::unordered_map<const Section*, std::unique_ptr<KeyIndex>> mKeyIndex;

    // Current scope.
    std::string mSectionName;
    std::string mClass;
    std::string mGroup;
    int mInstance = -1;
    bool mStale = true;
    Section* mSelected = nullptr;
    GAttributeParser mAttributes;
    uint32_t mSize = 0;
};

GTextPersistReader::GTextPersistReader(GPersistLoader* loader, GInputStream& stream,
                                       const char* stopAt)
    : GPersistReader(loader, stream, true), mImpl(std::make_unique<Impl>(stopAt)) {
    const int32_t size = stream.GetSize();
    mImpl->mSize = size > 0 ? static_cast<uint32_t>(size) : 0;
    mImpl->Parse(stream);
}

GTextPersistReader::~GTextPersistReader() = default;

const std::vector<std::string>& GTextPersistReader::GetProblems() const {
    return mImpl->GetProblems();
}

uint32_t GTextPersistReader::GetCountLimit() const {
    return mImpl->mSize;
}

const std::string* GTextPersistReader::FindRaw(const char* name) {
    Impl& d = *mImpl;
    if (d.mStale) {
        d.mStale = false;
        d.mSelected = nullptr;
        if (m_Level == 1) {
            const auto it = d.mPlain.find(d.mSectionName);
            d.mSelected = it == d.mPlain.end() ? nullptr : it->second;
        } else if (m_Level == 2) {
            const auto it = d.mClasses.find(d.mClass);
            d.mSelected = it == d.mClasses.end() ? nullptr : it->second.section;
        } else if (m_Level == 3) {
            InstanceSections* inst = d.FindInstance();
            if (inst != nullptr && !inst->sections.empty())
                d.mSelected = inst->sections[inst->current];
        } else if (m_Level == 4) {
            InstanceSections* inst = d.FindInstance();
            if (inst != nullptr) {
                const auto it = inst->members.find(d.mGroup);
                d.mSelected = it == inst->members.end() ? nullptr : it->second;
            }
        }
    }
    if (d.mSelected == nullptr)
        return nullptr;
    const GConfigFile::Entry* entry = d.FindEntry(d.mSelected, name);
    if (entry == nullptr && m_Level == 3) {
        // An instance interrupted by a group, a string or a block has several sections.
        InstanceSections* inst = d.FindInstance();
        const std::size_t count = inst != nullptr ? inst->sections.size() : 0;
        for (std::size_t step = 1; step < count && entry == nullptr; ++step) {
            const std::size_t at = (inst->current + step) % count;
            entry = d.FindEntry(inst->sections[at], name);
            if (entry != nullptr) {
                inst->current = at;
                d.mSelected = inst->sections[at];
            }
        }
    }
    // A line without "=" has no value: it counts as missing.
    if (entry == nullptr || !entry->value)
        return nullptr;
    return &*entry->value;
}

bool GTextPersistReader::ReadMultiLine(const char* name, std::string& out) {
    Impl& d = *mImpl;
    InstanceSections* inst = m_Level == 3 ? d.FindInstance() : nullptr;
    if (inst == nullptr)
        return false;
    const auto it = inst->strings.find(name);
    if (it == inst->strings.end())
        return false;
    out.clear();
    bool first = true;
    for (const GConfigFile::Entry& e : it->second->entries) {
        if (!e.key)
            continue;
        std::string_view line = *e.key;
        if (!line.empty() && line.front() == '"')
            line.remove_prefix(1);
        if (!line.empty() && line.back() == '"')
            line.remove_suffix(1);
        if (!first)
            out += "\r\n";
        first = false;
        out += line;
    }
    d.mStale = true;
    return true;
}

bool GTextPersistReader::ReadValue(const char* name, bool multiLine, std::string& out) {
    if (multiLine && !m_InMember && m_Level == 3)
        return ReadMultiLine(name, out);
    if (m_InMember) {
        const char* raw = mImpl->mAttributes.Find(name);
        if (raw == nullptr)
            return false;
        out = UnescapePersistValue(raw, true);
        return true;
    }
    const std::string* raw = FindRaw(name);
    if (raw == nullptr)
        return false;
    out = UnescapePersistValue(*raw, false);
    return true;
}

bool GTextPersistReader::PersistString(const char* name, std::string& value, bool multiLine) {
    std::string text;
    if (!ReadValue(name, multiLine, text))
        return false;
    value = std::move(text);
    return true;
}

bool GTextPersistReader::PersistStringAlloc(const char* name, char*& value, bool multiLine) {
    std::string text;
    const bool found = ReadValue(name, multiLine, text);
    if (!found && value == nullptr)
        return false;
    delete[] value;
    value = new char[text.size() + 1];
    std::memcpy(value, text.c_str(), text.size() + 1);
    return found;
}

bool GTextPersistReader::PersistStringBuffer(const char* name, char* buffer, int size,
                                             bool multiLine) {
    std::string text;
    const bool found = ReadValue(name, multiLine, text);
    if (buffer != nullptr && size > 0) {
        const std::size_t kept =
            std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(buffer, text.data(), kept);
        buffer[kept] = '\0';
    }
    return found;
}

bool GTextPersistReader::PersistBytes(const char* name, void* data, int size) {
    if (size <= 0)
        return true;
    Impl& d = *mImpl;
    Section* section = nullptr;
    if (m_Level == 3) {
        InstanceSections* inst = d.FindInstance();
        if (inst != nullptr) {
            const auto it = inst->binaries.find(name);
            section = it == inst->binaries.end() ? nullptr : it->second;
        }
        d.mStale = true;
    } else {
        // Outside an instance a block cannot be told apart by its scope.
        return false;
    }
    if (section == nullptr)
        return false;
    auto* out = static_cast<unsigned char*>(data);
    std::size_t remaining = static_cast<std::size_t>(size);
    for (const GConfigFile::Entry& e : section->entries) {
        if (!e.key || remaining == 0)
            continue;
        const std::size_t stored = DecodeBase64(*e.key, out, std::min<std::size_t>(remaining, 98));
        out += stored;
        remaining -= stored;
    }
    return true;
}

void GTextPersistReader::BeginClass(const char* name) {
    GPersistState::BeginClass(name);
    mImpl->mClass = name;
    mImpl->mInstance = -1;
    mImpl->mStale = true;
}

void GTextPersistReader::EndClass() {
    GPersistState::EndClass();
    mImpl->mClass.clear();
    mImpl->mStale = true;
}

void GTextPersistReader::BeginInstance(int index) {
    GPersistState::BeginInstance(index);
    mImpl->mInstance = index;
    mImpl->mStale = true;
}

void GTextPersistReader::EndInstance() {
    GPersistState::EndInstance();
    mImpl->mInstance = -1;
    mImpl->mStale = true;
}

void GTextPersistReader::BeginGroup(const char* name) {
    GPersistState::BeginGroup(name);
    mImpl->mGroup = name;
    mImpl->mStale = true;
}

void GTextPersistReader::EndGroup() {
    GPersistState::EndGroup();
    mImpl->mGroup.clear();
    mImpl->mStale = true;
}

void GTextPersistReader::BeginMember(const char* name) {
    const std::string* raw = m_InMember ? nullptr : FindRaw(name);
    mImpl->mAttributes.SetText(raw != nullptr ? raw->c_str() : nullptr);
    GPersistState::BeginMember(name);
}

void GTextPersistReader::EndMember() {
    GPersistState::EndMember();
    mImpl->mAttributes.SetText(nullptr);
}

void GTextPersistReader::BeginSection(const char* name) {
    GPersistState::BeginSection(name);
    mImpl->mSectionName = name;
    mImpl->mStale = true;
}

void GTextPersistReader::EndSection() {
    GPersistState::EndSection();
    mImpl->mSectionName.clear();
    mImpl->mStale = true;
}
