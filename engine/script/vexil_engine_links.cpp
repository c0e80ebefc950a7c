// The script engine's links to the engine object and to the interface layers.

#include "engine/script/vexil_engine.h"

#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/script/vexil_machine.h"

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
    host->RemoveBroadcastTarget(machine);
}
