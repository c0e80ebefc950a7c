#pragma once
// The display code's entries for the engine object's life cycle. The display library installs
// them; without them the engine runs without surfaces (the display is always ready and nothing
// is ever lost).
class Ventrix;

struct GDisplayServices {
    void (*setUp)(Ventrix& engine) = nullptr;
    void (*shutDown)(Ventrix& engine) = nullptr;
    void (*flipToGdi)(Ventrix& engine) = nullptr;
    bool (*isReady)(const Ventrix& engine) = nullptr;
    bool (*restoreLost)(Ventrix& engine, bool force) = nullptr;
    // After a load: the loaded viewport origin and camera set the viewport again.
    void (*restoreViewport)(Ventrix& engine) = nullptr;
    // Raises or lowers the drawn cursor's show count: an inactive window shows no cursor.
    void (*showCursor)(bool show) = nullptr;
};

// A deactivated engine takes one unit of the drawn cursor's show count and its activation (or
// its shut-down) gives it back; taking or giving twice in a row changes nothing.
void TakeEngineCursorUnit(bool take);

// Null uninstalls.
void SetDisplayServices(const GDisplayServices* services);
const GDisplayServices* GetDisplayServices();
