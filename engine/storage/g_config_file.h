#pragma once

#include "engine/core/runtime_class.h"

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GFileMgr;
class GPersistState;
class GInputStream;

// Reader and writer of ini files. Unlike ConfigFile it keeps everything in file
// order, comments and repeated sections included, so a file read and written again
// keeps its layout (blank lines and the white space around "=" aside).
class GConfigFile {
    G_DECLARE_RUNTIME_CLASS()

public:
    // One line of a section: a key with a value, a key without one (a line without
    // "="), or a comment (no key; the value holds the text with its marker).
    struct Entry {
        std::optional<std::string> key;
        std::optional<std::string> value;
        // Its line in the text it was parsed from (0: made in memory), for readers that name a
        // key they refuse.
        int line = 0;
        bool IsComment() const { return !key.has_value(); }
    };
    struct Section {
        std::string name;
        std::list<Entry> entries;
        // The line of its header in the text it was parsed from (0: made in memory, or the
        // lines before the first header), for readers that name a section they refuse.
        int line = 0;
    };
    using SectionIter = std::list<Section>::iterator;
    using KeyIter = std::list<Entry>::iterator;
    // Receives the written form piece by piece.
    using Sink = std::function<void(const char* data, std::size_t size)>;
    // One line as the parser reads it, for readers that keep their own index of a file
    // (the views point into the line).
    struct Line {
        enum Kind { kBlank, kHeader, kBrokenHeader, kComment, kKey, kKeyValue };
        Kind kind = kBlank;
        // Section name, key, or comment text.
        std::string_view text;
        // The value of a key with one.
        std::string_view value;
    };

    explicit GConfigFile(const char* fileName);
    virtual ~GConfigFile();
    GConfigFile(const GConfigFile&) = delete;
    GConfigFile& operator=(const GConfigFile&) = delete;

    // Called with each section as it is appended; false stops a parse.
    virtual bool OnSectionAdded(Section& section);

    // Reads or writes the file through `manager` (the current one when null), which is
    // used directly: the global current manager is never swapped. False when the file
    // cannot be opened; a failed Load leaves the content as it was. Save writes a
    // temporary file beside the target and renames it over the target once complete.
    bool Load(GFileMgr* manager = nullptr);
    bool Save(GFileMgr* manager = nullptr) const;
    // Replaces the whole content with the stream's lines (only ReadLine is used).
    bool Parse(GInputStream& stream);
    // The same for text already in memory.
    bool ParseText(std::string_view text);
    void Write(const Sink& sink) const;
    std::string WriteToString() const;

    const std::string& GetFileName() const { return mFileName; }

    // A save holds the whole content in its written form as "data"; the file name is not
    // saved. Loading parses that text in place of the content.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    bool AddSection(std::string_view name);
    void SetSection(std::string_view name);
    bool HasSection(std::string_view name) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    const char* GetCurrentSectionName() const;
    void RemoveSection(std::string_view name);
    void ClearSection(std::string_view name);
    void Clear();
    void StripComments();

    // Keys of the current section. With no section current, getters return their
    // default and setters do nothing.
    const char* GetString(std::string_view key, const char* def) const;
    int GetInt(std::string_view key, int def) const;
    bool GetBool(std::string_view key, bool def) const;
    int GetBool(std::string_view key, int def) const;
    float GetFloat(std::string_view key, float def) const;
    bool GetVector(std::string_view key, float& x, float& y, float& z) const;
    // A null value makes the key one without a value.
    void SetString(std::string_view key, const char* value);
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetVector(std::string_view key, float x, float y, float z);
    void SetHex(std::string_view key, int value);
    void AddComment(std::string_view text);
    void RemoveKey(std::string_view key);
    void AddEntry(const char* key, const char* value);

    const char* GetFirstSection(SectionIter& it);
    const char* GetNextSection(SectionIter& it);
    void SetCurrentSection(SectionIter it) { mCurrent = it; }
    const char* GetFirstKey(KeyIter& it);
    const char* GetNextKey(KeyIter& it);

    // Section headers without "]" met by the last parse, each naming file and line.
    const std::vector<std::string>& GetProblems() const { return mProblems; }
    // False when the last parse's last line ran into the end of the text without a line end
    // (a file cut short); the lines the parse counted, for naming it.
    bool LastLineEnded() const { return mLastLineEnded; }
    std::size_t GetLineCount() const { return mLineNumber; }

    // Splits one line (line end included or not) the way Parse does.
    static Line SplitLine(std::string_view raw);
    // The problem a broken header makes: file, line number and the start of the line.
    static std::string HeaderProblem(std::string_view fileName, std::size_t lineNumber,
                                     std::string_view raw);

protected:
    // Feeds one line (line end included or not) to a parse begun by BeginParse;
    // false once a refused section has stopped it.
    void BeginParse();
    // Reads lines of any length through `readLine` (ReadLine's contract) until the end.
    template <class ReadLine> void ParseLines(ReadLine&& readLine);
    bool ParseLine(std::string_view line);
    void EndParse();

private:
    SectionIter FindSection(std::string_view name);
    std::list<Entry>::const_iterator FindKey(std::string_view key) const;
    const std::optional<std::string>* FindValue(std::string_view key) const;

    std::string mFileName;
    std::list<Section> mSections;
    SectionIter mCurrent;
    std::size_t mLineNumber = 0;
    bool mStopped = false;
    bool mLastLineEnded = true;
    std::vector<std::string> mProblems;
};
