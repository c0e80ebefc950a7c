// mkact: writes a ".act" model action that places a model, turns it about the vertical axis
// and lifts it up and down, one transform record per mesh and frame.
//   mkact <description.action> <out.act>
//
// The description, one statement a line ("#" starts a comment):
//   model NAME          the model the action moves (required)
//   meshes N            meshes of the model (default 1)
//   frames N            frames of the action (default 2, at most 10000)
//   at X Y Z            where the model stands
//   turn DEGREES        the turn over the whole action
//   sway DEGREES        a turn out and back: this far by the middle frame, none at the last
//   bob HEIGHT          the height of one rise and fall over the whole action
//   stride DISTANCE     how far every mesh moves a frame the way a figure at rest faces (-z)
//   nod DEGREES HEIGHT  a tilt back (positive: the face rises) or forward about the level HEIGHT
//   over the
//                       whole action; a head nodding on its neck
//   only MESH           the turn and sway move that mesh alone (a head turning on a still
//                       figure); the others keep the first frame's place
#include "tools/model_tools/act_writer.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Motion {
    std::string model;
    int meshes = 1, frames = 2;
    int only = -1;
    float x = 0, y = 0, z = 0, turn = 0, sway = 0, bob = 0, stride = 0, nod = 0, neck = 0;
};

bool Parse(const std::string& text, Motion& m, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string keyword;
        if (!(words >> keyword))
            continue;
        bool ok = true;
        if (keyword == "model")
            ok = static_cast<bool>(words >> m.model) && m.model.size() < 32;
        else if (keyword == "meshes")
            ok = (words >> m.meshes) && m.meshes >= 1 && m.meshes <= 256;
        else if (keyword == "frames")
            ok = (words >> m.frames) && m.frames >= 1 && m.frames <= 10000;
        else if (keyword == "at")
            ok = static_cast<bool>(words >> m.x >> m.y >> m.z);
        else if (keyword == "turn")
            ok = static_cast<bool>(words >> m.turn);
        else if (keyword == "sway")
            ok = (words >> m.sway) && std::isfinite(m.sway);
        else if (keyword == "bob")
            ok = static_cast<bool>(words >> m.bob);
        else if (keyword == "nod")
            ok = (words >> m.nod >> m.neck) && std::isfinite(m.nod) && std::isfinite(m.neck);
        else if (keyword == "only")
            ok = (words >> m.only) && m.only >= 0 && m.only <= 255;
        else if (keyword == "stride")
            ok = (words >> m.stride) && std::isfinite(m.stride);
        else
            ok = false;
        if (!ok) {
            error = "line " + std::to_string(number) + ": bad \"" + keyword + "\"";
            return false;
        }
    }
    if (m.model.empty())
        error = "no \"model\"";
    else if (m.only >= m.meshes)
        error = "\"only\" names mesh " + std::to_string(m.only) + " of " + std::to_string(m.meshes);
    return error.empty();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkact <description.action> <out.act>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Motion m;
    std::string error;
    if (!in || !Parse(text.str(), m, error)) {
        std::fprintf(stderr, "mkact: %s: %s\n", argv[1], in ? error.c_str() : "cannot open");
        return 1;
    }
    tools::ActionDesc action;
    action.modelName = m.model;
    action.meshCount = static_cast<std::uint32_t>(m.meshes);
    constexpr float kPi = 3.14159265f;
    for (int f = 0; f < m.frames; ++f) {
        const float along = static_cast<float>(f) / static_cast<float>(m.frames);
        // The sway's last frame is the first's pose, so a figure ends as it began.
        const float out =
            m.frames > 1 ? std::sin(kPi * static_cast<float>(f) / static_cast<float>(m.frames - 1))
                         : 0.0f;
        const float angle = (m.turn * along + m.sway * out) * kPi / 180.0f;
        const float c = std::cos(angle), s = std::sin(angle);
        // The tilt about the x axis through the neck, after the turn: rows of the turn times the
        // tilt's rows (1 0 0, 0 cn sn, 0 -sn cn), the neck's point kept where it is.
        const float tilt = m.nod * along * kPi / 180.0f;
        const float cn = std::cos(tilt), sn = std::sin(tilt);
        const float lift = m.bob * 0.5f * (1.0f - std::cos(2.0f * kPi * along));
        const float ahead = -m.stride * static_cast<float>(f);
        std::vector<tools::ActMeshBlock> blocks;
        for (int mesh = 0; mesh < m.meshes; ++mesh) {
            tools::ActMeshBlock block;
            block.tag = static_cast<std::uint16_t>(mesh);
            const bool turns = m.only < 0 || m.only == mesh;
            const float mc = turns ? c : 1.0f, ms = turns ? s : 0.0f;
            const float tc = turns ? cn : 1.0f, ts = turns ? sn : 0.0f;
            block.records.push_back(tools::TransformRecord(
                {mc, ms * ts, -ms * tc, 0, tc, ts, ms, -mc * ts, mc * tc, m.x,
                 m.y + lift + m.neck * (1.0f - tc), m.z + ahead - m.neck * ts}));
            blocks.push_back(std::move(block));
        }
        action.frames.push_back(std::move(blocks));
    }
    const std::string bytes = tools::WriteActFile(action);
    std::ofstream out(argv[2], std::ios::binary);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "mkact: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
