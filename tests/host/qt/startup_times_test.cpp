// The start-up moments the start-up benchmark reads: a form window's first paint ends
// the start, and a start where no form window paints says so.
#include "host/qt/startup_times.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

TEST(StartupTimes, TheStartEndsWhenAFormWindowHasPainted)
{
    struct Case {
        const char* name;
        bool formWindow; // else a window that is no form's
        bool drawn;
    };
    const Case cases[] = {
        {"a form window paints", true, true},
        {"only another window paints", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        host::qt::StartupTimes times(out);
        const int64_t before = host::qt::StartupTimes::now();
        auto area = std::make_unique<QMdiArea>();
        auto plain = std::make_unique<QLabel>(QStringLiteral("not a form"));
        if (c.formWindow) {
            area->addSubWindow(new QLabel(QStringLiteral("form")))->show();
            area->show();
        } else {
            plain->show();
        }
        EXPECT_EQ(times.waitForFormDrawn(c.drawn ? 10000 : 300), c.drawn);
        if (!c.drawn) {
            EXPECT_EQ(out.str(), "");
            continue;
        }
        std::istringstream lines(out.str());
        std::string word, phase;
        int64_t at = 0;
        ASSERT_TRUE(lines >> word >> phase >> at) << out.str();
        EXPECT_EQ(word + " " + phase, "startup drawn");
        EXPECT_GE(at, before);
        EXPECT_LE(at, host::qt::StartupTimes::now());
    }
}
