#include "engine/script/script_origin.h"

#include <utility>

namespace {
// Scripts are built on the thread that asks for them; each thread has its own origins.
thread_local ScriptOrigin* tCurrent = nullptr;
} // namespace

ScriptOrigin::ScriptOrigin(std::string where) : mWhere(std::move(where)), mOuter(tCurrent) {
    tCurrent = this;
}

ScriptOrigin::ScriptOrigin(Locate locate) : mLocate(std::move(locate)), mOuter(tCurrent) {
    tCurrent = this;
}

ScriptOrigin::~ScriptOrigin() {
    tCurrent = mOuter;
}

std::string ScriptOrigin::Describe(int line, int column) {
    if (tCurrent == nullptr)
        return std::string();
    return tCurrent->mLocate ? tCurrent->mLocate(line, column) : tCurrent->mWhere;
}
