#pragma once
// Deletes what a fuzzed save made of the noun-verb-case graph, owners first: an index takes
// its nodes along, a list its noun objects, so each later pass skips what an earlier one
// already took.
#include "app/actions/action_data.h"
#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "app/actions/nvc_index.h"
#include "engine/storage/persist_graph.h"

template <class Body> void ForEachLoaded(const GPersistLoader& loader, Body body) {
    for (const auto& [object, cls] : loader.GetCreated())
        if (cls->FindInstance(object) != nullptr)
            body(object, cls);
}

inline void DeleteLoadedNounGraph(const GPersistLoader& loader) {
    ForEachLoaded(loader, [](void* object, GRuntimeClass* cls) {
        if (cls == G_RUNTIME_CLASS(NVCIndex))
            delete static_cast<NVCIndex*>(object);
    });
    ForEachLoaded(loader, [](void* object, GRuntimeClass* cls) {
        if (cls == G_RUNTIME_CLASS(NounList))
            delete static_cast<NounList*>(object);
        else if (cls == G_RUNTIME_CLASS(ActionData))
            delete static_cast<ActionData*>(object);
        else if (cls == G_RUNTIME_CLASS(TopicPopupCallback))
            delete static_cast<TopicPopupCallback*>(object);
    });
    ForEachLoaded(loader, [](void* object, GRuntimeClass* cls) {
        if (cls == G_RUNTIME_CLASS(NounObject))
            delete static_cast<NounObject*>(object);
        else if (cls == G_RUNTIME_CLASS(NounNode))
            delete static_cast<NounNode*>(object);
        else if (cls == G_RUNTIME_CLASS(VerbNode))
            delete static_cast<VerbNode*>(object);
        else if (cls == G_RUNTIME_CLASS(CaseNode))
            delete static_cast<CaseNode*>(object);
    });
}
