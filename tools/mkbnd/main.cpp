// mkbnd: draws an 8-bit walker boundary map from a text picture (see boundary_bmp.h).
// Usage: mkbnd <picture.txt> <out.bmp>
#include "tools/boundary_map/boundary_bmp.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mkbnd <picture.txt> <out.bmp>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 1;
    }
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) {
        // getline strips only the line feed, so a file with CRLF ends would leave a carriage
        // return in every row. It goes before the empty test, so that a line holding nothing else
        // counts as blank.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Blank lines are dropped wherever they stand, so the rows close up over them.
        if (!line.empty()) {
            rows.push_back(line);
        }
    }
    BoundaryCells map;
    std::string error;
    if (!DrawBoundaryCells(rows, map, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    const std::string bytes = WriteBoundaryBmp8(map);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // This one test also catches an output that did not open, since its stream is already failed.
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
