/*
 * Reads a line-based text description into a model that the binary writer can take. Each line is
 * stripped of its comment, and its first word picks what the rest means. Two pointers track the
 * open mesh and group, and they decide which keywords are allowed and what an end line closes.
 * Parsing stops at the first error, which is reported with its line number.
 */
#include "tools/model_tools/model_text.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace tools {

namespace {

// Cuts at whichever marker comes first. A marker that isn't found has the largest possible
// position, so the comparison also works with one or none. There is no quoting, so a texture name
// containing either marker is cut too.
std::string StripComment(const std::string& line) {
    std::size_t cut = line.find('#');
    const std::size_t slashes = line.find("//");
    if (slashes < cut)
        cut = slashes;
    return cut == std::string::npos ? line : line.substr(0, cut);
}

// A failed read leaves the stream failed, so later reads from the same line fail as well.
bool Floats(std::istringstream& in, float* out, int count) {
    for (int i = 0; i < count; ++i)
        if (!(in >> out[i]))
            return false;
    return true;
}

// The minor part is a whole number, not a decimal fraction: 1.9 and 1.09 both give 0x109, while
// 1.10 gives 0x10A. It is held to 255 so that it can't spill into the major part.
bool ParseVersion(const std::string& text, int& version) {
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos)
        return false;
    char* end = nullptr;
    const long major = std::strtol(text.c_str(), &end, 10);
    const long minor = std::strtol(text.c_str() + dot + 1, &end, 10);
    if (*end != '\0' || major < 0 || minor < 0 || minor > 255)
        return false;
    version = static_cast<int>(major * 256 + minor);
    return true;
}

} // namespace

bool ParseModelText(const std::string& text, ModelDesc& out, std::string& error) {
    // Clears whatever the caller passed in. After a failure the model holds what was read before
    // the bad line.
    out = ModelDesc{};
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    // Both point into vectors that may move when they grow. That is harmless because a mesh or
    // group is added only while none of its kind is open.
    MeshDesc* mesh = nullptr;
    GroupDesc* group = nullptr;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(lines, raw)) {
        ++lineNumber;
        std::istringstream in(StripComment(raw));
        std::string key;
        // Blank lines and lines with only a comment end here, but still count in the line numbers.
        if (!(in >> key))
            continue;
        float f[12];
        if (key == "version") {
            std::string v;
            if (!(in >> v) || !ParseVersion(v, out.version))
                return fail("version must be major.minor");
        } else if (key == "lod") {
            if (!Floats(in, &out.lodDistance, 1))
                return fail("lod needs a distance");
        } else if (key == "billboard" || key == "smooth" || key == "facelists") {
            int on = 0;
            if (!(in >> on))
                return fail(key + " needs 0 or 1");
            (key == "billboard" ? out.billboard
             : key == "smooth"  ? out.smoothNormals
                                : out.faceLists) = on != 0;
        } else if (key == "forward") {
            if (!Floats(in, f, 3))
                return fail("forward needs three numbers");
            out.forwardCenterValid = true;
            out.forwardCenter = {f[0], f[1], f[2]};
        } else if (key == "mesh") {
            // Meshes don't nest; an open one needs its end line first.
            if (mesh != nullptr)
                return fail("mesh inside a mesh");
            out.meshes.emplace_back();
            mesh = &out.meshes.back();
        } else if (key == "group") {
            if (mesh == nullptr || group != nullptr)
                return fail("group outside a mesh");
            mesh->groups.emplace_back();
            group = &mesh->groups.back();
        } else if (key == "end") {
            // Closes the innermost block, so a mesh holding a group needs two end lines.
            if (group != nullptr)
                group = nullptr;
            else if (mesh != nullptr)
                mesh = nullptr;
            else
                return fail("end without a mesh or group");
        } else if (key == "transform") {
            if (mesh == nullptr || group != nullptr || !Floats(in, f, 12))
                return fail("transform needs twelve numbers inside a mesh");
            for (int i = 0; i < 12; ++i)
                mesh->transform[i] = f[i];
        } else if (key == "box") {
            if (mesh == nullptr || group != nullptr || !Floats(in, f, 6))
                return fail("box needs six numbers inside a mesh");
            // Turns off the computed box, so the writer uses these corners as they are.
            mesh->autoBox = false;
            mesh->boxMin = {f[0], f[1], f[2]};
            mesh->boxMax = {f[3], f[4], f[5]};
        } else if (group == nullptr) {
            // The keywords tested after this point belong to a group, so those branches can use
            // the pointer without checking it.
            return fail("unknown or misplaced keyword \"" + key + "\"");
        } else if (key == "texture") {
            in >> group->texture;
        } else if (key == "color") {
            std::string c;
            if (!(in >> c))
                return fail("color needs a value");
            // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so 0xFF sets
            // the lowest byte, which is red.
            group->color = static_cast<std::uint32_t>(std::strtoul(c.c_str(), nullptr, 0));
        } else if (key == "lit" || key == "reference") {
            int on = 0;
            if (!(in >> on))
                return fail(key + " needs 0 or 1");
            (key == "lit" ? group->lit : group->referenceVertices) = on != 0;
        } else if (key == "v") {
            if (!Floats(in, f, 3))
                return fail("v needs a position");
            group->positions.push_back({f[0], f[1], f[2]});
            Vec3 n;
            std::array<float, 2> uv = {0, 0};
            // The normal is optional, and texture coordinates are read only after a full normal.
            // Three numbers give a bare position, six add the normal and eight add both; an
            // incomplete set is ignored and stays zero.
            if (Floats(in, f, 3)) {
                n = {f[0], f[1], f[2]};
                if (Floats(in, f, 2))
                    uv = {f[0], f[1]};
            }
            // Added for every vertex, even when zero, to keep the three arrays the same length.
            group->normals.push_back(n);
            group->uvs.push_back(uv);
        } else if (key == "t") {
            // Read as int so that negative or too large indices are refused instead of wrapping.
            // They are not compared with the group's vertex count.
            int a, b, c;
            if (!(in >> a >> b >> c) || a < 0 || b < 0 || c < 0 || a > 0xFFFF || b > 0xFFFF ||
                c > 0xFFFF)
                return fail("t needs three vertex indices");
            group->triangles.push_back({static_cast<std::uint16_t>(a),
                                        static_cast<std::uint16_t>(b),
                                        static_cast<std::uint16_t>(c), 0});
        } else {
            return fail("unknown keyword \"" + key + "\"");
        }
    }
    // Reported with the number of the last line read.
    if (group != nullptr || mesh != nullptr)
        return fail("missing end");
    return true;
}

} // namespace tools
