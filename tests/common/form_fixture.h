// In-process tests of form routines: a fresh workspace and runtime, forms registered by
// name with a design built by the test, and tables made for them.
#pragma once

#include "host/ui/form.h"
#include "host/ui/runtime.h"
#include "tests/host/ui/test_driver.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class FormFixture : public ::testing::Test {
protected:
    TempWorkspace workspace;
    host::data::Session session {workspace.aliases()};
    TestDriver driver;
    host::ui::Runtime runtime {session, driver};

    /// Registers a form of `name` with one page "Page" whose design `build` makes.
    void define(const std::string& name, std::function<void(host::ui::Form&)> build)
    {
        runtime.registerForm(name, [name, build = std::move(build)](host::ui::Runtime& rt) {
            auto form = std::make_unique<host::ui::Form>(rt, name, name, 6000, 4000);
            form->addPage("Page");
            build(*form);
            return form;
        });
    }
    std::shared_ptr<host::ui::Form> open(const std::string& name)
    {
        std::string error;
        auto form = runtime.openForm(name, host::ui::WinStyle::Default, error);
        EXPECT_TRUE(form) << error;
        return form;
    }
    /// A help table in this workspace's :VELTA: directory, rows as (form key, name, text).
    void makeHelpTable(const std::vector<std::vector<host::data::Value>>& rows)
    {
        makeTable(session, ":VELTA:VELTAHLP.DB",
            {{"FmName", "A12"}, {"ObjName", "A30"}, {"HelpText", "F"}}, rows);
    }
    /// Makes the built help viewer module loadable from this workspace's :VELTA:.
    void installViewerModule()
    {
        std::filesystem::create_symlink(std::filesystem::path(VELTA_MODULE_DIR) / "VELTAHLP.so",
            workspace.velta() / "VELTAHLP.so");
    }
    /// Queues a user action to run while a form waits.
    void then(std::function<void()> step) { driver.steps.push_back(std::move(step)); }
    host::ui::Form& activeForm()
    {
        host::ui::Form* form = runtime.activeForm();
        if (!form) {
            ADD_FAILURE() << "no form is active";
            std::abort();
        }
        return *form;
    }
};

} // namespace testing_support
