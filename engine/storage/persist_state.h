#pragma once
// The one visitor through which every persistent object is written to a save and read back.
// A class's member callback runs unchanged for saving and loading, in binary or text form:
// it names each value, opens and closes scopes and calls one operation per value, which
// either writes the value or reads it into the same variable.

#include "engine/storage/memory_input_stream.h"
#include "engine/storage/output_stream.h"

#include <cstdint>
#include <string>

class GRuntimeClass;
struct GPoint;
struct GVector3;
class GPersistSaver;
class GPersistLoader;

// Receives progress and messages of a save or load; the caller attaches it.
class GPersistProgress {
public:
    virtual ~GPersistProgress() = default;
    virtual void OnProgress(float fraction) = 0;
    virtual void OnMessage(const char* text) = 0;

    // Overall progress of a phase through the fixed phase tables.
    void ReportSavePhase(int phase, float fraction);
    void ReportLoadPhase(int phase, float fraction);
    // Rounds to steps of 0.025 and passes on only values above the last one sent.
    void ReportOverall(float value);
    float GetLastProgress() const { return mLast; }

private:
    float mLast = 0.0f;
};

class GPersistState {
public:
    // Thrown by value when a stream or a header cannot go on.
    enum X : int {
        kWriteError = 0,
        kReadError = 1,
        kCannotCreateFile = 2,
        kFileNotFound = 3,
        kUnrecognizedFormat = 4,
        kCorruption = 5,
        kClientVersion = 6,
        kCoreVersion = 7,
        kUnknownError = 8,
    };
    // First argument of Report; each stands for a fixed prefix.
    enum ReportCode : int {
        kBadFileFormat = 0,
        kClassMissing = 1,
        kLoadLookupFailure = 2,
        kAbstractClass = 3,
        kContainedChanged = 4,
        kVersionMismatch = 5,
        kSizeMismatch = 6,
        kUnexpectedLeaf = 7,
        kUnregisteredObject = 8,
        kPointerLookupFailure = 9,
    };
    static const char* GetXText(int x);
    static const char* GetReportPrefix(int code);

    GPersistState(GPersistSaver* saver, GPersistLoader* loader, bool saving, bool text);
    virtual ~GPersistState();
    GPersistState(const GPersistState&) = delete;
    GPersistState& operator=(const GPersistState&) = delete;

    virtual bool PersistString(const char* name, std::string& value, bool multiLine = false) = 0;
    // The block is owned by the caller and released with delete[]; reading replaces it.
    virtual bool PersistStringAlloc(const char* name, char*& value, bool multiLine = false) = 0;
    // Reading stores at most size - 1 characters and a NUL; size must be at least 1.
    virtual bool PersistStringBuffer(const char* name, char* buffer, int size,
                                     bool multiLine = false) = 0;
    bool PersistBytes(const char* name, void* data, int size) {
        return AppendBytes(data, size) || TakeBytes(data, size) || TransferBytes(name, data, size);
    }
    // Every scalar of a binary save comes through here first: a binary writer on a stream in
    // memory appends the bytes itself, without the virtual calls of the form and the stream.
    // False where the value must take the form's own way.
    bool AppendBytes(const void* data, int size) {
        if (size < 0)
            return false;
        if (std::string* out = RoomToAppend(static_cast<std::size_t>(size))) {
            out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
            return true;
        }
        return m_pAppendOutput != nullptr && GrowAndAppend(data, static_cast<std::size_t>(size));
    }
    // The string a binary writer on a stream in memory appends `size` bytes to, when they fit
    // without growing it (else null). The test is the string's own, so the compiler drops the
    // string's growth from an inlined append after it: such a value takes no call.
    std::string* RoomToAppend(std::size_t size) const {
        if (m_pAppendOutput == nullptr)
            return nullptr;
        std::string* out = m_pAppendOutput->GetAppendTarget();
        if (out == nullptr)
            return nullptr;
        const std::size_t length = out->size() + size;
        return length <= out->capacity() && length <= kMaxOutputStreamBytes ? out : nullptr;
    }
    // The same for reading: a binary reader on a stream in memory takes the bytes itself. False
    // where the value must take the form's own way (which reports a short read).
    bool TakeBytes(void* data, int size) {
        GMemoryInputStream* in = GetTakeSource();
        return in != nullptr && in->Take(data, size);
    }
    // The block in memory a binary reader takes its values from (else null).
    GMemoryInputStream* GetTakeSource() const {
        return m_pTakeInput != nullptr ? m_pTakeInput->GetMemoryView() : nullptr;
    }
    virtual void Rewind() = 0;

    virtual void BeginClass(const char* name);
    virtual void EndClass();
    virtual void BeginInstance(int index);
    virtual void EndInstance();
    virtual void BeginGroup(const char* name);
    virtual void EndGroup();
    virtual void BeginMember(const char* name);
    virtual void EndMember();
    virtual void BeginSection(const char* name);
    virtual void EndSection();

    // An object pointer as (class id, instance id) of the declared class's instance map.
    virtual bool PersistPointer(const char* name, void*& pointer, GRuntimeClass* declared);
    // The same, written alike, for a pointer that neither owns nor keeps its object (a slot of
    // a table whose objects are owned elsewhere): reading it takes no hold on what the load
    // made, so a load that fails still frees that object.
    bool PersistWeakPointer(const char* name, void*& pointer, GRuntimeClass* declared);

    // The largest element count a container may claim while reading: no container can
    // hold more elements than the save holds bytes. Saving gives no limit.
    virtual uint32_t GetCountLimit() const { return UINT32_MAX; }
    // Throws when a count read from the save cannot be real.
    void CheckCount(uint32_t count) const;

    // The name of a numbered entry of a map (index, then suffix): only the text form stores
    // names, so the binary form makes none.
    std::string EntryName(std::size_t index, const char* suffix = "") const {
        return m_Text ? TextEntryName(index, suffix) : std::string();
    }

    bool IsSaving() const { return m_Saving; }
    bool IsText() const { return m_Text; }
    GPersistSaver* GetSaver() const { return m_Saver; }
    GPersistLoader* GetLoader() const { return m_Loader; }
    int GetLevel() const { return m_Level; }
    bool IsInMember() const { return m_InMember; }

    void Report(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void ReportSaveProgress(int phase, float fraction);
    void ReportLoadProgress(int phase, float fraction);
    void SetProgress(GPersistProgress* progress) { m_Progress = progress; }
    GPersistProgress* GetProgress() const { return m_Progress; }

    // A class record as its 32-bit class id (0 for none).
    bool PersistClassRef(const char* name, GRuntimeClass*& cls);

    // Binary halves of the typed helpers for callers that branch on the form themselves;
    // each assigns the default when nothing was transferred.
    bool PersistRawBool(const char* name, bool& value, bool def);
    bool PersistRawInt(const char* name, int& value, int def);
    bool PersistRawFloat(const char* name, float& value, float def);
    bool PersistRawPoint(const char* name, GPoint& value, const GPoint& def);
    bool PersistRawVector(const char* name, GVector3& value, const GVector3& def);

    // Values saved by name in both forms; a name that does not resolve on reading gives
    // the default and false.
    bool PersistNounAsText(const char* name, int& noun, int def);
    bool PersistVerbAsText(const char* name, int& verb, int def);
    bool PersistCaseAsText(const char* name, int& caseId, int def);
    bool PersistLocation(const char* name, int& location, int def);
    bool PersistTimeBlock(const char* name, int& timeBlock, int def);
    bool PersistLayerTypeAsText(const char* name, int& layerType, int def);
    bool PersistIntBoolAsText(const char* name, int& flag, int def);
    bool PersistApproachTypeAsText(const char* name, int& type, int def);
    bool PersistNounTypeAsText(const char* name, int& type, int def);
    bool PersistCycleTypeAsText(const char* name, int& cycleType, int def);
    bool PersistBuildMode(const char* name, int& mode, int def);
    // Resource handles of the engine's tables, as the resource's name; a name the table does
    // not hold reads as 0.
    bool PersistAnimationHandle(const char* name, std::uint32_t& handle);
    bool PersistSpriteHandle(const char* name, std::uint32_t& handle);
    // A model handle as "name/creator"; on reading the model is found or made by name.
    bool PersistModelAsText(const char* name, std::uint32_t& handle);

protected:
    // The form's own PersistBytes.
    virtual bool TransferBytes(const char* name, void* data, int size) = 0;
    bool TransferPointer(const char* name, void*& pointer, GRuntimeClass* declared, bool hold);
    // Transfers a name in both forms through PersistString.
    bool PersistName(const char* name, int& value, int def, const char* (*toName)(int),
                     bool (*fromName)(const char*, int&));

    bool m_Saving;
    bool m_Text;
    GPersistSaver* m_Saver;
    GPersistLoader* m_Loader;
    int m_Level = 0;
    bool m_InMember = false;
    GPersistProgress* m_Progress = nullptr;
    // The stream of a writer whose values are plain bytes in call order (the binary writer).
    GOutputStream* m_pAppendOutput = nullptr;
    // The stream of a reader whose values are plain bytes in call order (the binary reader).
    GInputStream* m_pTakeInput = nullptr;

private:
    static std::string TextEntryName(std::size_t index, const char* suffix);
    // AppendBytes once the string must grow (or is not there); false where the value must take
    // the form's own way.
    [[gnu::noinline]] bool GrowAndAppend(const void* data, std::size_t size);
};

class GOutputStream;
class GInputStream;

class GPersistWriter : public GPersistState {
public:
    GPersistWriter(GPersistSaver* saver, GOutputStream& stream, bool text);
    void Rewind() override;

protected:
    // Writes all of it or throws kWriteError.
    void WriteRaw(const void* data, std::size_t size);
    GOutputStream& m_Output;
};

class GPersistReader : public GPersistState {
public:
    GPersistReader(GPersistLoader* loader, GInputStream& stream, bool text);
    void Rewind() override {}

protected:
    GInputStream& m_Input;
};

// Opens a group (kind 1) or a member (kind 2) for its lifetime, or only provides the
// name prefix "name-" for the entries of a container (kind 3).
class GPersistScope {
public:
    enum Kind : int { kGroup = 1, kMember = 2, kPrefix = 3 };
    GPersistScope(GPersistState& state, const char* name, int kind);
    ~GPersistScope();
    GPersistScope(const GPersistScope&) = delete;
    GPersistScope& operator=(const GPersistScope&) = delete;

    const std::string& GetPrefix() const { return mPrefix; }
    // prefix + suffix
    std::string Name(const char* suffix) const { return mPrefix + suffix; }
    std::string Name(std::size_t index) const { return mPrefix + std::to_string(index); }

private:
    GPersistState& mState;
    int mKind;
    std::string mPrefix;
};

// A pointer member in diagnostic text form: "Class : 3 (0x...)", "Class : UNREGISTERED" or
// "Class : NULL", transferred as a string.
bool DescribePointer(GPersistState& state, const char* name, const void* pointer,
                     GRuntimeClass* cls);

// Typed pointer member: the declared class is T's.
template <class T> bool PersistPointer(GPersistState& state, const char* name, T*& pointer) {
    void* p = pointer;
    const bool ok = state.PersistPointer(name, p, T::GetRuntimeClassStatic());
    pointer = static_cast<T*>(p);
    return ok;
}

// Typed weak pointer member (see GPersistState::PersistWeakPointer).
template <class T> bool PersistWeakPointer(GPersistState& state, const char* name, T*& pointer) {
    void* p = pointer;
    const bool ok = state.PersistWeakPointer(name, p, T::GetRuntimeClassStatic());
    pointer = static_cast<T*>(p);
    return ok;
}
