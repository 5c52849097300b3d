#include "headless.h"

#include "host/base/text.h"
#include "host/data/session.h"
#include "host/data/tcursor.h"
#include "host/report/report.h"
#include "host/ui/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

namespace host::ui {

namespace {

int parseNumber(const std::string& word, bool& ok)
{
    ok = !word.empty();
    int n = 0;
    for (char c : word) {
        if (c < '0' || c > '9' || n > 100000000) {
            ok = false;
            return 0;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string moduleName(std::string_view path)
{
    auto colon = path.rfind(':');
    std::string name(colon == std::string_view::npos ? path : path.substr(colon + 1));
    return toUpper(name);
}

} // namespace

HeadlessDriver::HeadlessDriver(std::ostream& transcript, std::ostream& errors)
    : m_out(transcript)
    , m_err(errors)
{
}

int HeadlessDriver::run(Runtime& runtime, std::istream& script)
{
    m_runtime = &runtime;
    std::string text;
    int number = 0;
    while (std::getline(script, text)) {
        ++number;
        std::string error;
        auto words = splitScriptLine(text, error);
        if (!words)
            fail(number, error);
        if (!words->empty())
            m_lines.push_back(ScriptLine {number, std::move(*words)});
    }
    m_lastLine = number;
    while (step()) { }
    runtime.closeAll();
    m_out.flush();
    return 0;
}

bool HeadlessDriver::step()
{
    if (m_next >= m_lines.size())
        return false;
    const ScriptLine& line = m_lines[m_next++];
    execute(line);
    m_out.flush();
    return true;
}

void HeadlessDriver::runModal(const std::function<bool()>& done)
{
    while (!done()) {
        if (!step())
            fail(m_lastLine + 1, "the script ended while a form waits");
    }
}

void HeadlessDriver::fail(int line, const std::string& message)
{
    m_out.flush();
    m_err << "error line " << line << ": " << message << '\n';
    m_err.flush();
    std::fflush(nullptr);
    // The failure may come from deep inside nested waits; nothing there may go on.
    std::_Exit(1);
}

Form& HeadlessDriver::activeForm(const ScriptLine& line)
{
    Form* form = m_runtime->activeForm();
    if (!form)
        fail(line.number, "no form is active");
    return *form;
}

Control& HeadlessDriver::control(const ScriptLine& line, std::size_t word)
{
    if (line.words.size() <= word)
        fail(line.number, line.words[0] + " needs a control");
    Form& form = activeForm(line);
    Control* object = form.attach(line.words[word]);
    if (!object)
        fail(line.number, "form " + form.name() + " has no control " + line.words[word]);
    return *object;
}

void HeadlessDriver::execute(const ScriptLine& line)
{
    const std::string& command = line.words[0];
    const auto& words = line.words;
    auto need = [&](std::size_t count, const char* usage) {
        if (words.size() < count)
            fail(line.number, std::string("usage: ") + usage);
    };
    auto number = [&](std::size_t index) {
        bool ok = false;
        int n = parseNumber(words[index], ok);
        if (!ok)
            fail(line.number, "not a number: " + words[index]);
        return n;
    };

    if (command == "open") {
        need(2, "open MODULE");
        std::string error;
        if (!m_runtime->openForm(words[1], WinStyle::Default, error))
            fail(line.number, "cannot open " + words[1] + ": " + error);
    } else if (command == "push") {
        need(2, "push CONTROL");
        Control& button = control(line, 1);
        if (button.objectClass() != ObjectClass::Button)
            fail(line.number, words[1] + " is not a button");
        m_runtime->clickButton(button);
    } else if (command == "key") {
        need(2, "key KEYS");
        for (std::size_t i = 1; i < words.size(); ++i) {
            auto key = parseKey(words[i]);
            if (!key)
                fail(line.number, "no such key: " + words[i]);
            activeForm(line);
            m_runtime->pressKey(*key);
        }
    } else if (command == "focus") {
        need(2, "focus CONTROL");
        Control& target = control(line, 1);
        if (!m_runtime->focus(target))
            fail(line.number, words[1] + " cannot take the focus");
    } else if (command == "select") {
        need(3, "select CONTROL N");
        Control& target = control(line, 1);
        if (!m_runtime->selectItem(target, number(2)))
            fail(line.number, words[1] + " has no item " + words[2]);
    } else if (command == "double") {
        need(2, "double CONTROL [N]");
        Control& target = control(line, 1);
        if (!m_runtime->doubleClick(target, words.size() > 2 ? number(2) : 0))
            fail(line.number, words[1] + " has no item " + words[2]);
    } else if (command == "choose") {
        need(3, "choose CONTROL TEXT");
        auto* field = dynamic_cast<Field*>(&control(line, 1));
        if (!field || !field->list())
            fail(line.number, words[1] + " is not a drop-down field");
        if (!m_runtime->chooseItem(*field, words[2]))
            fail(line.number, words[1] + " has no item " + quote(words[2]));
    } else if (command == "type") {
        need(3, "type CONTROL TEXT");
        auto* field = dynamic_cast<Field*>(&control(line, 1));
        if (!field)
            fail(line.number, words[1] + " is not a field");
        m_runtime->typeText(*field, words[2]);
    } else if (command == "row") {
        need(3, "row FRAME N");
        auto* frame = dynamic_cast<TableFrame*>(&control(line, 1));
        if (!frame)
            fail(line.number, words[1] + " is not a table frame");
        if (!m_runtime->moveToRow(*frame, number(2)))
            fail(line.number, words[1] + " has no row " + words[2]);
    } else if (command == "hover") {
        need(2, "hover CONTROL");
        m_runtime->hover(control(line, 1));
    } else if (command == "menu") {
        need(3, "menu LABEL LABEL");
        auto item = m_runtime->findMenuItem(words[1], words[2]);
        if (!item)
            fail(
                line.number, "the menu bar has no item " + quote(words[1]) + " " + quote(words[2]));
        m_runtime->chooseMenu(item->id);
    } else if (command == "closebox") {
        m_runtime->closeBox(activeForm(line));
    } else if (command == "answer") {
        m_answers.push_back(words.size() > 1 ? words[1] : std::string());
    } else if (command == "show") {
        need(2, "show PATH");
        printTable(words[1]);
    } else if (command == "state") {
        need(2, "state CONTROL");
        printState(control(line, 1));
    } else if (command == "menubar") {
        printMenuBar();
    } else if (command == "active") {
        m_out << "active " << quote(activeForm(line).active()->name()) << '\n';
    } else {
        fail(line.number, "unknown command " + command);
    }
}

void HeadlessDriver::stopBox(std::string_view title, std::string_view text)
{
    m_out << "stop " << quote(title) << ' ' << quote(text) << '\n';
}

void HeadlessDriver::infoBox(std::string_view title, std::string_view text)
{
    m_out << "info " << quote(title) << ' ' << quote(text) << '\n';
}

std::string HeadlessDriver::prompt(std::string_view title, const std::string& initial, bool masked)
{
    m_out << "prompt " << (masked ? "masked " : "") << quote(title) << '\n';
    if (m_answers.empty())
        return initial;
    std::string answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void HeadlessDriver::statusChanged(const std::string& text)
{
    m_out << "status " << quote(text) << '\n';
}

void HeadlessDriver::formOpened(Form& form)
{
    m_out << "open " << moduleName(form.name()) << '\n';
}

void HeadlessDriver::formClosed(Form& form)
{
    m_out << "close " << moduleName(form.name()) << '\n';
}

void HeadlessDriver::openMenu(const std::string& label)
{
    m_out << "menu " << quote(label) << '\n';
}

void HeadlessDriver::printRows(
    const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows)
{
    m_out << "header";
    for (const auto& name : header)
        m_out << ' ' << quote(name);
    m_out << '\n';
    for (const auto& row : rows) {
        m_out << "row";
        for (const auto& value : row)
            m_out << ' ' << quote(value);
        m_out << '\n';
    }
}

void HeadlessDriver::printTable(const std::string& path)
{
    m_out << "table " << quote(path) << '\n';
    printTableRows(path);
}

void HeadlessDriver::printTableRows(const std::string& path)
{
    host::data::TCursor cursor(m_runtime->session());
    if (!cursor.open(path)) {
        m_out << "header\n";
        return;
    }
    std::vector<std::string> header;
    cursor.enumFieldNames(header);
    std::vector<std::vector<std::string>> rows;
    for (bool more = cursor.nRecords() > 0; more; more = cursor.nextRecord()) {
        std::vector<host::data::Value> values;
        cursor.copyToArray(values);
        std::vector<std::string> row;
        for (const auto& value : values)
            row.push_back(value.display());
        rows.push_back(std::move(row));
    }
    printRows(header, rows);
}

void HeadlessDriver::printState(Control& object)
{
    if (auto* frame = dynamic_cast<TableFrame*>(&object)) {
        std::vector<std::string> header;
        auto columns = frame->columns();
        for (Field* column : columns)
            header.push_back(column->header());
        Binding* binding = frame->ownBinding();
        auto names = binding->fieldNames();
        std::vector<std::vector<std::string>> rows;
        for (const auto& values : binding->rows(1, binding->rowCount())) {
            std::vector<std::string> row;
            for (Field* column : columns) {
                std::string text;
                for (std::size_t i = 0; i < names.size() && column->isBound(); ++i) {
                    if (equalsIgnoreCase(names[i], column->column()) && i < values.size())
                        text = values[i].display();
                }
                row.push_back(text);
            }
            rows.push_back(std::move(row));
        }
        printRows(header, rows);
        m_out << "frame current " << frame->currentRow() << '\n';
        return;
    }
    if (auto* list = dynamic_cast<List*>(&object)) {
        m_out << "list";
        for (const auto& item : list->items())
            m_out << ' ' << quote(item);
        m_out << " selection " << list->selection() << '\n';
        return;
    }
    if (auto* field = dynamic_cast<Field*>(&object)) {
        m_out << "value " << quote(field->text()) << '\n';
        return;
    }
    if (object.objectClass() == ObjectClass::Text || object.objectClass() == ObjectClass::Button) {
        m_out << "value " << quote(object.text()) << '\n';
        return;
    }
    m_out << "color " << quote(object.color() ? object.color()->name() : "") << '\n';
}

void HeadlessDriver::printMenuBar()
{
    const Menu* bar = m_runtime->menuBar();
    if (!bar) {
        m_out << "bar\n";
        return;
    }
    m_out << "bar";
    for (const auto& entry : bar->popUps())
        m_out << ' ' << quote(entry.first);
    m_out << '\n';
    for (const auto& [label, popUp] : bar->popUps()) {
        for (const auto& item : popUp.items()) {
            if (item.separator) {
                m_out << "separator " << quote(label) << '\n';
                continue;
            }
            std::string state = item.state == MenuEnabled ? "enabled" : "";
            if (item.state & MenuGrayed)
                state = "grayed";
            if (item.state & MenuDisabled)
                state += state.empty() ? "disabled" : "+disabled";
            m_out << "item " << quote(label) << ' ' << quote(item.label) << ' ' << state << ' '
                  << item.id << '\n';
        }
    }
}

void HeadlessDriver::showReport(const host::report::Report& report)
{
    const host::report::ReportObject* frame = report.frame();
    const std::string path = frame ? frame->tableName() : std::string();
    m_out << "report " << quote(path) << '\n';
    printTableRows(path);
}

} // namespace host::ui
