#pragma once
// The texture filtering choices of the render settings, which belong to the 3D renderer: the
// device record switches them on from the hardware description and reads them when it sets a
// stage's filters. The renderer fills these in; without it no filtering is chosen.
struct GFilterSettings {
    bool (*getTrilinear)() = nullptr;
    void (*setTrilinear)(bool on) = nullptr;
    int (*getAnisotropy)() = nullptr;
    void (*setAnisotropy)(int level) = nullptr;
};

GFilterSettings& FilterSettings();
