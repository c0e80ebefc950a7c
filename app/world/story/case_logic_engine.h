#pragma once
// What the flag manager needs of the script engine to compile and run the case logic: a
// syntax check, building a program from source, releasing it, and running one condition
// function once. The game's script facade answers these; tests may answer them with the
// engine's script engine directly (ScriptCaseLogic).

#include <string>

class CaseLogicEngine {
public:
    virtual ~CaseLogicEngine() = default;
    // True when the text compiles without errors (the errors are reported).
    virtual bool CheckSyntax(const std::string& source) = 0;
    // The program's handle, with one use taken; -1 when it does not build.
    virtual int BuildProgram(const char* name, const std::string& source) = 0;
    // Drops the use and unloads the program.
    virtual void ReleaseProgram(int handle) = 0;
    // Starts the function, sets the program's first four variables to noun, verb, case and
    // 0, and runs it once. True only when it finished and left the fourth variable nonzero;
    // false when there is no such function or it waits.
    virtual bool RunCondition(int handle, const char* function, int noun, int verb, int caseId) = 0;
};
