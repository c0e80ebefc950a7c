#include "engine/core/exit_object.h"

#include <vector>

namespace {
std::vector<std::unique_ptr<GExitObject>>& ExitObjects() {
    static std::vector<std::unique_ptr<GExitObject>> list;
    return list;
}
} // namespace

void PushExitObject(std::unique_ptr<GExitObject> object) {
    if (object)
        ExitObjects().push_back(std::move(object));
}

void RunExitObjects() {
    auto& list = ExitObjects();
    while (!list.empty()) {
        // Unlinked before it runs, so a DoExit that pushes or runs exits cannot loop on it.
        std::unique_ptr<GExitObject> head = std::move(list.back());
        list.pop_back();
        try {
            head->DoExit();
        } catch (...) {
        }
    }
}

void DiscardExitObjects() {
    ExitObjects().clear();
}

bool HasExitObjects() {
    return !ExitObjects().empty();
}
