// Every text-to-value reader, the tokenizer and the small text parsers over arbitrary text.
#include "engine/core/text_forms.h"
#include "engine/core/float_point.h"
#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/core/string_utils.h"
#include "engine/core/text_parsers.h"
#include "engine/core/vector3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Passes the same text to one converter after another and drops the results, so an input fails
// only by crashing, hanging or tripping a sanitizer. Parsed floats, doubles and wide text also go
// on to their formatters. The tokenizer then runs in a mode picked by the first byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The readers get a bare pointer, so text ends at the first NUL: the bytes "12", NUL, "34" are
    // read as "12".
    const char* text = input.c_str();
    bool b;
    char c;
    uint8_t u8;
    int16_t s16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    float f;
    double d;
    StringToBool(text, b);
    StringToChar(text, c);
    StringToByte(text, u8);
    StringToShort(text, s16);
    StringToUShort(text, u16);
    StringToInt(text, i32);
    StringToUInt(text, u32);
    StringToUnsigned(text, u32);
    StringToFloat(text, f);
    StringToDouble(text, d);
    FloatToString(f);
    DoubleToString(d);
    GVector3 v;
    GFloatPoint fp;
    GRect r;
    GFloatRect fr;
    GPoint p;
    GSize sz;
    StringToVector3(text, v);
    StringToFloatPoint(text, fp);
    StringToRect(text, r);
    StringToFloatRect(text, fr);
    StringToPoint(text, p);
    StringToSize(text, sz);
    GHandle h;
    StringToHandle(text, h);
    GGuid g;
    StringToGuid(text, g);
    char16_t wide[64];
    StringToWide(text, wide, 64);
    WideToString(wide);
    std::string name;
    StringToNameWithCreator(text, name, i32);
    StringToFourCC(text, u32, false);
    ParseWindowPosition(text);
    GetKeyCode(text);
    UnescapeString(text);
    std::vector<std::string> words;
    SplitWords(text, words);
    // The mode byte stays part of the text: a leading 'a' (97, odd) selects "|,", a leading 'b'
    // (98, even) selects "::". The size test comes first because empty input has no data[0].
    const bool anyChar = size > 0 && (data[0] & 1) != 0;
    GTokenizer tok(anyChar ? "|," : "::", text, anyChar);
    std::string token;
    int n = 0;
    // Stops after 100000 tokens even if the tokenizer never reports an end.
    while (tok.NextToken(token, true) && ++n < 100000) {
    }
    ParseDecimalInt(text);
    ParseDecimalFloat(text);
    return 0;
}
