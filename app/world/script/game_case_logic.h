#pragma once
// The case conditions over the game's script facade. A load gives the facade a new script
// engine, so the engine is looked up at every call rather than held.

#include "app/world/story/case_logic_engine.h"

class VexilEngine;

class GameCaseLogic : public CaseLogicEngine {
public:
    explicit GameCaseLogic(VexilEngine& facade) : mFacade(facade) {}
    bool CheckSyntax(const std::string& source) override;
    int BuildProgram(const char* name, const std::string& source) override;
    void ReleaseProgram(int handle) override;
    bool RunCondition(int handle, const char* function, int noun, int verb, int caseId) override;

private:
    VexilEngine& mFacade;
};
