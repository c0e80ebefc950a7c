/*
 * Implements the affine row-vector transform: building, applying, inverting and taking apart.
 * Translate, Scale and the rotations change the matrix in place, each acting after what it already
 * holds, so the order of calls matters. The rotations and Multiply share PostMultiply3x3, which
 * also turns the translation row. The angle readers and Interpolate rely on DecomposeMatrix where
 * scale has to be separated from rotation.
 */
#include "engine/core/matrix.h"

#include "engine/core/decompose.h"
#include "engine/core/math_constants.h"
#include "engine/core/quaternion.h"

#include <cmath>
#include <cstring>
#include <utility>

void GMatrix::SetRow(int r, const GVector3& v) {
    m[r][0] = v.x;
    m[r][1] = v.y;
    m[r][2] = v.z;
}

void GMatrix::Translate(const GVector3& v) {
    m[3][0] += v.x;
    m[3][1] += v.y;
    m[3][2] += v.z;
}

void GMatrix::Scale(float sx, float sy, float sz) {
    for (auto& row : m) {
        row[0] *= sx;
        row[1] *= sy;
        row[2] *= sz;
    }
}

// Exchanges two columns in all four rows, the translation included. This flips the sign of the
// determinant, so a right-handed set of axes becomes left-handed.
void GMatrix::SwapYZ() {
    for (auto& row : m)
        std::swap(row[1], row[2]);
}

void GMatrix::PostMultiply3x3(const float r[3][3]) {
    for (auto& row : m) {
        // The row is copied first because the loop overwrites it while still needing all three old
        // values. Row 3 takes part too, so a rotation swings the position about the origin rather
        // than turning the object on the spot.
        float x = row[0], y = row[1], z = row[2];
        for (int c = 0; c < 3; ++c)
            row[c] = x * r[0][c] + y * r[1][c] + z * r[2][c];
    }
}

void GMatrix::RotateX(float a) {
    if (a == 0.0f)
        return;
    float c = std::cos(a), s = std::sin(a);
    // For row vectors, a quarter turn takes +y to +z.
    const float r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    PostMultiply3x3(r);
}

void GMatrix::RotateY(float a) {
    if (a == 0.0f)
        return;
    float c = std::cos(a), s = std::sin(a);
    // A quarter turn takes +z to +x, which is why the signs sit opposite to those in the other
    // two.
    const float r[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    PostMultiply3x3(r);
}

void GMatrix::RotateZ(float a) {
    if (a == 0.0f)
        return;
    float c = std::cos(a), s = std::sin(a);
    // A quarter turn takes +x to +y.
    const float r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    PostMultiply3x3(r);
}

// The axis must have unit length, as it is not normalised here; another length would bring in
// scale and skew. With u = (0, 0, 1) the matrix equals that of RotateZ.
void GMatrix::RotateAxis(const GVector3& u, float a) {
    if (a == 0.0f)
        return;
    float c = std::cos(a), s = std::sin(a), k = 1.0f - c;
    const float r[3][3] = {
        {u.x * u.x * k + c, u.x * u.y * k + s * u.z, u.x * u.z * k - s * u.y},
        {u.x * u.y * k - s * u.z, u.y * u.y * k + c, u.y * u.z * k + s * u.x},
        {u.x * u.z * k + s * u.y, u.y * u.z * k - s * u.x, u.z * u.z * k + c},
    };
    PostMultiply3x3(r);
}

void GMatrix::Multiply(const GMatrix& o) {
    const float r[3][3] = {{o.m[0][0], o.m[0][1], o.m[0][2]},
                           {o.m[1][0], o.m[1][1], o.m[1][2]},
                           {o.m[2][0], o.m[2][1], o.m[2][2]}};
    PostMultiply3x3(r);
    // Added after the turn: a position of (1, 0, 0) multiplied by a quarter turn about z with
    // translation (5, 0, 0) ends at (5, 1, 0).
    Translate(o.GetRow(3));
}

GVector3 GMatrix::TransformPoint(const GVector3& p) const {
    return GVector3(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                    p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                    p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
}

// Leaves out the translation row. The result keeps any scale in the matrix, so a unit direction
// may not stay unit.
GVector3 GMatrix::TransformDirection(const GVector3& d) const {
    return GVector3(d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
                    d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
                    d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]);
}

void GMatrix::TransformPoints(GVector3* out, const void* in, int count,
                              std::size_t inputStride) const {
    // The elements are copied first: out is float storage, so the compiler would otherwise
    // reload the matrix after every store.
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    const float m30 = m[3][0], m31 = m[3][1], m32 = m[3][2];
    // Vertex records have any layout and alignment, so the input is read by bytes; each
    // point is read whole before its output is written, which makes in-place use safe.
    const auto* src = static_cast<const unsigned char*>(in);
    for (int i = 0; i < count; ++i, src += inputStride) {
        float p[3];
        std::memcpy(p, src, sizeof p);
        out[i] = GVector3(p[0] * m00 + p[1] * m10 + p[2] * m20 + m30,
                          p[0] * m01 + p[1] * m11 + p[2] * m21 + m31,
                          p[0] * m02 + p[1] * m12 + p[2] * m22 + m32);
    }
}

// The signed volume spanned by the three axes: negative for a mirrored matrix, 0 when the axes lie
// in one plane.
float GMatrix::Determinant3x3() const {
    return DotProduct(GetRow(0), CrossProduct(GetRow(1), GetRow(2)));
}

bool GMatrix::Invert() {
    double a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = m[r][c];
    double cof[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Wrapping the indices round builds the cofactor's sign in, so no separate alternating
            // sign is needed: r = 0, c = 1 gives a12 * a20 - a10 * a22.
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
        }
    }
    double det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
    if (det == 0.0 || !std::isfinite(det))
        return false;
    // The inverse is the transposed cofactor matrix over the determinant.
    double inv[4][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv[r][c] = cof[c][r] / det;
    // The inverse must undo the translation first, so its row 3 is the old translation, negated
    // and passed through the inverted 3x3.
    for (int c = 0; c < 3; ++c)
        inv[3][c] = -(m[3][0] * inv[0][c] + m[3][1] * inv[1][c] + m[3][2] * inv[2][c]);
    // Built apart from this matrix, because a value that is finite in double may overflow in
    // float; the early return then leaves the original untouched.
    GMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            result.m[r][c] = static_cast<float>(inv[r][c]);
            if (!std::isfinite(result.m[r][c]))
                return false;
        }
    }
    *this = result;
    return true;
}

bool GMatrix::IsNearlyEqual(const GMatrix& o) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(m[r][c] - o.m[r][c]) < kNearlyEqual))
                return false;
    return true;
}

void GMatrix::NormalizeAxes() {
    for (int r = 0; r < 3; ++r) {
        GVector3 v = GetRow(r);
        v.Normalize();
        SetRow(r, v);
    }
    // This second pass can change the row lengths again, so a skewed matrix does not end with
    // exactly unit rows. The translation is left alone.
    for (int c = 0; c < 3; ++c) {
        GVector3 v(m[0][c], m[1][c], m[2][c]);
        v.Normalize();
        m[0][c] = v.x;
        m[1][c] = v.y;
        m[2][c] = v.z;
    }
}

void GMatrix::GetEulerAngles(float& ax, float& ay, float& az) const {
    // Row 0 of Rx x Ry x Rz is (cos y cos z, cos y sin z, -sin y), so this length is |cos y| and
    // ay falls between -90 and 90 degrees.
    const float cy = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
    ay = std::atan2(-m[0][2], cy);
    if (cy > 1.9073486e-6f) {
        ax = std::atan2(m[1][2], m[2][2]);
        az = std::atan2(m[0][1], m[0][0]);
    } else {
        // With y at a quarter turn, the x and z turns share one axis and only their combination is
        // known. All of it goes to ax, and az is set to 0.
        ax = std::atan2(-m[2][1], m[1][1]);
        az = 0.0f;
    }
}

GMatrix GMatrix::WithoutScale() const {
    GTransformParts parts;
    if (!DecomposeMatrix(*this, parts))
        return *this;
    const GVector3& k = parts.scale;
    if (std::fabs(k.x - 1.0f) < 1e-6f && std::fabs(k.y - 1.0f) < 1e-6f &&
        std::fabs(k.z - 1.0f) < 1e-6f)
        return *this;
    // The factors measure the axis rows (a scale applied before the rotations), so each
    // row is divided by its own factor; dividing the columns would skew the angles
    // whenever the scale is not uniform.
    GMatrix copy = *this;
    for (int r = 0; r < 3; ++r) {
        float f = k[r];
        // An axis scaled to nothing has no direction to recover, and dividing by its factor would
        // produce NaN.
        if (f == 0.0f)
            continue;
        for (int c = 0; c < 3; ++c)
            copy.m[r][c] /= f;
    }
    return copy;
}

void GMatrix::GetEulerAnglesUnscaled(float& ax, float& ay, float& az) const {
    WithoutScale().GetEulerAngles(ax, ay, az);
}

// Reads the angles from the decomposed rotation by way of a quaternion, whereas
// GetEulerAnglesUnscaled only divides the rows by their scale.
void GMatrix::GetRotationEulerAngles(float& ax, float& ay, float& az) const {
    GTransformParts parts;
    DecomposeMatrix(*this, parts);
    GMatrix r;
    QuatToMatrix(parts.rotation, r);
    r.GetEulerAngles(ax, ay, az);
}

void GMatrix::GetXYAngles(float& ax, float& ay) const {
    GMatrix u = WithoutScale();
    // The same formula as the az = 0 case of GetEulerAngles, so ax is exact for a matrix made
    // without a z turn.
    ax = std::atan2(-u.m[2][1], u.m[1][1]);
    ay = std::atan2(-u.m[0][2], std::sqrt(u.m[0][0] * u.m[0][0] + u.m[0][1] * u.m[0][1]));
}

void GMatrix::BuildFromEuler(const GVector3& scale, const GVector3& angles,
                             const GVector3& translation) {
    Scale(scale.x, scale.y, scale.z);
    RotateX(angles.x);
    RotateY(angles.y);
    RotateZ(angles.z);
    // Overwrites row 3 instead of adding to it, so the scale and rotations above do not affect the
    // translation.
    SetRow(3, translation);
}

// Blending the parts keeps the axes from collapsing: averaging the elements of the identity and a
// half turn about z would give zero x and y axes. Both inputs are decomposed before out is
// written, so out may be either of them.
void GMatrix::Interpolate(float t, const GMatrix& other, GMatrix& out) const {
    GTransformParts a, b, mid;
    DecomposeMatrix(*this, a);
    DecomposeMatrix(other, b);
    a.Interpolate(t, b, mid);
    ComposeMatrix(mid, out);
}

void GMatrix::GetRotation(GQuat& out) const {
    GTransformParts parts;
    DecomposeMatrix(*this, parts);
    out = parts.rotation;
}
