/*
 * Starts, continues and stops runs of spoken lines, and passes conversation requests on to the
 * stage's ConversationMgr. A plate becomes a key in mLine, Run plays a DialogueSeq from it, and
 * mLine then moves past that run for a later continuation. The two queues own the runs and lines,
 * so removing an entry destroys it, and its destructor sends a notification still pending. Events
 * from a line's animation find their line by key.
 */
#include "app/actions/dialogue_mgr.h"

#include "app/actions/conversation.h"
#include "app/actions/dialogue_world.h"
#include "engine/core/string_utils.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {
GRuntimeClass* const kDialogueMgrBases[] = {&BroadcastTarget::sRuntimeClass};

void Post(GNotification notify) {
    notify.Send();
}

// The character's place in kDigits in either case: 'a' gives 10, 'Z' gives 35, anything else -1.
// NUL is kept out because strchr would find the string's terminator and return 36.
int DigitOf(char c) {
    const char* digits = DialogueMgr::kDigits;
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const char* found = upper != '\0' ? std::strchr(digits, upper) : nullptr;
    return found != nullptr ? static_cast<int>(found - digits) : -1;
}

template <class T>
T* FindByKey(const std::deque<std::unique_ptr<T>>& queue, const std::string& key) {
    for (const auto& entry : queue)
        if (EqualNoCase(entry->mLine, key))
            return entry.get();
    return nullptr;
}

template <class T> void RemoveFrom(std::deque<std::unique_ptr<T>>& queue, T* entry) {
    const auto found = std::find_if(queue.begin(), queue.end(),
                                    [entry](const auto& held) { return held.get() == entry; });
    if (found == queue.end())
        return;
    // Out of the queue first: its destructor may reach the manager again.
    std::unique_ptr<T> gone = std::move(*found);
    queue.erase(found);
}
} // namespace

bool operator<(const DialogueKey& a, const DialogueKey& b) {
    // The flag is negated because false sorts before true, which puts Toby first.
    return std::make_tuple(a.noun, a.verb, a.caseId, !a.egoIsToby) <
           std::make_tuple(b.noun, b.verb, b.caseId, !b.egoIsToby);
}

GRuntimeClass DialogueMgr::sRuntimeClass("DialogueMgr", 3, sizeof(DialogueMgr),
                                         GRuntimeClass::kDefaultOrder, nullptr,
                                         &DialogueMgr::PersistMembers, nullptr, 1,
                                         kDialogueMgrBases);

DialogueMgr::DialogueMgr(char language) : mLanguage(language) {
    sRuntimeClass.AddInstance(this);
}

DialogueMgr::DialogueMgr(LoadPath path) : BroadcastTarget(path) {
    sRuntimeClass.AddInstance(this);
}

DialogueMgr::~DialogueMgr() {
    StopAll();
    mLinesPlayed.clear();
    sRuntimeClass.RemoveInstance(this);
}

std::string DialogueMgr::MakeLineKey(const std::string& plate) const {
    if (plate.size() == 11)
        return plate;
    // A plate of any other length gets the letter unchecked: with 'E', the ten characters
    // 0A1B2C3D41 become E0A1B2C3D41.
    return std::string(1, mLanguage) + plate;
}

bool DialogueMgr::AdvanceLicensePlate(std::string& key, int n) {
    if (key.empty())
        return false;
    const int digit = DigitOf(key.back());
    // Past "Z" (or before "0") the key would name no line: the run ends there instead.
    if (digit < 0 || n < 0 || n > 35 - digit)
        return false;
    // A lower-case digit comes out in upper case. From Y, which is 34, a step of 1 gives Z, while
    // a step of 2 was refused above.
    key.back() = kDigits[digit + n];
    return true;
}

void DialogueMgr::StartDialogue(const std::string& plate, const GNotification& notify, int lines,
                                bool fidgets) {
    DialogueWorld& world = GetDialogueWorld();
    mLine = MakeLineKey(plate);
    DialogueKey key;
    world.GetCurrentAction(key.noun, key.verb, key.caseId);
    key.egoIsToby = world.IsEgoToby();
    // Kept even when the run fails, unlike the record in mLinesPlayed, which also needs a noun.
    mDlgKey = key;
    // The topic counts as used only once its run has really started.
    if (Run(notify, lines, fidgets) && key.noun != 0)
        mLinesPlayed[key] = LinesPlayedRecord();
}

void DialogueMgr::ContinueDialogue(const GNotification& notify, int lines, bool fidgets) {
    // The key is empty before the first start, after a conversation's end and after a run that
    // reached the end of the alphabet. The caller is told at once, as no line will do it.
    if (mLine.empty()) {
        Post(notify);
        return;
    }
    Run(notify, lines, fidgets);
}

// The run advances its own copy of the key, while mLine jumps by the whole count: three lines from
// 4 leave it on 7, and three from X use up X, Y and Z and leave it empty. On failure mLine stays
// as it was, so a continuation tries the same key again.
bool DialogueMgr::Run(const GNotification& notify, int lines, bool fidgets) {
    auto* seq = new DialogueSeq(*this, mLine, notify, lines, fidgets);
    if (!AddSeq(seq)) {
        delete seq; // sends the notification
        return false;
    }
    // From here the queue owns the run, so a failure must go through RemoveSeq and not a plain
    // delete.
    if (!seq->Start()) {
        RemoveSeq(seq); // sends the notification
        return false;
    }
    // A later continuation goes on after these lines; none is left past the alphabet.
    if (!AdvanceLicensePlate(mLine, lines))
        mLine.clear();
    return true;
}

bool DialogueMgr::SetConversation(const std::string& name, const GNotification& notify) {
    ConversationMgr* conversations = GetDialogueWorld().GetConversations();
    if (conversations == nullptr) {
        Post(notify);
        return false;
    }
    return conversations->SetConversation(name, notify);
}

void DialogueMgr::EndConversation(const GNotification& notify) {
    // A continuation after this finds no key and only notifies its caller.
    mLine.clear();
    if (ConversationMgr* conversations = GetDialogueWorld().GetConversations())
        conversations->EndConversation(notify);
    else
        Post(notify);
}

bool DialogueMgr::WasTopicUsed(int noun, int verb, int caseId, bool egoIsToby) const {
    // The ego is part of the key, so a topic used by one is still unused for the other.
    return mLinesPlayed.count(DialogueKey{noun, verb, caseId, egoIsToby}) != 0;
}

DialogueLine* DialogueMgr::FindLine(const std::string& key) const {
    return FindByKey(mLines, key);
}

void DialogueMgr::SetLineSpeaker(const std::string& key, int noun, Actor* actor) {
    DialogueLine* line = FindLine(key);
    if (line == nullptr)
        return;
    line->mNoun = noun;
    line->mActor = actor;
    // The destructor of the line makes the matching request of 1 under the same two conditions.
    if (actor != nullptr && line->mbDoFidgets)
        GetDialogueWorld().RequestFidget(actor, 2);
}

void DialogueMgr::AddLineCaption(const std::string& key, const std::string& text) {
    DialogueLine* line = FindLine(key);
    if (line == nullptr)
        return;
    DialogueWorld& world = GetDialogueWorld();
    // The speaker's own noun comes first, then the noun the speaker event gave, and the ego's when
    // both are 0.
    int noun = line->mActor != nullptr ? world.GetActorNoun(line->mActor) : 0;
    if (noun == 0)
        noun = line->mNoun != 0 ? line->mNoun : world.GetEgoNoun();
    // A line shows one caption: one it showed before (a loaded line whose animation gives its
    // caption again) goes as an ended line's would.
    if (line->mCaptionHandle != 0)
        world.SetCaptionTimeout(line->mCaptionHandle, DialogueLine::kCaptionTimeout);
    line->mCaptionHandle = world.AddCaptionForNoun(text, noun);
}

void DialogueMgr::SignalDialogueCue(const std::string& key) {
    // Sending here empties the notification, so the line's later end does not send it again. A run
    // thus starts its next line while this one plays out.
    if (DialogueLine* line = FindLine(key))
        line->mExternalNotify.SendAndReset();
}

bool DialogueMgr::AddSeq(DialogueSeq* seq) {
    if (seq == nullptr || FindByKey(mSeqs, seq->mLine) != nullptr)
        return false;
    mSeqs.emplace_back(seq);
    return true;
}

bool DialogueMgr::AddLine(DialogueLine* line) {
    if (line == nullptr || FindLine(line->mLine) != nullptr)
        return false;
    mLines.emplace_back(line);
    return true;
}

void DialogueMgr::RemoveSeq(DialogueSeq* seq) {
    RemoveFrom(mSeqs, seq);
}

void DialogueMgr::RemoveLine(DialogueLine* line) {
    RemoveFrom(mLines, line);
}

void DialogueMgr::StopAll() {
    DialogueWorld& world = GetDialogueWorld();
    // Taken out first: stopping and deleting may reach the manager again.
    std::deque<std::unique_ptr<DialogueLine>> lines;
    std::deque<std::unique_ptr<DialogueSeq>> seqs;
    // With the members empty, a RemoveLine or RemoveSeq called back during the cleanup finds
    // nothing and cannot delete an entry twice.
    lines.swap(mLines);
    seqs.swap(mSeqs);
    for (const auto& line : lines)
        if (line->mAnimation != 0)
            world.StopLine(line->mAnimation);
    lines.clear();
    seqs.clear();
    mSequencePlaying = false;
}

// Works in two steps. Unloading only drops the speakers, so a line's destructor then asks for no
// fidget; the lines themselves are stopped once the stage is unloaded.
void DialogueMgr::OnStateMessage(int state) {
    // The speakers go with the stage: lines stopped once it has gone must not reach them.
    if (state == kStateStageUnloading)
        for (const auto& line : mLines)
            line->mActor = nullptr;
    if (state == kStateStageUnloaded && (!mLines.empty() || !mSeqs.empty()))
        StopAll();
}
