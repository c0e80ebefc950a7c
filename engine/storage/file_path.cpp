#include "engine/storage/file_path.h"

#include "engine/storage/file_system.h"

#include <cctype>

namespace {

const char kNameForbidden[] = "\\/*?\"<>|:\t\n\r";
const char kShareForbidden[] = "\\/*?\"<>|:\t\n\r+=[];,";
const char kExtensionForbidden[] = "\\/*?\"<>|:\t\n\r.";

// A NUL inside a name would cut the path short when it is opened.
bool HoldsNone(const std::string& text, const char* forbidden) {
    return text.find_first_of(forbidden) == std::string::npos &&
           text.find('\0') == std::string::npos;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

bool IsValidDriveText(const std::string& text) {
    if (text.empty() || text.back() != ':')
        return false;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool IsValidServerText(const std::string& text) {
    return text.size() > 2 && text[0] == '\\' && text[1] == '\\' &&
           HoldsNone(text.substr(2), kNameForbidden);
}

bool IsValidShareText(const std::string& text) {
    return !text.empty() && HoldsNone(text, kShareForbidden);
}

bool IsValidPathName(const std::string& text) {
    return !text.empty() && HoldsNone(text, kNameForbidden);
}

bool IsValidExtension(const std::string& text) {
    return text.empty() || HoldsNone(text, kExtensionForbidden);
}

// The file-system root has no texts but is a root all the same.
bool PathRoot::IsEmpty() const {
    return mKind != kSystem && mDrive.empty() && mServer.empty() && mShare.empty();
}

bool PathRoot::IsValid() const {
    switch (mKind) {
    case kDrive:
        return IsValidDriveText(mDrive);
    case kShare:
        return IsValidServerText(mServer) && IsValidShareText(mShare);
    case kSystem:
        return true;
    default:
        return false;
    }
}

std::string PathRoot::GetText() const {
    switch (mKind) {
    case kDrive:
        return mDrive;
    case kShare:
        return mServer + "\\" + mShare;
    default:
        return {};
    }
}

void PathRoot::Parse(std::string& text) {
    Clear();
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
        mKind = kShare;
        size_t serverEnd = text.find_first_of("\\/", 2);
        mServer =
            "\\\\" + text.substr(2, serverEnd == std::string::npos ? serverEnd : serverEnd - 2);
        if (serverEnd == std::string::npos) {
            text.clear();
            return;
        }
        size_t shareEnd = text.find_first_of("\\/", serverEnd + 1);
        mShare = text.substr(serverEnd + 1,
                             shareEnd == std::string::npos ? shareEnd : shareEnd - serverEnd - 1);
        text = shareEnd == std::string::npos ? std::string() : text.substr(shareEnd);
        return;
    }
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        mKind = kDrive;
        mDrive = text.substr(0, colon + 1);
        text.erase(0, colon + 1);
        return;
    }
    if (!text.empty() && text[0] == '/')
        mKind = kSystem; // the root of this system's file tree; the names follow
}

void DirectoryList::Set(const std::string& text) {
    mNames.clear();
    Append(text);
}

void DirectoryList::Append(const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t cut = text.find_first_of("\\/", start);
        if (cut == std::string::npos)
            cut = text.size();
        if (cut > start)
            mNames.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
}

std::string DirectoryList::GetText(char separator) const {
    std::string text;
    for (size_t i = 0; i < mNames.size(); ++i) {
        if (i)
            text += separator;
        text += mNames[i];
    }
    return text;
}

bool DirectoryList::AllValid() const {
    for (const std::string& name : mNames)
        if (!IsValidPathName(name))
            return false;
    return true;
}

void FileName::Set(const std::string& text) {
    size_t dot = text.rfind('.');
    mBase = dot == std::string::npos ? text : text.substr(0, dot);
    mExtension = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    mDot = dot != std::string::npos;
}

// A trailing dot is kept: here "name." and "name" are different files.
std::string FileName::GetText() const {
    return mDot ? mBase + "." + mExtension : mBase;
}

bool FileName::IsValid() const {
    return IsValidPathName(mBase) && IsValidExtension(mExtension);
}

bool DirectoryPath::IsEmpty() const {
    return mRoot.IsEmpty() && mList.IsEmpty();
}

bool DirectoryPath::IsValid() const {
    if (IsEmpty())
        return true;
    return mRoot.IsValid() && mList.AllValid() && GetDirectory(true).size() < kMaxPath;
}

bool DirectoryPath::Exists() const {
    return IsValid() && !IsEmpty() && DirectoryExists(GetDirectory(true).c_str());
}

std::string DirectoryPath::GetDirectory(bool withSeparator) const {
    if (IsEmpty())
        return withSeparator ? ".\\" : ".";
    char separator = mRoot.Separator();
    std::string text = mRoot.GetText();
    if (!mList.IsEmpty())
        text += separator + mList.GetText(separator);
    if (withSeparator || text.empty())
        text += separator;
    return text;
}

void DirectoryPath::Set(const std::string& text) {
    mRoot.Clear();
    mList.Set({});
    if (text == "." || text == ".\\" || text == "./")
        return;
    std::string rest = text;
    mRoot.Parse(rest);
    mList.Set(rest);
}

bool FilePath::IsEmpty() const {
    return DirectoryPath::IsEmpty();
}

bool FilePath::IsValid() const {
    return DirectoryPath::IsValid() && mName.IsValid() && GetFullPath().size() < kMaxPath;
}

bool FilePath::Exists() const {
    return IsValid() && FileExists(GetFullPath().c_str());
}

std::string FilePath::GetDirectory(bool withSeparator) const {
    return DirectoryPath::GetDirectory(withSeparator);
}

void FilePath::Set(const std::string& text) {
    size_t cut = text.find_last_of("\\/");
    if (cut == std::string::npos)
        cut = text.rfind(':');
    if (cut == std::string::npos) {
        DirectoryPath::Set({});
        mName.Set(text);
        return;
    }
    mName.Set(text.substr(cut + 1));
    DirectoryPath::Set(text.substr(0, cut + 1));
}

std::string FilePath::GetFullPath() const {
    return GetDirectory(true) + mName.GetText();
}
