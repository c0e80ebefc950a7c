#pragma once
// Where a layer keeps the table of hooks the layer above installs at start-up: the installed
// table, or the quiet one (the table type's own answers) while none is. Installing null brings
// the quiet table back. Hooks may be const for a table of plain function pointers.
template <class Hooks> class HookSlot {
public:
    static void Install(Hooks* hooks) { sCurrent = hooks != nullptr ? hooks : &sQuiet; }
    static Hooks& Get() { return *sCurrent; }

private:
    static inline Hooks sQuiet{};
    static inline Hooks* sCurrent = &sQuiet;
};
