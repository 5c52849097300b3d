// The transcript of a scripted session: one line for each thing the user sees (boxes,
// prompts, the status line, forms opening and closing, reports) and the answers to the
// script's show, state, menubar and active commands. Both drivers print through it, so
// a script played on the desktop prints what it prints headless.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {
class TCursor;
}

namespace host::ui {

class Assistant;
class Control;
class Field;
class Menu;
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
    /// `choice "ITEM"` for each item of the list a prompt offered.
    void choices(const std::vector<std::string>& items);
    void status(std::string_view text);
    /// `statusline "TEXT"`: what the status line shows now, whoever wrote it.
    void statusLine(std::string_view text);
    /// `open NAME` / `close NAME`: the module's name in upper case.
    void formOpened(std::string_view moduleName);
    void formClosed(std::string_view moduleName);
    void menuOpened(std::string_view label);
    /// `report "PATH"`, then the rows of that table.
    void report(Runtime& runtime, const std::string& path);
    /// `table "PATH"`, then `header ...` and one `row ...` per row in table order. False,
    /// with nothing printed and the reason in `error`, when the table does not open.
    bool table(Runtime& runtime, const std::string& path, std::string& error);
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
    /// The application window's own menu of the active form, as menuBar prints the bar.
    void windowMenu(const Runtime& runtime);
    /// `active "NAME"`: the object that has the focus; "" for none.
    void active(const Control* object);
    /// `assist "LINE"` for each line of the assistant's section, then, while values are
    /// suggested, `assist "suggested: A | [B] | C"` with the item moved to in brackets.
    void assist(const Assistant& assistant);
    void flush();

private:
    void rows(
        const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);
    void tableRows(host::data::TCursor& cursor);
    /// "bar" with the menus' labels, then their items (nothing more for no menus).
    void printMenus(const Menu* menus);

    std::ostream& m_out;
};

} // namespace host::ui
