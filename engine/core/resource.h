#pragma once

#include <cstddef>
#include <cstdint>

class GPersistState;

// A resource name: at most 30 characters, upper-cased, NUL-terminated, with its length
// in the last byte. Names therefore compare ignoring case and only on 30 characters.
class GResourceName {
public:
    static constexpr int kMaxLength = 30;

    GResourceName() = default;
    explicit GResourceName(const char* text) { Set(text); }
    void Set(const char* text);
    const char* Get() const { return m_Text; }
    int GetLength() const { return static_cast<unsigned char>(m_Text[31]); }
    bool operator==(const GResourceName& other) const;

private:
    char m_Text[32] = {};
};
static_assert(sizeof(GResourceName) == 32);

// A named engine object that can be loaded and unloaded, locked while in use and
// stamped with the frame of its last use, so that the memory purge can unload the least
// recently used unlocked ones.
class GResource {
public:
    explicit GResource(const char* name);
    // A copy of a loaded source: the source is locked and unlocked once (which loads it)
    // and the new resource counts as loaded. A null name keeps the source's.
    GResource(GResource& source, const char* name);
    virtual ~GResource();
    GResource(const GResource&) = delete;
    GResource& operator=(const GResource&) = delete;

    virtual void Load();
    // Unloads when unlocked and loaded; answers the lock count.
    virtual int Unload();
    virtual int Lock();
    virtual int Unlock();
    virtual void UnlockAll();
    virtual bool IsLocked() const;
    virtual bool Persist(GPersistState& state);
    virtual void OnResourcesLoaded(int value);
    // "sprite", "texture", "bitmap8", "model", "animation", "morph", "scene", "movie".
    virtual const char* GetTypeName() const = 0;
    // "%-20s: %s" with the type name and the resource name.
    virtual void Describe(char* buffer, std::size_t size) const;
    // False for resources the purges must never unload (sprites of the system).
    virtual bool IsPurgeable() const { return true; }

    // Loads when needed and stamps the frame of last use.
    void Touch();
    // Moves this resource's lock count from one resource to another; answers the other.
    GResource* TransferLocks(GResource* from, GResource* to);
    // The state a save holds: a positive lock count loads the resource and is taken as
    // it is, without further locking; a negative one counts as 0.
    void RestorePersistedState(int lockCount, int lastUseFrame);

    int GetAge() const;
    bool IsLoaded() const { return m_Loaded; }
    int GetLockCount() const { return m_LockCount; }
    const char* GetName() const { return m_Name.Get(); }

    std::uint16_t m_Serial;
    bool m_Loaded = false;
    GResourceName m_Name;
    int m_LockCount = 0;
    int m_LastUseFrame;
};
