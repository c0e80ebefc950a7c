#pragma once
// Flags a target adds to libFuzzer's own from LLVMFuzzerInitialize.

#include <cstring>
#include <vector>

namespace fuzz_support {

// Appends `flag` (as "-name=value") to the command line libFuzzer reads after the target's
// initialisation, unless the command line already sets that name: the runner's choice wins.
inline void AddFuzzerFlag(int* argc, char*** argv, const char* flag) {
    const char* equals = std::strchr(flag, '=');
    const std::size_t nameLength = equals ? std::size_t(equals - flag) : std::strlen(flag);
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], flag, nameLength + 1) == 0)
            return;
    // libFuzzer keeps the pointers for the whole run.
    static std::vector<char*> args;
    std::vector<char*> next(*argv, *argv + *argc);
    next.push_back(const_cast<char*>(flag));
    next.push_back(nullptr);
    args.swap(next);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}

// For a target whose sanitizer defaults turn leak checks off: libFuzzer would still run every
// input that ends with more blocks than it started with a second time, to look for a leak the
// sanitizer then never reports, and a game that keeps its caches across inputs always does.
inline void SkipLeakReruns(int* argc, char*** argv) {
    AddFuzzerFlag(argc, argv, "-detect_leaks=0");
}

// For a target whose every input runs a large part of the program: libFuzzer's rare-feature
// schedule counts each feature an input reaches, one by one, against the rarest it knows, and
// with tens of thousands of features an input that bookkeeping took as long as the input did.
// Inputs are then picked evenly instead; what each input is checked for stays the same.
inline void PickInputsEvenly(int* argc, char*** argv) {
    AddFuzzerFlag(argc, argv, "-entropic=0");
}

} // namespace fuzz_support
