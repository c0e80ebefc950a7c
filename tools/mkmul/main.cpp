// mkmul: writes a multi-image file (".mul") from image files (24-bit or 8-bit BMP, PNG).
//   mkmul [--type N] <out.mul> <image>...
// Without --type the images are chained 24-bit BMPs ("TLUM"); with it they are stored in
// layout 2 ("2LUM") as type N (1 PNG, 2 24-bit BMP, 3 8-bit BMP, 4 raw 24-bit, 5 raw 565).
#include "engine/display/image_reader.h"
#include "tools/mul_tools/mul_writer.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

tools::MulPicture ReadPicture(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot open ") + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    GImageFileReader reader(data.data(), data.size(), path);
    tools::MulPicture picture{reader.GetWidth(), reader.GetHeight(), {}};
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* p = reader.NextRow(row.data());
        picture.bgr.insert(picture.bgr.end(), p, p + row.size());
    }
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1, type = 0;
    if (argc > 2 && std::string(argv[1]) == "--type") {
        type = std::atoi(argv[2]);
        first = 3;
    }
    if (argc - first < 2 || (first == 3 && (type < tools::kMulPng || type > tools::kMulRaw565))) {
        std::fprintf(stderr, "usage: mkmul [--type 1-5] <out.mul> <image>...\n");
        return 2;
    }
    try {
        std::vector<tools::MulPicture> pictures;
        for (int i = first + 1; i < argc; ++i)
            pictures.push_back(ReadPicture(argv[i]));
        const std::string bytes =
            type == 0 ? tools::WriteMulLayout1(pictures) : tools::WriteMulLayout2(pictures, type);
        std::ofstream out(argv[first], std::ios::binary);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            std::fprintf(stderr, "mkmul: cannot write %s\n", argv[first]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkmul: %s\n", e.what());
        return 1;
    }
    return 0;
}
