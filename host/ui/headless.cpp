// The headless driver: a script's session printed as a transcript.
#include "host/ui/headless.h"

#include "host/report/report.h"
#include "host/ui/runtime.h"

#include <istream>
#include <ostream>

namespace host::ui {

HeadlessDriver::HeadlessDriver(std::ostream& transcript, std::ostream& errors)
    : m_transcript(transcript)
    , m_err(errors)
{
}

int HeadlessDriver::run(Runtime& runtime, std::istream& script)
{
    m_runtime = &runtime;
    m_player = std::make_unique<ScriptPlayer>(runtime, m_transcript, m_err);
    m_player->load(script);
    return play(runtime);
}

int HeadlessDriver::runStreamed(Runtime& runtime, std::istream& script)
{
    m_runtime = &runtime;
    m_player = std::make_unique<ScriptPlayer>(runtime, m_transcript, m_err);
    m_player->stream(script);
    return play(runtime);
}

int HeadlessDriver::play(Runtime& runtime)
{
    while (m_player->step()) { }
    runtime.closeAll();
    m_transcript.flush();
    return 0;
}

void HeadlessDriver::runModal(const std::function<bool()>& done)
{
    while (!done()) {
        if (!m_player || !m_player->step()) {
            // The script ended before the wait did; with no input left, the loop returns while
            // done() is still false.
            if (m_player)
                m_player->endedWhileWaiting();
            return;
        }
    }
}

void HeadlessDriver::stopBox(std::string_view title, std::string_view text)
{
    m_transcript.stopBox(title, text);
}

void HeadlessDriver::infoBox(std::string_view title, std::string_view text)
{
    m_transcript.infoBox(title, text);
}

std::string HeadlessDriver::prompt(std::string_view title, const std::string& initial, bool masked)
{
    m_transcript.prompt(title, masked);
    return m_player ? m_player->answerPrompt(initial) : initial;
}

std::string HeadlessDriver::chooseItem(
    std::string_view title, const std::vector<std::string>& items)
{
    std::string answer = prompt(title, {}, false);
    m_transcript.choices(items);
    return answer;
}

void HeadlessDriver::statusChanged(const std::string& text)
{
    m_transcript.status(text);
}

void HeadlessDriver::formOpened(Form& form)
{
    m_transcript.formOpened(form.moduleName());
}

void HeadlessDriver::formClosed(Form& form)
{
    m_transcript.formClosed(form.moduleName());
}

void HeadlessDriver::openMenu(const std::string& label)
{
    m_transcript.menuOpened(label);
}

void HeadlessDriver::showReport(const host::report::Report& report)
{
    if (!m_runtime)
        return;
    const host::report::ReportObject* frame = report.frame();
    m_transcript.report(*m_runtime, frame ? frame->tableName() : std::string());
}

} // namespace host::ui
