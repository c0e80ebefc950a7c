#pragma once
// The compact pair of persistence streams: no names, tags or scopes, values in call order,
// little-endian, no padding. Writer and reader must make the same calls in the same order.

#include "engine/storage/persist_state.h"

class GBinaryPersistWriter : public GPersistWriter {
public:
    GBinaryPersistWriter(GPersistSaver* saver, GOutputStream& stream);

    bool PersistString(const char* name, std::string& value, bool multiLine = false) override;
    bool PersistStringAlloc(const char* name, char*& value, bool multiLine = false) override;
    bool PersistStringBuffer(const char* name, char* buffer, int size,
                             bool multiLine = false) override;

protected:
    bool TransferBytes(const char* name, void* data, int size) override;

private:
    void WriteString(const char* text, std::size_t length);
};

class GBinaryPersistReader : public GPersistReader {
public:
    GBinaryPersistReader(GPersistLoader* loader, GInputStream& stream);

    bool PersistString(const char* name, std::string& value, bool multiLine = false) override;
    bool PersistStringAlloc(const char* name, char*& value, bool multiLine = false) override;
    bool PersistStringBuffer(const char* name, char* buffer, int size,
                             bool multiLine = false) override;
    uint32_t GetCountLimit() const override;

    // A stored string longer than this is taken for corruption.
    static constexpr uint32_t kMaxStringLength = 64u << 20;

protected:
    bool TransferBytes(const char* name, void* data, int size) override;

private:
    void Read(void* data, std::size_t size);
    // The stored length, checked; throws kReadError for an impossible one.
    uint32_t ReadLength();
    // Reads length + 1 bytes (text and NUL) into a string, growing it as data arrives.
    void ReadText(std::string& out, uint32_t length);
};
