// mkvocab LISTS-DIR OUT.cpp: writes the game's compiled-in vocabulary tables from the lists
// in LISTS-DIR. The output is only replaced when it changes, so an unchanged list set
// rebuilds nothing.
#include "tools/vocab_tools/vocab_compiler.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkvocab LISTS-DIR OUT.cpp\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto read = [&](const std::string& file, std::string& text) {
        std::ifstream in(dir + "/" + file, std::ios::binary);
        if (!in)
            return false;
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
        return true;
    };
    std::string source;
    std::string error;
    if (!CompileVocabulary(read, source, error)) {
        std::fprintf(stderr, "mkvocab: %s/%s\n", dir.c_str(), error.c_str());
        return 1;
    }
    std::string old;
    {
        std::ifstream in(argv[2], std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        old = all.str();
    }
    if (old == source)
        return 0;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << source;
    if (!out) {
        std::fprintf(stderr, "mkvocab: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
