#pragma once
// The verb vocabulary (id 0 "NONE") with each verb's presentation read from "verbs.txt" at
// the table's first use: its cursor, its button art and its type.

#include <string>
#include <vector>

class LineSource;

enum VerbType : int {
    VerbType_Normal = 0,
    VerbType_Topic = 1,
    VerbType_Inventory = 2,
    VerbType_Chat = 3,
    VerbType_RecurringTopic = 4,
    VerbType_Coded = 5,
};

struct VerbEntry {
    std::string cursor;
    std::string up;
    std::string down;
    std::string hover;
    std::string disable;
    int type = VerbType_Coded;
};

class VerbTable {
public:
    static constexpr int kCount = 346;

    // The one table; "verbs.txt" is read through the current file manager at the first call
    // after that manager took over (a game started again on other files has their verbs).
    static VerbTable& Get();

    static bool IsValid(int verb) { return verb >= 0 && verb < kCount; }
    // "" outside the table.
    static std::string GetName(int verb);
    static bool Lookup(const char* name, int& verb);
    static int GetId(const char* name);

    // Every entry back to its defaults, then the lines of a "verbs.txt".
    void Load(LineSource& lines, const char* fileName);
    void Reset();

    // Ids outside the table answer as a verb without art.
    const std::string& GetCursorName(int verb) const;
    const std::string& GetUpSprite(int verb) const;
    const std::string& GetDownSprite(int verb) const;
    const std::string& GetHoverSprite(int verb) const;
    const std::string& GetDisableSprite(int verb) const;
    int GetType(int verb) const;
    bool HasButton(int verb) const;
    bool IsTopic(int verb) const;
    bool IsRecurringTopic(int verb) const;
    bool IsInventory(int verb) const;
    bool IsCoded(int verb) const;

    VerbTable();

private:
    const VerbEntry& Entry(int verb) const;
    void ReadLine(char* line);

    std::vector<VerbEntry> mEntries;
};
