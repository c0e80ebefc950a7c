// Name patterns from outside: the first line is the pattern, the second a substitution
// template, every further line a subject. Compiling, matching and substituting must neither
// crash nor run without bound.
#include "engine/core/regex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty() && lines.size() < 16) {
        const size_t cut = rest.find('\n');
        lines.emplace_back(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    if (lines.empty())
        return 0;
    Regex expression(10);
    if (expression.Compile(lines[0].c_str()) == nullptr)
        return 0;
    const std::string templ = lines.size() > 1 ? lines[1] : "&";
    for (size_t i = 2; i < lines.size(); ++i) {
        const int at = expression.Match(lines[i].c_str());
        if (at >= 0) {
            (void)expression.GetMatchLength();
            (void)expression.Substitute(templ.c_str());
            for (int k = 0; k < 10; ++k) {
                (void)expression.GroupStart(k);
                (void)expression.GroupEnd(k);
            }
        }
    }
    return 0;
}
