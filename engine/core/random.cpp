/*
 * Holds the shared generator, built on first call from kStartSeed.
 */
#include "engine/core/random.h"

GRandom& GRandom::Global() {
    static GRandom generator;
    return generator;
}
