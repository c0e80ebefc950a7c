#pragma once
// The game's script objects over a test engine: `Generics`, the facade bound to it, a layer
// that hosts scripts, and the error lines the engine was given.

#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "engine/core/notify.h"
#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"
#include "engine/script/vexil_program.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

class ErrorCapturingEngine : public TestEngine {
public:
    void LogErrorV(const char* format, va_list args) override {
        char text[4096];
        std::vsnprintf(text, sizeof text, format, args);
        errors.emplace_back(text);
    }
    // Error lines containing `part`.
    int CountErrors(const std::string& part) const {
        int n = 0;
        for (const std::string& line : errors)
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> errors;
};

class ScriptLayerHooks : public GUIHooks {
public:
    ParentControl* GetCurrentLayer() override { return layer; }
    ParentControl* layer = nullptr;
};

class ScriptNotifyCounter : public GNotifyTarget {
public:
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class ScriptFixture : public ::testing::Test {
protected:
    ScriptFixture() {
        mHooks.layer = &mLayer;
        InstallUIHooks(&mHooks);
        mLayer.Activate();
        mGenerics.SetVexilEngine(&mVexil);
    }
    ~ScriptFixture() override {
        mVexil.StopAllScripts();
        InstallUIHooks(nullptr);
    }

    // One frame: the layer's update, then the engine's notifications. The engine's clock moves
    // with the update's time, so a timer started between frames is due where the frames say.
    void Frame() {
        mTime += 16;
        mClock.Advance(16);
        mLayer.HandleMessage(CreateTimeMessage(kMsgUpdate, mTime));
        mEngine.DeliverNotifications();
    }

    // The handle of the snippet `text` compiled under `name`, and its first variable.
    int Snippet(const char* name, const char* text) { return mVexil.CompileSnippet(name, text); }
    int Variable(int handle, std::size_t index = 0) {
        XVexilProgram* program = mVexil.GetProgram(handle);
        return program && index < program->mVariables.size()
                   ? XVexilToInt(program->mVariables[index])
                   : -999;
    }
    // The snippet name the next compilation of `name` gets.
    static std::string NextName(const std::string& name, int ahead = 0) {
        return "`" + name + "`:" + std::to_string(VexilEngine::GetSnippetCounter() + ahead);
    }

    // Made before the engine: otherwise timers count from the real clock, and a slow start
    // pushes them past the frames a test plays.
    plat::headless::ManualClock mClock;
    ErrorCapturingEngine mEngine;
    ScriptLayerHooks mHooks;
    ParentControl mLayer;
    Generics mGenerics;
    VexilEngine mVexil{mGenerics};
    ScriptNotifyCounter mTarget;
    int mTime = 0;
};
