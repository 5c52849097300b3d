// Composing a selection's query through a scratch included-fields table.
#include "query/selection_query.h"

#include "host/data/cursor/tcursor.h"
#include "host/data/server/server_location.h"
#include "host/data/table.h"
#include "query/answer_drill.h"
#include "query/included_rows.h"
#include "query/join_paths.h"
#include "query/working_table_schemas.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace query {

namespace {

/// A directory of its own for one composition, removed with everything in it.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        // mkdtemp writes the name it made over the six X's, so the pattern must be a string that
        // can be changed. When it fails `m_path` stays empty, which composeRows tests before it
        // creates anything.
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velta-compose-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchDirectory()
    {
        // With `ec` a failed removal can't throw out of the destructor. An empty path means that
        // no directory was made, so there is nothing to remove.
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    // A copy would remove the same directory a second time, perhaps while the other one still uses
    // it.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// The included-fields table's fields, its filter as wide as a text field gets.
std::vector<std::pair<std::string, std::string>> scratchFields()
{
    auto fields = tables::IncludedFields.creationFields();
    // Only the filter's type is changed; the names, their order and the other types stay those of
    // the working table's schema.
    for (auto& [name, type] : fields) {
        if (name == tables::FldFilter)
            type = "M";
    }
    return fields;
}

} // namespace

std::vector<host::report::AnswerField> answerFields(const std::vector<SelectionRow>& rows)
{
    std::vector<host::report::AnswerField> fields;
    for (const auto& row : rows)
        fields.push_back({row.table, row.field, row.filter});
    return fields;
}

std::vector<SelectionRow> selectionRows(const std::vector<host::report::AnswerField>& fields)
{
    std::vector<SelectionRow> rows;
    for (const auto& field : fields)
        rows.push_back({field.table, field.field, field.filter});
    return rows;
}

void readFieldTypes(host::data::Session& session, std::vector<host::report::AnswerField>& fields)
{
    std::map<std::string, std::vector<host::data::FieldDef>> schemas;
    for (auto& field : fields) {
        // Each table is opened once, however many fields name it: ten fields of two tables take
        // two opens. A table that can't be opened keeps its empty list, so it is not tried again
        // and its fields keep the type they had.
        auto [found, added] = schemas.try_emplace(field.table);
        if (added) {
            host::data::TCursor cursor(session);
            if (cursor.open(":WORK:" + field.table))
                found->second = cursor.schema().fields;
        }
        for (const auto& def : found->second) {
            if (def.name == field.field)
                field.type = def.type;
        }
    }
}

std::string workingSetName(const host::data::Aliases& aliases)
{
    if (aliases.workServer)
        return aliases.workServer->label;
    return aliases.work.string();
}

bool composeRows(const host::data::Aliases& aliases, const std::vector<SelectionRow>& rows,
    const ComposerHooks& hooks, bool drilled, host::report::AnswerContext& answer,
    std::string& error)
{
    // Declared first so that it is destroyed last: the session, table and cursor that work in the
    // directory are gone before it is removed.
    const ScratchDirectory scratch;
    host::data::Aliases composingAliases = aliases;
    // Only the private directory differs from the user's aliases. The included fields so land in
    // the scratch directory, while the working set is still the user's.
    composingAliases.priv = scratch.path();
    host::data::Session composing(composingAliases);
    const auto& schema = tables::IncludedFields;
    host::data::Table table(composing);
    host::data::TCursor cursor(composing);
    // Each step needs the one before it, and the chain stops at the first that fails. The loop
    // below goes on in the same way and ends at the first row that can't be appended.
    bool filled = !scratch.path().empty() && table.attach(schema.path)
        && table.create(scratchFields(), schema.keyFields()) && cursor.open(schema.path)
        && cursor.edit();
    for (std::size_t i = 0; filled && i < rows.size(); ++i)
        filled = appendIncludedRow(cursor, rows[i].table, rows[i].field, rows[i].filter);
    if (!filled || !cursor.endEdit()) {
        error = "cannot write the included fields: " + cursor.status().message();
        return false;
    }
    cursor.close();
    QueryComposer composer(composing);
    composer.keepDuplicateRows(drilled);
    JoinPaths paths;
    if (!composeJoined(composer, hooks, composing, paths)) {
        error.clear();
        return false;
    }
    // An empty `rows` passes the loop above without a failure, so a list with nothing in it is
    // refused only here.
    if (composer.includedRows() == 0) {
        error = "the included field list is empty";
        return false;
    }
    if (composer.hasLineBreak()) {
        error = "a filter of the selection holds a line break";
        return false;
    }
    // The answer is made with a session on the caller's own aliases, not on the scratch ones,
    // whose directory goes away on return.
    host::data::Session session(aliases);
    // The assignment below replaces the whole answer, so the chart is moved out first and put back
    // after it, and the time is passed through. Nothing in `answer` changes before this line, so a
    // failed composition leaves it as it was.
    auto chart = std::move(answer.chart);
    answer = answerContextOf(session, answerFields(rows), composer, answer.time);
    answer.chart = std::move(chart);
    answer.joinPaths = paths.notes;
    return true;
}

} // namespace query
