// The transcript of a scripted session: one line for each thing the user sees (boxes,
// prompts, the status line, forms opening and closing, reports) and the answers to the
// script's show, state, menubar and active commands. Both drivers print through it, so
// a script played on the desktop prints what it prints headless.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace host::ui {

class Control;
class Field;
class Runtime;
class TableFrame;

class Transcript {
public:
    explicit Transcript(std::ostream& out)
        : m_out(out)
    {
    }

    void stopBox(std::string_view title, std::string_view text);
    void infoBox(std::string_view title, std::string_view text);
    void prompt(std::string_view title, bool masked);
    void status(std::string_view text);
    /// `open NAME` / `close NAME`: the module's name in upper case.
    void formOpened(std::string_view moduleName);
    void formClosed(std::string_view moduleName);
    void menuOpened(std::string_view label);
    /// `report "PATH"`, then the rows of that table.
    void report(Runtime& runtime, const std::string& path);
    /// `table "PATH"`, then `header ...` and one `row ...` per row in table order.
    void table(Runtime& runtime, const std::string& path);
    /// A field's value, a list's items and selection, a frame's rows and current row, or
    /// an object's colour.
    void state(Control& object);
    /// `frame top N`: the first row a frame shows.
    void frameTop(TableFrame& frame);
    /// `caret N anchor M`: where a field's caret stands and where its selection began.
    void caret(const Field& field);
    void clipboard(std::string_view text);
    /// `bar ...`, then the bar's items and separators.
    void menuBar(const Runtime& runtime);
    /// `active "NAME"`: the object that has the focus; "" for none.
    void active(const Control* object);
    void flush();

private:
    void rows(
        const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);
    void tableRows(Runtime& runtime, const std::string& path);

    std::ostream& m_out;
};

} // namespace host::ui
