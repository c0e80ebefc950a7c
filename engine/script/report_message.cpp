/*
 * Builds one script report from appended pieces and renders it as text. Appended strings and
 * numbers go to the location or the text, whichever part was selected last, and Format joins these
 * with the source and kind names.
 */
#include "engine/script/report_message.h"

ZReportMessage& ZReportMessage::operator<<(std::string_view piece) {
    Current().append(piece);
    return *this;
}

ZReportMessage& ZReportMessage::operator<<(std::int64_t number) {
    Current().append(std::to_string(number));
    return *this;
}

// Selecting a part changes where later pieces go and keeps what is stored. Clearing also returns
// to the text part, so a reused message starts like a new one. Values other than the three
// selectors change nothing.
ZReportMessage& ZReportMessage::operator<<(ZReportPart part) {
    if (part == ZPart_Clear) {
        mKind = ZReport_Info;
        mSource = ZSource_Generic;
        mLocation.clear();
        mText.clear();
        mPart = ZPart_Text;
    } else if (part == ZPart_Location || part == ZPart_Text) {
        mPart = part;
    }
    return *this;
}

const char* ZReportMessage::KindName(int kind) {
    static const char* const kNames[] = {"info", "warning", "error", "fatal"};
    return kind >= 0 && kind < 4 ? kNames[kind] : "?";
}

const char* ZReportMessage::SourceName(int source) {
    static const char* const kNames[] = {"<generic>", "compiler", "vexil launcher",
                                         "virtual machine"};
    return source >= 0 && source < 4 ? kNames[source] : "?";
}

std::string ZReportMessage::Format() const {
    std::string out = "TQ5 ";
    out += SourceName(mSource);
    out += ' ';
    out += KindName(mKind);
    if (!mLocation.empty()) {
        out += " at ";
        out += mLocation;
    }
    out += '\n';
    if (!mText.empty()) {
        out += mText;
        out += '\n';
    }
    return out;
}
