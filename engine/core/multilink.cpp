/*
 * Keeps links between objects symmetric by editing both partners' lists in every Link and Unlink.
 * Destruction goes through DropAllLinks, which has each partner forget the dying object via the
 * virtual DropLink. DropOneSidedLinks restores the symmetry when lists were filled without Link.
 */
#include "engine/core/multilink.h"

#include <algorithm>

namespace {
void* CreateMultilink() {
    return new Multilink;
}
} // namespace

GRuntimeClass Multilink::sRuntimeClass("Multilink", 1, sizeof(Multilink),
                                       GRuntimeClass::kDefaultOrder, &CreateMultilink, nullptr,
                                       nullptr, 0, nullptr, &DeleteInstance<Multilink>);

Multilink::Multilink() {
    sRuntimeClass.AddInstance(this);
}

Multilink::~Multilink() {
    DropAllLinks();
    sRuntimeClass.RemoveInstance(this);
}

void Multilink::DropAllLinks() {
    // Partners change this list (a self-link drops itself), so walk a copy.
    std::vector<Multilink*> links;
    // The swap empties the member first, so a self-link is already gone and is skipped below. A
    // partner linked twice appears twice here and gets two DropLink calls, one per entry it holds.
    links.swap(mLinks);
    for (Multilink* partner : links) {
        if (partner != this) {
            partner->DropLink(this);
        }
    }
}

void Multilink::Link(Multilink* other) {
    if (other == nullptr) {
        return;
    }
    // Linking an object to itself adds two entries to its one list; Unlink's two searches take
    // both out again.
    mLinks.push_back(other);
    other->mLinks.push_back(this);
}

void Multilink::Unlink(Multilink* other) {
    if (other == nullptr) {
        return;
    }
    auto mine = std::find(mLinks.begin(), mLinks.end(), other);
    if (mine != mLinks.end()) {
        mLinks.erase(mine);
    }
    auto theirs = std::find(other->mLinks.begin(), other->mLinks.end(), this);
    if (theirs != other->mLinks.end()) {
        other->mLinks.erase(theirs);
    }
}

void Multilink::DropLink(Multilink* other) {
    auto it = std::find(mLinks.begin(), mLinks.end(), other);
    if (it != mLinks.end()) {
        mLinks.erase(it);
    }
}

int Multilink::CountLinks(const Multilink* other) const {
    return static_cast<int>(std::count(mLinks.begin(), mLinks.end(), other));
}

void Multilink::DropOneSidedLinks() {
    std::vector<Multilink*> kept;
    for (Multilink* partner : mLinks) {
        if (partner == nullptr) {
            continue;
        }
        // Keeps an entry while fewer are kept than the partner has back: with three here and two
        // there, the third fails 2 < 2 and goes. Partners must still be alive, as their lists are
        // read.
        const int here = static_cast<int>(std::count(kept.begin(), kept.end(), partner));
        const int there = partner == this ? CountLinks(this) : partner->CountLinks(this);
        if (here < there) {
            kept.push_back(partner);
        }
    }
    mLinks.swap(kept);
}
