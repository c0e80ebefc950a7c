/*
 * Fills, transfers and recognises the record that opens a save. The constructor takes identity,
 * mode and screen size from the running program, StampTime adds the time, and Persist carries the
 * fields in one fixed order in either direction, throwing when the save id or mode does not match.
 * Probe runs that same Persist over a stream in memory to see whether it holds a save of one
 * product, so it overwrites the object it is called on.
 */
#include "engine/storage/persist_header.h"

#include "engine/core/main_window.h"
#include "engine/core/string_utils.h"
#include "engine/core/system_info.h"
#include "engine/storage/binary_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/text_persist.h"
#include "engine/storage/value_persist.h"
#include "platform/os/local_time.h"

#include <cstring>

GPersistHeader::GPersistHeader(uint32_t productId, uint32_t productVersion,
                               uint32_t executableBuild, const char* copyright)
    : mProductId(productId), mSaveId(kSaveId), mSaveVersion(kSaveVersion), mHeaderSize(kHeaderSize),
      mProductVersion(productVersion), mExecutableBuild(executableBuild),
      mExecutableMode(kThisMode), mScreenWidth(gScreenWidth), mScreenHeight(gScreenHeight),
      mSessionSerialId(0), mFileSize(0),
      mChecksum(0), mTimestamp{}, mMachineName{}, mUserName{}, mCopyright{} {
    GSystemInfo info;
    const GSystemInfo* current = GetSystemInfo();
    // Without a shared record, one is built in the local info; pointing at it is enough because
    // the names are copied out before the constructor returns.
    if (current == nullptr) {
        BuildSystemInfo(info);
        current = &info;
    }
    CopyTextBounded(mMachineName,
                    current->m_MachineName[0] ? current->m_MachineName : "(unknown machine)",
                    sizeof mMachineName);
    CopyTextBounded(mUserName, current->m_UserName[0] ? current->m_UserName : "(unknown user)",
                    sizeof mUserName);
    CopyTextBounded(mCopyright, copyright != nullptr ? copyright : "", sizeof mCopyright);
}

GPersistHeader::~GPersistHeader() = default;

void GPersistHeader::StampTime() {
    const plat::LocalTime t = plat::GetLocalTime();
    mTimestamp = GSystemTime{t.year, t.month,  t.dayOfWeek, t.day,
                             t.hour, t.minute, t.second,    t.milliseconds};
}

namespace {
// Binary form transfers the whole array, so a field takes the same space whatever its text.
void PersistFixedText(GPersistState& s, const char* name, char* field, int size) {
    if (s.IsText())
        s.PersistStringBuffer(name, field, size);
    else
        s.PersistBytes(name, field, size);
    // Bytes read from a binary save need not contain a NUL, so the last one is forced: a 32-byte
    // name keeps at most 31 characters.
    field[size - 1] = '\0';
}

// Missing reads as 0; a text of another shape leaves the field as it was.
void PersistCode(GPersistState& s, const char* name, uint32_t& value) {
    PersistFourCC(s, name, value, 0);
}
} // namespace

void GPersistHeader::Persist(GPersistState& s, bool warn) {
    s.BeginSection("Header");
    PersistCode(s, "Product ID", mProductId);
    PersistCode(s, "Save ID", mSaveId);
    if (mSaveId != kSaveId)
        throw GPersistState::kUnrecognizedFormat;
    PersistUInt(s, "Save Version", mSaveVersion, 0);
    PersistUInt(s, "Save Header Size", mHeaderSize, 0);
    // Binary values carry no names, so a differing layout cannot be read past this point; a text
    // save goes on.
    if (mSaveVersion != kSaveVersion || mHeaderSize != kHeaderSize) {
        if (!s.IsText())
            throw GPersistState::kClientVersion;
        if (warn)
            s.Report(GPersistState::kVersionMismatch,
                     "Save header version of %u and size of %u out of date (expecting %u and %u), "
                     "chaos may ensue",
                     mSaveVersion, mHeaderSize, kSaveVersion, kHeaderSize);
    }
    PersistUInt(s, "Product Version", mProductVersion, 0);
    PersistUInt(s, "Executable Build", mExecutableBuild, 0);
    // A mode name that does not resolve falls back to kThisMode, so the check below rejects only a
    // name known to mean another mode.
    s.PersistBuildMode("Executable Mode", mExecutableMode, kThisMode);
    if (mExecutableMode != kThisMode)
        throw GPersistState::kCoreVersion;
    PersistInt(s, "Screen Width", mScreenWidth, 0);
    PersistInt(s, "Screen Height", mScreenHeight, 0);
    PersistUInt(s, "Session Serial ID", mSessionSerialId, 0);
    // A binary reader takes values in call order, so both directions must include these two under
    // the same condition or every later field shifts.
    if (!s.IsText()) {
        PersistUInt(s, "File Size", mFileSize, 0);
        PersistUInt(s, "Checksum", mChecksum, 0);
    }
    PersistSystemTime(s, "Timestamp", mTimestamp);
    PersistFixedText(s, "Windows Machine Name", mMachineName, sizeof mMachineName);
    PersistFixedText(s, "Windows User Name", mUserName, sizeof mUserName);
    PersistFixedText(s, "Copyright Text", mCopyright, sizeof mCopyright);
    s.EndSection();
}

bool GPersistHeader::Probe(uint32_t expectedProductId, GMemoryInputStream& stream) {
    try {
        if (stream.GetSize() < 20)
            return false;
        stream.Seek(0, 0);
        // A binary header begins with two four-byte ids, product then save, so bytes 4 to 7 tell
        // the forms apart before a reader is chosen.
        unsigned char head[8];
        if (stream.Read(head, 8, 1) != 1)
            return false;
        stream.Seek(0, 0);
        uint32_t id = 0;
        std::memcpy(&id, head + 4, 4);
        if (id == kSaveId) {
            GBinaryPersistReader reader(nullptr, stream);
            Persist(reader, false);
        } else {
            GTextPersistReader reader(nullptr, stream, "PersistHeaderDelimiter");
            Persist(reader, false);
        }
        return mProductId == expectedProductId && mSaveId == kSaveId;
    } catch (...) {
        // Persist signals bad input by throwing, which here just means no match; fields read
        // before the throw stay changed.
        return false;
    }
}
