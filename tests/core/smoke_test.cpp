#include <gtest/gtest.h>

// Keeps the suite alive until the engine core brings its own tests.
TEST(CoreSmoke, BuildRuns) { SUCCEED(); }
