#pragma once
// Where the text of a script being built came from when it is no script file of its own: a
// condition of a noun-verb-case file, an expression of a scene file. The game puts such texts
// together into a script, whose line and column mean nothing to whoever wrote the file; while
// an origin is in force, each compiler message also names that file and its line.

#include <functional>
#include <string>

class ScriptOrigin {
public:
    // "file, line N" for a line and column of the built text; empty when none is known.
    using Locate = std::function<std::string(int line, int column)>;

    // The whole built text comes from one place.
    explicit ScriptOrigin(std::string where);
    explicit ScriptOrigin(Locate locate);
    ~ScriptOrigin();
    ScriptOrigin(const ScriptOrigin&) = delete;
    ScriptOrigin& operator=(const ScriptOrigin&) = delete;

    // The innermost origin's answer on this thread; empty outside any.
    static std::string Describe(int line, int column);

private:
    std::string mWhere;
    Locate mLocate;
    ScriptOrigin* mOuter;
};
