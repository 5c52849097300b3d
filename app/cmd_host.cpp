// Runs the host: the desktop, or the headless script driver. Where there is no display
// the desktop gives way to a short scripted session, so the main job still shows.
#include "app/builtin_session.h"
#include "app/host_options.h"
#include "host/data/session.h"
#include "host/ui/headless.h"
#include "host/ui/runtime.h"

#ifdef VELTA_WITH_QT
#include "app/desktop_loader.h"
#endif

#include <fstream>
#include <iostream>
#include <sstream>

namespace app {

namespace {

// The driver writes to standard output and standard error, and its result becomes the exit status.
// The session belongs to the caller and must outlive the call, since the runtime works on it by
// reference.
int runHeadless(host::data::Session& session, std::istream& script, bool streamed = false)
{
    host::ui::HeadlessDriver driver(std::cout, std::cerr);
    host::ui::Runtime runtime(session, driver);
    return streamed ? driver.runStreamed(runtime, script) : driver.run(runtime, script);
}

int runScriptFile(const HostOptions& options, const std::string& script)
{
    host::data::Session session(options.aliases());
    // Standard input is read as it comes: a program may answer the session's output.
    if (script == "-")
        return runHeadless(session, std::cin, true);
    std::ifstream in(script);
    if (!in) {
        std::cerr << "velta: cannot read the script " << script << '\n';
        return 1;
    }
    return runHeadless(session, in);
}

// The script is composed from the tables of the session's working directory; when none can be
// made, the reason goes to standard error and the status is 1.
int runBuiltInSession(const HostOptions& options)
{
    host::data::Session session(options.aliases());
    std::string why;
    auto script = builtInSession(session, why);
    if (!script) {
        std::cerr << "velta: " << why << " in " << session.workingDir()
                  << "; make the sample with `velta sample DIR` and run `velta --work DIR`\n";
        return 1;
    }
    // Said on standard error, so that standard output carries only what the session itself prints.
    std::cerr << "velta: a query over joined tables of " << session.workingDir()
              << ", run headless:\n";
    std::istringstream in(*script);
    return runHeadless(session, in);
}

} // namespace

// Bad options end the run before any session is opened, and a headless run returns before the
// display or the desktop module is looked at.
int runHost(const HostOptions& options, const HostRun& run)
{
    if (std::string error; !options.check(error)) {
        std::cerr << "velta: " << error << '\n';
        return 1;
    }
    if (run.headless)
        return runScriptFile(options, run.script);
#ifdef VELTA_WITH_QT
    // This test must stay ahead of the fallback below, which would otherwise run the built-in
    // session and drop the desktop script without a word.
    if (!hasDisplay() && !run.desktopScript.empty()) {
        std::cerr << "velta: --desktop-script needs a display (or QT_QPA_PLATFORM=offscreen)\n";
        return 2;
    }
    if (!hasDisplay()) {
        std::cerr << "velta: no display (DISPLAY and WAYLAND_DISPLAY are not set) for the "
                     "desktop\n";
        return runBuiltInSession(options);
    }
    std::string unloaded;
    // Loaded only once a display is known; a module that fails to load ends the run with status 1,
    // without the built-in session.
    const host::qt::DesktopModule* module = desktopModule(unloaded);
    if (!module) {
        std::cerr << "velta: " << unloaded << "\n";
        return 1;
    }
    host::data::Session session(options.aliases());
    host::qt::DesktopOptions desktop;
    desktop.script = run.desktopScript;
    desktop.delayMs = run.desktopDelayMs;
    if (run.startupTimes)
        desktop.startupTimesFrom = run.mainEntered;
    return module->runDesktop(session, desktop);
#else
    std::cerr << "velta: the desktop is not built (configured with VELTA_QT=OFF)\n";
    return runBuiltInSession(options);
#endif
}

} // namespace app
