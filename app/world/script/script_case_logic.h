/*
 * Forwards the CaseLogicEngine calls to a script engine, with integer handles standing for the
 * built programs.
 */
#pragma once
// The case-logic calls over the engine's script engine itself.

#include "app/world/story/case_logic_engine.h"

class XVexilEngine;

class ScriptCaseLogic : public CaseLogicEngine {
public:
    explicit ScriptCaseLogic(XVexilEngine& engine) : mEngine(engine) {}
    bool CheckSyntax(const std::string& source) override;
    int BuildProgram(const char* name, const std::string& source) override;
    void ReleaseProgram(int handle) override;
    bool RunCondition(int handle, const char* function, int noun, int verb, int caseId) override;

private:
    // Borrowed, not owned: the engine must outlive this object.
    XVexilEngine& mEngine;
};
