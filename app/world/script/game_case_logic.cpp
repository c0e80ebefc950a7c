/*
 * Passes the case conditions on to the script engine. Each call wraps the facade's current engine
 * in a short-lived ScriptCaseLogic, so nothing is kept here between calls but the facade.
 */
#include "app/world/script/game_case_logic.h"

#include "app/world/script/script_case_logic.h"
#include "app/world/script/vexil_engine.h"

// Without a script engine nothing compiles and every case falls back to the built-in rules.
bool GameCaseLogic::CheckSyntax(const std::string& source) {
    XVexilEngine* engine = mFacade.GetScriptEngine();
    return engine != nullptr && ScriptCaseLogic(*engine).CheckSyntax(source);
}

// Returns -1 when there is no engine to build with.
int GameCaseLogic::BuildProgram(const char* name, const std::string& source) {
    XVexilEngine* engine = mFacade.GetScriptEngine();
    return engine != nullptr ? ScriptCaseLogic(*engine).BuildProgram(name, source) : -1;
}

// Does nothing without an engine.
void GameCaseLogic::ReleaseProgram(int handle) {
    if (XVexilEngine* engine = mFacade.GetScriptEngine())
        ScriptCaseLogic(*engine).ReleaseProgram(handle);
}

// Without an engine the condition counts as not met, whatever the handle.
bool GameCaseLogic::RunCondition(int handle, const char* function, int noun, int verb, int caseId) {
    XVexilEngine* engine = mFacade.GetScriptEngine();
    return engine != nullptr &&
           ScriptCaseLogic(*engine).RunCondition(handle, function, noun, verb, caseId);
}
