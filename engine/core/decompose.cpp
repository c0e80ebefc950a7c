// Polar decomposition after Shoemake: Higham's scaled Newton iteration for the orthogonal
// factor, Jacobi rotations for the stretch, and the snuggle step that picks the axis
// permutation bringing the stretch rotation nearest the identity.
#include "engine/core/decompose.h"

#include "engine/core/matrix.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

struct Mat3 {
    float a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

constexpr float kTolerance = 1e-6f;
// The iteration converges quadratically, in a handful of rounds for any sane matrix.
constexpr int kMaxPolarRounds = 100;
constexpr int kMaxJacobiSweeps = 20;
constexpr double kSqrtHalf = 0.7071067811865476;

Mat3 Transpose(const Mat3& m) {
    Mat3 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.a[i][j] = m.a[j][i];
    return t;
}

Mat3 Product(const Mat3& x, const Mat3& y) {
    Mat3 p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.a[i][j] = x.a[i][0] * y.a[0][j] + x.a[i][1] * y.a[1][j] + x.a[i][2] * y.a[2][j];
    return p;
}

// Largest absolute row sum (columns == false) or column sum (columns == true).
float Norm(const Mat3& m, bool columns) {
    float best = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float sum = columns ? std::fabs(m.a[0][i]) + std::fabs(m.a[1][i]) + std::fabs(m.a[2][i])
                            : std::fabs(m.a[i][0]) + std::fabs(m.a[i][1]) + std::fabs(m.a[i][2]);
        if (best < sum)
            best = sum;
    }
    return best;
}
float NormInf(const Mat3& m) {
    return Norm(m, false);
}
float NormOne(const Mat3& m) {
    return Norm(m, true);
}

void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Mat3 AdjointTranspose(const Mat3& m) {
    Mat3 r;
    Cross(m.a[1], m.a[2], r.a[0]);
    Cross(m.a[2], m.a[0], r.a[1]);
    Cross(m.a[0], m.a[1], r.a[2]);
    return r;
}

// Column holding the element of largest magnitude, -1 for a zero matrix.
int FindMaxColumn(const Mat3& m) {
    float best = 0.0f;
    int col = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(m.a[i][j]) > best) {
                best = std::fabs(m.a[i][j]);
                col = j;
            }
    return col;
}

// Householder vector u that reflects v onto the z axis.
void MakeReflector(const float* v, float* u) {
    float s = std::sqrt(Dot(v, v));
    u[0] = v[0];
    u[1] = v[1];
    u[2] = v[2] + (v[2] < 0.0f ? -s : s);
    s = std::sqrt(2.0f / Dot(u, u));
    u[0] *= s;
    u[1] *= s;
    u[2] *= s;
}

void ReflectColumns(Mat3& m, const float* u) {
    for (int i = 0; i < 3; ++i) {
        float s = u[0] * m.a[0][i] + u[1] * m.a[1][i] + u[2] * m.a[2][i];
        for (int j = 0; j < 3; ++j)
            m.a[j][i] -= u[j] * s;
    }
}

void ReflectRows(Mat3& m, const float* u) {
    for (int i = 0; i < 3; ++i) {
        float s = Dot(u, m.a[i]);
        for (int j = 0; j < 3; ++j)
            m.a[i][j] -= u[j] * s;
    }
}

// Orthogonal factor of a matrix of rank 1 (or the identity for rank 0).
Mat3 DoRank1(Mat3 m) {
    Mat3 q;
    int col = FindMaxColumn(m);
    if (col < 0)
        return q;
    float v1[3] = {m.a[0][col], m.a[1][col], m.a[2][col]};
    MakeReflector(v1, v1);
    ReflectColumns(m, v1);
    float v2[3] = {m.a[2][0], m.a[2][1], m.a[2][2]};
    MakeReflector(v2, v2);
    ReflectRows(m, v2);
    if (m.a[2][2] < 0.0f)
        q.a[2][2] = -1.0f;
    ReflectColumns(q, v1);
    ReflectRows(q, v2);
    return q;
}

// Orthogonal factor of a matrix of rank 2 (falls back on rank 1).
Mat3 DoRank2(Mat3 m, const Mat3& madjT) {
    int col = FindMaxColumn(madjT);
    if (col < 0)
        return DoRank1(m);
    float v1[3] = {madjT.a[0][col], madjT.a[1][col], madjT.a[2][col]};
    MakeReflector(v1, v1);
    ReflectColumns(m, v1);
    float v2[3];
    Cross(m.a[0], m.a[1], v2);
    MakeReflector(v2, v2);
    ReflectRows(m, v2);
    const float w = m.a[0][0], x = m.a[0][1], y = m.a[1][0], z = m.a[1][1];
    Mat3 q;
    float c, s;
    if (w * z > x * y) {
        c = z + w;
        s = y - x;
        float d = std::sqrt(c * c + s * s);
        c /= d;
        s /= d;
        q.a[0][0] = q.a[1][1] = c;
        q.a[1][0] = s;
        q.a[0][1] = -s;
    } else {
        c = z - w;
        s = y + x;
        float d = std::sqrt(c * c + s * s);
        c /= d;
        s /= d;
        q.a[1][1] = c;
        q.a[0][0] = -c;
        q.a[0][1] = q.a[1][0] = s;
    }
    ReflectColumns(q, v1);
    ReflectRows(q, v2);
    return q;
}

// M = Q S with Q orthogonal and S symmetric positive semi-definite; returns det(M).
float PolarDecompose(const Mat3& m, Mat3& qOut, Mat3& sOut) {
    Mat3 mk = Transpose(m);
    float mOne = NormOne(mk), mInf = NormInf(mk);
    float det = 0.0f;
    for (int round = 0; round < kMaxPolarRounds; ++round) {
        Mat3 madjTk = AdjointTranspose(mk);
        det = Dot(mk.a[0], madjTk.a[0]);
        if (det == 0.0f) {
            mk = DoRank2(mk, madjTk);
            break;
        }
        float madjTOne = NormOne(madjTk), madjTInf = NormInf(madjTk);
        float gamma = std::sqrt(std::sqrt((madjTOne * madjTInf) / (mOne * mInf)) / std::fabs(det));
        float g1 = gamma * 0.5f, g2 = 0.5f / (gamma * det);
        Mat3 ek = mk;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                mk.a[i][j] = g1 * mk.a[i][j] + g2 * madjTk.a[i][j];
                ek.a[i][j] -= mk.a[i][j];
            }
        float eOne = NormOne(ek);
        mOne = NormOne(mk);
        mInf = NormInf(mk);
        if (!(eOne > mOne * kTolerance))
            break;
    }
    qOut = Transpose(mk);
    sOut = Product(mk, m);
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            sOut.a[i][j] = sOut.a[j][i] = 0.5f * (sOut.a[i][j] + sOut.a[j][i]);
    return det;
}

// S = U K U^T for symmetric S by cyclic Jacobi rotations; returns the diagonal of K.
GQuat SpectralDecompose(const Mat3& s, Mat3& u) {
    static const int next[3] = {1, 2, 0};
    u = Mat3();
    double diag[3] = {s.a[0][0], s.a[1][1], s.a[2][2]};
    // Off-diagonal entries indexed by the omitted index.
    double off[3] = {s.a[1][2], s.a[2][0], s.a[0][1]};
    for (int sweep = 0; sweep < kMaxJacobiSweeps; ++sweep) {
        double sum = std::fabs(off[0]) + std::fabs(off[1]) + std::fabs(off[2]);
        if (sum == 0.0)
            break;
        for (int i = 2; i >= 0; --i) {
            const int p = next[i], q = next[p];
            const double absOff = std::fabs(off[i]);
            if (!(absOff > 0.0))
                continue;
            const double g = 100.0 * absOff;
            const double h = diag[q] - diag[p];
            const double absH = std::fabs(h);
            double t;
            if (absH + g == absH) {
                t = off[i] / h;
            } else {
                double theta = 0.5 * h / off[i];
                t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                if (theta < 0.0)
                    t = -t;
            }
            const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
            const double tau = sn / (c + 1.0);
            const double ta = t * off[i];
            off[i] = 0.0;
            diag[p] -= ta;
            diag[q] += ta;
            const double offQ = off[q];
            off[q] -= sn * (off[p] + tau * off[q]);
            off[p] += sn * (offQ - tau * off[p]);
            for (int j = 2; j >= 0; --j) {
                const double a = u.a[j][p], b = u.a[j][q];
                u.a[j][p] = static_cast<float>(u.a[j][p] - sn * (b + tau * a));
                u.a[j][q] = static_cast<float>(u.a[j][q] + sn * (a - tau * b));
            }
        }
    }
    return GQuat(static_cast<float>(diag[0]), static_cast<float>(diag[1]),
                 static_cast<float>(diag[2]), 1.0f);
}

GQuat Mul(const GQuat& a, const GQuat& b) {
    GQuat r;
    QuatMultiply(r, a, b);
    return r;
}

void Swap(float* a, int i, int j) {
    std::swap(a[i], a[j]);
}

// Rotates a[0..2] one place: up moves a[1] to a[0], otherwise a[0] to a[1].
void Cycle(float* a, bool up) {
    if (up) {
        float t = a[0];
        a[0] = a[1];
        a[1] = a[2];
        a[2] = t;
    } else {
        float t = a[2];
        a[2] = a[1];
        a[1] = a[0];
        a[0] = t;
    }
}

// Of the 24 rotations that permute the axes with sign changes, the one p that brings
// q (x) p nearest the identity; k is permuted to match.
GQuat Snuggle(GQuat q, GQuat& k) {
    const float h = static_cast<float>(kSqrtHalf);
    float ka[3] = {k.x, k.y, k.z};
    int turn = -1;
    if (ka[0] == ka[1])
        turn = ka[0] == ka[2] ? 3 : 2;
    else if (ka[0] == ka[2])
        turn = 1;
    else if (ka[1] == ka[2])
        turn = 0;

    GQuat p;
    if (turn >= 0) {
        // Two equal factors: any rotation about the odd axis is free, so the choice
        // reduces to one angle about z after turning that axis onto z.
        if (turn == 3)
            return QuatConjugate(q);
        static const GQuat qxtoz(0, h, 0, h), qytoz(h, 0, 0, h);
        static const GQuat qppmm(0.5f, 0.5f, -0.5f, -0.5f), qpppp(0.5f, 0.5f, 0.5f, 0.5f);
        static const GQuat qmpmm(-0.5f, 0.5f, -0.5f, -0.5f), qpppm(0.5f, 0.5f, 0.5f, -0.5f);
        static const GQuat q0001(0, 0, 0, 1), q1000(1, 0, 0, 0);
        GQuat qtoz = q0001;
        if (turn == 0) {
            qtoz = qxtoz;
            q = Mul(q, qtoz);
            Swap(ka, 0, 2);
        } else if (turn == 1) {
            qtoz = qytoz;
            q = Mul(q, qtoz);
            Swap(ka, 1, 2);
        }
        q = QuatConjugate(q);
        double mag[3] = {static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w - 0.5,
                         static_cast<double>(q.x) * q.z - static_cast<double>(q.y) * q.w,
                         static_cast<double>(q.y) * q.z + static_cast<double>(q.x) * q.w};
        bool neg[3];
        for (int i = 0; i < 3; ++i) {
            neg[i] = mag[i] < 0.0;
            if (neg[i])
                mag[i] = -mag[i];
        }
        int win;
        if (mag[0] > mag[1])
            win = mag[0] > mag[2] ? 0 : 2;
        else
            win = mag[1] > mag[2] ? 1 : 2;
        switch (win) {
        case 0:
            p = neg[0] ? q1000 : q0001;
            break;
        case 1:
            p = neg[1] ? qppmm : qpppp;
            Cycle(ka, false);
            break;
        default:
            p = neg[2] ? qmpmm : qpppm;
            Cycle(ka, true);
            break;
        }
        GQuat qp = Mul(q, p);
        float t = static_cast<float>(std::sqrt(mag[win] + 0.5));
        p = Mul(p, GQuat(0.0f, 0.0f, -qp.z / t, qp.w / t));
        p = Mul(qtoz, QuatConjugate(p));
    } else {
        float qa[4] = {q.x, q.y, q.z, q.w};
        float pa[4] = {0, 0, 0, 0};
        bool neg[4];
        bool parity = false;
        for (int i = 0; i < 4; ++i) {
            neg[i] = qa[i] < 0.0f;
            if (neg[i])
                qa[i] = -qa[i];
            parity ^= neg[i];
        }
        // The two largest components, hi the larger.
        int lo = qa[0] > qa[1] ? 0 : 1;
        int hi = qa[2] > qa[3] ? 2 : 3;
        if (qa[lo] > qa[hi]) {
            if (qa[lo ^ 1] > qa[hi]) {
                hi = lo;
                lo ^= 1;
            } else {
                std::swap(hi, lo);
            }
        } else if (qa[hi ^ 1] > qa[lo]) {
            lo = hi ^ 1;
        }
        const double all = (qa[0] + qa[1] + qa[2] + qa[3]) * 0.5;
        const double two = (qa[hi] + qa[lo]) * kSqrtHalf;
        const double big = qa[hi];
        auto sgn = [&](int i, float v) { return neg[i] ? -v : v; };
        if (all > two) {
            if (all > big) {
                for (int i = 0; i < 4; ++i)
                    pa[i] = sgn(i, 0.5f);
                Cycle(ka, parity);
            } else {
                pa[hi] = sgn(hi, 1.0f);
            }
        } else if (two > big) {
            pa[hi] = sgn(hi, h);
            pa[lo] = sgn(lo, h);
            if (lo > hi)
                std::swap(hi, lo);
            if (hi == 3) {
                static const int nextAxis[3] = {1, 2, 0};
                hi = nextAxis[lo];
                lo = 3 - hi - lo;
            }
            Swap(ka, hi, lo);
        } else {
            pa[hi] = sgn(hi, 1.0f);
        }
        p = GQuat(-pa[0], -pa[1], -pa[2], pa[3]);
    }
    k = GQuat(ka[0], ka[1], ka[2], k.w);
    return p;
}

bool IsFinite(const GMatrix& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

} // namespace

bool DecomposeAffine(const GMatrix& in, GAffineParts& out) {
    out = GAffineParts();
    // NaN or infinity never lets the iteration settle, and no part of it would mean anything.
    if (!IsFinite(in))
        return false;
    GMatrix copy = in;
    copy.SwapYZ();
    // Column-vector form: A(i, j) = copy(j, i), translation in the last column.
    Mat3 a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a.a[i][j] = copy.m[j][i];
    out.t = GQuat(copy.m[3][0], copy.m[3][1], copy.m[3][2], 0.0f);

    Mat3 q, s, u;
    float det = PolarDecompose(a, q, s);
    if (det < 0.0f) {
        for (auto& row : q.a)
            for (float& v : row)
                v = -v;
        out.f = -1.0f;
    } else {
        out.f = 1.0f;
    }
    out.q = QuatFromMatrix(q.a);
    out.k = SpectralDecompose(s, u);
    // The matrix reader gives quaternions of the transpose, which q and u keep; the snuggle
    // step reasons about the quaternion of U itself, so it runs on the conjugate.
    const GQuat uColumn = QuatConjugate(QuatFromMatrix(u.a));
    const GQuat p = Snuggle(uColumn, out.k);
    out.u = QuatConjugate(Mul(uColumn, p));
    // Finite input can still overflow single precision on the way (a determinant of
    // elements near 1e20); such parts are refused like non-finite input.
    for (const GQuat& v : {out.q, out.u, out.k}) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) ||
            !std::isfinite(v.w)) {
            out = GAffineParts();
            return false;
        }
    }
    return true;
}

bool DecomposeMatrix(const GMatrix& m, GTransformParts& out) {
    out = GTransformParts();
    GAffineParts parts;
    if (!DecomposeAffine(m, parts))
        return false;
    out.scale = GVector3(parts.k.x, parts.k.y, parts.k.z);
    out.rotation = parts.q;
    out.translation = GVector3(parts.t.x, parts.t.y, parts.t.z);
    out.sign = parts.f;
    return true;
}

void ComposeMatrix(const GTransformParts& parts, GMatrix& out) {
    GMatrix r;
    QuatToMatrix(parts.rotation, r);
    for (int row = 0; row < 3; ++row) {
        const float f = parts.scale[row] * parts.sign;
        for (int c = 0; c < 3; ++c)
            out.m[row][c] = f * r.m[row][c];
    }
    out.SetRow(3, parts.translation);
    out.SwapYZ();
}

void InvertAffineParts(const GAffineParts& parts, GAffineParts& inverse) {
    // The formulas below work on quaternions whose matrices act on column vectors; the
    // decomposition stores the conjugates (its matrix reader returns the transpose's), so
    // q and u are conjugated on the way in and out.
    const GQuat q = QuatConjugate(parts.q);
    const GQuat u = QuatConjugate(parts.u);
    GAffineParts inv;
    inv.f = parts.f;
    GQuat invQ = QuatConjugate(q);
    GQuat invU = Mul(q, u);
    auto reciprocal = [](float v) { return v == 0.0f ? 0.0f : 1.0f / v; };
    inv.k = GQuat(reciprocal(parts.k.x), reciprocal(parts.k.y), reciprocal(parts.k.z), parts.k.w);
    GQuat t(-parts.t.x, -parts.t.y, -parts.t.z, 0.0f);
    t = Mul(QuatConjugate(invU), Mul(t, invU));
    t = GQuat(inv.k.x * t.x, inv.k.y * t.y, inv.k.z * t.z, 0.0f);
    GQuat p = Mul(invQ, invU);
    t = Mul(p, Mul(t, QuatConjugate(p)));
    inv.t = inv.f > 0.0f ? t : GQuat(-t.x, -t.y, -t.z, 0.0f);
    inv.q = QuatConjugate(invQ);
    inv.u = QuatConjugate(invU);
    inverse = inv;
}

bool GTransformParts::FromMatrix(const GMatrix& m) {
    return DecomposeMatrix(m, *this);
}

void GTransformParts::ToMatrix(GMatrix& out) const {
    ComposeMatrix(*this, out);
}

void GTransformParts::Interpolate(float t, const GTransformParts& o, GTransformParts& out) const {
    QuatSlerp(rotation, t, o.rotation, out.rotation);
    out.scale = scale * (1.0f - t) + o.scale * t;
    out.translation = translation * (1.0f - t) + o.translation * t;
    out.sign = t < 0.5f ? sign : o.sign;
}

void GTransformParts::InterpolateToMatrix(float t, const GTransformParts& other,
                                          GMatrix& out) const {
    GTransformParts mid;
    Interpolate(t, other, mid);
    ComposeMatrix(mid, out);
}

void GTransformParts::InterpolateTowardMatrix(float t, const GMatrix& target, GMatrix& out) const {
    GTransformParts other;
    DecomposeMatrix(target, other);
    InterpolateToMatrix(t, other, out);
}
