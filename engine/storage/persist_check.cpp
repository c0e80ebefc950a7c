// The first pass over a text save, made before the running game is given up.
#include "engine/core/runtime_class.h"
#include "engine/core/string_utils.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// Returns false so that a check can set its reason and leave in one statement.
bool Fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

} // namespace

// Reads the maps and, in a text save, the serial ids of the class blocks into locals, making no
// object and calling no class callback. It stops at the first fault, with the reason in `why`; on
// success `why` is left alone.
bool GPersistLoader::CheckStructure(GPersistState& state, std::string& why) const {
    std::unordered_map<std::string, GRuntimeClass*> byName;
    for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr; cls = cls->m_Next) {
        std::string key = cls->m_Name;
        LowerString(key);
        // Of two classes sharing a lower-cased name the first in the list wins, as in the loader's
        // own index.
        byName.try_emplace(key, cls);
    }

    // Saved class id -> class, in the order of the map.
    std::map<int, GRuntimeClass*> classes;
    // Kept beside `classes` because that map sorts by id, while the blocks are visited in the
    // order in which the save mapped them.
    std::vector<std::pair<int, GRuntimeClass*>> order;
    std::set<const GRuntimeClass*> mapped;
    state.BeginSection("Class Map");
    uint32_t count = 0;
    if (!PersistUInt(state, "count", count, 0) || count > state.GetCountLimit())
        return Fail(why, "the class map has no count");
    for (uint32_t n = 0; n < count; ++n) {
        GPersistScope member(state, state.EntryName(n).c_str(), GPersistScope::kMember);
        std::string name;
        int id = 0;
        if (!state.PersistString("name", name) || !PersistInt(state, "serial id", id, 0))
            return Fail(why, "class map entry " + std::to_string(n) + " is incomplete");
        std::string key = name;
        LowerString(key);
        const auto found = byName.find(key);
        if (found == byName.end())
            return Fail(why, "class '" + name + "' is unknown");
        // Both directions must be unique: one class under two ids fails, and so do two classes
        // under one id.
        if (!mapped.insert(found->second).second || !classes.emplace(id, found->second).second)
            return Fail(why, "class '" + name + "' or its id is mapped twice");
        order.emplace_back(id, found->second);
    }
    state.EndSection();

    // (class id, instance id) of every placed object, as the loader keys them.
    std::unordered_set<std::uint64_t> instances;
    state.BeginSection("Instance Map");
    count = 0;
    if (!PersistUInt(state, "count", count, 0) || count > state.GetCountLimit())
        return Fail(why, "the instance map has no count");
    // The count is bounded by the save's size, so this reserves no more than it holds.
    instances.reserve(count);
    for (uint32_t n = 0; n < count; ++n) {
        GPersistScope member(state, state.EntryName(n).c_str(), GPersistScope::kMember);
        // Only a failure names its entry.
        const auto entry = [n] { return "instance map entry " + std::to_string(n); };
        int classId = 0;
        int instanceId = 0;
        bool core = false;
        uint32_t contained = 0;
        if (!PersistInt(state, "class id", classId, 0) ||
            !PersistInt(state, "instance id", instanceId, 0) ||
            !PersistBool(state, "isCore", core, false) ||
            !PersistUInt(state, "contained count", contained, 0) ||
            contained > state.GetCountLimit())
            return Fail(why, entry() + " is incomplete");
        const auto cls = classes.find(classId);
        if (cls == classes.end())
            return Fail(why, entry() + " names an unmapped class");
        // Contained objects go into the same set below, so an object listed by itself and again
        // inside another also fails.
        if (!instances.insert(Key(classId, instanceId)).second)
            return Fail(why, entry() + " lists an instance twice");
        // A core object has to exist in the running program already, found by its saved serial;
        // another kind needs a factory that can make it.
        void* live = core ? cls->second->FindInstanceBySerial(instanceId) : nullptr;
        if (core ? live == nullptr : cls->second->m_Factory == nullptr)
            return Fail(why, entry() + " names an object that cannot be placed");
        // A live object of the class shows where its contained objects lie (a core object is
        // itself the one the load fills).
        if (live == nullptr && !cls->second->GetInstances().empty())
            live = const_cast<void*>(cls->second->GetInstances().begin()->first);
        for (uint32_t j = 0; j < contained; ++j) {
            int innerClass = 0;
            int innerId = 0;
            int offset = 0;
            if (!PersistInt(state, state.EntryName(j, "c").c_str(), innerClass, 0) ||
                !PersistInt(state, state.EntryName(j, "i").c_str(), innerId, 0) ||
                !PersistInt(state, state.EntryName(j, "o").c_str(), offset, 0))
                return Fail(why, entry() + " has an incomplete contained object");
            const auto inner = classes.find(innerClass);
            // The offset must fall inside the outer object: with a size of 64, 0 to 63 pass and 64
            // fails. The inner pair is entered here too, so class blocks may refer to contained
            // objects.
            if (inner == classes.end() || offset < 0 || offset >= cls->second->m_Size ||
                !instances.insert(Key(innerClass, innerId)).second)
                return Fail(why, entry() + " has a contained object that does not fit");
            // Only compared with registered addresses, never dereferenced.
            const auto address = reinterpret_cast<uintptr_t>(live) + static_cast<uintptr_t>(offset);
            // Without a live object of the outer class there is no address to compare, and the
            // layout is left for ReadMaps to check.
            if (live != nullptr &&
                inner->second->FindInstance(reinterpret_cast<const void*>(address)) == nullptr)
                return Fail(why, entry() + " has a contained object where its class holds none");
        }
    }
    state.EndSection();

    // The number itself does not matter here, just that the section and its count can be read.
    state.BeginSection("Ventrix Persistence");
    int resources = 0;
    const bool engine = PersistInt(state, "count", resources, 0);
    state.EndSection();
    if (!engine)
        return Fail(why, "the engine's section is missing");
    // The class blocks of a binary save can only be read by their classes' callbacks.
    if (!state.IsText())
        return true;

    for (const auto& [savedId, cls] : order) {
        // The saver writes no block for a class without callbacks, so there is none to look for.
        if (cls->m_PersistMembers == nullptr && cls->m_PersistStatic == nullptr)
            continue;
        state.BeginClass(cls->m_Name);
        uint32_t saved = 0;
        int version = 0;
        const bool whole = PersistInt(state, "@ Version", version, 0) &&
                           PersistUInt(state, "@ Instance Count", saved, 0) &&
                           saved <= state.GetCountLimit();
        bool found = whole;
        // A class with nothing but static data has no instance entries to walk. The loop stops at
        // the first bad one.
        for (uint32_t k = 0; found && cls->m_PersistMembers != nullptr && k < saved; ++k) {
            state.BeginInstance(static_cast<int>(k));
            int serial = 0;
            // The serial must belong to an object that the instance map placed or listed as
            // contained under this saved class id; otherwise the loader would have no object to
            // read the data into.
            found = PersistInt(state, "@ Serial ID", serial, 0) &&
                    instances.count(Key(savedId, serial)) != 0;
            state.EndInstance();
        }
        // Closed before the result is judged, so the class section is left in either case.
        state.EndClass();
        if (!found)
            return Fail(why,
                        std::string("the objects of class '") + cls->m_Name + "' are incomplete");
    }
    return true;
}
