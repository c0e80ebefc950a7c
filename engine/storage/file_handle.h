#pragma once
// Owners of one open file handle and one mapped region of the current file manager,
// released through the manager when they go (or when released early; twice does nothing).

#include <cstdint>

class GFileHandle {
public:
    GFileHandle() = default;
    explicit GFileHandle(uint32_t handle) : mHandle(handle) {}
    ~GFileHandle() { Release(); }
    GFileHandle(const GFileHandle&) = delete;
    GFileHandle& operator=(const GFileHandle&) = delete;

    uint32_t& Get() { return mHandle; }
    uint32_t Value() const { return mHandle; }
    void Release();

private:
    uint32_t mHandle = 0;
};

class GFileRegion {
public:
    GFileRegion() = default;
    explicit GFileRegion(uint32_t region) : mRegion(region) {}
    ~GFileRegion() { Release(); }
    GFileRegion(const GFileRegion&) = delete;
    GFileRegion& operator=(const GFileRegion&) = delete;

    uint32_t& Get() { return mRegion; }
    uint32_t Value() const { return mRegion; }
    void Release();

private:
    uint32_t mRegion = 0;
};
