#include "app/screens/modal_message_layer.h"

#include "app/ui/button.h"
#include "app/ui/control_persist.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/text_box.h"
#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"
#include "engine/core/ventrix.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/config_file.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
GRuntimeClass* const kModalMessageLayerBases[] = {&Layer::sRuntimeClass,
                                                  &GNotifyTarget::sRuntimeClass};
void* Make() {
    return new ModalMessageLayer(BroadcastTarget::LoadPath{});
}

// Bounds on what the layout file may ask for, so that hostile numbers cannot overflow the
// arithmetic below.
constexpr int kMaxBoxSize = 4096;
constexpr int kMaxOffset = 1024;
constexpr int kMinGrowth = 5;

std::string Name(const ConfigFile& file, const char* key) {
    return file.GetString(key, "");
}

// The file read, or reported and left empty (every name empty, every number its default).
void ReadLayout(ConfigFile& file) {
    if (!file.Parse(true))
        Report(kStreamSeriousError, 0,
               "Unable to find/load/read modal message box layout file '%s'.\n",
               ModalMessageLayer::kLayoutFile);
    for (const std::string& problem : file.GetProblems())
        Report(kStreamSeriousError, 0, "%s\n", problem.c_str());
    file.SetSection("");
}

void SetFrame(AppearanceUtil& frame, const ConfigFile& file) {
    frame.SetFrameSprites(
        Name(file, "ulCornerSprite").c_str(), Name(file, "lrCornerSprite").c_str(),
        Name(file, "llCornerSprite").c_str(), Name(file, "urCornerSprite").c_str(),
        Name(file, "vertSprite").c_str(), Name(file, "horizSprite").c_str());
    frame.SetColorBackground(file.GetColor("backgroundColor", 0), 1.0f);
    frame.Rebuild();
}

// A picture the game's files lack is left out: the button still answers its keys.
const char* Present(const std::string& name) {
    Ventrix* engine = GetEngine();
    return !name.empty() && engine != nullptr && engine->TryLoadSprite(name.c_str(), 0) != 0
               ? name.c_str()
               : nullptr;
}

GSize SizeOf(const GRect& r) {
    return r.GetSize();
}
bool SameSize(const GRect& a, const GRect& b) {
    return SizeOf(a).cx == SizeOf(b).cx && SizeOf(a).cy == SizeOf(b).cy;
}
} // namespace

int WidenMessageText(int width, int limit, const MeasureWrapped& measure) {
    GSize text = measure(width);
    while (text.cx < 2 * text.cy) {
        // A text that measures nothing wide still moves on, so the loop reaches the limit.
        const int growth =
            text.cx > 0 ? static_cast<int>(std::trunc(text.cx * (2.0 * text.cy / text.cx - 1.0)))
                        : 0;
        const int trial = width + std::max(growth, kMinGrowth);
        if (trial > limit)
            break;
        width = trial;
        text = measure(width);
    }
    return width;
}

MessageBoxLayout LayOutMessageBox(int type, GSize screen, GSize minSize, GPoint textOffset,
                                  const std::vector<GSize>& buttonSizes,
                                  const MeasureWrapped& measure) {
    const int ox = std::clamp(textOffset.x, 0, kMaxOffset);
    const int oy = std::clamp(textOffset.y, 0, kMaxOffset);
    const int minWidth = std::clamp(minSize.cx, 0, kMaxBoxSize);
    int buttonHeight = 0;
    for (const GSize& size : buttonSizes)
        buttonHeight = std::max(buttonHeight, std::clamp(size.cy, 0, kMaxBoxSize));

    // The text stays within the limit and within the screen with its margins.
    const int limit = std::min(ModalMessageLayer::kMaxTextWidth, screen.cx - 2 * ox);
    const int width = WidenMessageText(std::max(minWidth - 2 * ox, 0), limit, measure);
    const int height = std::clamp(measure(width).cy, 0, kMaxBoxSize);

    MessageBoxLayout out;
    const int boxWidth = std::min(width + 2 * ox, std::max(screen.cx, 0));
    const int boxHeight = std::min(height + 3 * oy + buttonHeight, std::max(screen.cy, 0));
    const int left = (screen.cx - boxWidth) / 2;
    const int top = (screen.cy - boxHeight) / 2;
    out.mBox = GRect(left, top, left + boxWidth, top + boxHeight);
    // A text too tall for the screen is cut, not the box pushed off it.
    const int textHeight = std::clamp(boxHeight - 3 * oy - buttonHeight, 0, height);
    out.mText =
        GRect(left + ox, top + oy, left + ox + std::min(width, boxWidth), top + oy + textHeight);

    const int bottom = out.mBox.bottom - oy;
    auto place = [&](GSize size, int centreX) {
        const int y = std::max(bottom - size.cy, out.mBox.top);
        const int x = centreX - size.cx / 2;
        out.mButtons.push_back(GRect(x, y, x + size.cx, y + size.cy));
    };
    if (type == ModalMessageLayer::kTypeYesNo) {
        const GSize yes = buttonSizes.size() > 0 ? buttonSizes[0] : GSize();
        const GSize no = buttonSizes.size() > 1 ? buttonSizes[1] : GSize();
        place(yes, left + boxWidth / 3);
        place(no, left + 2 * boxWidth / 3);
    } else {
        const GSize ok = buttonSizes.empty() ? GSize() : buttonSizes[0];
        place(ok, left + boxWidth / 2);
    }
    return out;
}

// Version 2 saves the shown pointer's state first; version 1 saves, without it, still load.
GRuntimeClass ModalMessageLayer::sRuntimeClass("ModalMessageLayer", 2, sizeof(ModalMessageLayer),
                                               GRuntimeClass::kDefaultOrder, &Make,
                                               &ModalMessageLayer::PersistMembers, nullptr, 2,
                                               kModalMessageLayerBases,
                                               &DeleteInstance<ModalMessageLayer>);

ModalMessageLayer::ModalMessageLayer() : Layer(GetScreenRect()) {
    sRuntimeClass.AddInstance(this);
    mFrame.SetControl(this);
    Show(true);
}

ModalMessageLayer::ModalMessageLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
    mFrame.SetControl(this);
}

ModalMessageLayer::~ModalMessageLayer() {
    mShowCursor.reset();
    Clear();
    sRuntimeClass.RemoveInstance(this);
}

void ModalMessageLayer::Clear() {
    ReleaseOwnedPointers(*this, mpButtons);
    if (mpText != nullptr) {
        RemoveChild(mpText);
        delete mpText;
        mpText = nullptr;
    }
}

void ModalMessageLayer::Build() {
    Clear();
    ConfigFile file("msgbox.txt", kLayoutFile);
    ReadLayout(file);
    SetFrame(mFrame, file);

    // Any type but yes/no asks with OK: a box without a button could never close.
    struct Kind {
        const char* prefix;
        int answer;
        bool isDefault;
        bool isCancel;
    };
    const std::vector<Kind> kinds =
        mType == kTypeYesNo
            ? std::vector<Kind>{{"yes", kAnswerYes, true, false}, {"no", kAnswerNo, false, true}}
            : std::vector<Kind>{{"ok", kAnswerOk, true, true}};
    std::vector<GSize> sizes;
    for (const Kind& kind : kinds) {
        const std::string prefix = kind.prefix;
        const std::string up = Name(file, (prefix + "SpriteUp").c_str());
        const std::string down = Name(file, (prefix + "SpriteDown").c_str());
        const std::string hover = Name(file, (prefix + "SpriteHov").c_str());
        ButtonSpec look;
        look.mUp = Present(up);
        look.mDown = Present(down);
        look.mHover = Present(hover);
        look.mNotifyCode = kind.answer;
        auto* button = new Button();
        button->LoadSpec(look, this);
        button->mDefault = kind.isDefault;
        button->mCancel = kind.isCancel;
        AddChildBack(button, true);
        mpButtons.push_back(button);
        sizes.push_back(SizeOf(button->GetRect()));
    }

    const std::string fontName = Name(file, "Font");
    FontMgr* fonts = GetFontMgr();
    // A font the files lack gives way to the default font rather than ending the game.
    const bool named =
        !fontName.empty() && gFileMgr != nullptr && gFileMgr->Exists((fontName + ".fon").c_str());
    Font* font = fonts != nullptr ? fonts->GetFont(named ? fontName.c_str() : nullptr) : nullptr;
    const std::string& text = mTextString;
    const MeasureWrapped measure = [&](int width) {
        if (font == nullptr || text.empty())
            return GSize();
        std::array<int, TextBox::kMaxLines> ends{};
        std::array<int, TextBox::kMaxLines> widths{};
        const int lines = font->WrapText(ends.data(), widths.data(), TextBox::kMaxLines, nullptr,
                                         width, text.c_str(), static_cast<int>(text.size()));
        if (lines <= 0)
            return GSize();
        int widest = 0;
        for (int i = 0; i < std::min(lines, TextBox::kMaxLines); ++i)
            widest = std::max(widest, widths[static_cast<std::size_t>(i)]);
        // Only the lines the text box draws count toward its height.
        const int shown = std::min(lines, TextBox::kMaxLines);
        return GSize(widest, shown * font->GetLineStep() + font->GetLineExtra());
    };
    const GRect screen = GetScreenRect();
    const MessageBoxLayout layout =
        LayOutMessageBox(mType, screen.GetSize(), file.GetSize("minSize", GSize()),
                         file.GetPoint("textOffset", GPoint()), sizes, measure);

    SetRect(layout.mBox);
    mpText = new TextBox();
    mpText->SetText(text, layout.mText, font);
    // A text box starts hidden: the message must show with its box.
    mpText->Show(true);
    AddChildBack(mpText, true);
    for (std::size_t i = 0; i < mpButtons.size() && i < layout.mButtons.size(); ++i)
        mpButtons[i]->MoveTo(GPoint(layout.mButtons[i].left, layout.mButtons[i].top));
}

void ModalMessageLayer::OnActivate(int time) {
    Layer::OnActivate(time);
    // A save taken while the box is up keeps the pointer it forced on, and the count to give
    // back when the box closes after the load.
    if (!mShowCursor)
        mShowCursor = ForceShowCursor::MakeSaved();
}

void ModalMessageLayer::OnDeactivate(int time) {
    Layer::OnDeactivate(time);
    mShowCursor.reset();
}

void ModalMessageLayer::Draw(std::uint32_t target, const GRegion* clip) {
    mFrame.Draw(target, clip);
    Layer::Draw(target, clip);
}

void ModalMessageLayer::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    Layer::OnRectChanged(oldRect, newRect);
    if (!SameSize(oldRect, newRect))
        mFrame.Rebuild();
}

void ModalMessageLayer::Notify(int code) {
    if (code != kAnswerOk && code != kAnswerYes && code != kAnswerNo)
        return;
    // A target deleted while the box was up is skipped.
    mpTarget.Post(code);
    Clear();
    Pop();
}

bool ModalMessageLayer::PersistMembers(void* object, GPersistState& s, int version) {
    auto* layer = static_cast<ModalMessageLayer*>(object);
    bool ok = true;
    if (s.IsSaving() || version >= 2)
        ok = PersistOwned(s, "mShowCursor", layer->mShowCursor);
    ok = PersistPointer(s, "mpText", layer->mpText) && ok;
    ok = PersistSequence(s, "mpButtons", layer->mpButtons) && ok;
    ok = layer->mpTarget.Persist(s, "mpTarget") && ok;
    ok = PersistInt(s, "mType", layer->mType, kTypeOk) && ok;
    ok = PersistStringOrEmpty(s, "mTextString", layer->mTextString) && ok;
    if (!s.IsSaving()) {
        // The frame is the layout file's, read again rather than saved.
        ConfigFile file("msgbox.txt", kLayoutFile);
        ReadLayout(file);
        SetFrame(layer->mFrame, file);
    }
    return ok;
}
