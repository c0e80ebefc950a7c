#include "engine/storage/static_config.h"

#include "engine/storage/member_persist.h"

#include <algorithm>

namespace {
// Objects the factory makes are marked so in their instance record.
void* MakeStaticConfig() {
    auto* made = new StaticConfig(StaticConfig::Unparsed{});
    if (GInstanceRecord* record = StaticConfig::sRuntimeClass.FindInstance(made))
        record->mKind = kInstanceDynamic;
    return made;
}
GRuntimeClass* const kStaticConfigBases[] = {G_RUNTIME_CLASS(ConfigFile)};
} // namespace

GRuntimeClass StaticConfig::sRuntimeClass("StaticConfig", 1, sizeof(StaticConfig), 200,
                                          MakeStaticConfig, &StaticConfig::PersistMembers, nullptr,
                                          1, kStaticConfigBases, &DeleteInstance<StaticConfig>);

StaticConfig::StaticConfig() : ConfigFile("game.cfg", "game") {
    // A read error throws out of the constructor, where no destructor would unregister it.
    Parse(true);
    sRuntimeClass.AddInstance(this);
}

StaticConfig::StaticConfig(Unparsed) : ConfigFile(nullptr, nullptr) {
    sRuntimeClass.AddInstance(this);
}

StaticConfig::~StaticConfig() {
    sRuntimeClass.RemoveInstance(this);
}

void StaticConfig::Clear() {
    mCurrentMagic = mCurrentMagic == 0xFFFF ? 1 : static_cast<uint16_t>(mCurrentMagic + 1);
    // Indices restart with each generation, so a cache never outgrows its 16-bit index
    // through reloads.
    mInts.clear();
    mBools.clear();
    mFloats.clear();
    mStrings.clear();
}

void StaticConfig::SelectSectionUnlessCached(uint32_t cookie, const std::string& section) {
    if (!IsCurrent(cookie))
        SetSection(section);
}

template <class T, class Read>
T StaticConfig::Cached(std::deque<T>& cache, uint32_t& cookie, Read&& read) {
    const std::size_t index = cookie & 0xFFFF;
    // An index outside the cache can only come from a cookie of an earlier run of
    // generations; it reads the table like a stale one.
    if (IsCurrent(cookie) && index < cache.size())
        return cache[index];
    T value = read();
    if (cache.size() < kMaxCached) {
        cookie = (static_cast<uint32_t>(mCurrentMagic) << 16) | static_cast<uint32_t>(cache.size());
        cache.push_back(value);
    } else {
        cookie = 0;
    }
    return value;
}

int StaticConfig::GetIntCached(uint32_t& cookie, const std::string& key, int def) {
    return Cached(mInts, cookie, [&] { return GetInt(key, def); });
}

bool StaticConfig::GetBoolCached(uint32_t& cookie, const std::string& key, bool def) {
    return Cached(mBools, cookie, [&] { return GetBool(key, def); });
}

float StaticConfig::GetFloatCached(uint32_t& cookie, const std::string& key, float def) {
    return Cached(mFloats, cookie, [&] { return GetFloat(key, def); });
}

std::string StaticConfig::GetStringCached(uint32_t& cookie, const std::string& key,
                                          const std::string& def) {
    return Cached(mStrings, cookie, [&] { return GetString(key, def); });
}

bool StaticConfig::PersistMembers(void* object, GPersistState& state, int) {
    auto* self = static_cast<StaticConfig*>(object);
    uint16_t magic = self->mCurrentMagic;
    const bool ok = PersistUShort(state, "mCurrentMagic", magic, 0);
    if (!state.IsSaving()) {
        // The game keeps this object across loads and its cookies live on in objects that
        // are not loaded: the generation moves past the saved one and past the running one,
        // so loading the same save twice cannot make a cookie of the first load current
        // again over the emptied caches (it would read another key's value).
        self->mCurrentMagic = std::max(magic, self->mCurrentMagic);
        self->Clear();
    }
    return ok;
}

bool PersistConfigCookie(GPersistState& state, const char*, uint32_t& cookie) {
    if (!state.IsSaving())
        cookie = 0;
    return true;
}
