/*
 * Builds a 2-D affine transform in place, each new step taking effect after those already held,
 * and maps points through the result.
 */
#include "engine/core/matrix2d.h"

#include <cmath>

void GMatrix2D::Scale(float a, float b) {
    // The translation row is scaled too: a translation of (10, 0) with a = 2 becomes (20, 0).
    for (auto& row : m) {
        row[0] *= a;
        row[1] *= b;
    }
}

void GMatrix2D::Rotate(float angle) {
    if (angle == 0.0f)
        return;
    GMatrix2D r;
    const float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    Multiply(r);
}

void GMatrix2D::Multiply(const GMatrix2D& o) {
    for (int r = 0; r < 3; ++r) {
        const float x = m[r][0], y = m[r][1];
        // Stands for the unstored third column (0, 0, 1), so only the translation row picks up o's
        // translation.
        const float t = r == 2 ? 1.0f : 0.0f;
        m[r][0] = x * o.m[0][0] + y * o.m[1][0] + t * o.m[2][0];
        m[r][1] = x * o.m[0][1] + y * o.m[1][1] + t * o.m[2][1];
    }
}

void GMatrix2D::TransformPoints(GFloatPoint* out, const GFloatPoint* in, int count) const {
    for (int i = 0; i < count; ++i) {
        const float x = in[i].x, y = in[i].y;
        out[i] =
            GFloatPoint(x * m[0][0] + y * m[1][0] + m[2][0], x * m[0][1] + y * m[1][1] + m[2][1]);
    }
}
