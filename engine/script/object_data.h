#pragma once
// A compiled script image (".vxl"): read, checked and indexed in place. Nothing in an image is
// trusted: every header field, entry, offset, operand, branch target and stack effect is
// verified before a program may run it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ZReporter;
class XVexilExportTable;

enum SComponentId : int {
    SComp_SysImports = 0,
    SComp_VexilImports,
    SComp_VexilExports,
    SComp_StringConsts,
    SComp_Variables,
    SComp_Functions,
    SComp_Code,
    SComp_Debug,
    SComp_Count
};

/// "SysImports", "VexilImports", ... in the order they appear in an image.
const char* SComponentName(int id);

inline constexpr char kSObjectMagic[] = "TQ5Vexil";
inline constexpr std::uint32_t kSObjectVersion = 5; // 0.5
inline constexpr std::size_t kSVersionBlockSize = 104;
inline constexpr std::size_t kSComponentHeaderSize = 28;
/// Deepest value stack an image may need; deeper code is refused at load.
inline constexpr int kSMaxStackDepth = 1024;

/// The compile time as the version block stores it (Win32 SYSTEMTIME order).
struct SObjectTime {
    std::uint16_t mYear = 0, mMonth = 0, mDayOfWeek = 0, mDay = 0;
    std::uint16_t mHour = 0, mMinute = 0, mSecond = 0, mMilliseconds = 0;
};

/// Everything a read needs besides the bytes; messages go to the reporter with the source
/// "vexil launcher", located at the script's name and the component being read.
struct XVexilLoadContext {
    ZReporter* mpReporter = nullptr;
    int mCompileMode = 2;
    int mFunctionSet = 2;
    const XVexilExportTable* mpExports = nullptr;
    /// Compiles source text into an image; absent until a compiler is attached. Returns false
    /// (having reported why) when the text does not compile.
    std::function<bool(const std::string& name, const std::uint8_t* text, std::size_t size,
                       XVexilLoadContext& ctx, std::vector<std::uint8_t>& image)>
        mCompile;

    /// Set by the compiler: the deepest stack its fresh code reaches; -1 for read images.
    int mCompiledMaxDepth = -1;

    std::string mName;      // script name, for locations
    std::string mComponent; // component being read, empty between components

    void Report(int kind, const std::string& text);
    std::string Location() const;
};

class SObjectData {
public:
    struct NameSig {
        std::string_view mName;
        int mReturnType = 0;
        int mParamCount = 0;
        std::array<std::uint8_t, 9> mParamTypes{};
        const std::uint8_t* mpSig = nullptr; // {return, count, types...} as stored
        std::size_t mSigSize = 0;
    };
    struct Variable {
        std::string_view mName;
        std::uint32_t mType = 0;
        std::uint32_t mValue = 0;
    };
    struct Function {
        NameSig mSig;
        std::uint32_t mCodeOffset = 0;
        std::uint32_t mEntryOffset = 0; // offset of this entry in the Functions data
    };
    struct DebugLine {
        std::uint32_t mKind = 0, mCodeOffset = 0, mLine = 0;
    };
    struct ComponentHeader {
        std::string_view mName; // in the image's name field
        std::uint32_t mExtraOffset = 0, mDataOffset = 0, mDataSize = 0, mCount = 0;
        const std::uint8_t* mpStart = nullptr;
        const std::uint8_t* Data() const { return mpStart + mDataOffset; }
        /// Data offset of entry `i` (below mCount), read from the checked header.
        std::uint32_t Offset(std::size_t i) const;
        std::size_t EntrySize(std::size_t i) const;
    };

    SObjectData();
    ~SObjectData();
    SObjectData(const SObjectData&) = delete;
    SObjectData& operator=(const SObjectData&) = delete;

    /// True when the buffer is longer than 32 bytes and starts with "TQ5Vexil" and a NUL.
    static bool IsImage(const std::uint8_t* buffer, std::size_t size);

    /// Checks and indexes an image (source text goes through the context's compiler). False,
    /// with the reasons reported, when anything is wrong. Called once per object, or again
    /// after Clear.
    bool Read(const std::string& name, const std::uint8_t* buffer, std::size_t size,
              XVexilLoadContext& ctx);

    /// Makes the object as a new one is, keeping its buffers' capacity for the next Read.
    void Clear();

    /// The human-readable listing of every component.
    void Dump(std::string& out) const;

    const std::string& GetName() const { return mName; }
    const std::vector<std::uint8_t>& GetBytes() const { return mBuffer; }
    bool HasVersion() const { return mHasVersion; }
    std::uint32_t GetVersion() const { return mVersion; }
    std::uint32_t GetChecksum() const { return mChecksum; }
    const SObjectTime& GetTime() const { return mTime; }
    const ComponentHeader* Component(int id) const {
        return mPresent[static_cast<std::size_t>(id)] ? &mComponents[static_cast<std::size_t>(id)]
                                                      : nullptr;
    }

    const std::vector<NameSig>& SysImports() const { return mSysImports; }
    const std::vector<NameSig>& VexilImports() const { return mVexilImports; }
    const std::vector<std::uint32_t>& Exports() const { return mExports; }
    const std::vector<Variable>& Variables() const { return mVariables; }
    const std::vector<Function>& Functions() const { return mFunctions; }
    const std::vector<DebugLine>& DebugLines() const { return mDebug; }
    const std::uint8_t* Code() const { return mpCode; }
    std::uint32_t CodeSize() const { return mCodeSize; }
    const char* Strings() const { return mpStrings; }
    std::uint32_t StringsSize() const { return mStringsSize; }
    /// The text at a string-constant offset, or null when the offset is outside the data.
    const char* StringAt(std::uint32_t offset) const {
        return offset < mStringsSize ? mpStrings + offset : nullptr;
    }
    /// Deepest value stack the verified code can reach.
    int GetMaxStackDepth() const { return mMaxStackDepth; }

    /// Index of the first function with that name ignoring case; -1 when missing.
    int FindFunction(std::string_view name) const;
    /// The last function whose code offset is not above `offset`; -1 when none.
    int FunctionAt(std::uint32_t offset) const;
    /// Bytes of code of function `index`: up to the next function, the last to the end.
    std::uint32_t FunctionLength(int index) const;
    /// Line of the last line entry at or before the code offset; -1 when none.
    int LineAt(std::uint32_t offset) const;

private:
    bool ReadComponent(int id, const std::uint8_t* start, std::size_t size, XVexilLoadContext& ctx);
    bool ParseEntries(int id, XVexilLoadContext& ctx);
    bool VerifyTables(XVexilLoadContext& ctx);
    bool VerifyCode(XVexilLoadContext& ctx);
    void IndexFunctions();

    std::string mName;
    std::vector<std::uint8_t> mBuffer;
    bool mHasVersion = false;
    std::uint32_t mVersion = 0;
    std::uint32_t mChecksum = 0;
    SObjectTime mTime;
    std::string mBanner;
    ComponentHeader mRoot;
    std::array<ComponentHeader, SComp_Count> mComponents;
    std::array<bool, SComp_Count> mPresent{};

    std::vector<NameSig> mSysImports, mVexilImports;
    std::vector<std::uint32_t> mExports;
    std::vector<Variable> mVariables;
    std::vector<Function> mFunctions;
    // {hash of the lowered name, function index}, sorted, for images with many functions (a
    // game looks its case functions up by name at every evaluation); empty for small ones.
    std::vector<std::pair<std::size_t, std::uint32_t>> mFunctionIndex;
    std::vector<DebugLine> mDebug;
    const std::uint8_t* mpCode = nullptr;
    std::uint32_t mCodeSize = 0;
    const char* mpStrings = nullptr;
    std::uint32_t mStringsSize = 0;
    int mMaxStackDepth = 0;
};
