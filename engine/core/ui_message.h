#pragma once

#include "engine/core/rect.h"

#include <cstdint>

class ParentControl;

// Message ids of the user-interface framework.
enum UIMessageId : int {
    kMsgActivate = 1024,
    kMsgDeactivate = 1025,
    kMsgMouseCaptureLost = 1026,
    kMsgKeyCaptureLost = 1027,
    kMsgUpdate = 1028,
    kMsgValue1029 = 1029,
    kMsgValue1030 = 1030,
    kMsgLayer1031 = 1031,
    kMsgLayer1034 = 1034,
    kMsgStateChange = 1036,
    // Ids above this one reach every layer.
    kMsgLastLayerLocal = 1124,
    kMsgSaveStarting = 1125,
    kMsgSaveFinished = 1126,
    kMsgLoadStarting = 1127,
    kMsgLoadFinished = 1128,
    kMsgScreenChange = 1129,
};

// A message of the user-interface framework. The kind says which fields follow the id
// and which handler of a broadcast target receives it; each kind has its own class, so
// a kind never comes with another kind's fields.
class UIMessage {
public:
    explicit UIMessage(int id) : mId(id), mKind(0) {}
    virtual ~UIMessage() = default;

    const int mId;
    const int mKind;

protected:
    UIMessage(int id, int kind) : mId(id), mKind(kind) {}
};

// Kind 1: two values.
class UIDataMessage : public UIMessage {
public:
    UIDataMessage(int id, std::intptr_t value1, std::intptr_t value2)
        : UIMessage(id, 1), mValue1(value1), mValue2(value2) {}
    std::intptr_t mValue1;
    std::intptr_t mValue2;
};

// Kind 2: one value, a time for activate, deactivate and update.
class UITimeMessage : public UIMessage {
public:
    UITimeMessage(int id, int value) : UIMessage(id, 2), mValue(value) {}
    int mValue;
};

// The typed value of kinds 3 and 4.
struct UITypedValue {
    int mType = 0;
    std::intptr_t mValue = 0;
};

// Kinds 3 and 4: a typed value and a code.
class UIValueMessage : public UIMessage {
public:
    UIValueMessage(int id, bool secondKind, UITypedValue value, int code)
        : UIMessage(id, secondKind ? 4 : 3), mValue(value), mCode(code) {}
    UITypedValue mValue;
    int mCode;
};

// Kind 5: the layer-stack messages, a layer and another layer.
class UILayerMessage : public UIMessage {
public:
    UILayerMessage(int id, ParentControl* layer1, ParentControl* layer2)
        : UIMessage(id, 5), mLayer1(layer1), mLayer2(layer2) {}
    ParentControl* mLayer1;
    ParentControl* mLayer2;
};

// Kind 6: a state code.
class UIStateMessage : public UIMessage {
public:
    UIStateMessage(int id, int state) : UIMessage(id, 6), mState(state) {}
    int mState;
};

// Kind 7: the screen change, a size and two rectangles.
class UIScreenChangeMessage : public UIMessage {
public:
    UIScreenChangeMessage(int id, GSize size, GRect rect1, GRect rect2)
        : UIMessage(id, 7), mSize(size), mRect1(rect1), mRect2(rect2) {}
    GSize mSize;
    GRect mRect1;
    GRect mRect2;
};
