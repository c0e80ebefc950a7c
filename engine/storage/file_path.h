#pragma once
// A structured path: a root (drive, network share or, on this system, the file-system root
// "/") with a list of directory names, and for a file a base name and an extension. It is
// made for absolute paths: a path without a root is not valid. "\" and "/" both separate;
// a path whose root is "/" is put back together with "/", the others with "\". Names must
// not hold the characters Windows forbids, and a whole path stays below 260 characters.

#include <string>
#include <vector>

struct PathRoot {
    enum Kind { kNone = 0, kDrive = 1, kShare = 2, kSystem = 3 };

    std::string mDrive;  // "c:"
    std::string mServer; // "\\server"
    std::string mShare;  // "share"
    int mKind = kNone;

    bool IsEmpty() const;
    bool IsValid() const;
    std::string GetText() const;
    // Takes the root off the front of `text`.
    void Parse(std::string& text);
    void Clear() { *this = PathRoot{}; }
    char Separator() const { return mKind == kSystem ? '/' : '\\'; }
};

class DirectoryList {
public:
    void Set(const std::string& text);
    // Appends every non-empty piece between separators.
    void Append(const std::string& text);
    std::string GetText(char separator = '\\') const;
    bool AllValid() const;
    bool IsEmpty() const { return mNames.empty(); }
    const std::vector<std::string>& GetNames() const { return mNames; }

private:
    std::vector<std::string> mNames;
};

class FileName {
public:
    // Splits at the last ".".
    void Set(const std::string& text);
    std::string GetText() const;
    bool IsValid() const;
    const std::string& GetBase() const { return mBase; }
    const std::string& GetExtension() const { return mExtension; }

private:
    std::string mBase;
    std::string mExtension;
    bool mDot = false; // the text had a "." (possibly with an empty extension)
};

class DirectoryPath {
public:
    // Whole paths must stay below this many characters (the terminator included).
    static constexpr size_t kMaxPath = 260;

    virtual ~DirectoryPath() = default;
    virtual bool IsEmpty() const;
    virtual bool IsValid() const;
    virtual bool Exists() const;
    // "." or ".\" for the empty path.
    virtual std::string GetDirectory(bool withSeparator) const;
    virtual void Set(const std::string& text);

    const PathRoot& GetRoot() const { return mRoot; }
    const DirectoryList& GetList() const { return mList; }

protected:
    PathRoot mRoot;
    DirectoryList mList;
};

class FilePath : public DirectoryPath {
public:
    bool IsEmpty() const override;
    bool IsValid() const override;
    bool Exists() const override;
    std::string GetDirectory(bool withSeparator) const override;
    void Set(const std::string& text) override;
    virtual std::string GetFullPath() const;
    std::string GetFileName() const { return mName.GetText(); }
    const FileName& GetName() const { return mName; }

private:
    FileName mName;
};

// The forbidden-character checks, shared with callers that vet single names.
bool IsValidDriveText(const std::string& text);
bool IsValidServerText(const std::string& text);
bool IsValidShareText(const std::string& text);
bool IsValidPathName(const std::string& text);
bool IsValidExtension(const std::string& text);
