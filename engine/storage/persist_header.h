#pragma once
// The record at the start of every save: identifies the file as a save of this product,
// states the header's own version and size, the build and mode of the program that wrote
// it, screen size, session serial id, time, machine and user, and a copyright text.

#include "engine/core/system_time.h"

#include <cstdint>

class GPersistState;
class GMemoryInputStream;

class GPersistHeader {
public:
    static constexpr uint32_t kSaveId = 0x65766153; // bytes 'S','a','v','e'
    static constexpr uint32_t kSaveVersion = 4;
    static constexpr uint32_t kHeaderSize = 232;
    // 1 "Production", 2 "Debug", 3 "Release"; this build writes Production.
    static constexpr int kThisMode = 1;

    GPersistHeader(uint32_t productId, uint32_t productVersion, uint32_t executableBuild,
                   const char* copyright);
    virtual ~GPersistHeader();

    // Transfers the header; `warn` reports an out-of-date header version in text saves.
    virtual void Persist(GPersistState& state, bool warn);
    // True when the whole file in `stream` starts with a readable header of this product.
    // Never throws.
    bool Probe(uint32_t expectedProductId, GMemoryInputStream& stream);
    void StampTime();

    uint32_t mProductId;
    uint32_t mSaveId;
    uint32_t mSaveVersion;
    uint32_t mHeaderSize;
    uint32_t mProductVersion;
    uint32_t mExecutableBuild;
    int mExecutableMode;
    int mScreenWidth;
    int mScreenHeight;
    uint32_t mSessionSerialId;
    uint32_t mFileSize;
    uint32_t mChecksum;
    GSystemTime mTimestamp;
    char mMachineName[32];
    char mUserName[32];
    char mCopyright[100];
};
