#pragma once
// Builds compiled script images byte for byte: the compiler's output stage and the tests'
// assembler both write through it.

#include "engine/script/object_data.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

/// The two-line, 79-character text every versioned image carries.
extern const char kSObjectBanner[80];

class SObjectWriter {
public:
    using Bytes = std::vector<std::uint8_t>;

    /// A bare image has no version block; otherwise it is stamped with `compileTime`.
    explicit SObjectWriter(bool bare, const SObjectTime& compileTime = {});

    /// Empties every component for the next image, keeping the buffers' capacity.
    void Clear(bool bare, const SObjectTime& compileTime = {});

    /// Starts an entry of a component and returns the component's data, to which the entry's
    /// bytes are appended.
    Bytes& NewEntry(int component);
    std::size_t EntryCount(int component) const;
    /// Bytes of data a component holds so far (its next entry's offset).
    std::uint32_t DataSize(int component) const;

    /// Entry of SysImports; returns its index.
    int AddSysImport(std::string_view name, int returnType, std::initializer_list<int> params);
    /// Entry of StringConsts; returns the text's data offset.
    std::uint32_t AddString(std::string_view text);
    /// Entry of Variables; returns its index.
    int AddVariable(std::string_view name, int type, std::uint32_t value);
    /// Entry of Functions; returns its index. `entryOffset` receives the entry's data offset.
    int AddFunction(std::string_view name, int returnType, std::initializer_list<int> params,
                    std::uint32_t codeOffset, std::uint32_t* entryOffset = nullptr);
    void AddExport(std::uint32_t functionEntryOffset);
    void SetCode(std::span<const std::uint8_t> code);
    void AddDebugLine(std::uint32_t kind, std::uint32_t codeOffset, std::uint32_t line);

    /// The image: only components with data, in their fixed order.
    Bytes Write() const;
    /// The same with `code` as the Code component (what SetCode would store, without the copy).
    Bytes Write(std::span<const std::uint8_t> code) const;
    /// The same into `out`, whose capacity is reused.
    void Write(std::span<const std::uint8_t> code, Bytes& out) const;

    static void PutU16(Bytes& out, std::uint16_t v);
    static void PutU32(Bytes& out, std::uint32_t v);
    /// 16-bit length, then the characters and a NUL when not empty.
    static void PutName(Bytes& out, std::string_view name);
    /// Return type, count, parameter types: one byte each.
    static void PutSignature(Bytes& out, int returnType, std::span<const int> params);
    /// One component: header, entry offsets, extra block, entries.
    static Bytes WriteComponent(std::string_view name, std::span<const std::uint8_t> extra,
                                std::span<const Bytes> entries);
    static Bytes VersionBlock(const SObjectTime& time);

private:
    // Entries of a component lie back to back in one buffer, so building an image allocates
    // per component rather than per entry.
    struct Component {
        Bytes mData;
        std::vector<std::uint32_t> mOffsets; // where each entry starts in mData
    };
    static void PutHeader(Bytes& out, std::string_view name, std::uint32_t extraSize,
                          std::uint32_t dataSize, std::size_t count);

    bool mBare;
    SObjectTime mTime;
    Component mComponents[SComp_Count];
};
