#pragma once
// An action host for tests, installed for its lifetime: cases hold as the test says.

#include "app/actions/action_host.h"

#include <functional>
#include <string>

struct TestActionHost : ActionHost {
    TestActionHost() { SetActionHost(this); }
    ~TestActionHost() override { SetActionHost(nullptr); }
    TestActionHost(const TestActionHost&) = delete;
    TestActionHost& operator=(const TestActionHost&) = delete;

    bool EvaluateCase(int noun, int verb, int caseId) override { return holds(noun, verb, caseId); }
    std::string GetInspectTarget() override { return inspecting; }
    int GetTimeBlock() override { return timeBlock; }

    std::function<bool(int, int, int)> holds = [](int, int, int) { return true; };
    std::string inspecting;
    int timeBlock = 0;
};
