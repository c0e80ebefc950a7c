/*
 * Collects the entries of each component in memory and serializes them as one image. The Add
 * methods append an entry's bytes to its component's buffer and record where it starts; some
 * return an offset that later calls need, such as the function entry offset passed to AddExport.
 * Write first sums the sizes, then fills a single buffer with the root header, the component
 * offsets, the optional version block and each component that has data. Numbers are stored
 * little-endian whatever the host. Clear readies the same writer for another image.
 */
#include "engine/script/object_writer.h"

#include "engine/core/assertion.h"

#include <algorithm>
#include <cstring>
#include <iterator>

const char kSObjectBanner[80] = "TQ5 Vexil compiled script, Ventrix engine\r\n"
                                "Object data for the Vexil machine v5";
// A shorter literal would still compile and be padded with NULs, so the array's declared size
// alone does not prove the length.
static_assert(sizeof("TQ5 Vexil compiled script, Ventrix engine\r\n"
                     "Object data for the Vexil machine v5") == 80,
              "the banner is 79 characters and a NUL");

SObjectWriter::SObjectWriter(bool bare, const SObjectTime& compileTime)
    : mBare(bare), mTime(compileTime) {}

void SObjectWriter::Clear(bool bare, const SObjectTime& compileTime) {
    mBare = bare;
    mTime = compileTime;
    // Data and offsets must be emptied together, because a leftover offset would be written as an
    // entry of the next image.
    for (Component& c : mComponents) {
        c.mData.clear();
        c.mOffsets.clear();
    }
}

// The returned buffer holds the whole component, so callers append to it and finish one entry
// before starting the next of that component. Entries of 5 and 7 bytes get offsets 0 and 5, and
// DataSize is then 12.
SObjectWriter::Bytes& SObjectWriter::NewEntry(int component) {
    Component& c = mComponents[component];
    if (c.mData.empty())
        c.mData.reserve(32);
    c.mOffsets.push_back(static_cast<std::uint32_t>(c.mData.size()));
    return c.mData;
}

std::size_t SObjectWriter::EntryCount(int component) const {
    return mComponents[component].mOffsets.size();
}

std::uint32_t SObjectWriter::DataSize(int component) const {
    return static_cast<std::uint32_t>(mComponents[component].mData.size());
}

int SObjectWriter::AddSysImport(std::string_view name, int returnType,
                                std::initializer_list<int> params) {
    Bytes& e = NewEntry(SComp_SysImports);
    PutName(e, name);
    PutSignature(e, returnType, params);
    return static_cast<int>(EntryCount(SComp_SysImports) - 1);
}

// Equal texts are not merged; each call adds an entry. Adding "ab" and then "c" returns 0 and 3,
// as the NUL counts too.
std::uint32_t SObjectWriter::AddString(std::string_view text) {
    std::uint32_t offset = DataSize(SComp_StringConsts);
    Bytes& e = NewEntry(SComp_StringConsts);
    e.insert(e.end(), text.begin(), text.end());
    e.push_back(0);
    return offset;
}

// `value` is stored as raw bits. For a string variable it is an offset as returned by AddString.
int SObjectWriter::AddVariable(std::string_view name, int type, std::uint32_t value) {
    Bytes& e = NewEntry(SComp_Variables);
    PutName(e, name);
    PutU32(e, static_cast<std::uint32_t>(type));
    PutU32(e, value);
    return static_cast<int>(EntryCount(SComp_Variables) - 1);
}

int SObjectWriter::AddFunction(std::string_view name, int returnType,
                               std::initializer_list<int> params, std::uint32_t codeOffset,
                               std::uint32_t* entryOffset) {
    // Must be read before the entry's bytes are appended, while the data size is still the entry's
    // start.
    if (entryOffset)
        *entryOffset = DataSize(SComp_Functions);
    Bytes& e = NewEntry(SComp_Functions);
    PutName(e, name);
    PutSignature(e, returnType, params);
    PutU32(e, codeOffset);
    return static_cast<int>(EntryCount(SComp_Functions) - 1);
}

void SObjectWriter::AddExport(std::uint32_t functionEntryOffset) {
    PutU32(NewEntry(SComp_VexilExports), functionEntryOffset);
}

void SObjectWriter::SetCode(std::span<const std::uint8_t> code) {
    // Resetting first makes a second call replace the code instead of adding an entry. Empty code
    // leaves the component without data, so Write omits it.
    mComponents[SComp_Code] = {};
    if (!code.empty())
        NewEntry(SComp_Code).assign(code.begin(), code.end());
}

void SObjectWriter::AddDebugLine(std::uint32_t kind, std::uint32_t codeOffset, std::uint32_t line) {
    Bytes& e = NewEntry(SComp_Debug);
    PutU32(e, kind);
    PutU32(e, codeOffset);
    PutU32(e, line);
}

void SObjectWriter::PutU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void SObjectWriter::PutU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length excludes the NUL: "ab" becomes 02 00 61 62 00, and an empty name is just two zero
// bytes. The field has 16 bits, so a name may have at most 65535 characters.
void SObjectWriter::PutName(Bytes& out, std::string_view name) {
    PutU16(out, static_cast<std::uint16_t>(name.size()));
    if (!name.empty()) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
}

// The return type, the count and each parameter type must fit in a byte. SObjectData::NameSig has
// room for nine parameter types.
void SObjectWriter::PutSignature(Bytes& out, int returnType, std::span<const int> params) {
    out.push_back(static_cast<std::uint8_t>(returnType));
    out.push_back(static_cast<std::uint8_t>(params.size()));
    for (int p : params)
        out.push_back(static_cast<std::uint8_t>(p));
}

namespace {
// Overwrites four existing bytes where PutU32 would grow a vector; the caller provides the room.
void Store32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A component header written in place; returns the byte after it.
std::uint8_t* StoreHeader(std::uint8_t* at, std::string_view name, std::uint32_t extraSize,
                          std::uint32_t dataSize, std::size_t count) {
    // Clearing the field pads short names and removes old bytes from a reused buffer. A
    // 12-character name such as "VexilImports" fills it completely and has no NUL.
    std::memset(at, 0, 12);
    std::memcpy(at, name.data(), std::min<std::size_t>(name.size(), 12));
    // Offsets count from the start of the component: the header, four bytes per entry, the extra
    // block, then the data. Two entries and a 104-byte extra block give an extra offset of 28 + 8
    // = 36 and a data offset of 140.
    const std::uint32_t extraOffset = static_cast<std::uint32_t>(kSComponentHeaderSize + 4 * count);
    Store32(at + 12, extraOffset);
    Store32(at + 16, extraOffset + extraSize);
    Store32(at + 20, dataSize);
    Store32(at + 24, static_cast<std::uint32_t>(count));
    return at + kSComponentHeaderSize;
}
} // namespace

void SObjectWriter::PutHeader(Bytes& out, std::string_view name, std::uint32_t extraSize,
                              std::uint32_t dataSize, std::size_t count) {
    // Kept as an index because the resize may move the buffer.
    const std::size_t at = out.size();
    out.resize(at + kSComponentHeaderSize);
    StoreHeader(out.data() + at, name, extraSize, dataSize, count);
}

SObjectWriter::Bytes SObjectWriter::WriteComponent(std::string_view name,
                                                   std::span<const std::uint8_t> extra,
                                                   std::span<const Bytes> entries) {
    // The header comes first and needs the total, so the sizes are summed before anything is
    // written.
    std::uint32_t dataSize = 0;
    for (const Bytes& e : entries)
        dataSize += static_cast<std::uint32_t>(e.size());
    Bytes out;
    out.reserve(kSComponentHeaderSize + 4 * entries.size() + extra.size() + dataSize);
    PutHeader(out, name, static_cast<std::uint32_t>(extra.size()), dataSize, entries.size());
    // Entry offsets count from the start of the data, so entries of 3 and 5 bytes get 0 and 3.
    std::uint32_t running = 0;
    for (const Bytes& e : entries) {
        PutU32(out, running);
        running += static_cast<std::uint32_t>(e.size());
    }
    out.insert(out.end(), extra.begin(), extra.end());
    for (const Bytes& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

// Its size must equal kSVersionBlockSize: two 32-bit values, eight 16-bit time fields and the
// 80-byte banner make 8 + 16 + 80 = 104.
SObjectWriter::Bytes SObjectWriter::VersionBlock(const SObjectTime& t) {
    Bytes out;
    PutU32(out, kSObjectVersion);
    PutU32(out, 0xFFFFFFFFu);
    for (std::uint16_t v :
         {t.mYear, t.mMonth, t.mDayOfWeek, t.mDay, t.mHour, t.mMinute, t.mSecond, t.mMilliseconds})
        PutU16(out, v);
    out.insert(out.end(), kSObjectBanner, kSObjectBanner + sizeof kSObjectBanner);
    return out;
}

SObjectWriter::Bytes SObjectWriter::Write() const {
    const Bytes& code = mComponents[SComp_Code].mData;
    return Write(code);
}

SObjectWriter::Bytes SObjectWriter::Write(std::span<const std::uint8_t> code) const {
    Bytes out;
    Write(code, out);
    return out;
}

// `code` must not view the storage of `out`, which is resized and overwritten before the code is
// copied.
void SObjectWriter::Write(std::span<const std::uint8_t> code, Bytes& out) const {
    // The same layout WriteComponent gives, written in place into one buffer of the final
    // size. The code is one entry; every other component comes from what was added.
    static const std::vector<std::uint32_t> kOneEntry{0};
    // Code comes from the argument even if SetCode stored some, and its offset list is replaced
    // along with it, so the two always agree.
    auto data = [&](int id) {
        return id == SComp_Code ? code : std::span<const std::uint8_t>(mComponents[id].mData);
    };
    auto offsets = [&](int id) -> const std::vector<std::uint32_t>& {
        return id == SComp_Code ? kOneEntry : mComponents[id].mOffsets;
    };
    const std::size_t extraSize = mBare ? 0 : kSVersionBlockSize;
    std::size_t count = 0, rootData = 0;
    // The components are the root's entries. This pass must skip the same empty ones as the loops
    // below, or the count, the offsets and the buffer size would disagree. A bare image with only
    // 5 bytes of code has 28 + 4 + 5 = 37 bytes of root data and 28 + 4 + 37 = 69 in total.
    for (int id = 0; id < SComp_Count; ++id)
        if (!data(id).empty()) {
            ++count;
            rootData += kSComponentHeaderSize + 4 * offsets(id).size() + data(id).size();
        }
    // Every byte is written below, so what a reused buffer held does not matter.
    out.resize(kSComponentHeaderSize + 4 * count + extraSize + rootData);
    std::uint8_t* at = StoreHeader(out.data(), kSObjectMagic, static_cast<std::uint32_t>(extraSize),
                                   static_cast<std::uint32_t>(rootData), count);
    // Each component's offset is the summed size of those before it, headers and offset tables
    // included: after a 37-byte component the next starts at 37.
    std::uint32_t running = 0;
    for (int id = 0; id < SComp_Count; ++id)
        if (!data(id).empty()) {
            Store32(at, running);
            at += 4;
            running += static_cast<std::uint32_t>(kSComponentHeaderSize + 4 * offsets(id).size() +
                                                  data(id).size());
        }
    // Belongs between the root's offset table and the first component, where the root header's
    // extra offset points.
    if (!mBare) {
        const Bytes extra = VersionBlock(mTime);
        VX_ASSERT(extra.size() == extraSize, "The version block changed its size");
        std::memcpy(at, extra.data(), extra.size());
        at += extra.size();
    }
    for (int id = 0; id < SComp_Count; ++id) {
        const std::span<const std::uint8_t> bytes = data(id);
        if (bytes.empty())
            continue;
        at = StoreHeader(at, SComponentName(id), 0, static_cast<std::uint32_t>(bytes.size()),
                         offsets(id).size());
        for (std::uint32_t offset : offsets(id)) {
            Store32(at, offset);
            at += 4;
        }
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    }
    // Ending exactly at the buffer's end shows that the sizes summed at the start match the bytes
    // written.
    VX_ASSERT(at == out.data() + out.size(), "The compiled image does not fill its buffer");
}
