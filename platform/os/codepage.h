#pragma once
// Windows-1252 (the engine's byte strings) to and from UTF-8 (the outside world's).
#include <string>
#include <string_view>

namespace plat {

std::string AnsiToUtf8(std::string_view ansi);
// Characters without a Windows-1252 form become '?'; malformed UTF-8 bytes too.
std::string Utf8ToAnsi(std::string_view utf8);
// One code point to its Windows-1252 byte, or 0 when it has none.
unsigned char CodePointToAnsi(char32_t codePoint);

} // namespace plat
