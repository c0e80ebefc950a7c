// Saved screens from untrusted bytes: the console's command line, the LSR book and the
// fingerprint kit are read in
// either save form, and what a completed read holds must point inside their pages, tools and
// prints (a read that throws ends the whole load, and its objects are never used).
#include "app/screens/fingerprint_layer.h"
#include "app/screens/lsr_layer.h"
#include "app/screens/mini_console.h"
#include "fuzz/persist_read.h"
#include "tests/support/test_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TestEngine* engine = new TestEngine;
    (void)engine;
    if (size > 4096)
        return 0;
    for (bool text : {false, true}) {
        {
            MiniConsoleCommand line{MiniConsoleCommand::LoadPath{}};
            bool read = false;
            ReadSavedInstance(data, size, text, "MiniConsoleCommand", [&](GPersistState& s) {
                MiniConsoleCommand::PersistMembers(&line, s, 1);
                read = true;
            });
            if (read && (line.mHistoryIndex < -1 ||
                         line.mHistoryIndex >= static_cast<int>(line.mHistory.size())))
                std::abort();
            // Recalling from a loaded history stays inside it.
            if (read) {
                line.SetHistoryIndex(line.mHistoryIndex + 1);
                line.SetHistoryIndex(line.mHistoryIndex - 1);
            }
        }
        {
            LSRLayer book{BroadcastTarget::LoadPath{}};
            bool read = false;
            ReadSavedInstance(data, size, text, "LSRLayer", [&](GPersistState& s) {
                LSRLayer::PersistMembers(&book, s, 1);
                read = true;
            });
            if (read && book.GetCurrentPage() < -1 || book.GetCurrentPage() >= LSRLayer::kPageCount)
                std::abort();
        }
        {
            FingerprintLayer kit{BroadcastTarget::LoadPath{}};
            bool read = false;
            ReadSavedInstance(data, size, text, "FingerprintLayer", [&](GPersistState& s) {
                FingerprintLayer::PersistMembers(&kit, s, 1);
                read = true;
            });
            if (!read)
                continue;
            if (kit.GetPrintState() < FingerprintLayer::kNoTool ||
                kit.GetPrintState() > FingerprintLayer::kTapeWithPrint || kit.GetPrintCount() < 0 ||
                kit.GetPrintCount() > FingerprintLayer::kPrintControls || kit.GetItemRow() < -1)
                std::abort();
        }
    }
    return 0;
}
