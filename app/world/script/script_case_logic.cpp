/*
 * Builds case-logic scripts in the script engine and runs their functions as yes-or-no conditions.
 * A program is built once and then known by its handle, which RunCondition and ReleaseProgram
 * take. Inputs and answer travel through the program's first four variables, not through call
 * arguments.
 */
#include "app/world/script/script_case_logic.h"

#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_machine.h"
#include "engine/script/vexil_program.h"
#include "engine/script/vexil_types.h"

namespace {
const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}
} // namespace

bool ScriptCaseLogic::CheckSyntax(const std::string& source) {
    return mEngine.CheckSyntax(Bytes(source), source.size());
}

int ScriptCaseLogic::BuildProgram(const char* name, const std::string& source) {
    const int handle = mEngine.BuildProgram(name, Bytes(source), source.size());
    // A handle of -1 is a failed build and is returned as it is. On success the program gets one
    // extra reference, held on behalf of the caller.
    if (XVexilProgram* program = handle != -1 ? mEngine.GetProgram(handle) : nullptr)
        ++program->mReferences;
    return handle;
}

void ScriptCaseLogic::ReleaseProgram(int handle) {
    mEngine.ReleaseProgram(handle);
}

bool ScriptCaseLogic::RunCondition(int handle, const char* function, int noun, int verb,
                                   int caseId) {
    XVexilProgram* program = mEngine.GetProgram(handle);
    // Slots 0 to 3 are used below, so a program with fewer than four variables is turned down
    // before any call is made.
    if (program == nullptr || program->mVariables.size() < 4)
        return false;
    // The call finds the function by name and fails when it is missing.
    const int id =
        mEngine.CallFunction(handle, function, nullptr, nullptr, XVexilEngine::kStartUnhosted);
    XVexilMachine* machine = id != -1 ? mEngine.GetMachine(id) : nullptr;
    if (machine == nullptr)
        return false;
    program->mVariables[0] = XVexilFromInt(noun);
    program->mVariables[1] = XVexilFromInt(verb);
    program->mVariables[2] = XVexilFromInt(caseId);
    // Clearing the answer slot keeps a result from an earlier run from being read again; a
    // function that never sets it answers false.
    program->mVariables[3] = XVexilFromInt(0);
    // The condition gets a single step and must return within it. One that is still waiting or
    // fails is stopped and counts as false.
    const int result = machine->Step();
    const bool finished = result == XVexilMachine::kReturn;
    if (!finished)
        mEngine.StopMachine(id);
    return finished && XVexilToInt(program->mVariables[3]) != 0;
}
