#pragma once
// Splits one member line of a text save ("a=1;b=\"x;y\";c") into attributes.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class GAttributeParser {
public:
    // Replaces the attributes by those of the text; null or empty gives none.
    void SetText(const char* text);
    // The same for text that is not NUL-terminated; a NUL in it ends it.
    void SetText(std::string_view text);
    // Raw value text of the attribute, or null.
    const char* Find(const char* name) const;
    // Name and raw value of the i-th attribute in name order; null past the end.
    const char* GetName(int i) const;
    const char* GetValue(int i) const;
    int GetCount() const { return static_cast<int>(mValues.size()); }

private:
    // Sorted by name ignoring case, one entry per name. Names and values point into mText,
    // where each is ended by a NUL written over what followed it.
    std::vector<std::pair<std::string_view, const char*>> mValues;
    // A copy of the text without its comments, kept to reuse its room.
    std::string mText;
};
