/*
 * Turns the callbacks the engine makes into lines of text, so that a test can drive the engine and
 * then compare what was called, in which order and with which argument. The overrides pass through
 * the Note overloads, which append to one shared list, calls; OnFrame also keeps its time in
 * frames. Both lists grow until the test clears them.
 */
#pragma once
// An engine object for tests: every game operation is recorded by name, nothing else happens.
// Construct it after installing a headless backend and a manual clock when time matters.
#include "engine/core/ventrix.h"

#include <string>
#include <vector>

class TestEngine : public Ventrix {
public:
    TestEngine();

    std::vector<std::string> calls;
    std::vector<int> frames; // game time of each OnFrame
    int preTranslateResult = 0;

    // Compares whole entries, so an argument belongs to the name: after OnChar with 65 the entry
    // is "OnChar 65", and Count("OnChar") gives 0.
    int Count(const std::string& name) const;

    void Notify(int code) override { Note("Notify", static_cast<plat::WPARAM>(code)); }
    void Reserved() override {}
    void OnChar(plat::WPARAM w, plat::LPARAM) override { Note("OnChar", w); }
    void OnPause() override { Note("OnPause"); }
    void Redraw() override { Note("Redraw"); }
    void OnStartup() override { Note("OnStartup"); }
    void LoadDisplaySettings() override { Note("LoadDisplaySettings"); }
    void OnKeyDown(plat::WPARAM w, plat::LPARAM) override { Note("OnKeyDown", w); }
    void OnKeyUp(plat::WPARAM w, plat::LPARAM) override { Note("OnKeyUp", w); }
    void OnLButtonDown(GPoint p) override { Note("OnLButtonDown", p); }
    void OnLButtonUp(GPoint p) override { Note("OnLButtonUp", p); }
    void OnMButtonDown(GPoint p) override { Note("OnMButtonDown", p); }
    void OnMButtonUp(GPoint p) override { Note("OnMButtonUp", p); }
    void OnMouseMove(GPoint p) override { Note("OnMouseMove", p); }
    void OnAppDeactivate() override { Note("OnAppDeactivate"); }
    void OnFinalShutdown() override { Note("OnFinalShutdown"); }
    void OnPreInit() override { Note("OnPreInit"); }
    void OnRButtonDown(GPoint p) override { Note("OnRButtonDown", p); }
    void OnRButtonUp(GPoint p) override { Note("OnRButtonUp", p); }
    void OnAppActivate() override { Note("OnAppActivate"); }
    void OnShutdown() override { Note("OnShutdown"); }
    bool OnSysChar(plat::WPARAM w, plat::LPARAM) override { return Note("OnSysChar", w), false; }
    bool OnSysKeyDown(plat::WPARAM w, plat::LPARAM) override {
        return Note("OnSysKeyDown", w), false;
    }
    bool OnSysKeyUp(plat::WPARAM w, plat::LPARAM) override { return Note("OnSysKeyUp", w), false; }
    void OnResume() override { Note("OnResume"); }
    // The entry carries no time, so Count("OnFrame") gives the number of frames; the time goes to
    // the same place in frames.
    void OnFrame(int gameTime) override {
        Note("OnFrame");
        frames.push_back(gameTime);
    }
    void OnInit() override { Note("OnInit"); }
    void OnRenderStateChanged() override { Note("OnRenderStateChanged"); }
    // Leaves no entry in calls. A test sets preTranslateResult beforehand to choose the answer.
    int PreTranslateMessage(plat::UINT, plat::WPARAM, plat::LPARAM) override {
        return preTranslateResult;
    }

private:
    void Note(const char* name) { calls.emplace_back(name); }
    void Note(const char* name, plat::WPARAM w) {
        calls.push_back(std::string(name) + " " + std::to_string(w));
    }
    // A point of x 10 and y 20 is noted as "OnMouseMove 10,20".
    void Note(const char* name, GPoint p) {
        calls.push_back(std::string(name) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
};
