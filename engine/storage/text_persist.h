#pragma once
// The readable pair of persistence streams: an ini-like file in which every scope is a
// bracketed section and every value a named line, so a save can be read, compared and
// edited by hand and read back by name in any order.

#include "engine/storage/persist_state.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Value text as written: escapes, and double quotes where the value needs them.
// Attribute mode is the form inside a member line.
std::string EscapePersistValue(std::string_view value, bool attribute);
// The reader's inverse: a text that does not start with a double quote is taken as is.
std::string UnescapePersistValue(std::string_view text, bool attribute);

// RFC 4648 base64 with padding.
std::string EncodeBase64(const unsigned char* data, std::size_t size);
// Decodes up to `capacity` bytes, skipping leading blanks and stopping at the first
// character outside the alphabet; returns the number of bytes stored.
std::size_t DecodeBase64(std::string_view text, unsigned char* out, std::size_t capacity);

class GTextPersistWriter : public GPersistWriter {
public:
    GTextPersistWriter(GPersistSaver* saver, GOutputStream& stream);
    ~GTextPersistWriter() override;

    bool PersistString(const char* name, std::string& value, bool multiLine = false) override;
    bool PersistStringAlloc(const char* name, char*& value, bool multiLine = false) override;
    bool PersistStringBuffer(const char* name, char* buffer, int size,
                             bool multiLine = false) override;

    void BeginClass(const char* name) override;
    void EndClass() override;
    void BeginInstance(int index) override;
    void EndInstance() override;
    void BeginGroup(const char* name) override;
    void EndGroup() override;
    void BeginMember(const char* name) override;
    void EndMember() override;
    void BeginSection(const char* name) override;
    void EndSection() override;

    // Sends what is buffered to the stream; also done whenever the level returns to 0.
    void Flush();

protected:
    bool TransferBytes(const char* name, void* data, int size) override;

private:
    void WriteValue(const char* name, std::string_view value);
    void WriteMultiLine(const char* name, std::string_view value);
    void WriteHeaderIfPending();
    void Put(std::string_view text);

    std::string mSection;
    std::string mClass;
    std::string mGroup;
    int mInstance = -1;
    bool mHeaderPending = false;
    bool mMemberHasValue = false;
    std::string mBuffer;
};

class GTextPersistReader : public GPersistReader {
public:
    // Parses the whole stream now, up to the section named `stopAt` (exact case) when one
    // is given.
    GTextPersistReader(GPersistLoader* loader, GInputStream& stream, const char* stopAt = nullptr);
    ~GTextPersistReader() override;

    bool PersistString(const char* name, std::string& value, bool multiLine = false) override;
    bool PersistStringAlloc(const char* name, char*& value, bool multiLine = false) override;
    bool PersistStringBuffer(const char* name, char* buffer, int size,
                             bool multiLine = false) override;
    uint32_t GetCountLimit() const override;

    void BeginClass(const char* name) override;
    void EndClass() override;
    void BeginInstance(int index) override;
    void EndInstance() override;
    void BeginGroup(const char* name) override;
    void EndGroup() override;
    void BeginMember(const char* name) override;
    void EndMember() override;
    void BeginSection(const char* name) override;
    void EndSection() override;

    // Problems the parse met (malformed headers), each naming the line.
    const std::vector<std::string>& GetProblems() const;

protected:
    bool TransferBytes(const char* name, void* data, int size) override;

private:
    struct Impl;
    // The raw value text of a plain value, or false when missing.
    bool FindRaw(const char* name, std::string_view& out);
    // The joined lines of a String section, or false when it is missing.
    bool ReadMultiLine(const char* name, std::string& out);
    bool ReadValue(const char* name, bool multiLine, std::string& out);

    std::unique_ptr<Impl> mImpl;
};
