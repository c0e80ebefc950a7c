#pragma once
// One function that scripts may call, and the typed view a handler gets of one call.

#include "engine/script/vexil_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

class GNotification;
struct XVexilContext;
class XVexilCall;

/// Returns 1 when the work is finished (the machine posts the wait notification itself), 3 to
/// stop the calling machine, anything else when the handler keeps the wait notification and
/// posts it when its work ends.
using XVexilHandler = int (*)(XVexilCall& call);

enum XVexilExportFlag : std::uint32_t {
    XVexilFlag_Wait = 1,    // gets a wait notification
    XVexilFlag_Context = 2, // gets the calling machine's context
    XVexilFlag_Mode = 4,    // may run in immediate mode and is told so
};

inline constexpr int kXVexilMaxParams = 9;

struct XVexilExport {
    int mNameLength = 0;
    const char* mName = "";
    const char* mSignature = "";
    XVexilHandler mHandler = nullptr;
    std::uint32_t mFlags = 0;
    int mLevel = XVexilLevel_Production;
    int mReturnType = XVexilType_Void;
    int mParamCount = 0;
    std::array<std::uint8_t, kXVexilMaxParams> mParamTypes{};
    /// What the game's handler acts on (its command object); the engine never reads it.
    void* mpTarget = nullptr;

    constexpr XVexilExport() = default;
    constexpr XVexilExport(const char* name, const char* signature, XVexilHandler handler,
                           std::uint32_t flags, int level, int returnType,
                           std::initializer_list<int> params)
        : mNameLength(static_cast<int>(std::string_view(name).size())), mName(name),
          mSignature(signature), mHandler(handler), mFlags(flags), mLevel(level),
          mReturnType(returnType), mParamCount(static_cast<int>(params.size())) {
        int i = 0;
        for (int p : params)
            mParamTypes[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(p);
    }
};

/// The arguments and results of one exported-function call, typed by the descriptor. The
/// argument cells are copies: a handler may stop or restart its machine safely.
class XVexilCall {
public:
    XVexilCall(const XVexilExport& fn, bool immediate, GNotification* wait, XVexilContext* context,
               XVexilCell* result, std::span<const XVexilCell> args)
        : mExport(fn), mImmediate(immediate), mpWait(wait), mpContext(context), mpResult(result),
          mArgs(args) {}

    const XVexilExport& Export() const { return mExport; }
    /// Only run work that needs no waiting when set (run-to-completion calls).
    bool IsImmediate() const { return mImmediate; }
    /// Null outside a wait block, in immediate mode, or without the wait flag.
    GNotification* GetWait() const { return mpWait; }
    /// Null without the context flag.
    XVexilContext* GetContext() const { return mpContext; }

    std::size_t GetArgCount() const { return mArgs.size(); }
    std::int32_t GetInt(std::size_t i) const {
        return i < mArgs.size() ? XVexilToInt(mArgs[i]) : 0;
    }
    float GetFloat(std::size_t i) const {
        return i < mArgs.size() ? XVexilToFloat(mArgs[i]) : 0.0f;
    }
    /// Never null: a missing or null string reads as "".
    const char* GetString(std::size_t i) const {
        const char* s = i < mArgs.size() ? XVexilToString(mArgs[i]) : nullptr;
        return s ? s : "";
    }

    bool HasResult() const { return mpResult != nullptr; }
    void ReturnInt(std::int32_t v) { SetResult(XVexilFromInt(v)); }
    void ReturnFloat(float v) { SetResult(XVexilFromFloat(v)); }
    /// The text must stay valid after the handler returns; the machine never frees it.
    void ReturnString(const char* s) { SetResult(XVexilFromString(s)); }

private:
    void SetResult(XVexilCell c) {
        if (mpResult)
            *mpResult = c;
    }

    const XVexilExport& mExport;
    bool mImmediate;
    GNotification* mpWait;
    XVexilContext* mpContext;
    XVexilCell* mpResult;
    std::span<const XVexilCell> mArgs;
};

namespace vexil_detail {
template <typename T> T ArgAs(const XVexilCall& call, std::size_t i) {
    if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, int>)
        return call.GetInt(i);
    else if constexpr (std::is_same_v<T, float>)
        return call.GetFloat(i);
    else {
        static_assert(std::is_same_v<T, const char*>, "script arguments are int, float or text");
        return call.GetString(i);
    }
}
template <typename... Args, std::size_t... I>
int Invoke(int (*fn)(XVexilCall&, Args...), XVexilCall& call, std::index_sequence<I...>) {
    return fn(call, ArgAs<Args>(call, I)...);
}
} // namespace vexil_detail

/// Typed adapter: lets a handler be written as int F(XVexilCall&, int, float, const char*...)
/// and bound as XVexilAdapt<&F>, each declared parameter read with its own type.
template <auto Fn> int XVexilAdapt(XVexilCall& call) {
    return [&]<typename... Args>(int (*fn)(XVexilCall&, Args...)) {
        return vexil_detail::Invoke(fn, call, std::index_sequence_for<Args...>{});
    }(Fn);
}
