// A desktop on the offscreen platform for in-process tests: a fresh workspace, the Qt
// driver and the runtime, forms defined by the test, and helpers to act on dialogs
// while a handler waits on them.
#pragma once

#include "host/qt/control_widgets.h"
#include "host/qt/form_view.h"
#include "host/qt/form_window.h"
#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/ui/form.h"
#include "host/ui/runtime.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

/// Runs `act` once, `ms` from now, on a timer that goes with this object.
class Later {
public:
    Later(int ms, std::function<void()> act)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(act));
        m_timer.start(ms);
    }

private:
    QTimer m_timer;
};

class DesktopTest : public ::testing::Test {
protected:
    struct TestForm : host::ui::Form {
        TestForm(host::ui::Runtime& runtime, const std::string& name, int width, int height)
            : Form(runtime, name, name + " form", width, height)
        {
            addPage("Page");
        }
    };

    testing_support::TempWorkspace workspace;
    host::data::Session session {workspace.aliases()};
    std::ostringstream transcript;
    host::qt::QtDriver driver {&transcript};
    host::ui::Runtime runtime {session, driver};

    /// `velta` is the :VELTA: directory (the build's modules); empty makes a fresh one.
    explicit DesktopTest(const std::filesystem::path& velta = {})
        : workspace(velta)
    {
        driver.attach(runtime);
        driver.mainWindow().resize(1000, 700);
        driver.mainWindow().show();
    }
    ~DesktopTest() override { runtime.closeAll(); }

    /// Registers a form `width` x `height` twips whose design `build` makes.
    void define(const std::string& name, std::function<void(host::ui::Form&)> build,
        int width = 6000, int height = 4000)
    {
        runtime.registerForm(name, [=, build = std::move(build)](host::ui::Runtime& rt) {
            auto form = std::make_unique<TestForm>(rt, name, width, height);
            build(*form);
            return form;
        });
    }
    std::shared_ptr<host::ui::Form> open(const std::string& name)
    {
        std::string error;
        auto form = runtime.openForm(name, host::ui::WinStyle::Default, error);
        QApplication::processEvents();
        return form;
    }
    host::qt::FormView& viewOf(const host::ui::Form& form)
    {
        return driver.windowFor(form)->view();
    }
    QWidget& widgetOf(const host::ui::Form& form, const std::string& name)
    {
        return *viewOf(form).widgetFor(*form.attach(name));
    }
    /// Runs `act` on the modal dialog that the next user action opens.
    static void whenDialogShows(std::function<void(QWidget&)> act)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                act(*modal);
            }
        });
        timer->start(10);
    }
};
