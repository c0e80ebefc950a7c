#include "tests/support/test_engine.h"

#include <algorithm>

TestEngine::TestEngine() {
    // Tests never write the engine's files unless they ask to.
    SetErrorFile("");
    SetLogFile("");
}

int TestEngine::Count(const std::string& name) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}
