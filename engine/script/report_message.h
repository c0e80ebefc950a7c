/*
 * Declares a message that is filled by chained appends and then read by a reporter or rendered as
 * text. The string and number overloads funnel into two append operators, which write to the
 * string picked by the current part.
 */
#pragma once
// One message of the script system: loader, compiler or machine.

#include <cstdint>
#include <string>
#include <string_view>

enum ZReportKind : int {
    ZReport_Info = 0,
    ZReport_Warning = 1,
    ZReport_Error = 2,
    ZReport_Fatal = 3
};

enum ZReportSource : int {
    ZSource_Generic = 0,
    ZSource_Compiler = 1,
    ZSource_Launcher = 2,
    ZSource_Machine = 3,
};

/// Selectors for the append interface: which part the following pieces go to, or clear.
enum ZReportPart : int { ZPart_Clear = 0, ZPart_Location = 2, ZPart_Text = 3 };

class ZReportMessage {
public:
    ZReportMessage() = default;
    ZReportMessage(int kind, int source) : mKind(kind), mSource(source) {}

    // Kept as plain ints, so a value outside the enums can be stored; the name look-ups answer "?"
    // for it.
    int mKind = ZReport_Info;
    int mSource = ZSource_Generic;
    std::string mLocation;
    std::string mText;

    ZReportMessage& operator<<(std::string_view piece);
    ZReportMessage& operator<<(const char* piece) {
        // A null pointer appends nothing, as a string_view must not be built from null.
        return *this << std::string_view(piece ? piece : "");
    }
    ZReportMessage& operator<<(const std::string& piece) {
        return *this << std::string_view(piece);
    }
    ZReportMessage& operator<<(std::int64_t number);
    ZReportMessage& operator<<(int number) { return *this << static_cast<std::int64_t>(number); }
    ZReportMessage& operator<<(unsigned number) {
        // Widening first keeps large values positive: 4000000000 is appended as it stands.
        return *this << static_cast<std::int64_t>(number);
    }
    ZReportMessage& operator<<(ZReportPart part);

    /// "TQ5 <source> <kind>[ at <location>]\n[<text>\n]"
    std::string Format() const;

    static const char* KindName(int kind);
    static const char* SourceName(int source);

private:
    std::string& Current() { return mPart == ZPart_Location ? mLocation : mText; }
    int mPart = ZPart_Text;
};
