#include "query_composer.h"

#include "query/names.h"
#include "query/table_pair.h"

#include <algorithm>

namespace query {

using host::data::TCursor;
using host::data::Value;

namespace {

constexpr std::string_view CrLf = "\r\n";

std::string textOf(TCursor& cursor, std::string_view field)
{
    return cursor.value(field).display();
}

/// Runs `visit` on every row from the first to the last.
template <class Visit> void forEachRow(TCursor& cursor, Visit visit)
{
    if (cursor.nRecords() == 0 || !cursor.home())
        return;
    do
        visit();
    while (cursor.nextRecord());
}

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

bool sharesAnEnd(const LinkEntry& a, const LinkEntry& b)
{
    const auto same = [](const std::string& t1, const std::string& f1, const std::string& t2,
                          const std::string& f2) { return t1 == t2 && f1 == f2; };
    return same(a.LeftTbl, a.LeftFld, b.LeftTbl, b.LeftFld)
        || same(a.LeftTbl, a.LeftFld, b.RightTbl, b.RightFld)
        || same(a.RightTbl, a.RightFld, b.LeftTbl, b.LeftFld)
        || same(a.RightTbl, a.RightFld, b.RightTbl, b.RightFld);
}

} // namespace

QueryComposer::QueryComposer(host::data::Session& session)
    : SrcTc(session)
    , LinksTc(session)
    , JoinsTc(session)
{
}

std::string QueryComposer::elementName(int n)
{
    return character(64 + n) + std::to_string(n);
}

bool QueryComposer::compose(const ComposerHooks& hooks)
{
    m_hooks = &hooks;
    m_text = "QUERY";
    m_text += CrLf;
    m_text += CrLf;
    m_lineBreak = false;
    UniqueTables.clear();
    m_entries.clear();

    release();
    if (!SrcTc.open(IncludedSourceTable)) {
        hooks.msgStop("File Error - Query PushButton",
            "Unable to open the included fields table:" + std::string(IncludedSourceTable));
        return false;
    }
    if (!LinksTc.open(LinksTableName)) {
        hooks.msgStop("File Error - Query PushButton",
            "Unable to open the Links table:" + std::string(LinksTableName));
        return false;
    }
    if (!JoinsTc.open(JoinsTableName)) {
        hooks.msgStop("File Error - Query PushButton",
            "Unable to open the Table Joins File:" + std::string(JoinsTableName));
        return false;
    }

    BuildUniqueTableArray(SrcTc);
    CreateLinksArray();
    CreateLinks();

    forEachRow(SrcTc, [this] {
        const std::string table = textOf(SrcTc, tables::TblName);
        const std::string field = textOf(SrcTc, tables::FldName);
        const std::string element = GetLinkString(table, field);
        // Read after the lookup, which has posted a filter still being typed.
        appendFieldBlock(table, field, textOf(SrcTc, tables::FldFilter), element);
    });

    for (std::size_t j = 0; j < m_entries.size(); ++j) {
        if (!m_entries[j].LeftUsed) {
            GetLinkString(m_entries[j].LeftTbl, m_entries[j].LeftFld);
            appendLinkEndBlock(m_entries[j].LeftTbl, m_entries[j].LeftFld, m_entries[j].LinkStr);
        }
        if (!m_entries[j].RightUsed) {
            GetLinkString(m_entries[j].RightTbl, m_entries[j].RightFld);
            appendLinkEndBlock(m_entries[j].RightTbl, m_entries[j].RightFld, m_entries[j].LinkStr);
        }
    }

    m_text += CrLf;
    m_text += "ENDQUERY";
    m_hooks = nullptr;
    return true;
}

int64_t QueryComposer::includedRows()
{
    return SrcTc.isOpen() ? SrcTc.nRecords() : 0;
}

void QueryComposer::release()
{
    SrcTc.close();
    LinksTc.close();
    JoinsTc.close();
}

void QueryComposer::BuildUniqueTableArray(TCursor& cursor)
{
    forEachRow(cursor, [&] {
        std::string table = textOf(cursor, tables::TblName);
        if (std::find(UniqueTables.begin(), UniqueTables.end(), table) == UniqueTables.end())
            UniqueTables.push_back(std::move(table));
    });
}

void QueryComposer::CreateLinksArray()
{
    for (const auto& first : UniqueTables) {
        for (const auto& second : UniqueTables) {
            if (sortsBefore(first, second))
                addToARRAY(first, second);
        }
    }
}

void QueryComposer::addToARRAY(const std::string& LeftStr, const std::string& RightStr)
{
    if (!LinksTc.qLocate({Value(LeftStr), Value(RightStr)})) {
        m_hooks->msgStop("Q-Locate Error - Query PushButton:Add to Array",
            "Unable to Locate the link record for:" + LeftStr + "+" + RightStr);
        return;
    }
    const std::vector<host::data::Criterion> sameSeq {{tables::Seq, LinksTc.value(tables::Seq)}};
    for (bool found = JoinsTc.locatePattern(sameSeq); found;
         found = JoinsTc.locateNextPattern(sameSeq)) {
        LinkEntry entry;
        entry.LeftTbl = LeftStr;
        entry.RightTbl = RightStr;
        entry.LeftFld = textOf(JoinsTc, tables::FldLink1);
        entry.RightFld = textOf(JoinsTc, tables::FldLink2);
        m_entries.push_back(std::move(entry));
    }
}

void QueryComposer::CreateLinks()
{
    int fresh = 0;
    for (std::size_t j = 0; j < m_entries.size(); ++j) {
        auto earlier = std::find_if(m_entries.begin(), m_entries.begin() + static_cast<long>(j),
            [&](const LinkEntry& k) { return sharesAnEnd(m_entries[j], k); });
        if (earlier != m_entries.begin() + static_cast<long>(j))
            m_entries[j].LinkStr = earlier->LinkStr;
        else
            m_entries[j].LinkStr = elementName(++fresh);
    }
}

std::string QueryComposer::GetLinkString(const std::string& tbl, const std::string& fld)
{
    if (m_hooks->postRecord)
        m_hooks->postRecord();
    std::string element;
    for (auto& entry : m_entries) {
        if (entry.LeftTbl == tbl && entry.LeftFld == fld) {
            entry.LeftUsed = true;
            element = entry.LinkStr;
        } else if (entry.RightTbl == tbl && entry.RightFld == fld) {
            entry.RightUsed = true;
            element = entry.LinkStr;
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
    if (element.empty())
        m_text += " | check " + filter + " | ";
    else if (filter.empty())
        m_text += " | check  _" + element + " | ";
    else
        m_text += " | check  _" + element + ", " + filter + " | ";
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
