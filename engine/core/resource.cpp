/*
 * Keeps the state resources share: a serial, a name, a lock count, a loaded flag and the frame of
 * last use. Lock and Touch load on demand and stamp the frame, while Unlock only counts down.
 * Unload acts only at a lock count of zero, so code that needs the data to stay loaded must hold a
 * lock.
 */
#include "engine/core/resource.h"

#include "engine/core/frame_counter.h"
#include "engine/core/string_utils.h"

#include <cstdio>
#include <cstring>

namespace {

// Resource serials are their own family: they start at 1 and skip 0 when they wrap, so
// no resource handle is 0.
std::uint16_t gNextResourceSerial = 1;

std::uint16_t TakeResourceSerial() {
    const std::uint16_t serial = gNextResourceSerial;
    gNextResourceSerial = serial == 0xFFFF ? 1 : static_cast<std::uint16_t>(serial + 1);
    return serial;
}

} // namespace

void GResourceName::Set(const char* text) {
    // operator== compares 31 bytes, unused ones included, so they must be zero. "door" is stored
    // as "DOOR" with 4 in byte 31.
    std::memset(m_Text, 0, sizeof m_Text);
    if (text == nullptr) {
        return;
    }
    int length = 0;
    while (length < kMaxLength && text[length] != '\0') {
        m_Text[length] = ToUpperAscii(text[length]);
        ++length;
    }
    m_Text[31] = static_cast<char>(length);
}

bool GResourceName::operator==(const GResourceName& other) const {
    return m_Text[31] == other.m_Text[31] && std::memcmp(m_Text, other.m_Text, 31) == 0;
}

GResource::GResource(const char* name)
    : m_Serial(TakeResourceSerial()), m_Name(name), m_LastUseFrame(gFrame) {}

GResource::GResource(GResource& source, const char* name)
    : m_Serial(TakeResourceSerial()), m_Name(name != nullptr ? name : source.GetName()),
      m_LastUseFrame(gFrame) {
    // Loads the source if needed and leaves its lock count as it was.
    source.Lock();
    source.Unlock();
    m_Loaded = true;
}

GResource::~GResource() = default;

void GResource::Load() {
    m_Loaded = true;
    m_LastUseFrame = gFrame;
}

int GResource::Unload() {
    if (m_LockCount == 0 && m_Loaded) {
        m_Loaded = false;
    }
    // A result above 0 means the resource is still locked and was not unloaded.
    return m_LockCount;
}

int GResource::Lock() {
    if (!m_Loaded) {
        Load();
    }
    m_LastUseFrame = gFrame;
    return ++m_LockCount;
}

int GResource::Unlock() {
    if (m_LockCount > 0) {
        --m_LockCount;
    }
    return m_LockCount;
}

void GResource::UnlockAll() {
    // Bounded, so a kind whose Unlock keeps its count cannot hang here.
    for (int n = m_LockCount; n > 0 && m_LockCount > 0; --n) {
        Unlock();
    }
}

bool GResource::IsLocked() const {
    return m_LockCount > 0;
}

void GResource::OnResourcesLoaded(int) {}

void GResource::Describe(char* buffer, std::size_t size) const {
    if (buffer != nullptr && size > 0) {
        std::snprintf(buffer, size, "%-20s: %s", GetTypeName(), GetName());
    }
}

void GResource::Touch() {
    if (!m_Loaded) {
        Load();
    }
    m_LastUseFrame = gFrame;
}

GResource* GResource::TransferLocks(GResource* from, GResource* to) {
    if (from == to) {
        return to;
    }
    // The count is this object's own: with 3 locks here and two other resources given, from gets
    // three Unlock calls and to three Lock calls. A null side is skipped.
    for (int i = 0; i < m_LockCount; ++i) {
        if (from != nullptr) {
            from->Unlock();
        }
        if (to != nullptr) {
            to->Lock();
        }
    }
    return to;
}

void GResource::RestorePersistedState(int lockCount, int lastUseFrame) {
    if (lockCount > 0) {
        Load();
        m_LockCount = lockCount;
    } else {
        m_LockCount = 0;
    }
    // Must follow Load, which stamps the current frame over the restored one.
    m_LastUseFrame = lastUseFrame;
}

// A last use of -2 and a current frame of 3 give an age of 5.
int GResource::GetAge() const {
    // A wrapping difference: the counter and a last use loaded from a save may lie anywhere.
    return static_cast<int>(static_cast<unsigned>(gFrame) - static_cast<unsigned>(m_LastUseFrame));
}
