/*
 * Parses a model list line by line and reports each entry through a callback, leaving loading and
 * showing to the caller.
 */
#include "engine/render/model_list.h"

#include "engine/core/file_origin.h"
#include "engine/core/string_utils.h"
#include "engine/render/render_error.h"

#include <cstring>

namespace render {

void ReadModelList(LineSource& source, const char* path,
                   const std::function<void(const char* name, bool shown)>& add) {
    int line = 0;
    char text[kMaxSourceLine + 1];
    char token[kMaxSourceLine + 1];
    // Each read advances line, so the message names the line reached. The code after a fail()
    // counts on the error not returning.
    auto fail = [&] {
        RaiseFileError("Error reading %s, line %d%s", path, line, FoundFileNote(path).c_str());
    };
    if (!ReadSourceLine(source, text, sizeof text, &line))
        fail();
    NextCommaToken(token, sizeof token, text);
    std::string first = token;
    TrimString(first);
    if (first != "[MODELS]")
        fail();
    int count = 0;
    if (!ReadLineInt(source, count, &line))
        fail();
    // A count of zero or less reads no entries, and lines past the count are left unread.
    for (int i = 0; i < count; ++i) {
        if (!ReadSourceLine(source, text, sizeof text, &line))
            fail();
        char* rest = NextCommaToken(token, sizeof token, text);
        std::string name = token;
        TrimString(name);
        if (name.empty())
            fail();
        bool shown = true;
        if (rest != nullptr && NextCommaToken(token, sizeof token, rest) != nullptr) {
            std::string second = token;
            TrimString(second);
            // Only "off", in any letter case, hides a model: "tree, OFF" gives "tree" and false,
            // while another word leaves it shown.
            shown = !IsEqualNoCase(second.c_str(), "off");
        }
        add(name.c_str(), shown);
    }
}

} // namespace render
