// mkmod: writes a ".mod" model file from a text description (see model_text.h).
//   mkmod <description.txt> <out.mod>
#include "tools/model_tools/model_text.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkmod <description.txt> <out.mod>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkmod: cannot open %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    // An empty input puts nothing into `text`, so the parser gets an empty string and decides what
    // that means.
    text << in.rdbuf();
    tools::ModelDesc model;
    std::string error;
    if (!tools::ParseModelText(text.str(), model, error)) {
        std::fprintf(stderr, "%s(%s)\n", argv[1], error.c_str());
        return 1;
    }
    // The output is opened only once the description has parsed, so a bad description leaves an
    // earlier model file as it was.
    const std::string bytes = tools::WriteModFile(model);
    std::ofstream out(argv[2], std::ios::binary);
    // write() hands back the stream, so a failed open ends up here too.
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "mkmod: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
