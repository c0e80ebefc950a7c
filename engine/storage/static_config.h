#pragma once
// The game's fixed tuning file "game.cfg", with value caches for the hot paths: a caller
// keeps a 32-bit cookie per value (usually a static starting at 0); while the cookie is
// current, the cached value comes back without a lookup. Every parse with reset starts a
// new generation, which makes all cookies stale at once.
//
// Cookie: high 16 bits the generation it was cached in, low 16 bits the index in its cache.

#include "engine/storage/config_file.h"

#include <cstdint>
#include <deque>
#include <string>

class StaticConfig : public ConfigFile {
    G_DECLARE_RUNTIME_CLASS()

public:
    // "game.cfg" (base name "game"), parsed at once.
    StaticConfig();
    // Without names and without parsing, as the class factory builds it for a load.
    struct Unparsed {};
    explicit StaticConfig(Unparsed);
    ~StaticConfig() override;

    // Starts a new generation (65535 is followed by 1; never 0) and empties the caches.
    // The section table is kept: a following parse overwrites what the file still holds.
    void Clear() override;

    bool IsCurrent(uint32_t cookie) const { return (cookie >> 16) == mCurrentMagic; }
    void SelectSectionUnlessCached(uint32_t cookie, const std::string& section);
    int GetIntCached(uint32_t& cookie, const std::string& key, int def);
    bool GetBoolCached(uint32_t& cookie, const std::string& key, bool def);
    float GetFloatCached(uint32_t& cookie, const std::string& key, float def);
    std::string GetStringCached(uint32_t& cookie, const std::string& key, const std::string& def);

    uint16_t GetCurrentMagic() const { return mCurrentMagic; }

    // The generation only; loading moves past every cookie saved with the game.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // A cache holds at most this many values per generation; beyond it values are read
    // from the table each time and the cookie stays stale.
    static constexpr std::size_t kMaxCached = 0x10000;

private:
    template <class T, class Read> T Cached(std::deque<T>& cache, uint32_t& cookie, Read&& read);

    std::deque<int> mInts;
    std::deque<bool> mBools;
    std::deque<float> mFloats;
    std::deque<std::string> mStrings;
    uint16_t mCurrentMagic = 1;
};

// What a class holding a cache cookie calls from its persistence callback: nothing is stored,
// and a loaded cookie is 0, so it is refreshed on first use.
bool PersistConfigCookie(GPersistState& state, const char* name, uint32_t& cookie);
