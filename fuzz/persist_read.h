#pragma once
// Reads one saved instance of a class from fuzz input through a loading callback, in the text
// or binary form; a read the data cannot satisfy ends quietly.
#include "engine/storage/binary_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/text_persist.h"

#include <cstddef>
#include <cstdint>
#include <memory>

template <class Body>
void ReadSavedInstance(const std::uint8_t* data, std::size_t size, bool text, const char* name,
                       Body body) {
    GMemoryInputStream in(data, static_cast<int32_t>(size));
    std::unique_ptr<GPersistState> r;
    if (text)
        r = std::make_unique<GTextPersistReader>(nullptr, in);
    else
        r = std::make_unique<GBinaryPersistReader>(nullptr, in);
    try {
        r->BeginClass(name);
        r->BeginInstance(0);
        body(*r);
        r->EndInstance();
        r->EndClass();
    } catch (GPersistState::X) {
    }
}
