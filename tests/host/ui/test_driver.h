// A driver for in-process tests of the runtime: it records what the user would see and
// runs queued steps (user actions) inside modal waits.
#pragma once

#include "host/ui/driver.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class TestDriver : public host::ui::Driver {
public:
    // One transcript in call order, with entries such as "stop Title|Text", so a test can compare
    // the order of different kinds of event.
    std::vector<std::string> seen;
    // Taken from the front by runModal and run once each; they must be queued before the wait
    // starts or by an earlier step.
    std::deque<std::function<void()>> steps;
    std::deque<std::string> answers;

    void stopBox(std::string_view title, std::string_view text) override
    {
        seen.push_back("stop " + std::string(title) + "|" + std::string(text));
    }
    void infoBox(std::string_view title, std::string_view text) override
    {
        seen.push_back("info " + std::string(title) + "|" + std::string(text));
    }
    std::string prompt(std::string_view title, const std::string& initial, bool masked) override
    {
        seen.push_back(std::string(masked ? "prompt masked " : "prompt ") + std::string(title));
        // With no answer queued the prompt returns its initial text, as if the user had accepted
        // it unchanged.
        if (answers.empty())
            return initial;
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void statusChanged(const std::string& text) override { seen.push_back("status " + text); }
    void formOpened(host::ui::Form& form) override { seen.push_back("open " + form.name()); }
    void formShown(host::ui::Form&) override { }
    void formClosed(host::ui::Form& form) override { seen.push_back("close " + form.name()); }
    void runModal(const std::function<bool()>& done) override
    {
        // The condition is tested before each step, so a wait that is already over uses none.
        while (!done()) {
            if (steps.empty()) {
                // Nothing else in this loop could end the wait, so it returns with the condition
                // still false and leaves a mark in the transcript instead of looping for ever.
                seen.push_back("wait without steps");
                return;
            }
            // The step leaves the queue before it runs, because it may enter a modal wait of its
            // own; that wait would otherwise find the same step at the front and run it again.
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
        }
    }
    void menuBarChanged() override { }
    void openMenu(const std::string& label) override { seen.push_back("menu " + label); }
    void modelChanged() override { }
    void setScreenUpdates(bool) override { }
    // Kept apart from seen, so pointer changes don't add entries to the transcript.
    void setMouseShape(host::ui::MouseShape shape) override { pointers.push_back(shape); }
    std::vector<host::ui::MouseShape> pointers; // every change of the mouse pointer
    void maximize() override { }
    bool isMaximized() const override { return false; }
    void setClipboard(const std::string& text) override
    {
        seen.push_back("clipboard " + text);
        clipboardText = text;
    }
    std::string clipboard() const override { return clipboardText; }
    std::string clipboardText;
    void showReport(const host::report::Report&) override { seen.push_back("report"); }
};
