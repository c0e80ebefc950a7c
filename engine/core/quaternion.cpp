/*
 * Builds rotation quaternions from matrices and angles, multiplies and blends them, and writes
 * them out as matrices. The two matrix conversions use opposite conventions, so a rotation matrix
 * read in and written back comes out transposed. Of the functions that build a quaternion, the
 * matrix conversion alone normalizes its result; after a chain of products the caller does that
 * with QuatNormalize.
 */
#include "engine/core/quaternion.h"

#include "engine/core/matrix.h"

#include <cmath>

void QuatMultiply(GQuat& out, const GQuat& p, const GQuat& q) {
    // Built in a local, so out may be the same object as p or q.
    GQuat r;
    r.x = p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y;
    r.y = p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x;
    r.z = p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w;
    r.w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
    out = r;
}

void QuatNormalize(GQuat& q) {
    float len2 = QuatDot(q, q);
    // A zero quaternion has no direction, so it stays zero instead of causing a division by zero.
    if (std::fabs(len2 - 1.0f) < 1e-6f || len2 == 0.0f)
        return;
    float s = std::sqrt(1.0f / len2);
    q = GQuat(q.x * s, q.y * s, q.z * s, q.w * s);
}

void QuatToMatrix(const GQuat& q, GMatrix& out) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out.SetRow(0, GVector3(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)));
    out.SetRow(1, GVector3(2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)));
    out.SetRow(2, GVector3(2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)));
}

GQuat QuatFromMatrix(const float m[3][3]) {
    float q[4];
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace >= 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q[3] = s * 0.5f;
        float h = 0.5f / s;
        q[0] = (m[1][2] - m[2][1]) * h;
        q[1] = (m[2][0] - m[0][2]) * h;
        q[2] = (m[0][1] - m[1][0]) * h;
    } else {
        // With a negative trace w may be near zero, so the largest component is solved first to
        // keep the divisor s large. A half turn about x, diagonal (1, -1, -1), picks i = 0 and
        // gives s = 2, q[0] = 1.
        int i = m[1][1] > m[0][0] ? 1 : 0;
        if (m[2][2] > m[i][i])
            i = 2;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
        q[i] = s * 0.5f;
        float h = 0.5f / s;
        q[j] = (m[j][i] + m[i][j]) * h;
        q[k] = (m[k][i] + m[i][k]) * h;
        q[3] = (m[j][k] - m[k][j]) * h;
    }
    GQuat r(q[0], q[1], q[2], q[3]);
    QuatNormalize(r);
    return r;
}

GQuat QuatFromMatrix(const GMatrix& m) {
    return QuatFromMatrix(m.m);
}

// Radians about x, y and z; equals the z turn times the y turn times the x turn in QuatMultiply's
// order.
GQuat QuatFromEuler(float a, float b, float c) {
    const float sa = std::sin(a * 0.5f), ca = std::cos(a * 0.5f);
    const float sb = std::sin(b * 0.5f), cb = std::cos(b * 0.5f);
    const float sc = std::sin(c * 0.5f), cc = std::cos(c * 0.5f);
    return GQuat(sa * cb * cc - ca * sb * sc, sa * cb * sc + ca * sb * cc,
                 ca * cb * sc - sa * sb * cc, sa * sb * sc + ca * cb * cc);
}

void QuatSlerp(const GQuat& q0, float t, const GQuat& q1in, GQuat& out) {
    GQuat q1 = q1in;
    float c = QuatDot(q0, q1);
    // q and -q are the same rotation, so flipping one end selects the shorter arc.
    if (c < 0.0f) {
        c = -c;
        q1 = GQuat(-q1.x, -q1.y, -q1.z, -q1.w);
    }
    float s0, s1;
    // Nearly equal ends would divide by a sine close to zero, so they blend linearly. This also
    // keeps a c rounded above 1 away from acos.
    if (1.0f - c >= 1e-6f) {
        const float theta = std::acos(c);
        const float sinTheta = std::sin(theta);
        s0 = std::sin((1.0f - t) * theta) / sinTheta;
        s1 = std::sin(t * theta) / sinTheta;
    } else {
        s0 = 1.0f - t;
        s1 = t;
    }
    out = GQuat(s0 * q0.x + s1 * q1.x, s0 * q0.y + s1 * q1.y, s0 * q0.z + s1 * q1.z,
                s0 * q0.w + s1 * q1.w);
}
