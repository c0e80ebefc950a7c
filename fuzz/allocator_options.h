#pragma once
// The address sanitizer's allocator as the fuzz targets run it. By default it keeps 256 MB of
// freed blocks out of use and hands freed pages back to the system every few seconds, so each
// input's allocations land on pages never touched or just returned: page faults and the fill of
// fresh blocks were half of a small target's time. A 32 MB quarantine still holds everything one
// input frees for far longer than that input runs, so a use after free is caught as before.
#define TQ5_FUZZ_ALLOCATOR_OPTIONS "quarantine_size_mb=32:allocator_release_to_os_interval_ms=-1"
