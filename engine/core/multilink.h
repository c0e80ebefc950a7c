#pragma once

#include "engine/core/runtime_class.h"

#include <vector>

// A persistent many-to-many link between objects. Both sides keep the other in their
// list; destroying either side removes it from every partner.
class Multilink {
    G_DECLARE_RUNTIME_CLASS()
    Multilink();
    virtual ~Multilink();
    Multilink(const Multilink&) = delete;
    Multilink& operator=(const Multilink&) = delete;

    // Appends other here and this there; linking twice makes two entries on each side.
    virtual void Link(Multilink* other);
    // Removes the first occurrence on each side; a side without the link is left alone.
    virtual void Unlink(Multilink* other);
    // Removes other from this side only.
    virtual void DropLink(Multilink* other);

    const std::vector<Multilink*>& GetLinks() const { return mLinks; }
    int CountLinks(const Multilink* other) const;

    // After a load: keeps of each link only as many entries as the partner has back,
    // so a hostile save cannot leave a pointer that outlives its partner.
    void DropOneSidedLinks();

    // Defined with the persistence streams (engine/storage/core_persist.cpp).
    static bool PersistMembers(void* object, GPersistState& state, int version);

protected:
    // Tells every partner that this object goes. Derived destructors call it first, so
    // partners still see the derived object.
    void DropAllLinks();

    std::vector<Multilink*> mLinks;
};
