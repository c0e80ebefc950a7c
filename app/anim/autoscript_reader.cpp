// The ".gas" reader: one instruction per line, upper-cased and split into words, dispatched on
// the leading characters of the first word.
#include "app/anim/anim_world.h"
#include "app/anim/autoscript.h"
#include "app/anim/autoscript_host.h"
#include "engine/core/data_line_report.h"
#include "engine/core/line_reader.h"
#include "engine/storage/file_line_source.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A line keeps at most this many characters, the terminator included.
constexpr int kLineBuffer = 600;
// The stage keeps at most this many dialogue cameras.
constexpr std::size_t kMaxDialogueCameras = 6;

// Dispatch matches these as whole words for a restricted script, so ANIMS is refused there even
// though the prefix test further down would take it as ANIM.
const char* const kRestricted[] = {"ANIM", "ONEOF", "WAIT", "WHENNEAR", "WHENNOLONGERNEAR",
                                   "LOOP", "IF",    "GOTO", "LABEL",    "SET",
                                   "INC",  "DEC",   "//"};

bool Begins(const std::string& word, const char* prefix) {
    return word.compare(0, std::strlen(prefix), prefix) == 0;
}

// Looks at the first character alone, which is how callers tell a name from a number: SOFA passes,
// -12 does not. The cast matters because isalpha is undefined for negative values.
bool IsLetter(const std::string& word) {
    return !word.empty() && std::isalpha(static_cast<unsigned char>(word[0]));
}

// Text with no leading number gives 0 from strtof; an overflowing number, INF or NAN becomes 0 as
// well, so positions and distances stay finite.
float ToFloat(const std::string& word) {
    const float value = std::strtof(word.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0f;
}

std::string WithGas(const std::string& name) {
    return name.find(".GAS") == std::string::npos ? name + ".GAS" : name;
}

} // namespace

// Lives for one load. Each line read replaces w and mLine, the handlers take their arguments from
// w and add nodes or settings to s, and the first Error ends the loop through s.mbReadError,
// leaving what was already added in the script.
class AutoScriptReader {
public:
    AutoScriptReader(AutoScript& script, const char* fileName, bool restricted, bool stageCommands)
        : s(script), mFile(fileName != nullptr ? fileName : ""), mRestricted(restricted),
          mStageCommands(stageCommands) {}

    bool Read(LineSource& source) {
        char buffer[kLineBuffer];
        int lineNumber = 0;
        while (!s.mbReadError) {
            if (!ReadSourceLine(source, buffer, kLineBuffer, &lineNumber))
                break;
            mLine = lineNumber;
            std::string line = buffer;
            // Keywords, labels, names and registers all lose their case here, so Start and START
            // are the same label text.
            for (char& c : line)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            Split(line);
            if (w.empty())
                continue; // only separators
            Dispatch();
            mDispatched = true;
        }
        // Loaded, but a prop or actor running it would stand still: said, not refused.
        if (!mDispatched && !s.mbReadError)
            ReportDataLine(mFile.c_str(), std::max(lineNumber, 1), "no instruction in the script");
        // Waits until the lines are in, because a GOTO or IF may name a label further down. An
        // error raised without stopAtOnce still gets here, so the nodes read up to then have their
        // targets looked up.
        if (!mStoppedAtOnce)
            ResolveLabels();
        return !s.mbReadError;
    }

private:
    // Runs of spaces, commas and tabs yield no empty words, so handlers may read w[i][0] after
    // Has(i). "WAIT 5, 10" becomes WAIT, 5 and 10.
    void Split(const std::string& line) {
        w.clear();
        std::string word;
        for (char c : line) {
            if (c == ' ' || c == ',' || c == '\t') {
                if (!word.empty())
                    w.push_back(std::move(word));
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty())
            w.push_back(std::move(word));
    }

    bool Has(std::size_t i) const { return i < w.size(); }

    // The word's leading number, as the standard conversion reads it, held inside int; a number
    // past int's range is named with the line, as the script then runs with the limit.
    int Int(const std::string& word) {
        // strtol sets errno on overflow but does not reset it, so an old ERANGE would be reported
        // against this word.
        errno = 0;
        const long value = std::strtol(word.c_str(), nullptr, 10);
        // Where long is 64 bits, 3000000000 converts without ERANGE and is cut to 2147483647 here;
        // where it is 32 bits, strtol itself stops at the limit and ERANGE is the sign. Hence both
        // tests below.
        const int held = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
        if (errno == ERANGE || held != value)
            ReportDataLine(mFile.c_str(), mLine, "the number %s is out of range, %d taken",
                           word.c_str(), held);
        return held;
    }

    // Marks the script as failed, which ends Read's loop; the handler must still return by itself.
    // With stopAtOnce the labels are left unresolved too.
    void Error(const char* what, bool stopAtOnce = false) {
        if (s.mbReadError)
            return;
        s.mbReadError = true;
        s.mReadErrorLine = mLine;
        mStoppedAtOnce = stopAtOnce;
        // A script that did not load never runs: whoever edits it is told where it stopped.
        ReportDataLine(mFile.c_str(), mLine, "%s", what);
    }

    // The register index of a letter, entering it when `enter`; -1 when the table is full.
    int Register(const std::string& word, bool enter) {
        // Just the first character names the register, so COUNT and C are the same one.
        const char letter = word[0];
        // The position in mRegisterLetters is the index: if A and then C were entered, C is 1.
        // Looking for the letter before the size test lets known registers work when the table is
        // full.
        const std::size_t at = s.mRegisterLetters.find(letter);
        if (at != std::string::npos)
            return static_cast<int>(at);
        if (s.mRegisterLetters.size() >= AutoScript::kRegisterCount)
            return -1;
        const int index = static_cast<int>(s.mRegisterLetters.size());
        if (enter)
            s.mRegisterLetters += letter;
        return index;
    }

    // Tests run in order and mostly by prefix, so a keyword that begins with another one needs
    // care: SETMOOD and SETDLGCAMS are kept out of the SET branch to reach their own. EXPRESSION
    // and LOCATION must match whole.
    void Dispatch() {
        const std::string& k = w[0];
        // Comes before the chain, so a refused line leaves no node or setting behind.
        if (mRestricted && std::none_of(std::begin(kRestricted), std::end(kRestricted),
                                        [&](const char* allowed) { return k == allowed; })) {
            Error("not allowed for a prop");
            return;
        }
        if (Begins(k, "ANIM"))
            Anim(false);
        else if (Begins(k, "WAIT"))
            Wait();
        else if (Begins(k, "ONEOF"))
            Anim(true);
        else if (Begins(k, "LOOP"))
            s.Append(std::make_unique<LoopNode>());
        else if (Begins(k, "IF"))
            If();
        else if (Begins(k, "GOTO"))
            Goto();
        else if (Begins(k, "LABEL"))
            Label();
        else if (Begins(k, "SET") && !Begins(k, "SETMOOD") && !Begins(k, "SETDLGCAMS"))
            Math(kNodeSet);
        else if (Begins(k, "INC"))
            Math(kNodeInc);
        else if (Begins(k, "DEC"))
            Math(kNodeDec);
        else if (Begins(k, "//"))
            return;
        else if (Begins(k, "RESETIPOS"))
            ResetIPos();
        else if (Begins(k, "SETDLGCAMS") || Begins(k, "CLEARDLGCAMS"))
            DialogueCameras(Begins(k, "SETDLGCAMS"));
        else if (Begins(k, "WALKTO"))
            WalkTo();
        else if (Begins(k, "LOOKAT"))
            LookAt();
        else if (Begins(k, "TURNHEAD"))
            TurnHead();
        else if (Begins(k, "STOPLOOKAT"))
            s.Append(std::make_unique<StopLookAtNode>());
        else if (Begins(k, "SETMOOD"))
            Named<SetMoodNode>(&SetMoodNode::mMood, "SETMOOD without a mood");
        else if (Begins(k, "CLEARMOOD"))
            s.Append(std::make_unique<ClearMoodNode>());
        else if (k == "EXPRESSION")
            Named<ExpressionNode>(&ExpressionNode::mExpression, "EXPRESSION without a name");
        else if (Begins(k, "GLANCE"))
            Glance();
        else if (Begins(k, "NEWIDLE"))
            NewIdle();
        else if (Begins(k, "DLG"))
            Named<DlgNode>(&DlgNode::mDlg, "DLG without a license plate");
        else if (k == "LOCATION")
            Location();
        else if (Begins(k, "WHENNEAR"))
            Trigger(s.mNearMap, s.mbCheckNear, &s.mNearNounTwo);
        else if (Begins(k, "WHENNOLONGERNEAR"))
            Trigger(s.mNotNearMap, s.mbCheckNotNear, &s.mNotNearNounTwo);
        else if (Begins(k, "WHENINVIEW"))
            Trigger(s.mViewMap, s.mbCheckView, nullptr);
        else if (Begins(k, "CHOOSEWALK"))
            ChooseWalk();
        else if (Begins(k, "USE"))
            Use();
        else
            Error("unknown instruction");
    }

    // Words after the name go by position: "ANIM NOD T 50 C" allows movement, sets mRandFreq to 50
    // and uses register C. Word 2 is taken as the movement flag whatever it holds, so the
    // frequency is looked for from word 3 on.
    void Anim(bool oneOf) {
        if (!Has(1)) {
            Error("animation name missing");
            return;
        }
        auto node = std::make_unique<AnimNode>();
        node->mhAnim = GetAutoScriptHost().FindAnimation(w[1].c_str(), true);
        std::size_t i = 2;
        if (Has(i)) {
            node->mbAllowMove = w[i][0] == 'T';
            ++i;
            // A second word starting with a letter overrides the first: F T ends as true.
            if (Has(i) && IsLetter(w[i])) {
                node->mbAllowMove = w[i][0] == 'T';
                ++i;
            }
            if (Has(i))
                node->mRandFreq = Int(w[i++]);
            if (Has(i)) {
                node->mReg = Register(w[i], true);
                if (node->mReg < 0) {
                    Error("more than 15 registers");
                    return;
                }
            }
        }
        if (!oneOf) {
            s.Append(std::move(node));
            return;
        }
        // The header's mpPrev is the end of the list. Consecutive ONEOF lines therefore share one
        // OneOfNode, and a different node between them starts a new set.
        ScrNode* last = s.mpHdr->mpPrev;
        auto* set = last->mNodeType == kNodeOneOf ? static_cast<OneOfNode*>(last) : nullptr;
        if (set == nullptr)
            set = s.Append(std::make_unique<OneOfNode>());
        // The script owns the alternative, but it hangs on the set's own list; being put at the
        // front, lines A then B give the list B, A.
        AnimNode* alternative = s.Keep(std::move(node));
        alternative->mpNext = set->mpNodeList;
        set->mpNodeList = alternative;
        ++set->mNumNodes;
    }

    // Every argument is optional; a missing one leaves the node's default.
    void Wait() {
        auto node = std::make_unique<WaitNode>();
        if (Has(1))
            node->mTimerMin = Int(w[1]);
        if (Has(2))
            node->mTimerMax = Int(w[2]);
        if (Has(3))
            node->mRandFreq = Int(w[3]);
        s.Append(std::move(node));
    }

    void If() {
        if (!Has(1)) {
            Error("IF without a register");
            return;
        }
        auto node = std::make_unique<IfNode>();
        // An IF may be the first mention of a letter, so it enters it.
        node->mReg = Register(w[1], true);
        if (node->mReg < 0) {
            Error("more than 15 registers");
            return;
        }
        // The null character stands for a missing word, so that a missing and an unknown
        // comparison end in one error.
        const char op = Has(2) ? w[2][0] : '\0';
        if (op != '<' && op != '=' && op != '>') {
            Error("IF without a comparison");
            return;
        }
        // "IF C < 3 DONE" stores mCmp 2, mVal 3 and msLabel DONE.
        node->mCmp = op == '<' ? 2 : op == '=' ? 1 : 0;
        if (!Has(3)) {
            Error("IF without a value");
            return;
        }
        node->mVal = Int(w[3]);
        if (!Has(4)) {
            Error("IF without a label");
            return;
        }
        node->msLabel = w[4];
        s.Append(std::move(node));
    }

    // Keeps just the label's text; ResolveLabels fills mpTarget.
    void Goto() {
        if (!Has(1)) {
            Error("GOTO without a label");
            return;
        }
        auto node = std::make_unique<GotoNode>();
        node->msLabel = w[1];
        s.Append(std::move(node));
    }

    void Label() {
        if (!Has(1)) {
            Error("LABEL without a name");
            return;
        }
        auto node = std::make_unique<LabelNode>();
        node->msLabel = w[1];
        LabelNode* label = s.Append(std::move(node));
        // The label is both a step in the main list and an entry in mpLabelList, newest first.
        auto entry = std::make_unique<ListNode>();
        entry->mpNode = label;
        entry->mpNext = s.mpLabelList;
        s.mpLabelList = s.Keep(std::move(entry));
    }

    void Math(int type) {
        if (!Has(1)) {
            Error("register missing");
            return;
        }
        auto node = std::make_unique<MathNode>(type);
        node->mReg = Register(w[1], type == kNodeSet);
        if (node->mReg < 0) {
            Error("more than 15 registers");
            return;
        }
        if (type == kNodeSet && Has(2))
            node->mVal = Int(w[2]);
        s.Append(std::move(node));
    }

    void ResetIPos() {
        if (!Has(1) || !IsLetter(w[1])) {
            Error("RESETIPOS without a position name");
            return;
        }
        auto node = std::make_unique<ResetIPOSNode>();
        node->msPos = w[1];
        s.Append(std::move(node));
    }

    // Acts while the file is read: the stage's dialogue cameras are emptied and, for
    // SETDLGCAMS, become the names that follow (the first six).
    void DialogueCameras(bool set) {
        std::vector<std::string> names;
        for (std::size_t i = 1; set && Has(i) && names.size() < kMaxDialogueCameras; ++i)
            names.push_back(w[i]);
        // Without stage commands the line is accepted and changes nothing.
        if (mStageCommands)
            GetAnimWorld().SetDialogueCameras(names);
    }

    void WalkTo() {
        // Set ahead of the argument checks, so a refused WALKTO marks the script too.
        s.mbIsComplex = true;
        if (!Has(1)) {
            Error("WALKTO without a destination");
            return;
        }
        auto node = std::make_unique<WalkToNode>();
        // A first argument that starts with a letter is a position name; otherwise three numbers
        // are needed, as in WALKTO 10 0 -5.
        if (IsLetter(w[1])) {
            node->msPos = w[1];
        } else if (Has(3)) {
            node->mg3Pos = GVector3(ToFloat(w[1]), ToFloat(w[2]), ToFloat(w[3]));
        } else {
            Error("WALKTO needs three numbers");
            return;
        }
        s.Append(std::move(node));
    }

    void LookAt() {
        if (!Has(1)) {
            Error("LOOKAT without a noun", true);
            return;
        }
        auto node = std::make_unique<LookAtNode>();
        node->mNoun = w[1];
        if (Has(2)) {
            node->mLookSpec = w[2];
            if (Has(3))
                node->mDuration = ToFloat(w[3]);
        }
        // Read now because the next line gives the node away.
        const bool bad = node->mLookSpec.find("AB") != std::string::npos;
        s.Append(std::move(node));
        if (bad)
            Error("LOOKAT look holds \"AB\"");
    }

    void TurnHead() {
        if (!Has(2)) {
            Error("TURNHEAD needs x and y", true);
            return;
        }
        auto node = std::make_unique<TurnHeadNode>();
        node->mX = Int(w[1]);
        node->mY = Int(w[2]);
        if (Has(3))
            node->mDurationMS = Int(w[3]);
        s.Append(std::move(node));
    }

    // Serves the instructions with one text argument: the caller picks the node type and, through
    // the member pointer, the field that gets w[1].
    template <class Node> void Named(std::string Node::*member, const char* missing) {
        if (!Has(1)) {
            Error(missing);
            return;
        }
        auto node = std::make_unique<Node>();
        (*node).*member = w[1];
        s.Append(std::move(node));
    }

    // Three numbers give one point and a duration, five give two points: GLANCE 10 20 30 40 500
    // sets mL to (10,20), mR to (30,40) and mDuration to 500. The form not used is marked with
    // kGlanceUnused, and four numbers fit neither.
    void Glance() {
        if (!Has(3)) {
            Error("GLANCE needs three numbers", true);
            return;
        }
        auto node = std::make_unique<GlanceNode>();
        if (!Has(4)) {
            node->mX = Int(w[1]);
            node->mY = Int(w[2]);
            node->mDuration = Int(w[3]);
            node->mL.x = node->mR.x = kGlanceUnused;
        } else if (!Has(5)) {
            Error("GLANCE needs five numbers for two points");
            return;
        } else {
            node->mX = node->mY = kGlanceUnused;
            node->mL = GPoint{Int(w[1]), Int(w[2])};
            node->mR = GPoint{Int(w[3]), Int(w[4])};
            node->mDuration = Int(w[5]);
        }
        s.Append(std::move(node));
    }

    void NewIdle() {
        if (!Has(1)) {
            Error("NEWIDLE without a file");
            return;
        }
        auto node = std::make_unique<NewIdleNode>();
        node->msPos = WithGas(w[1]);
        s.Append(std::move(node));
    }

    // The code is looked up at load, so an unknown one fails the script here and not when the node
    // runs.
    void Location() {
        int location = 0;
        if (!Has(1) || !GetAutoScriptHost().FindLocation(w[1].c_str(), location)) {
            Error("unknown location code");
            return;
        }
        auto node = std::make_unique<LocationNode>();
        node->mLocation = location;
        s.Append(std::move(node));
    }

    // "WHENNEAR SOFA 60 GREET" stores {60, GREET} under SOFA, and a later line for the same noun
    // replaces it. Triggers add no node.
    void Trigger(AutoScript::TriggerMap& map, bool& armed, int* nounTwo) {
        // In a restricted script the near triggers must also name the second noun.
        const bool needsFourth = mRestricted && nounTwo != nullptr;
        if (!Has(3) || (needsFourth && !Has(4))) {
            Error("trigger needs a noun, a distance and a label", true);
            return;
        }
        map[w[1]] = {ToFloat(w[2]), w[3]};
        armed = true;
        if (!Has(4))
            return;
        // WHENINVIEW passes null: its fourth argument is a distance held once per script, so the
        // last line giving one wins.
        if (nounTwo == nullptr) {
            s.mViewDistance = ToFloat(w[4]);
            return;
        }
        int noun = 0;
        *nounTwo = GetAutoScriptHost().LookupNoun(w[4].c_str(), noun) ? noun : 0;
    }

    // The brackets must be words of their own, as in CHOOSEWALK ( A B C ). Positions are read from
    // word 2, after the opening one.
    void ChooseWalk() {
        if (!Has(1) || w[1][0] != '(') {
            Error("CHOOSEWALK without \"(\"", true);
            return;
        }
        auto node = std::make_unique<ChooseWalkNode>();
        std::size_t i = 2;
        for (; Has(i) && w[i][0] != ')'; ++i)
            node->mlPositions.push_back(w[i]);
        // The loop ends at the closing bracket or at the end of the line; this tells them apart.
        if (!Has(i)) {
            Error("CHOOSEWALK without \")\"", true);
            return;
        }
        // A walk among no positions could never be taken.
        if (node->mlPositions.empty()) {
            Error("CHOOSEWALK without positions");
            return;
        }
        const bool few = node->mlPositions.size() < 3;
        s.Append(std::move(node));
        if (few)
            Error("CHOOSEWALK needs three positions");
    }

    // Adds no node: USE lines fill a cleanup record, the alternative one for USETALK.
    void Use() {
        const bool alt = Begins(w[0], "USETALK");
        CleanupRecord& r = alt ? s.mstAltCleanup : s.mstCleanup;
        if (alt)
            s.mbAltCleanupExists = true;
        s.mbIsComplex = true;
        if (!Has(1)) {
            Error("USE without a sub-keyword");
            return;
        }
        const std::string& sub = w[1];
        if (Begins(sub, "CLEARMOOD")) {
            r.mbClearMood = true;
        } else if (Begins(sub, "IPOS")) {
            if (!Has(2)) {
                Error("IPOS without a position", true);
                return;
            }
            // Index of the optional end animation: 3 after a name, 5 after three numbers.
            std::size_t next = 3;
            if (IsLetter(w[2])) {
                r.msInterruptPos = w[2];
            } else if (Has(4)) {
                r.mg3InterruptPos = GVector3(ToFloat(w[2]), ToFloat(w[3]), ToFloat(w[4]));
                next = 5;
            } else {
                Error("IPOS needs three numbers", true);
                return;
            }
            r.mbIPosExists = r.mbEndAtIPos = true;
            if (Has(next))
                r.mhEndAnim = GetAutoScriptHost().FindAnimation(w[next].c_str(), false);
        } else if (Begins(sub, "CLEANUP")) {
            if (!Has(3)) {
                Error("CLEANUP needs two animations", true);
                return;
            }
            r.mAnimMap[w[2]] = w[3];
        } else if (Begins(sub, "SETFLAG") || Begins(sub, "CLEARFLAG")) {
            // A missing or unknown flag gives -1 and is passed over without an error.
            const int flag = Has(2) ? GetAutoScriptHost().FindFlag(w[2].c_str()) : -1;
            if (flag != -1)
                (Begins(sub, "SETFLAG") ? r.msSetFlag : r.msClearFlag) = flag;
        } else if (Begins(sub, "NEWIDLE")) {
            if (!Has(2)) {
                Error("NEWIDLE without a file", true);
                return;
            }
            r.msNewIdle = WithGas(w[2]);
        } else {
            Error("unknown USE sub-keyword");
        }
    }

    // The list is circular with mpHdr as its sentinel, so coming back to it ends the walk. Trigger
    // labels stay as text.
    void ResolveLabels() {
        for (ScrNode* n = s.mpHdr->mpNext; n != s.mpHdr; n = n->mpNext) {
            if (n->mNodeType == kNodeGoto) {
                auto* g = static_cast<GotoNode*>(n);
                g->mpTarget = s.FindLabel(g->msLabel);
            } else if (n->mNodeType == kNodeIf) {
                auto* i = static_cast<IfNode*>(n);
                i->mpTarget = s.FindLabel(i->msLabel);
            }
        }
    }

    AutoScript& s;
    std::string mFile;
    bool mRestricted;
    bool mStageCommands;
    std::vector<std::string> w;
    int mLine = 0;
    bool mStoppedAtOnce = false;
    bool mDispatched = false;
};

bool AutoScript::LoadFrom(LineSource& source, const char* fileName, bool restricted,
                          bool stageCommands) {
    mFileName = fileName != nullptr ? fileName : "";
    // Read's loop does not start while this is true, so a reload after a failure needs it cleared.
    mbReadError = false;
    return AutoScriptReader(*this, fileName, restricted, stageCommands).Read(source);
}

// False with mbReadError clear means the file was not opened; with it set, a line was refused.
bool AutoScript::Load(const char* fileName, bool restricted, bool stageCommands) {
    mFileName = fileName != nullptr ? fileName : "";
    mbReadError = false;
    if (gFileMgr == nullptr)
        return false;
    std::uint32_t file = 0;
    gFileMgr->Open(file, fileName, GFileMgr::kModeRead);
    if (file == 0)
        return false;
    FileLineSource source(file);
    const bool ok = LoadFrom(source, fileName, restricted, stageCommands);
    // Closed on success and failure alike, which is why the result waits in ok.
    gFileMgr->Close(file);
    return ok;
}
