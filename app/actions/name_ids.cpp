#include "app/actions/name_ids.h"

NameIds::NameIds(const char* const* names, int count) {
    mIds.reserve(static_cast<std::size_t>(count));
    // The first id to take a name keeps it.
    for (int id = 1; id < count; ++id)
        mIds.emplace(names[id], id);
}

int NameIds::Find(const char* name) const {
    if (name == nullptr)
        return 0;
    const auto it = mIds.find(std::string_view(name));
    return it != mIds.end() ? it->second : 0;
}
