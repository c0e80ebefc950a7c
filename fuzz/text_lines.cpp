// The line readers and the section-file field tokenizers over arbitrary text.
#include "engine/core/field_tokens.h"
#include "engine/core/float_rect.h"
#include "engine/core/line_reader.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Goes over the text twice. The first pass reads it line by line, giving each field to several
// typed readers and then the whole line to the key reader and its followers. The second runs the
// whole-line readers on a fresh source, while the line counter carries on from the first pass.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool strip = size > 0 && (data[0] & 1) != 0;
    TextLineSource source(text);
    char line[kMaxSourceLine + 1];
    int counter = 0;
    while (ReadSourceLineEx(source, line, sizeof line, &counter, strip)) {
        // Tokenizing works on a writable copy, since the key pass below needs the line as it was
        // read. Passing nullptr continues with the text of the previous call.
        std::string copy = line;
        for (char* field = NextFieldToken(copy.data()); field != nullptr;
             field = NextFieldToken(nullptr)) {
            std::string f = field;
            float a = 0, b = 0;
            ReadAnglePairToken(a, b, f.data());
            // Restored from the field before each reader, because each gets a writable pointer and
            // may change the text.
            f = field;
            GVector3 v;
            ReadVectorToken(v, f.data());
            f = field;
            GFloatRect fr;
            ReadFloatRectToken(fr, f.data());
            f = field;
            GRect r;
            ReadRectToken(r, f.data());
        }
        std::string key = line;
        std::string out;
        // The readers below take no text of their own and carry on from this call, so they run
        // only when it succeeds, and key must outlive them.
        if (ReadKeyToken(key.data(), out)) {
            int i = 0;
            float x = 0;
            ReadAngleToken(x);
            ReadIntToken(i);
            ReadFloatToken(x);
            ReadBracedToken(out);
            GPoint p;
            ReadPointToken(p);
            while (ReadNextToken(out)) {
            }
        }
    }
    TextLineSource scanned(text);
    int i = 0;
    float f = 0, g = 0, v[3];
    ReadLineInt(scanned, i, &counter);
    ReadLineFloat(scanned, f, &counter);
    ReadLineVector3(scanned, v, &counter);
    ReadLineFloatPair(scanned, f, g, &counter);
    SkipToLine(scanned, "[End]", &counter);
    return 0;
}
