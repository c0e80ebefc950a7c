#pragma once
// The noun vocabulary: the compiled-in names (id 0 "NONE"), dynamic nouns from id 1363 on
// (named "#" and their number), one alias for noun 659, and the noun groups.

#include <string>

class NounTable {
public:
    static constexpr int kCount = 1363;
    static constexpr int kDynamicBase = kCount;
    static constexpr int kAliasNoun = 659;

    // Dynamic ids included.
    static bool IsValid(int noun) { return noun >= 0; }
    // The table's name, "#n" for a dynamic noun, "" for a negative id.
    static std::string GetName(int noun);
    // "#n" (decimal, or hexadecimal after "0x"; n from 0 to INT_MAX - 1363), "NONE", a
    // table name or the alias, ignoring case; false and 0 otherwise.
    static bool Lookup(const char* name, int& noun);
    static int GetId(const char* name);

    // The groups a member stands in, in table order, then 0.
    class GroupIterator {
    public:
        explicit GroupIterator(int member) : mKey(member) {}
        int NextGroup();

    private:
        int mKey;
        int mPos = 0;
        bool mStarted = false;
    };
    // The members of a group, in table order, then 0.
    class MemberIterator {
    public:
        explicit MemberIterator(int group) : mKey(group) {}
        int NextMember();

    private:
        int mKey;
        int mPos = 0;
        bool mStarted = false;
    };
};
