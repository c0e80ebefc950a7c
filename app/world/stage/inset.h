#pragma once
// Insets: flat picture screens a scene shows over the game view, read from ".ins" files. The
// data holds the inset's name, its sprite plates and its hot spots (whose nouns join the
// stage's noun list); the control shows one inset at a time on the inset layer.
#include "app/world/stage/inset_widgets.h"
#include "app/world/stage/plate.h"
#include "engine/core/parent_control.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class ActionData;
class GPersistState;
class LineSource;
class NounList;
class SpriteControl;

class InsetData {
    G_DECLARE_RUNTIME_CLASS()

public:
    // A line keeps at most this many fields; the rest are dropped.
    static constexpr int kMaxFields = 20;
    // Lines are read into a buffer of this size (one character less of text).
    static constexpr int kLineBuffer = 512;

    InsetData();
    // Reads the file of that name with ".ins" appended; a missing file leaves it empty.
    InsetData(const char* fileName, NounList* nouns, ActionData* actions);
    ~InsetData();
    InsetData(const InsetData&) = delete;
    InsetData& operator=(const InsetData&) = delete;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    // The lines of a description; `name` names it in reports.
    void ReadLines(LineSource& lines, const char* name);

    std::string mName;
    int mType = 0;
    std::deque<SpritePlateSpec> mCyclers;
    std::deque<HotSpotPlateSpec> mHotSpots;
    std::deque<InsetWidgetLine> mWidgets;
    NounList* mpNouns = nullptr;
    ActionData* mpActions = nullptr;

private:
    enum Section : int { kNone, kGeneral, kSprites, kHotSpots, kWidgets };
    // False when the line is rejected.
    bool ReadGeneral(const std::string& line);
    bool ReadSprite(const std::string& line);
    bool ReadHotSpot(const std::string& line);
    bool ReadWidget(const std::string& line);
};

class Inset : public ParentControl {
    G_DECLARE_RUNTIME_CLASS()
    explicit Inset(InsetData* data);
    explicit Inset(LoadPath path);
    ~Inset() override;

    // An open inset comes back from a save with its plates, without its file.
    static bool PersistMembers(void* object, GPersistState& state, int version);
    static bool PersistStatics(GPersistState& state, int version);

    virtual void Load();
    virtual void Unload();
    virtual void CreatePlates();
    virtual void CreateBackground();
    virtual void DestroyBackground();
    virtual void DestroyPlates();

    // Unloads and deletes the inset: at once, or, while one of its own controls is handling
    // the player's input (a hot spot or a menu command whose script hides it), hidden and out
    // of its layer at once and deleted when that handling is over.
    static void Dispose(Inset* inset);
    // The inset screen shows another inset (a load brought back its own screen and inset
    // before the stage that opened this one went).
    bool IsReplacedOnScreen() const;

    bool OnLButtonDown(GPoint point) override;
    bool OnLButtonUp(GPoint point) override;
    bool OnKeyDown(int key, int flags) override;
    bool OnChar(int character, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    bool OnDragEnd(GPoint point, int flags) override;

    // The last plate of that name (case ignored), or null.
    Plate* FindPlate(const std::string& name) const;
    // After a load, once the description is read too: the background made from it again and the
    // loaded widgets matched to it again.
    void RestoreAfterLoad();
    // The widgets of the open inset, or null while it has none.
    InsetWidgets* GetWidgets() const { return mpWidgets.get(); }

    InsetData* mpData = nullptr;
    std::unique_ptr<SpriteControl> mpBackground;
    std::deque<Plate*> mPlates;
    std::unique_ptr<InsetWidgets> mpWidgets;
    // The widgets a load gave back, until the loaded description matches them again.
    std::vector<Control*> mLoadedWidgets;
    bool mWidgetsLoaded = false;

    static Inset* mpCurrentInset;

private:
    // Runs one input handler of the base, then a disposal it asked for.
    template <class Fn> bool Handling(Fn&& handle);
    int mHandling = 0;
    bool mDisposed = false;
};

Inset* GetCurrentInset();
