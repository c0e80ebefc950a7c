#pragma once
// Splits one member line of a text save ("a=1;b=\"x;y\";c") into attributes.

#include <string>
#include <utility>
#include <vector>

class GAttributeParser {
public:
    // Replaces the attributes by those of the text; null or empty gives none.
    void SetText(const char* text);
    // Raw value text of the attribute, or null.
    const char* Find(const char* name) const;
    // Name and raw value of the i-th attribute in name order; null past the end.
    const char* GetName(int i) const;
    const char* GetValue(int i) const;
    int GetCount() const { return static_cast<int>(mValues.size()); }

private:
    // Sorted by name ignoring case, one entry per name.
    std::vector<std::pair<std::string, std::string>> mValues;
    // The text without its comments, kept to reuse its room.
    std::string mClean;
};
