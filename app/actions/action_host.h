#pragma once
// What the action system asks of the running game: whether a case holds now (the flag
// manager), what the camera inspects, the current time block (the stage manager) and the
// preloading of verb button art. Until the game installs its host, a quiet one answers:
// no case holds, nothing is inspected, time block 0, nothing is preloaded.

#include <string>

class ActionHost {
public:
    virtual ~ActionHost() = default;
    virtual bool EvaluateCase(int noun, int verb, int caseId);
    // The name of the object the camera inspects, empty when none.
    virtual std::string GetInspectTarget();
    virtual int GetTimeBlock();
    virtual void PreloadSprite(const std::string& name);
};

// The installed host, or the quiet one.
ActionHost& GetActionHost();
// Null puts the quiet host back. The caller keeps ownership.
void SetActionHost(ActionHost* host);
