#pragma once
// The instructions of an autoscript as the reader leaves them: a circular list of nodes closed
// by a header node, each node a small record of what its line said. A save keeps a place in the
// list as its node's index and a load reads the file again, so the nodes are never saved and
// no node class is a runtime class.
#include "engine/core/rect.h"
#include "engine/core/vector3.h"
#include "engine/render/render_hooks.h"

#include <string>
#include <vector>

// Type numbers follow the alphabetical order of the class names; the three register
// operations share one class.
enum ScrNodeType : int {
    kNodeAnim = 0,
    kNodeChooseWalk = 1,
    kNodeClearMood = 2,
    kNodeDlg = 3,
    kNodeExpression = 4,
    kNodeGlance = 5,
    kNodeGoto = 6,
    kNodeHdr = 7,
    kNodeIf = 8,
    kNodeLabel = 9,
    kNodeList = 10,
    kNodeLocation = 11,
    kNodeLookAt = 12,
    kNodeLoop = 13,
    kNodeNewIdle = 14,
    kNodeOneOf = 15,
    kNodeResetIPOS = 16,
    kNodeSetMood = 17,
    kNodeStopLookAt = 18,
    kNodeTurnHead = 19,
    kNodeWait = 20,
    kNodeWalkTo = 21,
    kNodeDec = 22,
    kNodeInc = 23,
    kNodeSet = 24,
    kNodeTypeCount = 25
};

// The glance marker of the unused form (one-point or two-point).
constexpr int kGlanceUnused = -99999;

struct ScrNode {
    explicit ScrNode(int type) : mNodeType(type) {}
    virtual ~ScrNode() = default;
    ScrNode(const ScrNode&) = delete;
    ScrNode& operator=(const ScrNode&) = delete;

    int mNodeType;
    ScrNode* mpNext = nullptr;
    ScrNode* mpPrev = nullptr;
};

struct AnimNode : ScrNode {
    AnimNode() : ScrNode(kNodeAnim) {}
    render::GAnimationHandle mhAnim = 0;
    int mRandFreq = 100;
    bool mbAllowMove = false;
    int mReg = -1;
};

struct ChooseWalkNode : ScrNode {
    ChooseWalkNode() : ScrNode(kNodeChooseWalk) {}
    // A draw of the program's generator gives a position other than the last one.
    const std::string& PickPosition(int random);
    std::vector<std::string> mlPositions;
    int mLastIndex = -1;
};

struct ClearMoodNode : ScrNode {
    ClearMoodNode() : ScrNode(kNodeClearMood) {}
};

struct DlgNode : ScrNode {
    DlgNode() : ScrNode(kNodeDlg) {}
    std::string mDlg;
};

struct ExpressionNode : ScrNode {
    ExpressionNode() : ScrNode(kNodeExpression) {}
    std::string mExpression;
};

struct GlanceNode : ScrNode {
    GlanceNode() : ScrNode(kNodeGlance) {}
    int mX = 0, mY = 0;
    int mDuration = 0;
    GPoint mL{0, 0}, mR{0, 0};
};

struct LabelNode;

struct GotoNode : ScrNode {
    GotoNode() : ScrNode(kNodeGoto) {}
    std::string msLabel;
    LabelNode* mpTarget = nullptr;
};

// The list's header: the script makes it, it closes the circle and reads no line.
struct HdrNode : ScrNode {
    HdrNode() : ScrNode(kNodeHdr) {}
};

struct IfNode : ScrNode {
    IfNode() : ScrNode(kNodeIf) {}
    std::string msLabel;
    int mReg = 0;
    int mCmp = 0; // 0 greater than, 1 equal to, 2 less than
    int mVal = 0;
    LabelNode* mpTarget = nullptr;
};

struct LabelNode : ScrNode {
    LabelNode() : ScrNode(kNodeLabel) {}
    std::string msLabel;
};

struct ListNode : ScrNode {
    ListNode() : ScrNode(kNodeList) {}
    LabelNode* mpNode = nullptr;
};

struct LocationNode : ScrNode {
    LocationNode() : ScrNode(kNodeLocation) {}
    int mLocation = 0;
};

struct LookAtNode : ScrNode {
    LookAtNode() : ScrNode(kNodeLookAt) {}
    std::string mNoun;
    std::string mLookSpec = "E";
    float mDuration = 2.0f;
};

struct LoopNode : ScrNode {
    LoopNode() : ScrNode(kNodeLoop) {}
};

struct NewIdleNode : ScrNode {
    NewIdleNode() : ScrNode(kNodeNewIdle) {}
    std::string msPos;
};

struct OneOfNode : ScrNode {
    OneOfNode() : ScrNode(kNodeOneOf) {}
    int mNumNodes = 0;
    // The first alternative; the others follow through their own mpNext.
    AnimNode* mpNodeList = nullptr;
};

struct ResetIPOSNode : ScrNode {
    ResetIPOSNode() : ScrNode(kNodeResetIPOS) {}
    std::string msPos;
};

struct SetMoodNode : ScrNode {
    SetMoodNode() : ScrNode(kNodeSetMood) {}
    std::string mMood;
};

struct StopLookAtNode : ScrNode {
    StopLookAtNode() : ScrNode(kNodeStopLookAt) {}
};

struct TurnHeadNode : ScrNode {
    TurnHeadNode() : ScrNode(kNodeTurnHead) {}
    int mX = 0, mY = 0;
    int mDurationMS = 1000;
};

struct WaitNode : ScrNode {
    WaitNode() : ScrNode(kNodeWait) {}
    int mTimerMin = 1;
    int mTimerMax = 0;
    int mRandFreq = 100;
    bool mbSafe = true;
};

struct WalkToNode : ScrNode {
    WalkToNode() : ScrNode(kNodeWalkTo) {}
    std::string msPos;
    GVector3 mg3Pos;
};

struct MathNode : ScrNode {
    explicit MathNode(int type) : ScrNode(type) {}
    int mReg = 0;
    int mVal = 0;
};
