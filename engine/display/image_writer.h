#pragma once
// Image sinks: rows of 24-bit pixels (blue, green, red), first row first, written to an output
// stream as PNG, 24-bit BMP or one of the engine's raw dumps. Rows are padded with zero bytes
// to their stride, so every file is exactly as long as its header says.
#include <cstdint>
#include <memory>
#include <vector>

class GOutputStream;

class GImageWriter {
public:
    GImageWriter(int width, int height) : mWidth(width), mHeight(height) {}
    virtual ~GImageWriter() = default;
    // Bytes the file can take.
    virtual std::int64_t GetMaxSize() const = 0;
    virtual bool Begin(GOutputStream& out) = 0;
    virtual bool WriteRow(GOutputStream& out, const std::uint8_t* row) = 0;
    virtual bool End(GOutputStream& out) = 0;
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

protected:
    int mWidth;
    int mHeight;
};

class GPngWriter : public GImageWriter {
public:
    GPngWriter(int width, int height, int sourceBits, int compressionLevel);
    ~GPngWriter() override;
    std::int64_t GetMaxSize() const override;
    bool Begin(GOutputStream& out) override;
    bool WriteRow(GOutputStream& out, const std::uint8_t* row) override;
    bool End(GOutputStream& out) override;

    struct State;

private:
    int mSourceBits;
    int mLevel;
    std::unique_ptr<State> mState;
    std::vector<std::uint8_t> mScratch;
};

class GBmp24Writer : public GImageWriter {
public:
    using GImageWriter::GImageWriter;
    std::int64_t GetMaxSize() const override;
    bool Begin(GOutputStream& out) override;
    bool WriteRow(GOutputStream& out, const std::uint8_t* row) override;
    bool End(GOutputStream& out) override;

private:
    std::int32_t mEnd = 0;
    std::vector<std::uint8_t> mRow;
};

class GRawRgb24Writer : public GImageWriter {
public:
    GRawRgb24Writer(int width, int height, bool writeMagic)
        : GImageWriter(width, height), mMagic(writeMagic) {}
    std::int64_t GetMaxSize() const override;
    bool Begin(GOutputStream& out) override;
    bool WriteRow(GOutputStream& out, const std::uint8_t* row) override;
    bool End(GOutputStream&) override { return true; }

private:
    bool mMagic;
    std::vector<std::uint8_t> mRow;
};

class GRawRgb565Writer : public GImageWriter {
public:
    GRawRgb565Writer(int width, int height, bool writeMagic)
        : GImageWriter(width, height), mMagic(writeMagic) {}
    std::int64_t GetMaxSize() const override;
    bool Begin(GOutputStream& out) override;
    bool WriteRow(GOutputStream& out, const std::uint8_t* row) override;
    bool End(GOutputStream& out) override;

private:
    bool mMagic;
    std::vector<std::uint8_t> mRow;
};

// Makes the writer of a format code (1 PNG, 2 BMP 24-bit, 4 raw 24-bit, 5 raw 5-6-5) and
// forwards to it; any other code holds no writer, and every operation then fails.
class GImageFileWriter : public GImageWriter {
public:
    GImageFileWriter(int width, int height, int format, bool writeMagic);
    std::int64_t GetMaxSize() const override;
    bool Begin(GOutputStream& out) override;
    bool WriteRow(GOutputStream& out, const std::uint8_t* row) override;
    bool End(GOutputStream& out) override;
    bool HasWriter() const { return mWriter != nullptr; }

private:
    std::unique_ptr<GImageWriter> mWriter;
};
