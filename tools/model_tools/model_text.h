#pragma once
// A plain text description of a model, for writing ".mod" files by hand or from scripts.
//
//   version 1.09            (1.06 to 1.09, or any other for broken fixtures)
//   lod 150                 billboard 1        forward 0 1 0        smooth 1
//   facelists 0             (leave out the face-list block)
//   mesh
//     transform 1 0 0  0 1 0  0 0 1  0 0 0
//     box -1 -1 -1  1 1 1   (else computed from the positions)
//     group
//       texture checker     color 0xFFFFFF     lit 1     reference 1
//       v x y z [nx ny nz [u v]]
//       t a b c
//     end
//   end
//
// One keyword per line; "#" and "//" start comments.
#include "tools/model_tools/mod_writer.h"

#include <string>

namespace tools {

// False with a message "line N: what" on a malformed description.
bool ParseModelText(const std::string& text, ModelDesc& out, std::string& error);

} // namespace tools
