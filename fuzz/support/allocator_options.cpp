// The sanitizer defaults of every target that sets none of its own; a target that does starts
// its own with these.
#include "fuzz/allocator_options.h"

extern "C" const char* __asan_default_options() {
    return TQ5_FUZZ_ALLOCATOR_OPTIONS;
}
