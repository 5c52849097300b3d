// The main form VELTA: choosing a catalogued table, moving its fields into the
// included-fields frame, typing filters, and running the query.
#pragma once

#include "host/data/values/field.h"
#include "host/ui/form.h"
#include "query/answer_drill.h"
#include "query/filter_suggestions.h"
#include "query/query_composer.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::qbe {
class Query;
}

namespace query {

struct Selection;

class VeltaForm final : public host::ui::Form {
public:
    explicit VeltaForm(host::ui::Runtime& runtime);

    /// Chooses the table whose catalogue description is `newTableDesc` and lists its
    /// fields that are not yet included.
    void NewCurrentTable(const std::string& newTableDesc);
    /// Brings the included-fields frame onto the cursor's row.
    void UpdateLists(host::data::TCursor& cursor);

private:
    void buildDesign();
    void attachHandlers();
    void openPage();
    /// Lists the fields of the table at `fileName` that are not yet included.
    void listFieldsOf(const std::string& fileName);
    void FillListBox(host::data::TCursor& structure);
    /// Binds the description drop-down to the catalogue and chooses its first entry.
    void chooseFirstDescription();
    void maintainTables();
    void showHelp(host::ui::KeyEvent& event, std::string_view formKey, bool upperCaseName);

    // Field selection.
    void includeSelectedField();
    void includeAllFields();
    void returnCurrentRow();
    void returnRowsOfCurrentTable();
    void moveCurrentRowUp();
    void moveCurrentRowDown();
    void clearSelection();
    /// Posts a filter still being typed into the frame, so the buttons see it stored.
    /// False when the table refuses it: its box has said why, the filter stays as typed,
    /// and the button does nothing on the stored one.
    bool postPendingFilter();
    /// The cursor goes to row 1 while fewer than MaxFieldToShow rows are included, else
    /// to the row that shows the last MaxFieldToShow rows.
    void applyScrollRule(host::data::TCursor& cursor);
    /// True when the query can carry a field of this name; else shows why it can't.
    bool includable(const std::string& field) const;
    /// Appends an included row for the chosen table.
    bool appendIncludedRow(host::data::TCursor& cursor, const std::string& field);
    void focusIncludedFrame();

    void runQuery();
    /// What the assistant's section says of the answer just written: the join paths
    /// taken (`notes`), and more to come.
    void showAnswerNotes(std::vector<std::string> notes);
    /// `notes` and what the engine tells of the answer `query` wrote: the totals a join
    /// repeats, and for an empty answer the condition or join that left no row (also in
    /// `whyNoRows`, for the report window).
    std::vector<std::string> answerNotes(
        const host::qbe::Query& query, std::vector<std::string> notes, std::string& whyNoRows);

    // The assistant: the filter being typed in words, its count, suggested values.
    void installAssistant();
    /// Keeps the assistant in step with the filter cell, after every input.
    void followFilter();
    void showSuggestions(const SuggestionPlace& place, const std::vector<std::string>& values);
    /// The field of a catalogued table; null when it can't be read.
    const host::data::FieldDef* includedField(const std::string& table, const std::string& field);
    /// The fields a summary in included row `row` groups by.
    std::vector<std::string> groupFieldsBeside(int64_t row);

    // Selections kept in files, through the application window's Selection menu.
    void installSelectionMenu();
    void chooseSelectionItem(int id);
    void saveSelectionAs();
    /// Fills the included-fields table with the rows of a selection file that the query
    /// can still take. A file the user named is put first among the recent ones; the last
    /// selection is not.
    void openSelection(const std::filesystem::path& file, bool isLast = false);
    /// Fills the included-fields table with the rows of `selection` as openSelection does;
    /// `shown` names it on the status line.
    void fillFromSelection(const Selection& selection, const std::string& shown);
    /// The selections stored in the working set itself, for everyone who works on it:
    /// the included rows saved as the next version of a name, and a version opened.
    void saveToWorkingDatabase();
    void openFromWorkingDatabase();
    void rememberSelection(const std::filesystem::path& file);
    /// Saves the included rows as the last selection, as the form closes.
    void saveLastSelection();

    host::ui::List& sourceList() const;
    host::ui::TableFrame& includedFrame() const;
    /// The column's value in the frame's current row.
    std::string currentRowText(std::string_view column) const;

    /// The catalogue name of the chosen table; blank when none could be found.
    std::string m_currentTableName;
    QueryComposer m_composer;
    /// Offered to the report window while the form is open.
    AnswerDrillDown m_drill;

    struct AssistedFilter {
        std::string table, field, filter;
        friend bool operator==(const AssistedFilter&, const AssistedFilter&) = default;
    };
    /// The filter the assistant describes now; empty while no filter cell is edited.
    std::optional<AssistedFilter> m_assisted;
    /// The filter a suggestion was taken into: its list is not offered again.
    std::string m_takenFilter;
    std::map<std::string, host::data::TableSchema> m_schemas; // by catalogue name
    struct AssistCounts;
    std::shared_ptr<AssistCounts> m_assistCounts;
};

} // namespace query
