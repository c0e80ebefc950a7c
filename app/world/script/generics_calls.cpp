// Script commands on scripts themselves: releasing programs, the calling script's own name and
// layer, and preloading files by their kind.
#include "app/anim/autoscript.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/story/flag_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/script/vexil_machine.h"
#include "engine/script/vexil_program.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <strings.h>

// Releases loaded programs by name or all together, tells a script its own program and function
// names, and binds the calling script's machine to another interface layer. Releasing goes through
// `mVexil` and gives 1 until that is set; the other commands work from the context of the calling
// script. The two binding commands differ only in the layer they choose, the pausing global one or
// the current one, and both give 1 when there is no such layer.
ParentControl* Generics::GetPausingGlobalLayer() {
    return GetInterfaceMgr() != nullptr ? GetInterfaceMgr()->GetPausingGlobalLayer() : nullptr;
}

int Generics::NukeVexil(const char* name) {
    if (mVexil == nullptr || name == nullptr)
        return 1;
    // Programs are released by handle, so the name is resolved first; -1 means that no such
    // program is loaded.
    const int handle = mVexil->FindProgram(name);
    if (handle == -1)
        return 1;
    mVexil->ReleaseProgram(handle);
    return 0;
}

int Generics::NukeAllVexil() {
    if (mVexil == nullptr)
        return 1;
    // Must come before the compile below, which would otherwise have its new program released with
    // the rest.
    mVexil->ReleaseAllPrograms();
    // The case code was one of the programs.
    if (const WorldRoots& roots = GetWorldRoots(); roots.flagMgr() != nullptr)
        roots.flagMgr()->CompileCaseLogic();
    return 0;
}

// Without a machine the text is empty and the return is still 0, so a caller tells the two cases
// apart by the text alone.
int Generics::GetCurrentVexilName(int, XVexilContext* context, const char** result) {
    mReturnText = context != nullptr && context->mpMachine != nullptr
                      ? context->mpMachine->GetProgramName()
                      : std::string();
    *result = mReturnText.c_str();
    return 0;
}

int Generics::GetCurrentVexilFunction(int, XVexilContext* context, const char** result) {
    mReturnText = context != nullptr && context->mpMachine != nullptr
                      ? context->mpMachine->GetFunctionName()
                      : std::string();
    *result = mReturnText.c_str();
    return 0;
}

int Generics::SetGlobalVexil(XVexilContext* context) {
    ParentControl* layer = GetPausingGlobalLayer();
    if (context == nullptr || context->mpMachine == nullptr || layer == nullptr)
        return 1;
    context->mpMachine->AttachToHost(layer);
    return 0;
}

int Generics::SetTopVexil(XVexilContext* context) {
    ParentControl* layer =
        GetInterfaceMgr() != nullptr ? GetInterfaceMgr()->GetCurrentLayer() : nullptr;
    if (context == nullptr || context->mpMachine == nullptr || layer == nullptr)
        return 1;
    context->mpMachine->AttachToHost(layer);
    return 0;
}
