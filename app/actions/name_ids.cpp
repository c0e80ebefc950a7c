/*
 * Builds a hash table of the names once and probes it slot by slot for each look-up. The slots
 * hold views, not copies, so the caller's strings must outlive the object.
 */
#include "app/actions/name_ids.h"

NameIds::NameIds(const char* const* names, int count) {
    std::size_t size = 16;
    // A count of 100 gives 256 slots. Empty slots always remain, so every probe ends.
    while (size < 2 * static_cast<std::size_t>(count > 0 ? count : 0))
        size *= 2;
    mSlots.resize(size);
    mMask = size - 1;
    const NoCaseHash hash;
    const NoCaseEqual equal;
    // The first id to take a name keeps it.
    for (int id = 1; id < count; ++id) {
        const std::string_view name(names[id]);
        const std::size_t h = hash(name);
        std::size_t i = h & mMask;
        // Stops at an empty slot or at the same name, which then keeps its lower id.
        while (mSlots[i].id != 0 && !(mSlots[i].hash == h && equal(mSlots[i].name, name)))
            i = (i + 1) & mMask;
        if (mSlots[i].id == 0)
            mSlots[i] = Slot{h, name, id};
    }
}

int NameIds::Find(const char* name) const {
    if (name == nullptr)
        return 0;
    const std::string_view text(name);
    const std::size_t h = NoCaseHash()(text);
    const NoCaseEqual equal;
    for (std::size_t i = h & mMask; mSlots[i].id != 0; i = (i + 1) & mMask)
        if (mSlots[i].hash == h && equal(mSlots[i].name, text))
            return mSlots[i].id;
    return 0;
}
