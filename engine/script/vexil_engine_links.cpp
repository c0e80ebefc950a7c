// The script engine's links to the engine object and to the interface layers.

#include "engine/script/vexil_engine.h"

#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/script/vexil_machine.h"

#include <algorithm>
#include <vector>

std::uint32_t XVexilEngine::Now() {
    Ventrix* engine = GetEngine();
    return engine ? static_cast<std::uint32_t>(engine->GetGameTime()) : 0u;
}

void XVexilEngine::PostNotify(const GNotification& notification) {
    if (Ventrix* engine = GetEngine())
        engine->PostNotify(notification);
}

ParentControl* XVexilEngine::CurrentLayer() {
    return GetCurrentLayer();
}

void XVexilEngine::AttachToHost(ParentControl* host, XVexilMachine* machine) {
    host->AddBroadcastTargetBack(machine, true);
}

void XVexilEngine::DetachFromHost(ParentControl* host, XVexilMachine* machine) {
    // A host that has gone no longer lists the machine (a load replaces the layers before the
    // script engine, whose old machines then leave hosts that are deleted already).
    const std::vector<ParentControl*>& listedBy = machine->mListedBy;
    if (std::find(listedBy.begin(), listedBy.end(), host) == listedBy.end())
        return;
    host->RemoveBroadcastTarget(machine);
}
