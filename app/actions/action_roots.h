#pragma once
// Where the running game keeps its action and dialogue managers. The game fills the table when
// it starts; each getter asks it on every call, so a manager a load puts in place is the one
// found. Without the game both answer null.

class ActionMgr;
class DialogueMgr;

struct ActionRoots {
    ActionMgr* (*actionMgr)() = nullptr;
    DialogueMgr* (*dialogueMgr)() = nullptr;
};

// An empty table brings back the null answers.
void SetActionRoots(const ActionRoots& roots);
