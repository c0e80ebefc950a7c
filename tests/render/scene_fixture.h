#pragma once
// The room scene of the scene tests: an open-topped box (floor and four walls, 512 x 256 x
// 512), a translucent glass pane, a colour-keyed fence and a raised piece of floor whose
// model is named "floor" in another case, compiled by the scene compiler.
#include "tools/scene_tools/bsp_writer.h"
#include "tools/scene_tools/scene_compiler.h"

#include <gtest/gtest.h>

#include <string>

inline const char* kRoomText = R"(# the test room
sky Left sky_left
sky Up sky_up
azimuth 30
ambient 0.3 0.3 0.35
light 256 200 256 0.9 0.85 0.7 600
light 440 120 80 0.5 0.5 0.6 300
face FLOOR checker 0
  v 0 0 0 0 0
  v 0 0 512 0 1
  v 512 0 512 1 1
  v 512 0 0 1 0
end
face WALL_S checker 0
  v 0 0 0 0 1
  v 512 0 0 1 1
  v 512 256 0 1 0
  v 0 256 0 0 0
end
face WALL_N checker 0
  v 0 0 512 0 1
  v 0 256 512 0 0
  v 512 256 512 1 0
  v 512 0 512 1 1
end
face WALL_W checker 0
  v 0 0 0 0 1
  v 0 256 0 0 0
  v 0 256 512 1 0
  v 0 0 512 1 1
end
face WALL_E checker 0
  v 512 0 0 0 1
  v 512 0 512 1 1
  v 512 256 512 1 0
  v 512 256 0 0 0
end
face GLASS glass 64
  v 100 0 256 0 1
  v 100 128 256 0 0
  v 200 128 256 1 0
  v 200 0 256 1 1
end
face FENCE keyed 16
  v 300 0 384 0 1
  v 300 128 384 0 0
  v 400 128 384 1 0
  v 400 0 384 1 1
end
face floor checker 0    // the same model in another case
  v 10 10 10 0 0
  v 10 10 50 0 1
  v 50 10 50 1 1
  v 50 10 10 1 0
end
)";

inline render::BspData CompileRoom() {
    tools::SceneDesc desc;
    std::string error;
    EXPECT_TRUE(tools::ParseSceneText(kRoomText, "room.txt", desc, error)) << error;
    render::BspData bsp;
    EXPECT_TRUE(tools::CompileScene(desc, bsp, error)) << error;
    return bsp;
}
