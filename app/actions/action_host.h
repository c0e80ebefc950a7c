#pragma once
// What the action system asks of the running game: whether a case holds now (the flag
// manager), what the camera inspects, the current time block (the stage manager), the
// preloading of verb button art, and the action manager's answers for triggers. Until the
// game installs its host, a quiet one answers: no case holds, nothing is inspected, time
// block 0, nothing is preloaded, no action can start.

#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <string>

class NounList;
class NounObject;

class ActionHost {
public:
    virtual ~ActionHost() = default;
    virtual bool EvaluateCase(int noun, int verb, int caseId);
    // The name of the object the camera inspects, empty when none.
    virtual std::string GetInspectTarget();
    virtual int GetTimeBlock();
    virtual void PreloadSprite(const std::string& name);
    // The action manager: a case of the verb holds for the noun now; an action may start;
    // run the noun's action for the verb (not from a click, without a noun object).
    virtual bool HasValidCase(int noun, int verb);
    virtual bool CanStartAction();
    virtual void ExecuteAction(int noun, int verb);
    // The player's clicks on the scene: the ego walks to a floor point (no notification);
    // the verb chooser opens over a noun.
    virtual void WalkEgoTo(const GVector3& point);
    virtual void OpenVerbChooser(int noun, GPoint point);
    // The same for a click on one object of the noun: several models may share a noun, and the
    // action and the chooser belong to the one clicked. Without an object of its own, the host
    // takes the noun's first (the calls above).
    virtual void ExecuteClickAction(int noun, int verb, NounObject* object);
    virtual void OpenVerbChooserOn(NounObject* object, int noun, GPoint point);
    // Whether the verb chooser is open.
    virtual bool IsVerbChooserOpen();
    // A stage's noun list becomes the current one for actions while the stage stands.
    virtual void PushNouns(NounList* nouns);
    virtual void PopNouns(NounList* nouns);
};

// The installed host, or the quiet one.
ActionHost& GetActionHost();
// Null puts the quiet host back. The caller keeps ownership.
void SetActionHost(ActionHost* host);
