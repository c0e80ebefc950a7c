/*
 * Moves values between objects and a save, with direction and form fixed when the state is
 * constructed. The typed helpers reduce each value to raw bytes or to a string and leave the
 * actual transfer to the concrete form. PersistPointer stores ids instead of addresses: saving
 * asks the declared class for the object's instance record, and loading hands the ids to the
 * loader. Failed raw writes and impossible counts are thrown as X values, while references that do
 * not resolve return false and send a message to the attached progress object.
 */
#include "engine/storage/persist_state.h"

#include "engine/core/rect.h"
#include "engine/core/runtime_class.h"
#include "engine/core/vector3.h"
#include "engine/storage/input_stream.h"
#include "engine/storage/output_stream.h"
#include "engine/storage/persist_graph.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each entry is the overall progress at which a phase starts, and the next entry is where it ends.
// Save phase 3 at fraction 0.5 gives 0.25 + (0.95 - 0.25) * 0.5 = 0.6. The repeated 1.0 gives the
// last phase an end to interpolate to.
constexpr float kSavePhases[] = {0.0f, 0.05f, 0.2f, 0.25f, 0.95f, 1.0f, 1.0f};
constexpr float kLoadPhases[] = {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.3f, 0.95f, 1.0f, 1.0f};

float PhaseValue(const float* table, int entries, int phase, float fraction) {
    if (phase < 0)
        phase = 0;
    // The interpolation reads table[phase + 1], so the last usable phase is entries - 2: 5 for the
    // seven save entries, 7 for the nine load entries.
    if (phase > entries - 2)
        phase = entries - 2;
    return table[phase] + (table[phase + 1] - table[phase]) * fraction;
}

// Strict "12:3": two decimal integers and nothing after them.
bool ParseReference(const char* text, int& classId, int& instanceId) {
    char* end = nullptr;
    // strtol reports overflow only through errno and does not clear it on success, so a value left
    // by an earlier call would reject good text.
    errno = 0;
    const long a = std::strtol(text, &end, 10);
    // long can be wider than int, so the range is tested before the casts below. For "12:3" the
    // first parse stops at the colon and the second at the NUL; "12:" fails because the second
    // parse consumes nothing.
    if (end == text || *end != ':' || errno != 0 || a < INT32_MIN || a > INT32_MAX)
        return false;
    const char* second = end + 1;
    const long b = std::strtol(second, &end, 10);
    if (end == second || *end != '\0' || errno != 0 || b < INT32_MIN || b > INT32_MAX)
        return false;
    classId = static_cast<int>(a);
    instanceId = static_cast<int>(b);
    return true;
}

// A pointer read from memory that a debugging allocator filled with `fill` (freed or never
// written): every byte of it, or of its low 32 bits alone, holds that byte.
bool IsFillPattern(const void* pointer, unsigned fill) {
    const auto value = reinterpret_cast<uintptr_t>(pointer);
    uintptr_t pattern = 0;
    // Shifts the fill byte in once per pointer byte: with 8-byte pointers 0xDD becomes
    // 0xDDDDDDDDDDDDDDDD, and the masked comparison also accepts 0x00000000DDDDDDDD.
    for (std::size_t i = 0; i < sizeof pattern; ++i)
        pattern = (pattern << 8) | fill;
    return value == pattern || value == (pattern & 0xFFFFFFFFu);
}

} // namespace

void GPersistProgress::ReportSavePhase(int phase, float fraction) {
    ReportOverall(PhaseValue(kSavePhases, 7, phase, fraction));
}

void GPersistProgress::ReportLoadPhase(int phase, float fraction) {
    ReportOverall(PhaseValue(kLoadPhases, 9, phase, fraction));
}

void GPersistProgress::ReportOverall(float value) {
    // Adding 0.5 before the truncating cast rounds to the nearest step: 0.62 / 0.025 + 0.5 is
    // about 25.3, which becomes 25 steps, or 0.625. As mLast starts at 0, a value that rounds to 0
    // is not passed on.
    const float rounded = static_cast<float>(static_cast<int>(value / 0.025f + 0.5f)) * 0.025f;
    if (rounded > mLast) {
        mLast = rounded;
        OnProgress(rounded);
    }
}

const char* GPersistState::GetXText(int x) {
    // Indexed by the values of enum X, so the two orders must stay in step; kUnknownError and
    // numbers outside the enum share the last text.
    static const char* const kTexts[] = {
        "Write error",
        "Read error",
        "Cannot create save file",
        "File not found",
        "Unrecognized format",
        "Corruption detected in save file",
        "Client code: unable to handle this save file version",
        "Core code: unable to handle this save file version",
        "Unknown error",
    };
    return x >= 0 && x < 8 ? kTexts[x] : kTexts[8];
}

const char* GPersistState::GetReportPrefix(int code) {
    // Indexed by ReportCode, so a new code needs its prefix at the same position and a higher
    // bound in the test below.
    static const char* const kPrefixes[] = {
        "Bad file format",
        "(DbLoad) Class does not exist",
        "(DbLoad) Lookup failure",
        "(DbLoad) Cannot instantiate abstract class",
        "(DbLoad) Contained type of class changed structure",
        "(DbLoad) Class version mismatch",
        "(DbLoad) Class size mismatch",
        "(DbSave) Unexpected leaf detected",
        "(XferSave) Attempt to resolve unregistered object",
        "(XferLoad) Lookup failure",
    };
    return code >= 0 && code < 10 ? kPrefixes[code] : "";
}

GPersistState::GPersistState(GPersistSaver* saver, GPersistLoader* loader, bool saving, bool text)
    : m_Saving(saving), m_Text(text), m_Saver(saver), m_Loader(loader) {}

GPersistState::~GPersistState() = default;

// Scope calls assign fixed levels instead of counting depth: 1 section, 2 class, 3 instance, 4
// group. Each End call sets the level of the enclosing kind, so EndGroup gives 3 whatever was open
// before the group.
void GPersistState::BeginClass(const char*) {
    m_Level = 2;
}
void GPersistState::EndClass() {
    m_Level = 0;
}
void GPersistState::BeginInstance(int) {
    m_Level = 3;
}
void GPersistState::EndInstance() {
    m_Level = 2;
}
void GPersistState::BeginGroup(const char*) {
    m_Level = 4;
}
void GPersistState::EndGroup() {
    m_Level = 3;
}
void GPersistState::BeginMember(const char*) {
    m_InMember = true;
}
void GPersistState::EndMember() {
    m_InMember = false;
}
void GPersistState::BeginSection(const char*) {
    m_Level = 1;
}
void GPersistState::EndSection() {
    m_Level = 0;
}

void GPersistState::CheckCount(uint32_t count) const {
    // The second bound keeps a count within a signed int even where GetCountLimit is left at its
    // default of UINT32_MAX. Saving skips the test, as the count then comes from the live
    // container.
    if (!m_Saving && (count > GetCountLimit() || count > 0x7FFFFFFFu))
        throw m_Text ? kCorruption : kReadError;
}

void GPersistState::Report(int code, const char* format, ...) {
    // Without a progress object the message is dropped, so callers must signal the failure through
    // their return value as well.
    if (m_Progress == nullptr)
        return;
    char buffer[1000];
    int used = std::snprintf(buffer, sizeof buffer, "%s: ", GetReportPrefix(code));
    if (used < 0)
        used = 0;
    // snprintf returns the length it wanted to write, so this test keeps the remaining size from
    // wrapping around. Text beyond 999 characters in total is cut.
    if (used < static_cast<int>(sizeof buffer)) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer + used, sizeof buffer - static_cast<std::size_t>(used), format, args);
        va_end(args);
    }
    m_Progress->OnMessage(buffer);
}

void GPersistState::ReportSaveProgress(int phase, float fraction) {
    if (m_Progress != nullptr)
        m_Progress->ReportSavePhase(phase, fraction);
}

void GPersistState::ReportLoadProgress(int phase, float fraction) {
    if (m_Progress != nullptr)
        m_Progress->ReportLoadPhase(phase, fraction);
}

bool GPersistState::PersistPointer(const char* name, void*& pointer, GRuntimeClass* declared) {
    return TransferPointer(name, pointer, declared, true);
}

bool GPersistState::PersistWeakPointer(const char* name, void*& pointer, GRuntimeClass* declared) {
    return TransferPointer(name, pointer, declared, false);
}

// Shared by the strong and weak calls; hold matters only on loading, where it is passed to the
// loader. A reference is a class id and an instance serial, where 0 and 0 mean null. Failing to
// read or parse the text leaves the pointer untouched, while a failed lookup clears it.
bool GPersistState::TransferPointer(const char* name, void*& pointer, GRuntimeClass* declared,
                                    bool hold) {
    int ids[2] = {0, 0};
    if (m_Saving) {
        const char* unregistered = nullptr;
        const GInstanceRecord* record = nullptr;
        if (pointer != nullptr) {
            record = declared != nullptr ? declared->FindInstance(pointer) : nullptr;
            if (record == nullptr) {
                const char* className = declared != nullptr ? declared->m_Name : "";
                if (IsFillPattern(pointer, 0xDD)) {
                    Report(kUnregisteredObject, "Class is '%s', pointer exists in deleted memory!",
                           className);
                } else if (IsFillPattern(pointer, 0xCD)) {
                    Report(kUnregisteredObject, "Class is '%s', pointer is uninitialized!",
                           className);
                } else {
                    Report(kUnregisteredObject, "Class is '%s'", className);
                }
                // Differs from the 0 and 0 of null, so loading reports this reference as a failed
                // lookup or, in text form, as a bad instance reference.
                ids[0] = ids[1] = -1;
                unregistered = "<unregistered instance>";
            } else if (record->mKind != kInstanceGhost) {
                // The id saved is that of the declared class, whose instance map supplied the
                // serial. A ghost skips this branch, keeps 0 and 0, and so loads as null.
                ids[0] = declared->m_ClassId;
                ids[1] = record->mSerial;
            }
        }
        if (!m_Text)
            return PersistBytes(name, ids, sizeof ids);
        // The registry's text of the record: "class id:serial", empty for a ghost or null.
        std::string text =
            unregistered != nullptr ? unregistered : GRuntimeClass::GetInstanceRecordText(record);
        return PersistString(name, text);
    }

    if (m_Text) {
        std::string text;
        if (!PersistString(name, text))
            return false;
        if (text.empty()) {
            pointer = nullptr;
            return true;
        }
        if (!ParseReference(text.c_str(), ids[0], ids[1])) {
            Report(kBadFileFormat, "Instance reference '%s'", text.c_str());
            return false;
        }
    } else {
        PersistBytes(name, ids, sizeof ids);
    }
    if (ids[0] == 0 && ids[1] == 0) {
        pointer = nullptr;
        return true;
    }
    GRuntimeClass* found = nullptr;
    // With no loader, a reference other than null ends in the lookup failure reported below.
    void* object = m_Loader != nullptr ? m_Loader->Resolve(ids[0], ids[1], &found, hold) : nullptr;
    if (object != nullptr && declared != nullptr &&
        (found == nullptr || !found->IsKindOf(declared))) {
        // A stale or crafted save must never make a member of one class point at another.
        Report(kPointerLookupFailure, "Instance #%d of class '%s' is not a '%s'", ids[1],
               found != nullptr ? found->m_Name : "?", declared->m_Name);
        pointer = nullptr;
        return false;
    }
    // Assigned before the null test, so a failed lookup does not leave the member with its old
    // address.
    pointer = object;
    if (object == nullptr) {
        Report(kPointerLookupFailure, "Unable to find class #%d and/or instance #%d by serial ID",
               ids[0], ids[1]);
        return false;
    }
    return true;
}

// Text form stores the id as a plain decimal number. On loading, text that does not parse leaves
// cls as it was, while an unknown id sets it to null.
bool GPersistState::PersistClassRef(const char* name, GRuntimeClass*& cls) {
    int id = 0;
    if (m_Saving) {
        id = cls != nullptr ? cls->m_ClassId : 0;
        if (!m_Text)
            return PersistBytes(name, &id, 4);
        std::string text = std::to_string(id);
        return PersistString(name, text);
    }
    if (m_Text) {
        std::string text;
        if (!PersistString(name, text))
            return false;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) {
            Report(kBadFileFormat, "Class reference '%s'", text.c_str());
            return false;
        }
        id = static_cast<int>(v);
    } else {
        PersistBytes(name, &id, 4);
    }
    if (id == 0) {
        cls = nullptr;
        return true;
    }
    cls = m_Loader != nullptr ? m_Loader->FindClassById(id) : nullptr;
    if (cls == nullptr) {
        Report(kPointerLookupFailure, "Unable to find class #%d by serial ID", id);
        return false;
    }
    return true;
}

namespace {
// Copies the object's memory as it stands, so the size and field order of T are part of the binary
// format; changing GPoint or GVector3 changes what existing binary saves mean.
template <class T> bool RawTransfer(GPersistState& s, const char* name, T& value, const T& def) {
    if (s.PersistBytes(name, &value, sizeof(T)))
        return true;
    value = def;
    return false;
}
} // namespace

bool GPersistState::PersistRawBool(const char* name, bool& value, bool def) {
    // Transferred through a separate byte so that a bool takes exactly one byte in the save.
    unsigned char byte = value ? 1 : 0;
    if (!PersistBytes(name, &byte, 1)) {
        value = def;
        return false;
    }
    // Any byte other than 0 is true; never read a stored byte straight into a bool.
    value = byte != 0;
    return true;
}
bool GPersistState::PersistRawInt(const char* name, int& value, int def) {
    return RawTransfer(*this, name, value, def);
}
bool GPersistState::PersistRawFloat(const char* name, float& value, float def) {
    return RawTransfer(*this, name, value, def);
}
bool GPersistState::PersistRawPoint(const char* name, GPoint& value, const GPoint& def) {
    return RawTransfer(*this, name, value, def);
}
bool GPersistState::PersistRawVector(const char* name, GVector3& value, const GVector3& def) {
    return RawTransfer(*this, name, value, def);
}

bool GPersistState::PersistName(const char* name, int& value, int def, const char* (*toName)(int),
                                bool (*fromName)(const char*, int&)) {
    if (m_Saving) {
        const char* text = toName(value);
        std::string s = text != nullptr ? text : "";
        return PersistString(name, s);
    }
    std::string s;
    int parsed = 0;
    // Parsing goes into a local variable, so a name that fromName rejects cannot leave a half-set
    // result in value.
    if (!PersistString(name, s) || !fromName(s.c_str(), parsed)) {
        value = def;
        return false;
    }
    value = parsed;
    return true;
}

std::string GPersistState::TextEntryName(std::size_t index, const char* suffix) {
    std::string name = std::to_string(index);
    name.append(suffix);
    return name;
}

// Reached from AppendBytes when the string lacks spare capacity, and relies on that caller having
// tested m_pAppendOutput for null. Returning false sends the value on to TransferBytes.
bool GPersistState::GrowAndAppend(const void* data, std::size_t size) {
    std::string* out = m_pAppendOutput->GetAppendTarget();
    if (out == nullptr || out->size() + size > kMaxOutputStreamBytes)
        return false;
    out->append(static_cast<const char*>(data), size);
    return true;
}

// Writers have no loader and readers no saver. The stream is kept by reference and must outlive
// the writer; m_pAppendOutput stays null here, so the direct append in AppendBytes is off until a
// derived class sets it.
GPersistWriter::GPersistWriter(GPersistSaver* saver, GOutputStream& stream, bool text)
    : GPersistState(saver, nullptr, true, text), m_Output(stream) {}

void GPersistWriter::Rewind() {
    m_Output.Rewind();
}

void GPersistWriter::WriteRaw(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    // A stream in memory takes the block in one append while the total stays within the limit;
    // otherwise the block goes through Write below.
    if (std::string* out = m_Output.GetAppendTarget();
        out != nullptr && out->size() + size <= kMaxOutputStreamBytes) {
        out->append(p, size);
        return;
    }
    while (size > 0) {
        // Write takes a signed 32-bit size, so large blocks go out in pieces of at most 1 GiB: 2.5
        // GiB becomes pieces of 1, 1 and 0.5. A size of 0 writes nothing.
        const auto piece = static_cast<int32_t>(size > (1u << 30) ? (1u << 30) : size);
        if (m_Output.Write(p, piece, 1) != 1)
            throw kWriteError;
        p += piece;
        size -= static_cast<std::size_t>(piece);
    }
}

GPersistReader::GPersistReader(GPersistLoader* loader, GInputStream& stream, bool text)
    : GPersistState(nullptr, loader, false, text), m_Input(stream) {}

GPersistScope::GPersistScope(GPersistState& state, const char* name, int kind)
    : mState(state), mKind(kind) {
    if (kind == kGroup) {
        state.BeginGroup(name);
    } else if (kind == kMember) {
        state.BeginMember(name);
    } else {
        // A prefix scope opens nothing in the state: "items" gives "items-", and Name(2) then
        // returns "items-2".
        mPrefix = std::string(name) + "-";
    }
}

// Closing in the destructor keeps Begin and End calls paired on early returns and when a transfer
// throws, so the state must outlive the scope.
GPersistScope::~GPersistScope() {
    if (mKind == kGroup) {
        mState.EndGroup();
    } else if (mKind == kMember) {
        mState.EndMember();
    }
}

// Meant for output only: when the state is reading, the string read back is discarded and the
// pointer stays as it was.
bool DescribePointer(GPersistState& state, const char* name, const void* pointer,
                     GRuntimeClass* cls) {
    std::string text = cls != nullptr ? cls->m_Name : "";
    text += " : ";
    if (pointer == nullptr) {
        text += "NULL";
    } else if (const GInstanceRecord* record =
                   cls != nullptr ? cls->FindInstance(pointer) : nullptr) {
        // The longest text is an 11-character int, 4 characters of " (0x", 16 hex digits and a
        // closing bracket, 32 in all, so 64 bytes suffice.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%d (0x%016llX)", record->mSerial,
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
        text += buffer;
    } else {
        text += "UNREGISTERED";
    }
    return state.PersistString(name, text);
}
