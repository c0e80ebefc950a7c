// What a save keeps of a constrainer: its list and values, and its model by name.
#include "app/actors/constrainer.h"
#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr int kMaxLoadedTries = 1000;
// A constrainer holds a handful of bounds; a saved list longer than this is damaged.
constexpr std::size_t kMaxLoadedConstraints = 1024;

// Codes that name no point or coordinate, or a value the data does not hold, are dropped: they
// could only ever read past the list.
bool IsUsable(std::uint32_t code, std::size_t dataSize) {
    const std::uint32_t kind = (code & BasicConstrainer::kKindMask) >> BasicConstrainer::kKindShift;
    if (kind != BasicConstrainer::kKindBound) {
        return true;
    }
    const std::uint32_t which =
        (code & BasicConstrainer::kVectorMask) >> BasicConstrainer::kVectorShift;
    return which <= 2 && (code & BasicConstrainer::kCoordMask) <= 2 &&
           (code >> BasicConstrainer::kIndexShift) < dataSize;
}

} // namespace

bool BasicConstrainer::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<BasicConstrainer*>(object);
    bool ok = PersistInt(s, "mMaxTries", c->mMaxTries, 0);
    ok = PersistSequence(s, "mConstraints", c->mConstraints) && ok;
    ok = PersistSequence(s, "mData", c->mData) && ok;
    std::string model;
    Ventrix* engine = GetEngine();
    if (s.IsSaving() && engine != nullptr && c->mModel != 0) {
        char name[64] = {};
        if (render::GetModelName(*engine, c->mModel, name, sizeof name)) {
            model = name;
        }
    }
    ok = PersistStringOrEmpty(s, "mModel", model) && ok;
    if (!s.IsSaving()) {
        // Each pass costs up to two floor probes per constraint: a saved count must not
        // make one call run for ever.
        c->mMaxTries = std::clamp(c->mMaxTries, 0, kMaxLoadedTries);
        c->mModel = 0;
        if (!model.empty() && engine != nullptr) {
            c->mModel = render::LoadModel(*engine, model.c_str(), 0, false);
        }
        std::erase_if(c->mConstraints,
                      [&](std::uint32_t code) { return !IsUsable(code, c->mData.size()); });
        if (c->mConstraints.size() > kMaxLoadedConstraints)
            c->mConstraints.resize(kMaxLoadedConstraints);
    }
    return ok;
}
