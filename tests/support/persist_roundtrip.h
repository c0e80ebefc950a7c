#pragma once
// One class and instance scope written in either persistence form, and read back: the frame
// that member-callback tests put around the members they check.

#include "engine/storage/binary_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/string_output_stream.h"
#include "engine/storage/text_persist.h"

#include <functional>
#include <memory>
#include <string>

// A writer or reader of either form over the stream, without a saver or loader.
inline std::unique_ptr<GPersistState> MakePersistWriter(bool text, GStringOutputStream& out) {
    if (text)
        return std::make_unique<GTextPersistWriter>(nullptr, out);
    return std::make_unique<GBinaryPersistWriter>(nullptr, out);
}
inline std::unique_ptr<GPersistState> MakePersistReader(bool text, GMemoryInputStream& in) {
    if (text)
        return std::make_unique<GTextPersistReader>(nullptr, in);
    return std::make_unique<GBinaryPersistReader>(nullptr, in);
}

inline std::string PersistWrite(bool text, const char* className,
                                const std::function<void(GPersistState&)>& body) {
    GStringOutputStream out;
    {
        std::unique_ptr<GPersistState> w = MakePersistWriter(text, out);
        w->BeginClass(className);
        w->BeginInstance(0);
        body(*w);
        w->EndInstance();
        w->EndClass();
    }
    return out.TakeData();
}

inline void PersistRead(const std::string& data, bool text, const char* className,
                        const std::function<void(GPersistState&)>& body,
                        GPersistProgress* progress = nullptr) {
    GMemoryInputStream in(data.data(), static_cast<int32_t>(data.size()));
    std::unique_ptr<GPersistState> r = MakePersistReader(text, in);
    r->SetProgress(progress);
    r->BeginClass(className);
    r->BeginInstance(0);
    body(*r);
    r->EndInstance();
    r->EndClass();
}
