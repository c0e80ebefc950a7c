#include "engine/core/serial_index.h"

std::size_t GSerialIndex::Home(int serial) const {
    // Fibonacci hashing: serials come one after another, and the multiplication spreads a run
    // of them over the whole table instead of filling one stretch of it (with a line of probes
    // behind it for every entry that lands there later).
    const std::uint32_t h = static_cast<std::uint32_t>(serial) * 2654435769u;
    return static_cast<std::size_t>(h >> mShift);
}

std::size_t GSerialIndex::Locate(int serial) const {
    if (mCount == 0)
        return mSlots.size();
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t i = Home(serial);; i = (i + 1) & mask) {
        const Slot& slot = mSlots[i];
        if (!slot.used)
            return mSlots.size();
        if (slot.serial == serial)
            return i;
    }
}

void GSerialIndex::Grow() {
    std::vector<Slot> old;
    old.swap(mSlots);
    const std::size_t size = old.empty() ? 16 : old.size() * 2;
    mSlots.assign(size, Slot{});
    // The hash's top bits index the table.
    mShift = 32;
    for (std::size_t s = size; s > 1; s >>= 1)
        --mShift;
    const std::size_t mask = size - 1;
    for (const Slot& slot : old) {
        if (!slot.used)
            continue;
        std::size_t i = Home(slot.serial);
        while (mSlots[i].used)
            i = (i + 1) & mask;
        mSlots[i] = slot;
    }
}

void GSerialIndex::Insert(int serial, const void* address) {
    const std::size_t found = Locate(serial);
    if (found != mSlots.size()) {
        mSlots[found].address = address;
        return;
    }
    if ((mCount + 1) * 2 > mSlots.size())
        Grow();
    const std::size_t mask = mSlots.size() - 1;
    std::size_t i = Home(serial);
    while (mSlots[i].used)
        i = (i + 1) & mask;
    mSlots[i] = Slot{serial, true, address};
    ++mCount;
}

void GSerialIndex::Erase(int serial, const void* address) {
    std::size_t hole = Locate(serial);
    if (hole == mSlots.size() || mSlots[hole].address != address)
        return;
    // Backward shift: the entries after the hole that probed past it move into it, so that no
    // marker of a removed entry is left for later probes to step over.
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t next = (hole + 1) & mask; mSlots[next].used; next = (next + 1) & mask) {
        const std::size_t home = Home(mSlots[next].serial);
        // The entry stays when its home lies cyclically in (hole, next].
        const bool stays =
            hole < next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (stays)
            continue;
        mSlots[hole] = mSlots[next];
        hole = next;
    }
    mSlots[hole] = Slot{};
    --mCount;
}

const void* GSerialIndex::Find(int serial) const {
    const std::size_t found = Locate(serial);
    return found == mSlots.size() ? nullptr : mSlots[found].address;
}

void GSerialIndex::Clear() {
    std::vector<Slot>().swap(mSlots);
    mCount = 0;
}
