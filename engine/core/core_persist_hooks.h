#pragma once
// The persistence of core classes needs the typed helpers of engine/storage, which core does
// not link against. Core keeps only these entry points; storage fills them in (and the member
// callbacks of the core class records) when a save or load begins.

class GPersistState;
class GResource;

struct GCorePersistHooks {
    bool (*resource)(GResource& resource, GPersistState& state) = nullptr;
};

GCorePersistHooks& CorePersistHooks();
