// The query text of one press of the Query button, composed from the included fields,
// the links and the joins.
#include "query/query_composer.h"

#include "host/qbe/cell_parser.h"
#include "query/cursor_rows.h"
#include "query/names.h"
#include "query/table_pair.h"

#include <algorithm>
#include <numeric>

namespace query {

using host::data::TCursor;
using host::data::Value;

namespace {

constexpr std::string_view CrLf = "\r\n";

/// The character with this code, in UTF-8 (codes past 127 are no single byte there).
std::string character(int code)
{
    std::string out;
    const auto byte = [](int value) { return static_cast<char>(value); };
    if (code < 0x80) {
        out += byte(code);
    } else if (code < 0x800) {
        out += byte(0xC0 | (code >> 6));
        out += byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += byte(0xE0 | (code >> 12));
        out += byte(0x80 | ((code >> 6) & 0x3F));
        out += byte(0x80 | (code & 0x3F));
    } else {
        out += byte(0xF0 | (code >> 18));
        out += byte(0x80 | ((code >> 12) & 0x3F));
        out += byte(0x80 | ((code >> 6) & 0x3F));
        out += byte(0x80 | (code & 0x3F));
    }
    return out;
}

/// True when the query text can hold the character with this code in an element's
/// name: what the QBE lexer reads as part of an element, in valid UTF-8.
bool holdsInElement(int code)
{
    if (code < 0x80)
        return host::qbe::isElementChar(static_cast<char>(code));
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

bool sharesAnEnd(const LinkEntry& a, const LinkEntry& b)
{
    const auto same = [](const std::string& t1, const std::string& f1, const std::string& t2,
                          const std::string& f2) { return t1 == t2 && f1 == f2; };
    return same(a.leftTable, a.leftField, b.leftTable, b.leftField)
        || same(a.leftTable, a.leftField, b.rightTable, b.rightField)
        || same(a.rightTable, a.rightField, b.leftTable, b.leftField)
        || same(a.rightTable, a.rightField, b.rightTable, b.rightField);
}

} // namespace

QueryComposer::QueryComposer(host::data::Session& session)
    : m_sourceCursor(session)
    , m_linksCursor(session)
    , m_joinsCursor(session)
{
}

std::string QueryComposer::elementName(int n)
{
    // The characters from A on, less those that would end the element or split its cell
    // ("|" would be the 60th).
    int code = 64;
    for (int fresh = 0; fresh < n && code < 0x10FFFF;) {
        if (holdsInElement(++code))
            ++fresh;
    }
    return character(code) + std::to_string(n);
}

bool QueryComposer::compose(const ComposerHooks& hooks)
{
    return compose(hooks, {});
}

bool QueryComposer::compose(const ComposerHooks& hooks, const std::vector<std::string>& bridges)
{
    m_hooks = &hooks;
    m_text = "QUERY";
    m_text += CrLf;
    m_text += CrLf;
    m_lineBreak = false;
    m_uniqueTables.clear();
    m_entries.clear();

    release();
    if (!m_sourceCursor.open(IncludedSourceTable)) {
        hooks.msgStop("File Error - Query PushButton",
            "Unable to open the included fields table:" + std::string(IncludedSourceTable));
        return false;
    }
    if (!m_linksCursor.open(LinksTableName)) {
        hooks.msgStop("File Error - Query PushButton",
            "Unable to open the Links table:" + std::string(LinksTableName));
        return false;
    }
    if (!m_joinsCursor.open(JoinsTableName)) {
        hooks.msgStop("File Error - Query PushButton",
            "Unable to open the Table Joins File:" + std::string(JoinsTableName));
        return false;
    }

    BuildUniqueTableArray(m_sourceCursor);
    for (const auto& bridge : bridges) {
        if (std::find(m_uniqueTables.begin(), m_uniqueTables.end(), bridge) == m_uniqueTables.end())
            m_uniqueTables.push_back(bridge);
    }
    CreateLinksArray();
    CreateLinks();

    forEachRow(m_sourceCursor, [this] {
        const std::string table = textOf(m_sourceCursor, tables::TblName);
        const std::string field = textOf(m_sourceCursor, tables::FldName);
        const std::string element = GetLinkString(table, field);
        // Read after the lookup, which has posted a filter still being typed.
        appendFieldBlock(table, field, textOf(m_sourceCursor, tables::FldFilter), element);
    });

    for (std::size_t j = 0; j < m_entries.size(); ++j) {
        if (!m_entries[j].leftUsed) {
            GetLinkString(m_entries[j].leftTable, m_entries[j].leftField);
            appendLinkEndBlock(
                m_entries[j].leftTable, m_entries[j].leftField, m_entries[j].linkString);
        }
        if (!m_entries[j].rightUsed) {
            GetLinkString(m_entries[j].rightTable, m_entries[j].rightField);
            appendLinkEndBlock(
                m_entries[j].rightTable, m_entries[j].rightField, m_entries[j].linkString);
        }
    }

    m_text += CrLf;
    m_text += "ENDQUERY";
    m_hooks = nullptr;
    return true;
}

int64_t QueryComposer::includedRows()
{
    return m_sourceCursor.isOpen() ? m_sourceCursor.nRecords() : 0;
}

void QueryComposer::release()
{
    m_sourceCursor.close();
    m_linksCursor.close();
    m_joinsCursor.close();
}

void QueryComposer::BuildUniqueTableArray(TCursor& cursor)
{
    forEachRow(cursor, [&] {
        std::string table = textOf(cursor, tables::TblName);
        if (std::find(m_uniqueTables.begin(), m_uniqueTables.end(), table) == m_uniqueTables.end())
            m_uniqueTables.push_back(std::move(table));
    });
}

void QueryComposer::CreateLinksArray()
{
    for (const auto& first : m_uniqueTables) {
        for (const auto& second : m_uniqueTables) {
            if (sortsBefore(first, second))
                addToARRAY(first, second);
        }
    }
}

void QueryComposer::addToARRAY(const std::string& leftName, const std::string& rightName)
{
    if (!m_linksCursor.qLocate({Value(leftName), Value(rightName)})) {
        m_hooks->msgStop("Q-Locate Error - Query PushButton:Add to Array",
            "Unable to Locate the link record for:" + leftName + "+" + rightName);
        return;
    }
    const std::vector<host::data::Criterion> sameSeq {
        {tables::Seq, m_linksCursor.value(tables::Seq)}};
    for (bool found = m_joinsCursor.locatePattern(sameSeq); found;
         found = m_joinsCursor.locateNextPattern(sameSeq)) {
        LinkEntry entry;
        entry.leftTable = leftName;
        entry.rightTable = rightName;
        entry.leftField = textOf(m_joinsCursor, tables::FldLink1);
        entry.rightField = textOf(m_joinsCursor, tables::FldLink2);
        m_entries.push_back(std::move(entry));
    }
}

void QueryComposer::CreateLinks()
{
    // Entries that share an end, directly or through other entries, join one column to
    // the same values: they take one element, fresh for the first entry of each such
    // group. Taking the element of the first earlier entry that shares an end would
    // give an entry that bridges two groups made earlier the element of one of them
    // only, and the join to the other would be lost.
    std::vector<std::size_t> group(m_entries.size());
    std::iota(group.begin(), group.end(), std::size_t {0});
    // Each group is known by its lowest entry.
    const auto root = [&](std::size_t j) {
        while (group[j] != j)
            j = group[j] = group[group[j]];
        return j;
    };
    for (std::size_t j = 0; j < m_entries.size(); ++j) {
        for (std::size_t k = 0; k < j; ++k) {
            if (!sharesAnEnd(m_entries[j], m_entries[k]))
                continue;
            const std::size_t a = root(j), b = root(k);
            group[std::max(a, b)] = std::min(a, b);
        }
    }
    int fresh = 0;
    for (std::size_t j = 0; j < m_entries.size(); ++j) {
        const std::size_t first = root(j);
        m_entries[j].linkString = first == j ? elementName(++fresh) : m_entries[first].linkString;
    }
}

std::string QueryComposer::GetLinkString(const std::string& table, const std::string& field)
{
    if (m_hooks->postRecord)
        m_hooks->postRecord();
    std::string element;
    for (auto& entry : m_entries) {
        if (entry.leftTable == table && entry.leftField == field) {
            entry.leftUsed = true;
            element = entry.linkString;
        } else if (entry.rightTable == table && entry.rightField == field) {
            entry.rightUsed = true;
            element = entry.linkString;
        }
    }
    return element;
}

void QueryComposer::appendFieldBlock(const std::string& table, const std::string& field,
    const std::string& filter, const std::string& element)
{
    for (const std::string* value : {&table, &field, &filter})
        m_lineBreak = m_lineBreak || value->find_first_of("\r\n") != std::string::npos;
    m_text += ":WORK:" + table + " | " + field + " | ";
    m_text += CrLf;
    const std::string check = m_keepDuplicates ? " | checkplus " : " | check ";
    if (element.empty())
        m_text += check + filter + " | ";
    else if (filter.empty())
        m_text += check + " _" + element + " | ";
    else
        m_text += check + " _" + element + ", " + filter + " | ";
    m_text += CrLf;
    m_text += CrLf;
}

void QueryComposer::appendLinkEndBlock(
    const std::string& table, const std::string& field, const std::string& element)
{
    m_text += ":WORK:" + table + " | " + field + " | ";
    m_text += CrLf;
    m_text += " | _" + element + " | ";
    m_text += CrLf;
    m_text += CrLf;
}

} // namespace query
