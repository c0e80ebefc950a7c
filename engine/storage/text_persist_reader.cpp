/*
 * Loads a text save by indexing it once and then answering reads by name. The constructor runs
 * Read, which passes each line to AddLine and each header to AddSection. After that the index is
 * fixed, and the Begin and End calls only record the scope and mark the selected section stale.
 * ReadValue takes a value from the open member's attributes, from a String section or through
 * FindRaw, which resolves the scope to a section on the first read. Keys and values are views into
 * the text, so a memory stream's block must outlive the reader.
 */
#include "engine/core/report_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/storage/attribute_parser.h"
#include "engine/storage/g_config_file.h"
#include "engine/storage/input_stream.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/text_persist.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

// Means "none" wherever a section number, a line number, a text offset or a vector index is
// expected.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// A line with a key, as offsets into the text.
struct KeyLine {
    uint32_t key;
    uint32_t keyLength;
    uint32_t value; // kNone for a line without "="
    uint32_t valueLength;
};

// The sections of one instance: several when a group, a string or a block interrupted it.
struct InstanceSections {
    uint32_t first = kNone;
    uint32_t more = kNone;  // into Impl::mMoreSections, holding all of them, when several
    uint32_t current = 0;   // position of the selected one among them
    uint32_t named = kNone; // into Impl::mNamed
};

// Three maps, so a group, a string and a block of one instance may share a name. They live apart
// from InstanceSections, so an instance without any of them pays only for one index.
struct NamedSections {
    std::map<std::string, uint32_t, NoCaseLess> members;
    std::map<std::string, uint32_t, NoCaseLess> strings;
    std::map<std::string, uint32_t, NoCaseLess> binaries;
};

// Growing the dense vector moves its elements, so a reference to one holds only until the next
// instance of the class is added.
struct ClassSections {
    uint32_t section = kNone;
    // Saves number the instances of a class from 0 in order, so those go in a vector;
    // an index out of that order (only in edited or damaged saves) goes in the map.
    std::vector<InstanceSections> dense;
    std::map<int, InstanceSections> sparse;
};

// Letters are folded before mixing: keys that EqualNoCase calls equal must hash alike, or the
// probing in FindLine would start in the wrong slot and miss them.
std::size_t HashNoCase(std::string_view s) {
    std::size_t h = 1469598103934665603ull;
    for (char c : s)
        h = (h ^ static_cast<unsigned char>(ToLowerAscii(c))) * 1099511628211ull;
    return h;
}

// Accepts a text only if all of it is a number that fits an int: "12" gives 12 and "-1" gives -1,
// while "12a" fails because strtol stops at the "a". On failure `out` keeps its value.
bool ParseIndex(std::string_view text, int& out) {
    if (text.empty())
        return false;
    // strtol needs a terminating NUL, which a view into the text does not have.
    const std::string digits(text);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good index.
    errno = 0;
    const long v = std::strtol(digits.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

// The save is indexed once as it is read: sections by kind, class, instance and name,
// lines by key. Lines are split exactly as GConfigFile splits them, but nothing is copied
// per line: the index points into the text, which is the memory stream's own block or one
// buffer holding what another stream gave. A large save's load is a few allocations.
struct GTextPersistReader::Impl {
    explicit Impl(const char* stop) : mStop(stop != nullptr ? stop : "") {}

    void Read(GInputStream& stream);
    bool AddLine(uint32_t start, uint32_t end);
    bool AddSection(std::string_view name);

    std::string_view Key(const KeyLine& line) const {
        return std::string_view(mText + line.key, line.keyLength);
    }
    std::string_view Value(const KeyLine& line) const {
        return std::string_view(mText + line.value, line.valueLength);
    }
    // The lines of a section: [begin, end) in mLines.
    uint32_t LinesBegin(uint32_t section) const { return mSectionStart[section]; }
    // Sections are numbered in the order of their headers, so one ends where the next begins, and
    // the last ends with the lines.
    uint32_t LinesEnd(uint32_t section) const {
        return section + 1 < mSectionStart.size() ? mSectionStart[section + 1]
                                                  : static_cast<uint32_t>(mLines.size());
    }

    // The lookup by view comes first, so a std::string is built only for a class not met before.
    // Map nodes do not move, which lets mClass keep a pointer to one.
    ClassSections& Class(std::string_view name) {
        const auto it = mClasses.find(name);
        if (it != mClasses.end())
            return it->second;
        return mClasses[std::string(name)];
    }
    // Only the next index in order extends the vector. For 0, 1, 5, 2, 3, 4, 5 the first 5 goes to
    // the map and the rest fill the vector; the second 5 finds its map entry and stays there. No
    // index is ever in both, which FindInstance relies on. A negative index turns into a huge
    // unsigned value and lands in the map.
    InstanceSections& AddInstance(ClassSections& cls, int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < cls.dense.size())
            return cls.dense[static_cast<std::size_t>(index)];
        if (static_cast<std::size_t>(index) == cls.dense.size() &&
            cls.sparse.find(index) == cls.sparse.end())
            return cls.dense.emplace_back();
        return cls.sparse[index];
    }
    // Made on the first named section. The reference holds only until mNamed grows for another
    // instance.
    NamedSections& Named(InstanceSections& inst) {
        if (inst.named == kNone) {
            inst.named = static_cast<uint32_t>(mNamed.size());
            mNamed.emplace_back();
        }
        return mNamed[inst.named];
    }
    uint32_t SectionCount(const InstanceSections& inst) const {
        if (inst.first == kNone)
            return 0;
        return inst.more == kNone ? 1 : static_cast<uint32_t>(mMoreSections[inst.more].size());
    }
    uint32_t SectionAt(const InstanceSections& inst, uint32_t at) const {
        return inst.more == kNone ? inst.first : mMoreSections[inst.more][at];
    }

    // The first line of the section with that key, or null.
    const KeyLine* FindLine(uint32_t section, std::string_view key);
    InstanceSections* FindInstance();
    void SetClass(std::string_view name) {
        const auto it = mClasses.find(name);
        mClass = it != mClasses.end() ? &it->second : nullptr;
    }

    // Empty when there is no section to stop at.
    std::string mStop;
    // Base of all offsets: the memory stream's block, or mOwned.
    const char* mText = nullptr;
    std::unique_ptr<char[]> mOwned;
    std::size_t mLineNumber = 0;
    std::vector<std::string> mProblems;
    // In file order, so the lines of one section are contiguous. Not changed after Read, so
    // pointers from FindLine stay good.
    std::vector<KeyLine> mLines;
    // First line of each section; section 0 holds what comes before the first header.
    std::vector<uint32_t> mSectionStart;

    // Sections whose name has no colon.
    std::map<std::string, uint32_t, NoCaseLess> mPlain;
    std::map<std::string, ClassSections, NoCaseLess> mClasses;
    std::vector<std::vector<uint32_t>> mMoreSections;
    std::vector<NamedSections> mNamed;
    // Open-addressed key indexes of the large sections, made on their first lookup.
    std::unordered_map<uint32_t, std::vector<uint32_t>> mKeyIndex;

    // Current scope.
    std::string mSectionName;
    // The class scope's sections, looked up once per scope; null when there are none.
    ClassSections* mClass = nullptr;
    // Name of the open group, looked up among the instance's Member sections.
    std::string mGroup;
    int mInstance = -1;
    // Set when the scope changes; the next FindRaw then works out mSelected again.
    bool mStale = true;
    // Section that plain values are read from, or kNone when the save has none for this scope.
    uint32_t mSelected = kNone;
    GAttributeParser mAttributes;
    uint32_t mSize = 0;
};

// Starts at the stream's current position and ends at its end or just after the header of the stop
// section.
void GTextPersistReader::Impl::Read(GInputStream& stream) {
    mSectionStart.push_back(0);
    // A memory stream is indexed in place, without copying its text.
    if (auto* memory = dynamic_cast<GMemoryInputStream*>(&stream)) {
        mText = memory->GetData();
        std::size_t at = static_cast<std::size_t>(std::max(memory->Tell(), 0));
        const std::size_t end = static_cast<std::size_t>(std::max(memory->GetSize(), 0));
        // Saves average some 30 characters a line; what is not used is never touched.
        mLines.reserve((end - std::min(at, end)) / 16);
        while (at < end) {
            const void* lf = std::memchr(mText + at, '\n', end - at);
            const std::size_t next =
                lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - mText) + 1
                              : end;
            const bool more = AddLine(static_cast<uint32_t>(at), static_cast<uint32_t>(next));
            // Moved on before the stop test, so the stream is left after the stop header and not
            // in front of it.
            at = next;
            if (!more)
                break;
        }
        // Where reading line by line would have left it.
        memory->Seek(static_cast<int32_t>(at), 0);
        return;
    }
    // Room for the whole rest of the stream when its size is known, so lines are read in
    // place; a stream that says nothing or too little grows the buffer.
    const int32_t remaining = stream.GetRemaining();
    // The 2 spare bytes save a last growth: with 100 bytes remaining the capacity is 102, and
    // after all 100 are read 2 are still free, so the call that finds the end passes the check
    // below.
    std::size_t capacity = remaining > 0 ? static_cast<std::size_t>(remaining) + 2 : 1 << 16;
    mOwned = std::make_unique_for_overwrite<char[]>(capacity);
    mText = mOwned.get();
    mLines.reserve(capacity / 16);
    std::size_t used = 0;
    std::size_t lineStart = 0;
    for (;;) {
        if (capacity - used < 2) {
            // Offsets are 32-bit, as stream sizes are.
            if (capacity >= (std::size_t{1} << 31))
                return;
            // The lines already indexed survive the move because they hold offsets and not
            // pointers. Only the `used` bytes are copied, as the rest was never written.
            auto grown = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(grown.get(), mOwned.get(), used);
            mOwned = std::move(grown);
            mText = mOwned.get();
            capacity *= 2;
        }
        // After doubling, the free space can exceed what the int32_t argument of ReadLine can
        // hold.
        const auto room = static_cast<int32_t>(std::min<std::size_t>(capacity - used, INT32_MAX));
        const int32_t count = stream.ReadLine(mOwned.get() + used, room);
        if (count <= 0)
            break;
        used += static_cast<std::size_t>(count);
        if (mText[used - 1] != '\n')
            continue; // the rest of a long line, or the end
        if (!AddLine(static_cast<uint32_t>(lineStart), static_cast<uint32_t>(used)))
            return;
        // Moves only after a complete line, so the pieces of a long line are joined in the buffer
        // before AddLine sees them.
        lineStart = used;
    }
    // The last line may lack its line feed.
    if (used > lineStart)
        AddLine(static_cast<uint32_t>(lineStart), static_cast<uint32_t>(used));
}

// Returns false only at the header of the stop section, which ends the reading. Blank lines and
// comments are counted too, so a reported problem names the line as counted from where reading
// began.
bool GTextPersistReader::Impl::AddLine(uint32_t start, uint32_t end) {
    ++mLineNumber;
    const std::string_view raw(mText + start, end - start);
    const GConfigFile::Line line = GConfigFile::SplitLine(raw);
    // Works only because the pieces SplitLine returns are views into `raw`, and so into the text.
    auto offset = [&](std::string_view piece) {
        return static_cast<uint32_t>(piece.data() - mText);
    };
    auto length = [](std::string_view piece) { return static_cast<uint32_t>(piece.size()); };
    switch (line.kind) {
    case GConfigFile::Line::kBlank:
    case GConfigFile::Line::kComment:
        break;
    case GConfigFile::Line::kBrokenHeader:
        // The cap keeps a badly damaged save from filling memory and the report with messages.
        if (mProblems.size() < 32)
            mProblems.push_back(GConfigFile::HeaderProblem("<save>", mLineNumber, raw));
        break;
    case GConfigFile::Line::kHeader:
        return AddSection(line.text);
    case GConfigFile::Line::kKey:
        // kNone tells a line without "=" from one with an empty value: FindRaw treats the first as
        // missing and returns the second as an empty text.
        mLines.push_back(KeyLine{offset(line.text), length(line.text), kNone, 0});
        break;
    case GConfigFile::Line::kKeyValue:
        mLines.push_back(
            KeyLine{offset(line.text), length(line.text), offset(line.value), length(line.value)});
        break;
    }
    return true;
}

// Returns false for the stop section and true for everything else, including headers it does not
// understand.
bool GTextPersistReader::Impl::AddSection(std::string_view name) {
    if (!mStop.empty() && name == mStop)
        return false;
    const auto section = static_cast<uint32_t>(mSectionStart.size());
    // Every header gets a number, even one that is not indexed below. Otherwise its lines would
    // count as part of the section before it.
    mSectionStart.push_back(static_cast<uint32_t>(mLines.size()));
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
        // A repeated plain section replaces the earlier one as a whole; their lines are not
        // merged.
        mPlain.insert_or_assign(std::string(name), section);
        return true;
    }
    // kind:class[:index[:name]], the name taking whatever follows.
    std::string_view parts[4];
    std::size_t count = 0;
    std::string_view rest(name);
    // At most three colons split. "Member:Door:3:a:b" gives "Member", "Door" and "3", and the
    // remainder "a:b" becomes the fourth part; "Class:Door" ends with a count of 2.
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
            Class(parts[1]).section = section;
        return true;
    }
    int index = 0;
    if (count < 3 || !ParseIndex(parts[2], index))
        return true;
    if (EqualNoCase(kind, "Instance")) {
        if (count != 3)
            return true;
        InstanceSections& inst = AddInstance(Class(parts[1]), index);
        // A repeated instance header adds a section instead of replacing one. With sections 4, 7
        // and 9, `first` stays 4, and the second header creates the list {4, 7}, to which the
        // third adds 9.
        if (inst.first == kNone) {
            inst.first = section;
        } else {
            if (inst.more == kNone) {
                inst.more = static_cast<uint32_t>(mMoreSections.size());
                mMoreSections.push_back({inst.first});
            }
            mMoreSections[inst.more].push_back(section);
        }
        inst.current = 0;
        return true;
    }
    if (count != 4)
        return true;
    // An instance known only by its named sections takes its place in the vector as well, with
    // `first` still kNone.
    InstanceSections& inst = AddInstance(Class(parts[1]), index);
    std::map<std::string, uint32_t, NoCaseLess>* names = nullptr;
    if (EqualNoCase(kind, "Member"))
        names = &Named(inst).members;
    else if (EqualNoCase(kind, "String"))
        names = &Named(inst).strings;
    else if (EqualNoCase(kind, "Binary"))
        names = &Named(inst).binaries;
    // Of two sections with the same kind and name, the later one wins.
    if (names != nullptr)
        names->insert_or_assign(std::string(parts[3]), section);
    return true;
}

// When a key is repeated within a section, the first line wins, both in the direct search and
// through the index.
const KeyLine* GTextPersistReader::Impl::FindLine(uint32_t section, std::string_view key) {
    const uint32_t begin = LinesBegin(section);
    const uint32_t end = LinesEnd(section);
    // Small sections are searched directly; large ones get an index, made once.
    if (end - begin <= 16) {
        for (uint32_t i = begin; i < end; ++i) {
            if (EqualNoCase(Key(mLines[i]), key))
                return &mLines[i];
        }
        return nullptr;
    }
    auto it = mKeyIndex.find(section);
    if (it == mKeyIndex.end()) {
        // Twice as many slots as lines, each the number of the first line with its key.
        std::size_t size = 32;
        // A power of two lets the mask replace a division, and at least half the slots stay empty,
        // so every probe meets kNone and ends. For 17 lines, 32 is less than 34, so the size
        // becomes 64.
        while (size < 2 * static_cast<std::size_t>(end - begin))
            size *= 2;
        std::vector<uint32_t> slots(size, kNone);
        for (uint32_t i = begin; i < end; ++i) {
            const std::string_view k = Key(mLines[i]);
            for (std::size_t at = HashNoCase(k) & (size - 1);; at = (at + 1) & (size - 1)) {
                if (slots[at] == kNone) {
                    slots[at] = i;
                    break;
                }
                // The key is already there from an earlier line, which keeps the slot.
                if (EqualNoCase(Key(mLines[slots[at]]), k))
                    break;
            }
        }
        it = mKeyIndex.emplace(section, std::move(slots)).first;
    }
    const std::vector<uint32_t>& slots = it->second;
    const std::size_t mask = slots.size() - 1;
    // Must probe exactly as the index was filled: same hash, same mask, one slot at a time. An
    // empty slot proves the key is absent.
    for (std::size_t at = HashNoCase(key) & mask;; at = (at + 1) & mask) {
        if (slots[at] == kNone)
            return nullptr;
        if (EqualNoCase(Key(mLines[slots[at]]), key))
            return &mLines[slots[at]];
    }
}

// Null when the save has no such class or instance. Searches in the same order in which
// AddInstance stores.
InstanceSections* GTextPersistReader::Impl::FindInstance() {
    if (mClass == nullptr)
        return nullptr;
    ClassSections& c = *mClass;
    if (mInstance >= 0 && static_cast<std::size_t>(mInstance) < c.dense.size())
        return &c.dense[static_cast<std::size_t>(mInstance)];
    const auto inst = c.sparse.find(mInstance);
    return inst == c.sparse.end() ? nullptr : &inst->second;
}

GTextPersistReader::GTextPersistReader(GPersistLoader* loader, GInputStream& stream,
                                       const char* stopAt)
    : GPersistReader(loader, stream, true), mImpl(std::make_unique<Impl>(stopAt)) {
    const int32_t size = stream.GetSize();
    mImpl->mSize = size > 0 ? static_cast<uint32_t>(size) : 0;
    mImpl->Read(stream);
    // Must follow Read, since it looks in the classes Read fills. The empty name stands for being
    // outside any class.
    mImpl->SetClass("");
    for (const std::string& problem : mImpl->mProblems)
        ::Report(kStreamSeriousError, 0, "%s\n", problem.c_str());
}

GTextPersistReader::~GTextPersistReader() = default;

const std::vector<std::string>& GTextPersistReader::GetProblems() const {
    return mImpl->mProblems;
}

// Never below 1, because section 0 always exists.
uint32_t GTextPersistReader::GetCountLimit() const {
    // Every element a container saved takes a line or a section of its own.
    return static_cast<uint32_t>(mImpl->mLines.size() + mImpl->mSectionStart.size());
}

// Finds the section for the current scope, then the line in it. Level 1 reads a plain section,
// level 2 the class, level 3 the instance and level 4 the group; other levels find nothing. The
// result is a view into the text, with its escapes still in place. `out` is set only on success.
bool GTextPersistReader::FindRaw(const char* name, std::string_view& out) {
    Impl& d = *mImpl;
    // Resolving waits for the first read, so a scope that is opened and closed without one costs
    // no section lookup.
    if (d.mStale) {
        d.mStale = false;
        d.mSelected = kNone;
        if (m_Level == 1) {
            const auto it = d.mPlain.find(d.mSectionName);
            d.mSelected = it == d.mPlain.end() ? kNone : it->second;
        } else if (m_Level == 2) {
            d.mSelected = d.mClass != nullptr ? d.mClass->section : kNone;
        } else if (m_Level == 3) {
            InstanceSections* inst = d.FindInstance();
            if (inst != nullptr && inst->first != kNone)
                d.mSelected = d.SectionAt(*inst, inst->current);
        } else if (m_Level == 4) {
            InstanceSections* inst = d.FindInstance();
            // Groups are stored under the Member kind; the attributes of a member line do not come
            // from here.
            if (inst != nullptr && inst->named != kNone) {
                const auto& members = d.mNamed[inst->named].members;
                const auto it = members.find(d.mGroup);
                d.mSelected = it == members.end() ? kNone : it->second;
            }
        }
    }
    if (d.mSelected == kNone)
        return false;
    const KeyLine* line = d.FindLine(d.mSelected, name);
    if (line == nullptr && m_Level == 3) {
        // An instance interrupted by a group, a string or a block has several sections.
        InstanceSections* inst = d.FindInstance();
        const uint32_t count = inst != nullptr ? d.SectionCount(*inst) : 0;
        // Goes round the other sections, starting after the current one: with 3 sections and
        // current 1 it tries 2, then 0.
        for (uint32_t step = 1; step < count && line == nullptr; ++step) {
            const uint32_t at = (inst->current + step) % count;
            line = d.FindLine(d.SectionAt(*inst, at), name);
            if (line != nullptr) {
                // The next lookup starts where this one succeeded, so reading in saved order
                // rarely has to go round. If two sections hold the same key, the one reached first
                // from here supplies the value.
                inst->current = at;
                d.mSelected = d.SectionAt(*inst, at);
            }
        }
    }
    // A line without "=" has no value: it counts as missing.
    if (line == nullptr || line->value == kNone)
        return false;
    out = d.Value(*line);
    return true;
}

// Joins the lines of a String section with CR LF, taking one quote off each end: "one" and "two"
// in quotes become one, CR LF, two. An empty section gives an empty string and still counts as
// found. `out` is cleared only once the section is known to exist.
bool GTextPersistReader::ReadMultiLine(const char* name, std::string& out) {
    Impl& d = *mImpl;
    InstanceSections* inst = m_Level == 3 ? d.FindInstance() : nullptr;
    if (inst == nullptr || inst->named == kNone)
        return false;
    const auto& strings = d.mNamed[inst->named].strings;
    const auto it = strings.find(name);
    if (it == strings.end())
        return false;
    out.clear();
    const uint32_t end = d.LinesEnd(it->second);
    for (uint32_t i = d.LinesBegin(it->second); i < end; ++i) {
        std::string_view line = d.Key(d.mLines[i]);
        if (!line.empty() && line.front() == '"')
            line.remove_prefix(1);
        // Checked for empty again, because a line of a single quote has nothing left after the
        // step above.
        if (!line.empty() && line.back() == '"')
            line.remove_suffix(1);
        if (i != d.LinesBegin(it->second))
            out += "\r\n";
        out += line;
    }
    d.mStale = true;
    return true;
}

// Inside a member `multiLine` is ignored and the attribute is read. Directly in an instance it
// selects the String section, with no fallback to a plain line; in other scopes the value is an
// ordinary line.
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
    std::string_view raw;
    if (!FindRaw(name, raw))
        return false;
    out = UnescapePersistValue(raw, false);
    return true;
}

bool GTextPersistReader::PersistString(const char* name, std::string& value, bool multiLine) {
    // Read into a local first, so the caller's value stays as its default when the name is
    // missing.
    std::string text;
    if (!ReadValue(name, multiLine, text))
        return false;
    value = std::move(text);
    return true;
}

// `value` must be null or come from new[], as it is freed and replaced here; the caller owns the
// new array. For a missing name, null stays null, while an existing string is replaced by an empty
// one; both return false.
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
        // Leaves room for the NUL: a text of 10 characters in a buffer of 8 keeps 7. Cutting still
        // counts as found, and a missing name leaves an empty string.
        const std::size_t kept =
            std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(buffer, text.data(), kept);
        buffer[kept] = '\0';
    }
    return found;
}

// Reads a raw block from the instance's Binary section of that name.
bool GTextPersistReader::TransferBytes(const char* name, void* data, int size) {
    if (size <= 0)
        return true;
    // Outside an instance a block cannot be told apart by its scope.
    if (m_Level != 3)
        return false;
    Impl& d = *mImpl;
    d.mStale = true;
    InstanceSections* inst = d.FindInstance();
    if (inst == nullptr || inst->named == kNone)
        return false;
    const auto& binaries = d.mNamed[inst->named].binaries;
    const auto it = binaries.find(name);
    if (it == binaries.end())
        return false;
    auto* out = static_cast<unsigned char*>(data);
    std::size_t remaining = static_cast<std::size_t>(size);
    const uint32_t end = d.LinesEnd(it->second);
    for (uint32_t i = d.LinesBegin(it->second); i < end && remaining != 0; ++i) {
        // The limit per call is the smaller of 98 and what the caller still expects, so the data
        // cannot run past `size`: for 200 bytes the limits are 98, 98 and 4 when the lines are
        // full.
        const std::size_t stored =
            DecodeBase64(d.Key(d.mLines[i]), out, std::min<std::size_t>(remaining, 98));
        out += stored;
        remaining -= stored;
    }
    return true;
}

// The class is looked up once here, and the instances inside it use the result. The instance
// number is reset so that none from an earlier class carries over.
void GTextPersistReader::BeginClass(const char* name) {
    GPersistState::BeginClass(name);
    mImpl->SetClass(name);
    mImpl->mInstance = -1;
    mImpl->mStale = true;
}

void GTextPersistReader::EndClass() {
    GPersistState::EndClass();
    // Returns to the empty class name, not to an enclosing class: only one class is remembered at
    // a time.
    mImpl->SetClass("");
    mImpl->mStale = true;
}

// Only notes the number. Whether the save holds that instance shows at the first read.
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

// The instance's `current` section is kept, so reading after the group resumes where it left off.
void GTextPersistReader::EndGroup() {
    GPersistState::EndGroup();
    mImpl->mGroup.clear();
    mImpl->mStale = true;
}

// The member's line is looked up in the enclosing scope, so this must happen before the base class
// opens the member. A missing line, or a member inside a member, gets no text, so the attributes
// of an earlier member are not carried over.
void GTextPersistReader::BeginMember(const char* name) {
    Impl& d = *mImpl;
    std::string_view raw;
    if (!m_InMember && FindRaw(name, raw)) {
        // As a C string: an odd NUL ends it.
        d.mAttributes.SetText(raw);
    } else {
        d.mAttributes.SetText(nullptr);
    }
    GPersistState::BeginMember(name);
}

// The selection is not marked stale: a member is one line of the selected section, and opening it
// did not change the section.
void GTextPersistReader::EndMember() {
    GPersistState::EndMember();
    mImpl->mAttributes.SetText(nullptr);
}

// The name is looked up among the plain sections at the first read.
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
