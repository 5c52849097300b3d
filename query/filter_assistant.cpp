// The main form's part in the assistant: while a filter cell of the included fields is
// edited, the status bar's section says what the filter means and how many rows of its
// table it keeps, and a list under the cell offers the values that begin with what is
// typed. The counts run in the background; every change of the filter starts anew.
#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/query_storage.h"
#include "host/qbe/condition_words.h"
#include "host/qbe/table_counts.h"
#include "host/ui/runtime.h"
#include "query/filter_suggestions.h"
#include "query/names.h"
#include "query/velta_form.h"

#include <memory>

namespace query {

namespace {

/// Values offered under the cell at most.
constexpr std::size_t SuggestedValues = 8;

bool isText(host::data::FieldType type)
{
    using host::data::FieldType;
    return type == FieldType::Alpha || type == FieldType::Memo || type == FieldType::FormattedMemo;
}

bool isBlankText(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

/// True for a filter that asks for a summary or a calculation.
bool isCalc(std::string_view filter)
{
    const auto begin = filter.find_first_not_of(" \t");
    return begin != std::string_view::npos && filter.size() >= begin + 4
        && host::equalsIgnoreCase(filter.substr(begin, 4), "calc");
}

} // namespace

/// The counts of the assistant's worker, kept from one filter to the next (the row count
/// of a large table is read once); only the worker uses them.
struct VeltaForm::AssistCounts {
    host::data::Session* session = nullptr;
    std::unique_ptr<host::qbe::TableCounts> counts;

    host::qbe::TableCounts& on(host::data::Session& worker)
    {
        if (session != &worker) {
            counts = std::make_unique<host::qbe::TableCounts>(worker);
            session = &worker;
        }
        return *counts;
    }
};

void VeltaForm::installAssistant()
{
    m_assistCounts = std::make_shared<AssistCounts>();
    runtime().setAssistHandler(*this, [this] { followFilter(); });
}

const host::data::FieldDef* VeltaForm::includedField(
    const std::string& table, const std::string& field)
{
    auto found = m_schemas.find(table);
    if (found == m_schemas.end()) {
        auto resolved = session().resolve(":WORK:" + table);
        if (!resolved || !resolved->exists)
            return nullptr;
        auto schema = host::data::readTableSchema(session(), resolved->table());
        if (!schema.ok())
            return nullptr;

        found = m_schemas.emplace(table, std::move(*schema)).first;
    }
    const auto index = found->second.indexOf(field);
    return index ? &found->second.fields[*index] : nullptr;
}

std::vector<std::string> VeltaForm::groupFieldsBeside(int64_t row)
{
    // The other included fields form the groups of a summary; other summaries do not.
    std::vector<std::string> groups;
    host::data::TCursor included(session());
    if (!included.open(IncludedSourceTable) || included.nRecords() == 0 || !included.home())
        return groups;
    do {
        const std::string filter = included.value(tables::FldFilter).display();
        if (included.recNo() != row && !isCalc(filter))
            groups.push_back(included.value(tables::FldName).display());
    } while (included.nextRecord());
    return groups;
}

void VeltaForm::followFilter()
{
    auto& assistant = runtime().assistant();
    auto& cell = get<host::ui::Field>(FldFilterColumn);
    const bool editing = active() == &cell && includedFrame().rowCount() > 0;
    if (!editing) {
        if (m_assisted) {
            m_assisted.reset();
            assistant.cancelBackground();
            assistant.closeSuggestions();
            assistant.setLines({});
        }
        return;
    }
    AssistedFilter now {currentRowText(TblNameColumn), currentRowText(FldNameColumn), cell.text()};
    if (m_assisted && *m_assisted == now)
        return;
    m_assisted = now;
    assistant.cancelBackground();
    const host::data::FieldDef* field = includedField(now.table, now.field);
    if (!field || isBlankText(now.filter)) {
        assistant.closeSuggestions();
        assistant.setLines({});
        return;
    }
    // Only a summary reads the other included fields, which it groups by.
    const auto meaning = host::qbe::describeFilter(now.filter, *field,
        isCalc(now.filter) ? groupFieldsBeside(includedFrame().currentRow())
                           : std::vector<std::string> {});
    if (meaning.error) {
        assistant.closeSuggestions();
        assistant.setLines({now.field + ": " + meaning.errorWords});
        return;
    }
    assistant.setLines({meaning.words});
    auto place = isText(field->type) && now.filter != m_takenFilter ? suggestionPlace(now.filter)
                                                                    : std::nullopt;
    if (!place)
        assistant.closeSuggestions();
    if (meaning.isCalc && !place)
        return;

    const std::string table = ":WORK:" + now.table;
    const std::size_t width = cell.maxLength();
    const bool count = !meaning.isCalc;
    assistant.runInBackground(
        [this, counts = m_assistCounts, table, now, place, width, count, words = meaning.words](
            host::data::Session& worker, host::data::WorkProgress& progress,
            const host::ui::Assistant::Post& post) {
            auto& counter = counts->on(worker);
            host::qbe::QueryError error;
            if (place) {
                std::vector<std::string> values;
                if (counter.valuesStartingWith(table, now.field, place->prefix, SuggestedValues,
                        progress, values, error)) {
                    // Only values the cell can hold, written as the engine reads them.
                    std::vector<std::string> fitting;
                    for (const auto& value : values) {
                        if (width == 0 || host::utf8Length(withSuggestion(*place, value)) <= width)
                            fitting.push_back(value);
                    }
                    post([this, place, fitting] { showSuggestions(*place, fitting); });
                }
            }
            if (!count)
                return;
            (void)counter.countKept(
                table, now.field, now.filter, progress,
                [&](const host::qbe::KeptRows& rows) {
                    post([this, line = words + "; " + host::qbe::keptRowsWords(rows)] {
                        runtime().assistant().setLines({line});
                    });
                },
                error);
        });
}

void VeltaForm::showAnswerNotes(std::vector<std::string> notes)
{
    // A count still running for the filter typed before would come after them.
    auto& assistant = runtime().assistant();
    assistant.cancelBackground();
    assistant.closeSuggestions();
    assistant.setLines(std::move(notes));
}

void VeltaForm::showSuggestions(
    const SuggestionPlace& place, const std::vector<std::string>& values)
{
    auto& cell = get<host::ui::Field>(FldFilterColumn);
    runtime().assistant().suggest(cell, values, [this, place](const std::string& value) {
        auto& field = get<host::ui::Field>(FldFilterColumn);
        m_takenFilter = withSuggestion(place, value);
        (void)runtime().typeText(field, m_takenFilter);
    });
}

} // namespace query
