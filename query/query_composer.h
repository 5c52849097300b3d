// Composition of the query text from the included fields and the stored joins: the
// tables of the selection, the join field pairs between them (link entries), their
// example elements, and the field and link-end blocks of the text.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/data/session.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace query {

/// One join field pair between two tables of the selection. The left end lies in the
/// table of the pair that sorts first.
struct LinkEntry {
    std::string leftTable;
    std::string rightTable;
    std::string leftField;
    std::string rightField;
    bool leftUsed = false;
    bool rightUsed = false;
    std::string linkString;
};

/// What the composition shows to the user and asks of the form it runs in.
struct ComposerHooks {
    std::function<void(std::string_view title, std::string_view text)> msgStop;
    /// Runs before every lookup of a link end, so that a filter still being typed into
    /// the included-fields frame is in the table before the text reads it.
    std::function<void()> postRecord;
};

/// The run state of the Query button: emptied at the start of every composition; its
/// three cursors stay open until the next one.
class QueryComposer {
public:
    explicit QueryComposer(host::data::Session& session);

    /// Composes the text. False when one of the three tables does not open; its stop box
    /// has been shown then and the text is incomplete.
    bool compose(const ComposerHooks& hooks);
    /// The same with the tables `bridges` taken after those of the included rows: their
    /// join fields are written as link ends, unchecked (see composeJoined).
    bool compose(const ComposerHooks& hooks, const std::vector<std::string>& bridges);
    const std::string& text() const { return m_text; }
    /// True when a name or filter of the included rows holds a line break, which would
    /// change the lines of the text rather than sit inside its block.
    bool hasLineBreak() const { return m_lineBreak; }
    /// The number of rows in the included-fields table now.
    int64_t includedRows();
    /// Closes the three cursors (the form closes).
    void release();

    /// Makes the fields' check marks keep duplicate rows (CheckPlus): the rows behind a
    /// total, which a drill-down asks for, count each row. Off, the text is the Query
    /// button's own.
    void keepDuplicateRows(bool keep) { m_keepDuplicates = keep; }

    const std::vector<std::string>& uniqueTables() const { return m_uniqueTables; }
    const std::vector<LinkEntry>& linkEntries() const { return m_entries; }

    /// The n-th fresh example element of a run: the n-th character from A on that the
    /// query text can hold in an element's name (the character with code 64 + n up to
    /// the 59th), then n.
    static std::string elementName(int n);

private:
    void BuildUniqueTableArray(host::data::TCursor& cursor);
    void CreateLinksArray();
    void addToARRAY(const std::string& leftName, const std::string& rightName);
    void CreateLinks();
    std::string GetLinkString(const std::string& table, const std::string& field);

    void appendFieldBlock(const std::string& table, const std::string& field,
        const std::string& filter, const std::string& element);
    void appendLinkEndBlock(
        const std::string& table, const std::string& field, const std::string& element);

    host::data::TCursor m_sourceCursor;
    host::data::TCursor m_linksCursor;
    host::data::TCursor m_joinsCursor;
    std::vector<std::string> m_uniqueTables;
    std::vector<LinkEntry> m_entries;
    std::string m_text;
    bool m_lineBreak = false;
    bool m_keepDuplicates = false;
    const ComposerHooks* m_hooks = nullptr;
};

} // namespace query
