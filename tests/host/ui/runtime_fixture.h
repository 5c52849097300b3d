// A runtime on a fresh workspace with the test driver, and forms that a test defines
// by a function that builds their design.
#pragma once

#include "host/ui/form.h"
#include "host/ui/runtime.h"
#include "tests/host/ui/test_driver.h"
#include "tests/support/temp_workspace.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class RuntimeFixture : public ::testing::Test {
protected:
    struct TestForm : host::ui::Form {
        TestForm(host::ui::Runtime& runtime, const std::string& name)
            : Form(runtime, name, name, 6000, 4000)
        {
            addPage("Page");
        }
    };

    testing_support::TempWorkspace workspace;
    host::data::Session session {workspace.aliases()};
    TestDriver driver;
    host::ui::Runtime runtime {session, driver};

    /// Registers a form whose design `build` makes.
    void define(const std::string& name, std::function<void(host::ui::Form&)> build)
    {
        runtime.registerForm(name, [name, build = std::move(build)](host::ui::Runtime& rt) {
            auto form = std::make_unique<TestForm>(rt, name);
            build(*form);
            return form;
        });
    }
    std::shared_ptr<host::ui::Form> open(const std::string& name)
    {
        std::string error;
        return runtime.openForm(name, host::ui::WinStyle::Default, error);
    }
};
