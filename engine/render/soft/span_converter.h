#pragma once
// The span scan converter of the software scene: faces arrive front to back, each with a
// rising key; for every row it keeps the faces that cover the row sorted by their left edge
// and hands each pixel interval to the face with the smallest key (the nearest), so the scene
// is drawn without a depth test and every covered pixel is written once. Pixels no face covers
// become background (colour 0, depth far). Spans are collected per face and linked to the
// face's frame record (a scene surface or a sky slot), so that each surface is fetched from the
// surface cache once and all its spans drawn together with perspective correction, filling the
// depth buffer for the models drawn afterwards.
#include "engine/render/render_context.h"
#include "engine/render/soft/soft_target.h"

#include <cstdint>
#include <vector>

namespace render::soft {

// What the faces of one surface (or one sky slot) share in a frame.
struct GSurfaceFrameRecord {
    int faceHead = -1; // faces that received spans this frame (-1: none)
    std::uint32_t nearestDepth = 0xFFFFFFFFu;
    int surface = -1; // scene surface index; -1 for a sky slot

    void Reset() {
        faceHead = -1;
        nearestDepth = 0xFFFFFFFFu;
    }
};

// The image the spans copy from: the current cached surface or sky level.
struct GSpanImage {
    const std::uint16_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0; // in texels
};

// How a face's texture coordinates map onto the image: u' = width x uScale x (uOffset + u).
struct GSpanMapping {
    float uOffset = 0.0f, vOffset = 0.0f, uScale = 1.0f, vScale = 1.0f;
};

struct ScanFace {
    std::uint32_t key = 0;
    int next = -1;                // next face in its start-row list
    int left = 0, leftStep = 0;   // 16.16
    int right = 0, rightStep = 0; // 16.16
    int leftEdge = -1;            // the edge that set the left side
    int top = 0, bottom = 0;      // rows [top, bottom)
    GSurfaceFrameRecord* record = nullptr;
    int nextOfRecord = -1; // next face of the same frame record
    int spanHead = -1;
    int firstVertex = 0, count = 0;
};

struct ScanEdge {
    int next = -1; // next edge in its start-row list
    int face = 0;
    int v0 = 0, v1 = 0;            // vertex indices (pool positions), v0 the upper
    int x = 0, step = 0;           // 16.16 at its first row, per row
    int firstRow = 0, lastRow = 0; // rows [firstRow, lastRow)
    bool isLeft = false;
};

struct ScanSpan {
    int x = 0, row = 0, count = 0;
    int edge = 0; // the face's left edge on that row: the base the span is evaluated from
    int next = -1;
};

class GSpanConverter {
public:
    static constexpr int kReserveVertices = 2000;
    static constexpr int kReserveFaces = 1000;
    static constexpr int kReserveEdges = 1500;
    static constexpr int kReserveSpans = 2500;

    // Clears the per-row lists and empties the pools for a frame over the view.
    void BeginScanFrame(const GRect& view);
    // Room for count vertices at the pool's current position, for the caller to fill.
    GRenderVertex* AllocScanVertices(int count);
    // Turns the count vertices (projected: screen x, y, depth, 1/z) at the pool's current
    // position into a face and advances the position. Faces covering no row are dropped.
    void AddScanFace(int count, GSurfaceFrameRecord* record, std::uint32_t key);
    // Runs over every row of the view and emits the spans; background spans are written into
    // the target at once. Call with the target bound.
    void ScanOut(const GSoftTarget& target);
    // Draws every span of every face linked to the record from the image, and writes their
    // depths without a test.
    void DrawSurfaceSpans(const GSoftTarget& target, const GSurfaceFrameRecord& record,
                          const GSpanImage& image, const GSpanMapping& mapping);

    // Pool buffer operations: reserve the usual sizes, give back what grew beyond them, free.
    void Reserve();
    void Trim();
    void Free();

    const std::vector<ScanFace>& Faces() const { return mFaces; }
    const std::vector<ScanSpan>& Spans() const { return mSpans; }
    const std::vector<GRenderVertex>& Vertices() const { return mVertices; }
    // The largest use of each pool so far (statistics).
    struct Peaks {
        std::size_t vertices = 0, faces = 0, edges = 0, spans = 0;
    };
    const Peaks& GetPeaks() const { return mPeaks; }

private:
    void EmitSpan(const GSoftTarget& target, int face, int x0, int x1, int row);
    void DrawFace(const GSoftTarget& target, const ScanFace& face, const GSpanImage& image,
                  const GSpanMapping& mapping);

    GRect mView;
    int mRowBase = 0; // the row of the first per-row list entry
    std::vector<GRenderVertex> mVertices;
    int mVertexPos = 0;
    std::vector<ScanFace> mFaces;
    std::vector<ScanEdge> mEdges;
    std::vector<ScanSpan> mSpans;
    std::vector<int> mEdgeStart; // per row, -1 = none
    std::vector<int> mFaceStart;
    std::vector<int> mActive; // faces covering the current row, by left x
    std::vector<int> mStack;  // covering faces at a point, by key (largest first)
    Peaks mPeaks;
};

// The converter the software scene shares across scenes (one renderer per process).
GSpanConverter& SpanConverter();

} // namespace render::soft
