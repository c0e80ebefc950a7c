/*
 * Turns projected polygons into horizontal runs of visible pixels and then fills those runs from
 * an image. A frame goes through BeginScanFrame, AllocScanVertices and AddScanFace for each face,
 * ScanOut, and then DrawSurfaceSpans for the records that received faces. Vertices, faces, edges
 * and spans refer to each other by index, so a pool may move in memory as it grows without
 * breaking a link. ScanOut settles visibility but writes background pixels alone; colours and
 * depths of covered pixels wait for DrawFace.
 */
#include "engine/render/soft/span_converter.h"

#include "engine/core/float_to_int.h"
#include "engine/display/pixel_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render::soft {

namespace {

constexpr std::uint32_t kBackgroundKey = 0xFFFFFFFFu;
constexpr int kBackground = -1;
// Fixed-point positions stay far inside int so that steps never overflow.
constexpr double kFixedLimit = 1073741824.0;

// The tests are negated so that NaN, which fails every comparison, ends at the lower limit instead
// of reaching the cast, where it would be undefined. In 16.16 the limit of 2^30 is 16384 pixels.
int ToFixed(double v) {
    if (!(v > -kFixedLimit))
        return -static_cast<int>(kFixedLimit);
    if (!(v < kFixedLimit))
        return static_cast<int>(kFixedLimit);
    return static_cast<int>(v);
}

// Depths in 16.16 reach 2^32: they are kept in 64 bits.
std::int64_t ToFixed64(double v) {
    constexpr double kLimit = 1e15;
    if (!(v > -kLimit))
        return static_cast<std::int64_t>(-kLimit);
    if (!(v < kLimit))
        return static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(v);
}

// The sum is taken in double and clamped again, because an edge stepped over many rows could
// otherwise leave int: 2^30 + 2^30 stays at 2^30.
int AddFixed(int a, int b) {
    return ToFixed(static_cast<double>(a) + static_cast<double>(b));
}

// A texel position in 16.16, inside the image: beyond the edge reads the last row or column.
int ClampTexel(float v, int limit) {
    if (!(v > 0.0f))
        return 0;
    if (v >= static_cast<float>(limit))
        return limit;
    return static_cast<int>(v);
}

// The per-face interpolants: 1/z, u/z and v/z in image texels, and the projected depth.
struct Interp {
    float iz, u, v, depth;
};

} // namespace

GSpanConverter& SpanConverter() {
    static GSpanConverter converter;
    return converter;
}

void GSpanConverter::Reserve() {
    mVertices.reserve(kReserveVertices);
    mFaces.reserve(kReserveFaces);
    mEdges.reserve(kReserveEdges);
    mSpans.reserve(kReserveSpans);
}

// A pool whose capacity differs from the usual size is replaced by an empty one, so run this
// between frames, when no list or record is still followed into the pools.
void GSpanConverter::Trim() {
    const auto trim = [](auto& pool, std::size_t size) {
        if (pool.capacity() != size) {
            std::remove_reference_t<decltype(pool)>().swap(pool);
            pool.reserve(size);
        }
    };
    trim(mVertices, kReserveVertices);
    trim(mFaces, kReserveFaces);
    trim(mEdges, kReserveEdges);
    trim(mSpans, kReserveSpans);
}

void GSpanConverter::Free() {
    mVertices = {};
    mFaces = {};
    mEdges = {};
    mSpans = {};
    mEdgeStart = {};
    mFaceStart = {};
    mActive = {};
    mStack = {};
    mVertexPos = 0;
}

void GSpanConverter::BeginScanFrame(const GRect& view) {
    mView = view;
    // The per-row lists count from this row even after ScanOut narrows mView. Frame records are
    // not touched here: their owner must reset them, or an old faceHead would index the emptied
    // face pool.
    mRowBase = view.top;
    const int rows = std::max(0, view.bottom - view.top);
    mEdgeStart.assign(rows, -1);
    mFaceStart.assign(rows, -1);
    mVertices.clear();
    mVertexPos = 0;
    mFaces.clear();
    mEdges.clear();
    mSpans.clear();
    mActive.clear();
}

// The position does not move here, so a caller may ask for the worst case and then add fewer
// vertices. The next call can move the vector, so the returned pointer must not be kept past it.
GRenderVertex* GSpanConverter::AllocScanVertices(int count) {
    const std::size_t need = static_cast<std::size_t>(mVertexPos) + std::max(count, 0);
    if (mVertices.size() < need)
        mVertices.resize(need);
    mPeaks.vertices = std::max(mPeaks.vertices, need);
    return mVertices.data() + mVertexPos;
}

void GSpanConverter::AddScanFace(int count, GSurfaceFrameRecord* record, std::uint32_t key) {
    // A rejected count leaves the position where it was, and the next face overwrites these
    // vertices. Past this point they stay used, even if the face turns out to cover no row.
    if (count < 3 || static_cast<std::size_t>(mVertexPos + count) > mVertices.size())
        return;
    const int first = mVertexPos;
    mVertexPos += count;
    const int faceIndex = static_cast<int>(mFaces.size());
    const std::size_t edgesBefore = mEdges.size();
    int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    for (int i = 0; i < count; ++i) {
        const int a = first + i, b = first + (i + 1) % count;
        const GRenderVertex& va = mVertices[a];
        const GRenderVertex& vb = mVertices[b];
        // A row belongs to an edge when its centre, row + 0.5, lies between the ends: y 10.6 to
        // 14.2 gives 11 and 14, hence rows 11 to 13. Edges that meet in a vertex round it alike,
        // so one starts where the other stops.
        const int ra = TruncateToInt(va.y + 0.5f), rb = TruncateToInt(vb.y + 0.5f);
        if (ra == rb)
            continue;
        // Edges are kept top to bottom; one going up the screen bounds the face on the left.
        ScanEdge e;
        // This expects vertices in clockwise order on the screen, with y growing downwards. The
        // other winding swaps the sides, and ScanOut then skips the face because its right is not
        // beyond its left.
        e.isLeft = rb < ra;
        const GRenderVertex& upper = e.isLeft ? vb : va;
        const GRenderVertex& lower = e.isLeft ? va : vb;
        e.v0 = e.isLeft ? b : a;
        e.v1 = e.isLeft ? a : b;
        int start = std::min(ra, rb), end = std::max(ra, rb);
        const double slope =
            (static_cast<double>(lower.x) - upper.x) / (static_cast<double>(lower.y) - upper.y);
        e.step = ToFixed(slope * 65536.0);
        // Rows above the view are skipped by starting further down the edge.
        if (start < mView.top)
            start = mView.top;
        end = std::min(end, mView.bottom);
        if (start >= end)
            continue;
        // x is taken at the centre of the first visible row, not at the vertex. With an upper end
        // at (20, 10.25) and slope 2, row 10 starts at 20.5.
        e.x = ToFixed(((start + 0.5 - upper.y) * slope + upper.x) * 65536.0);
        e.firstRow = start;
        e.lastRow = end;
        e.face = faceIndex;
        top = std::min(top, start);
        bottom = std::max(bottom, end);
        mEdges.push_back(e);
    }
    if (mEdges.size() == edgesBefore)
        return;
    for (std::size_t i = edgesBefore; i < mEdges.size(); ++i) {
        ScanEdge& e = mEdges[i];
        int& head = mEdgeStart[e.firstRow - mRowBase];
        e.next = head;
        head = static_cast<int>(i);
    }
    ScanFace face;
    face.key = key;
    face.top = top;
    face.bottom = bottom;
    face.record = record;
    face.firstVertex = first;
    face.count = count;
    int& head = mFaceStart[top - mRowBase];
    face.next = head;
    head = faceIndex;
    mFaces.push_back(face);
    mPeaks.faces = std::max(mPeaks.faces, mFaces.size());
    mPeaks.edges = std::max(mPeaks.edges, mEdges.size());
}

void GSpanConverter::EmitSpan(const GSoftTarget& target, int face, int x0, int x1, int row) {
    // Pixel p is covered when its centre p + 0.5 is not left of x0 and is left of x1: 10.5 gives
    // 10, 10.75 gives 11. Both ends round alike, so neighbouring intervals neither overlap nor
    // leave a gap.
    const int a = std::max((x0 + 0x7FFF) >> 16, mView.left);
    const int b = std::min((x1 + 0x7FFF) >> 16, mView.right);
    if (b <= a)
        return;
    if (face == kBackground) {
        const auto count = static_cast<std::size_t>(b - a);
        Fill16(target.ColorRow(row) + a, 0, count);
        Fill16(target.DepthRow(row) + a, kDepthFar, count);
        return;
    }
    ScanFace& f = mFaces[face];
    // The first span links the face to its record, so a reset record whose faces are all hidden
    // keeps faceHead at -1.
    if (f.spanHead == -1 && f.record != nullptr) {
        f.nextOfRecord = f.record->faceHead;
        f.record->faceHead = face;
    }
    ScanSpan span;
    span.x = a;
    span.row = row;
    span.count = b - a;
    // The left edge is stored with the span because the face may move on to another edge further
    // down before anything is drawn.
    span.edge = f.leftEdge;
    span.next = f.spanHead;
    f.spanHead = static_cast<int>(mSpans.size());
    mSpans.push_back(span);
    mPeaks.spans = std::max(mPeaks.spans, mSpans.size());
}

void GSpanConverter::ScanOut(const GSoftTarget& target) {
    // Never write outside the buffers, whatever view the frame began with.
    GRect view;
    if (!target.IsValid() ||
        !view.IntersectOrEmpty(mView, GRect(0, 0, target.width, target.height)))
        return;
    mView = view;
    const int minX = view.left << 16, maxX = view.right << 16;
    const auto clampX = [&](int x) { return std::clamp(x, minX, maxX); };
    const auto keyOf = [&](int face) {
        return face == kBackground ? kBackgroundKey : mFaces[face].key;
    };
    const auto rightOf = [&](int face) {
        return face == kBackground ? maxX : clampX(mFaces[face].right);
    };
    mActive.clear();
    const int rows = static_cast<int>(mEdgeStart.size());
    for (int r = view.top; r < view.bottom; ++r) {
        const int index = r - mRowBase;
        if (index >= 0 && index < rows) {
            for (int e = mEdgeStart[index]; e != -1; e = mEdges[e].next) {
                const ScanEdge& edge = mEdges[e];
                ScanFace& f = mFaces[edge.face];
                // A new edge replaces the side's x and step, overriding the value advanced from
                // the row above. lastRow is not consulted, since the next edge down a convex side
                // starts on that row.
                if (edge.isLeft) {
                    f.left = edge.x;
                    f.leftStep = edge.step;
                    f.leftEdge = e;
                } else {
                    f.right = edge.x;
                    f.rightStep = edge.step;
                }
            }
            for (int f = mFaceStart[index]; f != -1; f = mFaces[f].next) {
                ScanFace& face = mFaces[f];
                // A face without one of its sides yet covers nothing until it gets it.
                if (face.leftEdge == -1)
                    face.left = face.right;
                mActive.push_back(f);
            }
        }
        // Keep the active faces sorted by left x (they move little from row to row).
        for (std::size_t i = 1; i < mActive.size(); ++i) {
            const int f = mActive[i];
            std::size_t j = i;
            while (j > 0 && mFaces[mActive[j - 1]].left > mFaces[f].left) {
                mActive[j] = mActive[j - 1];
                --j;
            }
            mActive[j] = f;
        }
        // Walk left to right with the covering faces stacked by key, the nearest on top.
        mStack.assign(1, kBackground);
        int cur = minX;
        // Emits the faces on top whose right edges come before x; the background at the
        // bottom of the stack reaches the view's right and is never taken off.
        const auto flushTo = [&](int x) {
            while (mStack.size() > 1 && rightOf(mStack.back()) <= x) {
                const int top = mStack.back();
                const int end = rightOf(top);
                if (end > cur) {
                    EmitSpan(target, top, cur, end, r);
                    cur = end;
                }
                mStack.pop_back();
                while (mStack.size() > 1 && rightOf(mStack.back()) <= cur)
                    mStack.pop_back();
            }
        };
        // Take A (key 2) over 10..50 and B (key 1) over 20..30. A first emits background up to 10;
        // B emits A for 10..20 and goes on top. The final flush emits B to 30, then A again to 50,
        // and background fills the rest.
        for (int f : mActive) {
            const int left = clampX(mFaces[f].left), right = clampX(mFaces[f].right);
            if (right <= left)
                continue;
            flushTo(left);
            if (right <= cur)
                continue;
            const std::uint32_t key = mFaces[f].key;
            if (key < keyOf(mStack.back())) {
                if (left > cur) {
                    EmitSpan(target, mStack.back(), cur, left, r);
                    cur = left;
                }
                mStack.push_back(f);
            } else {
                // A face behind the top waits below the nearer ones in case it outlasts them: key
                // 6 goes between 9 and 4. An equal key goes under the one already there, so the
                // face met first keeps the pixels.
                auto at = mStack.begin() + 1;
                while (at != mStack.end() && keyOf(*at) > key)
                    ++at;
                mStack.insert(at, f);
            }
        }
        flushTo(maxX);
        if (cur < maxX)
            EmitSpan(target, mStack.back(), cur, maxX, r);
        // Faces ending on this row leave; the others advance.
        std::size_t kept = 0;
        for (int f : mActive) {
            ScanFace& face = mFaces[f];
            if (face.bottom <= r + 1)
                continue;
            face.left = AddFixed(face.left, face.leftStep);
            face.right = AddFixed(face.right, face.rightStep);
            mActive[kept++] = f;
        }
        mActive.resize(kept);
    }
}

void GSpanConverter::DrawSurfaceSpans(const GSoftTarget& target, const GSurfaceFrameRecord& record,
                                      const GSpanImage& image, const GSpanMapping& mapping) {
    // Without an image neither colour nor depth is written, so these pixels keep what the target
    // held before.
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 || !target.IsValid())
        return;
    for (int f = record.faceHead; f != -1; f = mFaces[f].nextOfRecord)
        DrawFace(target, mFaces[f], image, mapping);
}

void GSpanConverter::DrawFace(const GSoftTarget& target, const ScanFace& face,
                              const GSpanImage& image, const GSpanMapping& mapping) {
    const GRenderVertex* v = mVertices.data() + face.firstVertex;
    const int n = face.count;
    const float su = static_cast<float>(image.width) * mapping.uScale;
    const float sv = static_cast<float>(image.height) * mapping.vScale;
    Interp values[64];
    std::vector<Interp> many;
    Interp* value = values;
    if (n > 64) {
        many.resize(n);
        value = many.data();
    }
    for (int i = 0; i < n; ++i) {
        value[i].iz = v[i].rhw;
        // Texture coordinates are not linear across the screen, but u/z, v/z and 1/z are, so they
        // are carried multiplied by rhw and divided back when sampled.
        value[i].u = su * (mapping.uOffset + v[i].tu0) * v[i].rhw;
        value[i].v = sv * (mapping.vOffset + v[i].tv0) * v[i].rhw;
        value[i].depth = v[i].z;
    }
    // x gradients over the whole face from its edges; a face without area has none.
    double area = 0.0, gi = 0.0, gu = 0.0, gv = 0.0, gd = 0.0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const double dy = static_cast<double>(v[i].y) - v[j].y;
        // area is twice the signed area, and each g sum divided by it gives the change per pixel
        // in x. For (0,0), (8,0), (0,8) with iz 1, 3, 1, area is 64 and gi is 32 - 16 = 16, so iz
        // grows by 0.25 per pixel.
        area += (static_cast<double>(v[i].x) - v[j].x) * (static_cast<double>(v[i].y) + v[j].y);
        gi -= dy * (static_cast<double>(value[i].iz) + value[j].iz);
        gu -= dy * (static_cast<double>(value[i].u) + value[j].u);
        gv -= dy * (static_cast<double>(value[i].v) + value[j].v);
        gd -= dy * (static_cast<double>(value[i].depth) + value[j].depth);
    }
    if (std::fabs(area) < 1e-6 || !std::isfinite(area)) {
        gi = gu = gv = gd = 0.0;
    } else {
        gi /= area;
        gu /= area;
        gv /= area;
        gd /= area;
    }
    const std::int64_t depthStep = ToFixed64(gd * 65536.0);
    const int limitS = (image.width << 16) - 1, limitT = (image.height << 16) - 1;
    const std::uint16_t* pixels = image.pixels;
    const int pitch = image.pitch;
    for (int s = face.spanHead; s != -1; s = mSpans[s].next) {
        const ScanSpan& span = mSpans[s];
        // The span's values at its start, along its base edge and then across.
        int base0 = face.firstVertex, base1 = face.firstVertex;
        if (span.edge >= 0) {
            base0 = mEdges[span.edge].v0;
            base1 = mEdges[span.edge].v1;
        }
        const GRenderVertex& p0 = mVertices[base0];
        const GRenderVertex& p1 = mVertices[base1];
        const int i0 = base0 - face.firstVertex, i1 = base1 - face.firstVertex;
        const double dy = static_cast<double>(p1.y) - p0.y;
        // t is how far down the edge the row lies, and across is the distance from the edge to the
        // span's start. For an edge from (100, 50) to (90, 70) and a span at x 98, row 60, t is
        // 0.5 and across is 98 - 95 = 3.
        const double t = std::fabs(dy) > 1e-9 ? (span.row - p0.y) / dy : 0.0;
        const double across = span.x - p0.x - t * (static_cast<double>(p1.x) - p0.x);
        const auto at = [&](float Interp::*field, double g) {
            const double a = value[i0].*field, b = value[i1].*field;
            return a + t * (b - a) + across * g;
        };
        double iz = at(&Interp::iz, gi), u = at(&Interp::u, gu), w = at(&Interp::v, gv);
        const double depth = at(&Interp::depth, gd);
        std::uint16_t* out = target.ColorRow(span.row) + span.x;
        const auto texel = [&](double izv, double uv, double vv, int& sOut, int& tOut) {
            const double z = izv != 0.0 ? 1.0 / izv : 0.0;
            sOut = ClampTexel(static_cast<float>(uv * z * 65536.0), limitS);
            tOut = ClampTexel(static_cast<float>(vv * z * 65536.0), limitT);
        };
        int s0 = 0, t0 = 0;
        texel(iz, u, w, s0, t0);
        if (span.count == 1) {
            out[0] = pixels[(t0 >> 16) * pitch + (s0 >> 16)];
        } else {
            for (int left = span.count; left > 0; left -= 8) {
                // The perspective division is done once per 8 pixels, with straight steps between.
                // A span of 20 draws 8, 8 and 4; the last run still aims at the position for pixel
                // 24, which the clamp in texel keeps inside the image.
                iz += gi * 8.0;
                u += gu * 8.0;
                w += gv * 8.0;
                int s1 = 0, t1 = 0;
                texel(iz, u, w, s1, t1);
                // Division rounds towards zero, so the steps never pass s1 and the lookup needs no
                // bounds test. With a shift, going from s0 = 1 to s1 = 0 would step by -1 and
                // reach -6 on the eighth pixel.
                const int ds = (s1 - s0) / 8, dt = (t1 - t0) / 8;
                const int run = std::min(left, 8);
                int ss = s0, tt = t0;
                for (int k = 0; k < run; ++k) {
                    out[k] = pixels[(tt >> 16) * pitch + (ss >> 16)];
                    ss += ds;
                    tt += dt;
                }
                out += run;
                s0 = s1;
                t0 = t1;
            }
        }
        // Depths for the models drawn afterwards, without a test.
        std::int64_t d = ToFixed64(depth * 65536.0);
        std::uint16_t* z = target.DepthRow(span.row) + span.x;
        for (int k = 0; k < span.count; ++k) {
            // The clamp applies to the stored value alone, so a depth that steps out of the 16-bit
            // range saturates instead of wrapping.
            z[k] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(d >> 16, 0, 0xFFFF));
            d += depthStep;
        }
    }
}

} // namespace render::soft
