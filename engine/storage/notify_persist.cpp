// Notify targets, their handle table and notifications through a save. Handles go into a save
// as they are, so notifications queued or held in the save still reach their targets after a
// load; the table is put back from the save and then reconciled with the targets that are
// actually alive, so no slot ever points at an object that is not a live target.
#include "engine/storage/notify_persist.h"
#include "engine/core/notify.h"
#include "engine/core/text_forms.h"
#include "engine/storage/container_persist.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The slot list of the table as the current load read it, until the load finishes.
std::optional<std::vector<GNotifyTarget*>>& LoadedSlots() {
    static std::optional<std::vector<GNotifyTarget*>> slots;
    return slots;
}

// A handle in its text form ("index:serial", empty for none) or as 4 bytes; an unreadable
// one is 0.
bool PersistHandle(GPersistState& s, const char* name, GHandle& handle) {
    if (!s.IsText())
        return PersistUInt(s, name, handle, 0);
    std::string text = s.IsSaving() ? HandleToString(handle) : std::string();
    if (!s.PersistString(name, text)) {
        if (!s.IsSaving())
            handle = 0;
        return false;
    }
    if (s.IsSaving())
        return true;
    GHandle parsed = 0;
    const bool ok = StringToHandle(text.c_str(), parsed);
    handle = ok ? parsed : 0;
    return ok;
}

bool IsLiveTarget(const GNotifyTarget* target) {
    return target != nullptr && G_RUNTIME_CLASS(GNotifyTarget)->FindInstance(target) != nullptr;
}

} // namespace

bool GNotifyTarget::PersistMembers(void* object, GPersistState& s, int) {
    return PersistHandle(s, "m_Handle", static_cast<GNotifyTarget*>(object)->m_Handle);
}

bool GNotifyTargetList::PersistMembers(void* object, GPersistState& s, int) {
    auto* list = static_cast<GNotifyTargetList*>(object);
    // The table owns none of its targets: a target a failed load made is freed with the rest of
    // what it made, and leaves its slot as it goes.
    std::vector<GWeakPointer<GNotifyTarget>> slots;
    if (s.IsSaving())
        for (std::size_t i = 0; i < list->SlotCount(); ++i)
            slots.push_back({list->SlotTarget(i)});
    const bool ok = PersistSequence(s, "list", slots);
    if (!s.IsSaving()) {
        std::vector<GNotifyTarget*> loaded;
        loaded.reserve(slots.size());
        for (const auto& slot : slots)
            loaded.push_back(slot.pointer);
        LoadedSlots() = std::move(loaded);
    }
    return ok;
}

bool GNotification::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = PersistHandle(s, "m_Target", m_Target);
    ok = PersistInt(s, "m_Code", m_Code, 0) && ok;
    return ok;
}

bool GAutoNotification::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = PersistHandle(s, "m_Target", m_Target);
    ok = PersistInt(s, "m_Code", m_Code, 0) && ok;
    ok = PersistBool(s, "mAutoSend", mAutoSend, true) && ok;
    return ok;
}

void InstallNotifyPersistence() {
    G_RUNTIME_CLASS(GNotifyTarget)->m_PersistMembers = &GNotifyTarget::PersistMembers;
    G_RUNTIME_CLASS(GNotifyTargetList)->m_PersistMembers = &GNotifyTargetList::PersistMembers;
}

void FinishNotifyLoad() {
    GNotifyTargetList& list = GNotifyTargetList::Global();
    // The slots as the save listed them, or else as the table holds them now.
    std::vector<std::pair<std::size_t, GNotifyTarget*>> base;
    std::size_t count = list.SlotCount();
    if (LoadedSlots().has_value()) {
        const std::vector<GNotifyTarget*> loaded = std::move(*LoadedSlots());
        LoadedSlots().reset();
        count = loaded.size();
        for (std::size_t i = 0; i < loaded.size(); ++i)
            if (loaded[i] != nullptr)
                base.emplace_back(i, loaded[i]);
    } else {
        list.ForEachSlot(
            [&](std::size_t i, GNotifyTarget* target) { base.emplace_back(i, target); });
    }

    // First the slots as the table lists them, where the target is alive and its handle
    // names that slot; then every other live target at the slot its handle names, when free.
    std::vector<std::pair<GNotifyTarget*, GHandle>> entries;
    std::unordered_set<const GNotifyTarget*> placed;
    std::unordered_set<std::size_t> taken;
    for (const auto& [i, target] : base) {
        if (IsLiveTarget(target) && target->m_Handle != 0 && HandleIndex(target->m_Handle) == i &&
            placed.insert(target).second) {
            entries.emplace_back(target, target->m_Handle);
            taken.insert(i);
        }
    }
    std::vector<GNotifyTarget*> others;
    for (const auto& [address, record] : G_RUNTIME_CLASS(GNotifyTarget)->GetInstances()) {
        auto* target = static_cast<GNotifyTarget*>(const_cast<void*>(address));
        if (placed.count(target) == 0)
            others.push_back(target);
    }
    // Serial order keeps the outcome independent of where objects happen to lie in memory.
    std::sort(others.begin(), others.end(), [](const GNotifyTarget* a, const GNotifyTarget* b) {
        return G_RUNTIME_CLASS(GNotifyTarget)->FindInstance(a)->mSerial <
               G_RUNTIME_CLASS(GNotifyTarget)->FindInstance(b)->mSerial;
    });
    std::vector<GNotifyTarget*> homeless;
    for (GNotifyTarget* target : others) {
        const std::size_t index = HandleIndex(target->m_Handle);
        if (target->m_Handle == 0 || !taken.insert(index).second) {
            homeless.push_back(target);
            continue;
        }
        entries.emplace_back(target, target->m_Handle);
        count = std::max(count, index + 1);
    }
    list.Restore(count, entries);
    // A target whose handle is taken by another, or that never had one, gets a new handle:
    // notifications addressed to its old one are lost, but none reaches the wrong object.
    for (GNotifyTarget* target : homeless)
        target->m_Handle = list.AddTarget(target);
}
