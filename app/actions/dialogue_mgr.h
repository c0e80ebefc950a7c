#pragma once
// The dialogue manager: plays runs of spoken lines by license plate (a key whose last
// character is a base-36 digit, so consecutive lines have consecutive keys), hears the lines'
// speaker, caption and cue events, remembers under which topic each dialogue was started, and
// is the door through which scripts set and end conversations.
#include "app/actions/dialogue_line.h"
#include "engine/core/broadcast_target.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The topic a dialogue was started under.
struct DialogueKey {
    int noun = 0;
    int verb = 0;
    int caseId = 0;
    bool egoIsToby = false;
    bool Persist(GPersistState& s, const char* name);
    // Noun, verb, case, then Toby before Wren.
    friend bool operator<(const DialogueKey& a, const DialogueKey& b);
};

struct LinesPlayedRecord {
    std::array<char, 16> licensePlate{};
    int current = 0;
    std::uint32_t lines = 0;
    bool Persist(GPersistState& s, const char* name);
};

class DialogueMgr : public BroadcastTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr const char* kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The UI state messages of a run's start and end.
    static constexpr int kStateRunStarted = 9;
    static constexpr int kStateRunEnded = 10;
    // The stage manager's state messages before and after a stage goes.
    static constexpr int kStateStageUnloading = 3;
    static constexpr int kStateStageUnloaded = 4;

    explicit DialogueMgr(char language = 'E');
    explicit DialogueMgr(LoadPath path);
    ~DialogueMgr() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // The plate itself when it holds the language letter (11 characters), else the letter and
    // the plate.
    std::string MakeLineKey(const std::string& plate) const;
    // The key's last digit moved on by n; false (key unchanged) when the key is empty, its last
    // character is no digit of the alphabet, or the digit would leave the alphabet.
    static bool AdvanceLicensePlate(std::string& key, int n);

    void StartDialogue(const std::string& plate, const GNotification& notify, int lines,
                       bool fidgets);
    void ContinueDialogue(const GNotification& notify, int lines, bool fidgets);
    bool SetConversation(const std::string& name, const GNotification& notify);
    void EndConversation(const GNotification& notify);
    bool WasTopicUsed(int noun, int verb, int caseId, bool egoIsToby) const;
    void ClearLinesPlayed() { mLinesPlayed.clear(); }

    // The events of a running line (found ignoring case); other keys are ignored.
    void SetLineSpeaker(const std::string& key, int noun, Actor* actor);
    void AddLineCaption(const std::string& key, const std::string& text);
    void SignalDialogueCue(const std::string& key);

    // False when one with an equal key (ignoring case) is running; the caller keeps it then.
    bool AddSeq(DialogueSeq* seq);
    bool AddLine(DialogueLine* line);
    void RemoveSeq(DialogueSeq* seq);
    void RemoveLine(DialogueLine* line);
    DialogueLine* FindLine(const std::string& key) const;

    void OnStateMessage(int state) override;
    // Stops every line and deletes every run.
    void StopAll();

    const std::deque<std::unique_ptr<DialogueSeq>>& GetSeqs() const { return mSeqs; }
    const std::deque<std::unique_ptr<DialogueLine>>& GetLines() const { return mLines; }

    std::string mLine;
    char mLanguage = 'E';
    std::string mCurrentConversation;
    std::vector<std::string> mDialogueCams;
    std::vector<std::string> mListeners;
    DialogueKey mDlgKey;
    std::map<DialogueKey, LinesPlayedRecord> mLinesPlayed;
    bool mSequencePlaying = false;

private:
    // Steps shared by a start and a continuation: true when the run started.
    bool Run(const GNotification& notify, int lines, bool fidgets);

    std::deque<std::unique_ptr<DialogueSeq>> mSeqs;
    std::deque<std::unique_ptr<DialogueLine>> mLines;
};

// The application's dialogue manager, or null.
DialogueMgr* GetDialogueMgr();
