/*
 * Holds one program-wide maker pointer, null until set; a later call replaces it.
 */
#include "engine/core/disc_service.h"

namespace {
GDiscServiceMaker gDiscServiceMaker = nullptr;
} // namespace

void SetDiscServiceMaker(GDiscServiceMaker maker) {
    gDiscServiceMaker = maker;
}

GDiscServiceMaker GetDiscServiceMaker() {
    return gDiscServiceMaker;
}
