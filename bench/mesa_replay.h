/*
 * Records the clears and draws that pass through a 3D device and redraws them with OpenGL in
 * memory. CaptureDevice3D keeps a running copy of the states and textures, and between Start and
 * Stop stores that copy with each draw as a Command. MesaReplay then takes a recorded Frame in two
 * steps: Prepare converts vertices and uploads textures, and Replay issues the GL calls, after
 * which Pixels holds the picture. Nothing in the replay owns what it draws: a prepared frame
 * points into the recorded one, whose surfaces are kept alive by the capture device, so that
 * device has to outlive both.
 */
#pragma once

// The same frames drawn by Mesa: a 3D device that forwards every call to the device it wraps
// and, while asked to, records what reached it (states, textures, clears and every draw with
// its vertices), and a replay of such a record through OSMesa into an RGB565 buffer with the
// same states: depth test and write, blending, alpha test, culling and the two texture stages.
// llvmpipe rasterizes on the calling thread when LP_NUM_THREADS=0, like the software device.
#include "platform/display/device3d.h"
#include "platform/display/surface.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace bench_replay {

// One draw call with the states it was drawn under.
struct Command {
    // A kClear command uses just the three clear fields and leaves the states, textures and
    // vertices empty; a kDraw command uses the others.
    enum Kind { kClear, kDraw } kind = kDraw;
    // Holds the states that were set through the wrapper. One that was never set is absent, and
    // the replay fills in a default for it.
    std::map<std::uint32_t, std::uint32_t> renderStates;
    // Indexed by the state's own number, hence the extra element: numbers up to and including the
    // count are valid. Zero means never set.
    std::uint32_t stages[2][plat::kTextureStageStateCount + 1] = {};
    // Not owned. The capture device's mKept holds the matching references.
    plat::Surface* textures[2] = {nullptr, nullptr};
    std::uint32_t type = 0;
    std::vector<plat::EngineVertex> vertices;
    std::vector<std::uint16_t> indices; // empty: not indexed
    std::uint32_t clearFlags = 0, clearColor = 0;
    float clearZ = 1.0f;
};
using Frame = std::vector<Command>;

// Forwards each call and returns the wrapped device's result, so the program draws as it would
// without the wrapper. The copies of render states, stage states and textures are updated even
// while not recording, because a frame's first draw depends on states that were set before Start.
class CaptureDevice3D : public plat::Device3D {
public:
    explicit CaptureDevice3D(std::unique_ptr<plat::Device3D> inner) : mInner(std::move(inner)) {}

    // Starts a new frame of the record; Stop ends recording.
    void Start() {
        // Recording is turned on nowhere else, so while mRecording is true there is a frame for
        // back() to return. The new element may move the outer vector, so a reference to a Frame
        // taken earlier must not be used after this.
        mFrames.emplace_back();
        mRecording = true;
    }
    void Stop() { mRecording = false; }
    const std::vector<Frame>& Frames() const { return mFrames; }
    // Textures stay alive as long as the record refers to them.
    const std::vector<std::shared_ptr<plat::Surface>>& Textures() const { return mKept; }

    plat::HRESULT GetCaps(plat::Device3DCaps* h, plat::Device3DCaps* e) override {
        return mInner->GetCaps(h, e);
    }
    plat::HRESULT EnumTextureFormats(std::vector<plat::PixelFormat>& out) override {
        return mInner->EnumTextureFormats(out);
    }
    plat::HRESULT BeginScene() override { return mInner->BeginScene(); }
    plat::HRESULT EndScene() override { return mInner->EndScene(); }
    plat::HRESULT SetRenderState(std::uint32_t state, std::uint32_t value) override {
        // The value is noted whatever the wrapped device answers to it.
        mRenderStates[state] = value;
        return mInner->SetRenderState(state, value);
    }
    plat::HRESULT GetRenderState(std::uint32_t state, std::uint32_t& value) override {
        return mInner->GetRenderState(state, value);
    }
    plat::HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                       std::uint32_t value) override {
        // Stages beyond the second and unknown state numbers are not recorded, as they would fall
        // outside the array, but they still reach the wrapped device.
        if (stage < 2 && type <= plat::kTextureStageStateCount)
            mStages[stage][type] = value;
        return mInner->SetTextureStageState(stage, type, value);
    }
    plat::HRESULT GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                       std::uint32_t& value) override {
        return mInner->GetTextureStageState(stage, type, value);
    }
    plat::HRESULT SetTexture(std::uint32_t stage,
                             const std::shared_ptr<plat::Surface>& texture) override {
        // Holding a reference here keeps the texture alive for later draws even if the caller lets
        // go of it.
        if (stage < 2)
            mTextures[stage] = texture;
        return mInner->SetTexture(stage, texture);
    }
    plat::HRESULT ValidateDevice(std::uint32_t* passes) override {
        return mInner->ValidateDevice(passes);
    }
    plat::HRESULT SetViewport(const plat::Viewport3D& viewport) override {
        return mInner->SetViewport(viewport);
    }
    plat::HRESULT Clear(const plat::Rect* rects, int count, std::uint32_t flags,
                        std::uint32_t color, float z) override {
        if (mRecording) {
            // A clear carries no states of its own; the replay sets what it needs from the flags,
            // colour and depth.
            Command c;
            c.kind = Command::kClear;
            c.clearFlags = flags;
            c.clearColor = color;
            c.clearZ = z;
            mFrames.back().push_back(std::move(c));
        }
        return mInner->Clear(rects, count, flags, color, z);
    }
    plat::HRESULT DrawPrimitive(std::uint32_t type, std::uint32_t format, const void* vertices,
                                std::uint32_t count, std::uint32_t flags) override {
        // Record reads the vertices as EngineVertex, so a draw in another format is passed on but
        // left out of the record.
        if (mRecording && format == plat::kEngineVertexFormat)
            Record(type, vertices, count, nullptr, 0);
        return mInner->DrawPrimitive(type, format, vertices, count, flags);
    }
    plat::HRESULT DrawIndexedPrimitive(std::uint32_t type, std::uint32_t format,
                                       const void* vertices, std::uint32_t vertexCount,
                                       const std::uint16_t* indices, std::uint32_t indexCount,
                                       std::uint32_t flags) override {
        if (mRecording && format == plat::kEngineVertexFormat)
            Record(type, vertices, vertexCount, indices, indexCount);
        return mInner->DrawIndexedPrimitive(type, format, vertices, vertexCount, indices,
                                            indexCount, flags);
    }
    plat::HRESULT SetClipStatus(const plat::ClipStatus3D& status) override {
        return mInner->SetClipStatus(status);
    }
    plat::HRESULT GetClipStatus(plat::ClipStatus3D* status) override {
        return mInner->GetClipStatus(status);
    }

private:
    // Copies the vertices and indices as well as the states, since the caller's arrays may be
    // reused as soon as the draw returns. Callers check mRecording first, because the command goes
    // into the last frame.
    void Record(std::uint32_t type, const void* vertices, std::uint32_t count,
                const std::uint16_t* indices, std::uint32_t indexCount) {
        Command c;
        c.renderStates = mRenderStates;
        // The two stages lie one after the other in memory, so a single flat copy takes both rows.
        std::copy(&mStages[0][0], &mStages[0][0] + 2 * (plat::kTextureStageStateCount + 1),
                  &c.stages[0][0]);
        for (int s = 0; s < 2; ++s) {
            c.textures[s] = mTextures[s].get();
            // Added once per draw and stage, so the same surface can appear many times. Entries
            // are never removed, which keeps the raw pointers in the commands valid for as long as
            // this device exists.
            if (mTextures[s])
                mKept.push_back(mTextures[s]);
        }
        c.type = type;
        const auto* v = static_cast<const plat::EngineVertex*>(vertices);
        c.vertices.assign(v, v + count);
        if (indices != nullptr)
            c.indices.assign(indices, indices + indexCount);
        mFrames.back().push_back(std::move(c));
    }

    std::unique_ptr<plat::Device3D> mInner;
    bool mRecording = false;
    std::vector<Frame> mFrames;
    std::map<std::uint32_t, std::uint32_t> mRenderStates;
    std::uint32_t mStages[2][plat::kTextureStageStateCount + 1] = {};
    std::shared_ptr<plat::Surface> mTextures[2];
    std::vector<std::shared_ptr<plat::Surface>> mKept;
};

// An OSMesa context over an RGB565 buffer that replays recorded frames.
class MesaReplay {
public:
    // The buffer gets its final size before the context is bound to it, because OSMesa draws
    // straight into this memory. It must not be resized afterwards.
    MesaReplay(int width, int height) : mBuffer(static_cast<std::size_t>(width) * height) {
        // Set before the context is created so that the driver finds it when it starts up. The
        // last argument, 0, leaves a value already in the environment untouched.
        setenv("LP_NUM_THREADS", "0", 0);
        // Asks for 16 bits of depth, no stencil, no accumulation buffer and no context to share
        // objects with.
        mContext = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        // On failure Ok() returns false. Prepare and Replay call GL without checking, so a caller
        // has to ask Ok() first.
        if (mContext == nullptr ||
            !OSMesaMakeCurrent(mContext, mBuffer.data(), GL_UNSIGNED_SHORT_5_6_5, width, height)) {
            mContext = nullptr;
            return;
        }
        // Puts the top line of the picture first in the buffer instead of GL's usual bottom line.
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        glViewport(0, 0, width, height);
        // With near 0 and far -1 the projection below maps depth z to 2z - 1: 0 becomes -1 and 1
        // becomes 1. GL's default depth range then turns this back into the device's 0 to 1.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Screen pixels with y down and depth 0..1; vertices carry w = 1/rhw, so the divide
        // gives back the screen position and texture coordinates interpolate with perspective.
        glOrtho(0, width, height, 0, 0, -1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Dithering is on by default in GL and would alter the 16-bit colours.
        glDisable(GL_DITHER);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // The arrays are switched on once here; Replay points them at each draw's data.
        for (int unit = 0; unit < 2; ++unit) {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    ~MesaReplay() {
        // The context shares with no other, so its textures go with it and need no deletion of
        // their own.
        if (mContext != nullptr)
            OSMesaDestroyContext(mContext);
    }
    // A copy would destroy the same context twice, and the context is bound to the address of this
    // object's buffer.
    MesaReplay(const MesaReplay&) = delete;
    MesaReplay& operator=(const MesaReplay&) = delete;

    bool Ok() const { return mContext != nullptr; }
    const std::vector<std::uint16_t>& Pixels() const { return mBuffer; }

    // Vertices in GL's form are made once per frame, outside the timed replay.
    struct GlFrame {
        struct Draw {
            // Points into the recorded Frame, which has to stay alive and unchanged until the last
            // Replay of this GlFrame.
            const Command* command;
            std::vector<float> vertices; // x, y, z, w, u0, v0, u1, v1
            std::vector<std::uint8_t> colors;
        };
        std::vector<Draw> draws;
    };
    // Needs the context current, since it uploads textures. Clears go through as well, with empty
    // arrays, so the draws keep the order of the record.
    GlFrame Prepare(const Frame& frame) {
        GlFrame out;
        for (const Command& c : frame) {
            GlFrame::Draw d{&c, {}, {}};
            for (const plat::EngineVertex& v : c.vertices) {
                // For x = 320 and rhw = 0.5, w is 2 and the stored x is 640; GL's divide by w
                // gives 320 again. An rhw of 0 has no inverse, so w = 1 leaves the position as it
                // is.
                const float w = v.rhw != 0.0f ? 1.0f / v.rhw : 1.0f;
                d.vertices.insert(d.vertices.end(),
                                  {v.x * w, v.y * w, v.z * w, w, v.tu0, v.tv0, v.tu1, v.tv1});
                // The diffuse colour is packed as alpha, red, green, blue from the top byte down,
                // and GL wants red, green, blue, alpha: 0x80FF4020 becomes FF, 40, 20, 80.
                d.colors.insert(d.colors.end(), {static_cast<std::uint8_t>(v.diffuse >> 16),
                                                 static_cast<std::uint8_t>(v.diffuse >> 8),
                                                 static_cast<std::uint8_t>(v.diffuse),
                                                 static_cast<std::uint8_t>(v.diffuse >> 24)});
            }
            // Fills the texture cache now, so the lookup during the timed replay finds each
            // texture and uploads nothing.
            for (plat::Surface* t : c.textures)
                if (t != nullptr)
                    Texture(t);
            out.draws.push_back(std::move(d));
        }
        return out;
    }

    // The frame starts from a cleared target and depth buffer, as the device's frames do (the
    // display clears them before the scene draws).
    void Replay(const GlFrame& frame) {
        // glClear obeys the depth mask, and the last draw of an earlier replay may have left it
        // off; the depth buffer would then keep its old values.
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const GlFrame::Draw& d : frame.draws) {
            const Command& c = *d.command;
            if (c.kind == Command::kClear) {
                GLbitfield bits = 0;
                if (c.clearFlags & plat::D3DCLEAR_TARGET) {
                    glClearColor(((c.clearColor >> 16) & 255) / 255.0f,
                                 ((c.clearColor >> 8) & 255) / 255.0f,
                                 (c.clearColor & 255) / 255.0f, 1.0f);
                    bits |= GL_COLOR_BUFFER_BIT;
                }
                if (c.clearFlags & plat::D3DCLEAR_ZBUFFER) {
                    glClearDepth(c.clearZ);
                    // The draw before may have switched depth writes off, which would stop this
                    // clear. The mask needs no restoring, as ApplyStates sets it for each draw.
                    glDepthMask(GL_TRUE);
                    bits |= GL_DEPTH_BUFFER_BIT;
                }
                // With neither flag set, bits is 0 and the call clears nothing.
                glClear(bits);
                continue;
            }
            // ApplyStates has to come first: it decides the colour key and fills mFactor, and
            // ApplyStages uses both.
            const bool keyed = ApplyStates(c);
            ApplyStages(c, keyed);
            // A vertex is 8 floats: position at 0, the first coordinate set at 4 and the second at
            // 6. GL keeps these pointers and reads through them at the draw call.
            glVertexPointer(4, GL_FLOAT, 8 * sizeof(float), d.vertices.data());
            glColorPointer(4, GL_UNSIGNED_BYTE, 4, d.colors.data());
            for (int unit = 0; unit < 2; ++unit) {
                glClientActiveTexture(GL_TEXTURE0 + unit);
                glTexCoordPointer(2, GL_FLOAT, 8 * sizeof(float), d.vertices.data() + 4 + 2 * unit);
            }
            const GLenum mode = Mode(c.type);
            if (c.indices.empty())
                glDrawArrays(mode, 0, static_cast<GLsizei>(c.vertices.size()));
            else
                glDrawElements(mode, static_cast<GLsizei>(c.indices.size()), GL_UNSIGNED_SHORT,
                               c.indices.data());
        }
        // Waits until everything is drawn, so a timer around Replay covers the rasterizing and
        // Pixels is complete on return.
        glFinish();
    }

private:
    static GLenum Mode(std::uint32_t type) {
        switch (type) {
        case plat::D3DPT_POINTLIST:
            return GL_POINTS;
        case plat::D3DPT_LINELIST:
            return GL_LINES;
        case plat::D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case plat::D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case plat::D3DPT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
        default:
            return GL_TRIANGLES;
        }
    }
    // Indexed by the device's comparison number, which starts at 1 for "never": 4, less or equal,
    // gives GL_LEQUAL. Zero and numbers past the table let everything pass.
    static GLenum Func(std::uint32_t f) {
        static const GLenum kFuncs[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
        return f < 9 ? kFuncs[f] : GL_ALWAYS;
    }
    // Indexed by the device's blend number, which starts at 1 for zero: 5 gives GL_SRC_ALPHA. Slot
    // 0 and numbers past the table give GL_ONE.
    static GLenum Factor(std::uint32_t f) {
        static const GLenum kFactors[] = {GL_ONE,
                                          GL_ZERO,
                                          GL_ONE,
                                          GL_SRC_COLOR,
                                          GL_ONE_MINUS_SRC_COLOR,
                                          GL_SRC_ALPHA,
                                          GL_ONE_MINUS_SRC_ALPHA,
                                          GL_DST_ALPHA,
                                          GL_ONE_MINUS_DST_ALPHA,
                                          GL_DST_COLOR,
                                          GL_ONE_MINUS_DST_COLOR,
                                          GL_SRC_ALPHA_SATURATE};
        return f < 12 ? kFactors[f] : GL_ONE;
    }
    // Gives the recorded value, or `otherwise` for a state that was never set while the capture
    // device was in place.
    static std::uint32_t State(const Command& c, std::uint32_t state, std::uint32_t otherwise) {
        const auto it = c.renderStates.find(state);
        return it != c.renderStates.end() ? it->second : otherwise;
    }

    // Returns whether a colour key drops texels of this draw.
    bool ApplyStates(const Command& c) {
        // Every GL state used here is set either way for each draw, so nothing carries over from
        // the draw before.
        const bool zTest = State(c, plat::D3DRENDERSTATE_ZENABLE, 1) != 0;
        zTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthFunc(Func(State(c, plat::D3DRENDERSTATE_ZFUNC, plat::D3DCMP_LESSEQUAL)));
        glDepthMask(State(c, plat::D3DRENDERSTATE_ZWRITEENABLE, 1) ? GL_TRUE : GL_FALSE);
        if (State(c, plat::D3DRENDERSTATE_ALPHABLENDENABLE, 0)) {
            glEnable(GL_BLEND);
            glBlendFunc(Factor(State(c, plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE)),
                        Factor(State(c, plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO)));
        } else {
            glDisable(GL_BLEND);
        }
        // Takes three things: the key state on, a texture on stage 0 and a key on that texture. A
        // key on the second stage's texture has no say.
        const bool keyed = State(c, plat::D3DRENDERSTATE_COLORKEYENABLE, 0) != 0 &&
                           c.textures[0] != nullptr && c.textures[0]->Memory().hasColorKey;
        if (keyed) {
            glEnable(GL_ALPHA_TEST);
            // Texture() gives texels alpha 0 or 1, so 0.5 splits them, also where linear filtering
            // blends the two. The key takes the one alpha test GL has, ahead of the draw's own.
            glAlphaFunc(GL_GREATER, 0.5f);
        } else if (State(c, plat::D3DRENDERSTATE_ALPHATESTENABLE, 0)) {
            glEnable(GL_ALPHA_TEST);
            // The reference is a byte for the device and a fraction for GL: 128 becomes about
            // 0.502.
            glAlphaFunc(Func(State(c, plat::D3DRENDERSTATE_ALPHAFUNC, plat::D3DCMP_ALWAYS)),
                        static_cast<float>(State(c, plat::D3DRENDERSTATE_ALPHAREF, 0)) / 255.0f);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        // The projection flips y and the buffer's rows run top down, so a triangle turns the
        // same way in GL's window as on the device's screen: the device culls what turns the
        // way it names, and GL's front faces turn counter-clockwise.
        switch (State(c, plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CCW)) {
        case plat::D3DCULL_NONE:
            glDisable(GL_CULL_FACE);
            break;
        case plat::D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        default:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        }
        const std::uint32_t factor = State(c, plat::D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFFu);
        // Unpacks the constant colour from alpha, red, green, blue order into GL's order;
        // ApplyStages hands it to each active unit.
        mFactor[0] = ((factor >> 16) & 255) / 255.0f;
        mFactor[1] = ((factor >> 8) & 255) / 255.0f;
        mFactor[2] = (factor & 255) / 255.0f;
        mFactor[3] = (factor >> 24) / 255.0f;
        return keyed;
    }

    static GLenum Source(std::uint32_t arg) {
        // The low four bits name the source; the complement bit, 0x10, is read by Combine. On the
        // first unit GL_PREVIOUS means the vertex colour, so the current value works there too.
        switch (arg & 0x0F) {
        case plat::D3DTA_DIFFUSE:
            return GL_PRIMARY_COLOR;
        case plat::D3DTA_TEXTURE:
            return GL_TEXTURE;
        case plat::D3DTA_TFACTOR:
            return GL_CONSTANT;
        default:
            return GL_PREVIOUS;
        }
    }
    // Sets up one half of a unit's combiner, colour or alpha, as a GL mode, two sources and a
    // scale. Operations not listed in the switch multiply the two arguments.
    static void Combine(GLenum which, GLenum source0, GLenum source1, std::uint32_t op,
                        std::uint32_t arg1, std::uint32_t arg2, bool alpha) {
        GLenum mode = GL_MODULATE;
        float scale = 1.0f;
        switch (op) {
        case plat::D3DTOP_SELECTARG1:
            mode = GL_REPLACE;
            break;
        case plat::D3DTOP_SELECTARG2:
            mode = GL_REPLACE;
            // GL_REPLACE reads source 0 alone, so the second argument moves there, its complement
            // bit included.
            arg1 = arg2;
            break;
        case plat::D3DTOP_MODULATE2X:
            scale = 2.0f;
            break;
        case plat::D3DTOP_MODULATE4X:
            scale = 4.0f;
            break;
        case plat::D3DTOP_ADD:
            mode = GL_ADD;
            break;
        default:
            break;
        }
        glTexEnvi(GL_TEXTURE_ENV, which, static_cast<GLint>(mode));
        glTexEnvi(GL_TEXTURE_ENV, source0, static_cast<GLint>(Source(arg1)));
        glTexEnvi(GL_TEXTURE_ENV, source1, static_cast<GLint>(Source(arg2)));
        // The bit inverts an argument, one minus its value: 0x12 is the inverted texture where
        // 0x02 is the texture itself.
        const bool complement0 = (arg1 & 0x10) != 0, complement1 = (arg2 & 0x10) != 0;
        if (alpha) {
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA,
                      complement0 ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA,
                      complement1 ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA);
            // Written even when it is 1, since the unit would otherwise keep a 2 or 4 from an
            // earlier draw.
            glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, scale);
        } else {
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB,
                      complement0 ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB,
                      complement1 ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
            glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, scale);
        }
    }

    // Runs after ApplyStates for the same draw, whose mFactor and key decision it uses.
    void ApplyStages(const Command& c, bool keyed) {
        bool on = true;
        for (int s = 0; s < 2; ++s) {
            glActiveTexture(GL_TEXTURE0 + s);
            const std::uint32_t* st = c.stages[s];
            // Once a stage is off, `on` stays false for the ones after it, so a second stage with
            // a valid operation is skipped when the first is disabled or was never set.
            on = on && st[plat::D3DTSS_COLOROP] != plat::D3DTOP_DISABLE &&
                 st[plat::D3DTSS_COLOROP] != 0;
            if (!on) {
                glDisable(GL_TEXTURE_2D);
                continue;
            }
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, c.textures[s] != nullptr ? Texture(c.textures[s]) : 0);
            // Each unit reads the coordinate set its stage names.
            glClientActiveTexture(GL_TEXTURE0 + s);
            const bool linearMag = st[plat::D3DTSS_MAGFILTER] == plat::D3DTFG_LINEAR;
            const bool linearMin = st[plat::D3DTSS_MINFILTER] == plat::D3DTFN_LINEAR;
            // In GL, filters and wrapping belong to the texture object and not the unit. They are
            // set for each draw because one surface can be drawn under different stage states.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                            linearMag ? GL_LINEAR : GL_NEAREST);
            // Texture() uploads a single level, so the filter has to be one without mipmaps; with
            // GL's default filter the texture would count as incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                            linearMin ? GL_LINEAR : GL_NEAREST);
            const GLint wrapU = Wrap(st[plat::D3DTSS_ADDRESSU]);
            const GLint wrapV = Wrap(st[plat::D3DTSS_ADDRESSV]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapU);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapV);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, mFactor);
            Combine(GL_COMBINE_RGB, GL_SOURCE0_RGB, GL_SOURCE1_RGB, st[plat::D3DTSS_COLOROP],
                    st[plat::D3DTSS_COLORARG1], st[plat::D3DTSS_COLORARG2], false);
            std::uint32_t alphaOp = st[plat::D3DTSS_ALPHAOP];
            std::uint32_t alpha1 = st[plat::D3DTSS_ALPHAARG1], alpha2 = st[plat::D3DTSS_ALPHAARG2];
            // With no alpha operation the stage hands on the alpha it received, written here as
            // selecting the current value.
            if (alphaOp == plat::D3DTOP_DISABLE || alphaOp == 0) {
                alphaOp = plat::D3DTOP_SELECTARG1;
                alpha1 = plat::D3DTA_CURRENT;
            }
            // A keyed texture's transparent texels carry alpha 0 to the alpha test.
            if (keyed && s == 0) {
                // Replaces the stage's own alpha operation, so vertex or constant alpha can't move
                // an opaque texel below the 0.5 limit on this stage.
                alphaOp = plat::D3DTOP_SELECTARG1;
                alpha1 = plat::D3DTA_TEXTURE;
            }
            Combine(GL_COMBINE_ALPHA, GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, alphaOp, alpha1, alpha2,
                    true);
        }
        // The device takes coordinate sets by index; the room uses set 0 on stage 0 and set 1
        // on stage 1, which is how the arrays are bound.
    }
    // An address mode that was never set is 0 and repeats, like any other value besides clamp and
    // mirror.
    static GLint Wrap(std::uint32_t address) {
        return address == plat::D3DTADDRESS_CLAMP    ? GL_CLAMP_TO_EDGE
               : address == plat::D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT
                                                     : GL_REPEAT;
    }

    // The surface's top level as a GL texture, made once; a keyed texture gets alpha 0 on its
    // key colour.
    GLuint Texture(plat::Surface* surface) {
        // Found by address, so later changes to a surface's pixels are not picked up. The surface
        // must also stay alive: a new one at the same address would get the old picture.
        auto found = mTextures.find(surface);
        if (found != mTextures.end())
            return found->second;
        const plat::SurfaceMemory m = surface->Memory();
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(m.width) * m.height * 4);
        for (int y = 0; y < m.height; ++y) {
            // Rows are found by pitch and not by width, as they may be padded. Each pixel is read
            // as 16 bits: 5 red, 6 green, 5 blue.
            const auto* row = reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch);
            for (int x = 0; x < m.width; ++x) {
                const std::uint32_t p = row[x];
                std::uint8_t* o = &rgba[(static_cast<std::size_t>(y) * m.width + x) * 4];
                // Stretches each channel to the full byte range, rounding down: red 31 becomes 255
                // and 16 becomes 131.
                o[0] = static_cast<std::uint8_t>(((p >> 11) & 31) * 255 / 31);
                o[1] = static_cast<std::uint8_t>(((p >> 5) & 63) * 255 / 63);
                o[2] = static_cast<std::uint8_t>((p & 31) * 255 / 31);
                // The key is cut to 16 bits to match the pixel, so a key of 0x1F81F matches the
                // pixel 0xF81F.
                o[3] = m.hasColorKey && p == (m.colorKey & 0xFFFF) ? 0 : 255;
            }
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // A keyed texture needs an alpha bit, and one bit is enough for 0 and 255. Without a key,
        // GL reads alpha as 1 from the RGB format.
        glTexImage2D(GL_TEXTURE_2D, 0, m.hasColorKey ? GL_RGB5_A1 : GL_RGB5, m.width, m.height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        mTextures[surface] = name;
        return name;
    }

    std::vector<std::uint16_t> mBuffer;
    OSMesaContext mContext = nullptr;
    // GL names by surface address, filled by Texture() and kept until the context is destroyed.
    std::map<plat::Surface*, GLuint> mTextures;
    float mFactor[4] = {1, 1, 1, 1};
};

} // namespace bench_replay
