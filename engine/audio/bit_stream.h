#pragma once
// A byte stream with bit-level reading and writing on top, and its implementation over a block
// of memory. Words are 4 little-endian bytes; bits come out of a word from its low end.
#include <cstdint>

class GBitStream {
public:
    GBitStream() = default;
    virtual ~GBitStream() = default; // implementations close in their own destructor
    GBitStream(const GBitStream&) = delete;
    GBitStream& operator=(const GBitStream&) = delete;

    virtual bool SetMode(int m) {
        mode = m;
        return true;
    }
    virtual void Close();
    virtual int Tell() = 0;
    virtual bool Seek(int position) = 0;
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(const void* buffer, int count) = 0;

    int CopyTo(GBitStream& other, int count);
    bool ReadBit(std::uint32_t& bit);
    int ReadBits(std::uint32_t& value, int n);
    bool WriteBit(std::uint32_t bit);
    bool WriteBits(std::uint32_t value, int n);

    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    int mode = 0; // 0 closed, 1 reading, 2 and 3 writing

private:
    bool ReadWord(std::uint32_t& word);
    bool WriteWord(std::uint32_t word);
};

class GFileMgr;

class GMemoryBitStream : public GBitStream {
public:
    GMemoryBitStream() = default;
    ~GMemoryBitStream() override { Close(); }

    void Close() override;
    int Tell() override;
    bool Seek(int position) override;
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;

    bool OpenFromStream(GBitStream& stream, int count);
    // Through the current file manager.
    bool OpenFromFile(std::uint32_t fileHandle, int count);
    // A null pointer makes the stream allocate `size` bytes and own them.
    bool Attach(void* pointer, int size, bool owns, int mode);
    void Resize(int size);

    std::uint8_t* block = nullptr;
    int blockSize = 0;
    int blockPos = 0;
    bool ownsBlock = false;

private:
    bool Allocate(int count);
};
