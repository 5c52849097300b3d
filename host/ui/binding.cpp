// Tables bound to frames and single-record forms: cursor, edit mode, current and master rows.
#include "host/ui/binding.h"

#include <algorithm>

namespace host::ui {

using host::data::TCursor;
using host::data::Value;

Binding::Binding(host::data::Session& session, std::string tablePath)
    : m_session(session)
    , m_tablePath(std::move(tablePath))
    , m_cursor(session)
{
}

bool Binding::open()
{
    if (m_cursor.isOpen())
        return true;
    // A newly opened cursor has no range, so the next syncWithMaster() must set it even if the
    // master's key is unchanged.
    m_rangeSet = false;
    return m_cursor.open(m_tablePath);
}

void Binding::close()
{
    // If the pending changes can't be posted they are dropped, so that closing always goes
    // through.
    if (m_cursor.isOpen() && m_cursor.isEdit() && !m_cursor.endEdit())
        m_cursor.cancelEdit();
    m_cursor.close();
}

bool Binding::edit()
{
    return m_cursor.isOpen() && (m_cursor.isEdit() || m_cursor.edit());
}

bool Binding::endEdit()
{
    return m_cursor.isOpen() && m_cursor.endEdit();
}

int64_t Binding::rowCount()
{
    if (!m_cursor.isOpen())
        return 0;
    syncWithMaster();
    return m_cursor.nRecords();
}

int64_t Binding::currentRow()
{
    if (!m_cursor.isOpen())
        return 0;
    syncWithMaster();
    // A new record being entered counts as a row even while the table or range is still empty.
    if (m_cursor.nRecords() == 0 && !m_cursor.isPending())
        return 0;
    return m_cursor.recNo();
}

bool Binding::moveToRow(int64_t row)
{
    if (!m_cursor.isOpen())
        return false;
    syncWithMaster();
    const bool ok = m_cursor.moveToRecord(row);
    // The details are brought in step even after a failed move.
    moved();
    return ok;
}

bool Binding::nextRow()
{
    syncWithMaster();
    const bool ok = m_cursor.isOpen() && m_cursor.nextRecord();
    moved();
    return ok;
}

bool Binding::priorRow()
{
    syncWithMaster();
    const bool ok = m_cursor.isOpen() && m_cursor.priorRecord();
    moved();
    return ok;
}

bool Binding::resync(TCursor& other)
{
    if (!m_cursor.isOpen() || !other.isOpen() || other.table() != m_cursor.table())
        return false;
    bool ok = false;
    // Without a master both cursors number the rows alike. With one, this cursor numbers only the
    // rows of its range, so the row is looked up by the values of all its fields, numbered from 1.
    if (!m_master) {
        ok = m_cursor.moveToRecord(other.recNo());
    } else {
        std::vector<Value> row;
        if (!other.copyToArray(row))
            return false;
        std::vector<host::data::Criterion> criteria;
        for (std::size_t i = 0; i < row.size(); ++i)
            criteria.push_back({static_cast<int>(i + 1), row[i]});
        ok = m_cursor.locate(criteria);
    }
    moved();
    return ok;
}

Value Binding::value(const std::string& column)
{
    if (!m_cursor.isOpen())
        return {};
    syncWithMaster();
    if (m_cursor.nRecords() == 0 && !m_cursor.isPending())
        return {};
    return m_cursor.value(column);
}

bool Binding::setValue(const std::string& column, const Value& value)
{
    if (!isEdit())
        return false;
    // The master may have moved since the detail was last looked at.
    syncWithMaster();
    // Typing into an empty table or range starts its first record.
    if (m_cursor.nRecords() == 0 && !m_cursor.isPending() && !m_cursor.insertRecord())
        return false;
    return m_cursor.setValue(column, value);
}

bool Binding::post()
{
    // Having nothing to post counts as success.
    return m_cursor.isOpen() && (!m_cursor.isPending() || m_cursor.postRecord());
}

bool Binding::insertRecord()
{
    syncWithMaster();
    return isEdit() && m_cursor.insertRecord();
}

bool Binding::deleteRecord()
{
    syncWithMaster();
    return isEdit() && m_cursor.nRecords() > 0 && m_cursor.deleteRecord();
}

void Binding::cancelRecord()
{
    if (m_cursor.isOpen())
        m_cursor.cancelEdit();
}

std::vector<std::vector<Value>> Binding::rows(int64_t first, int64_t count)
{
    std::vector<std::vector<Value>> out;
    if (!m_cursor.isOpen() || count <= 0)
        return out;
    syncWithMaster();
    // The rows are read through a second cursor, so that drawing them neither moves the current
    // row nor touches the record being edited. It gets the same range, which the sync above has
    // just brought up to date.
    TCursor view(m_session);
    if (!view.open(m_tablePath))
        return out;
    if (m_master && !view.setRange({m_rangeValue}))
        return out;
    // The record being edited shows as edited; a new one stands in the place it was
    // inserted at, the stored rows after it one further down.
    const int64_t current = m_cursor.isPending() ? m_cursor.recNo() : -1;
    const bool inserted = m_cursor.isNewRecord();
    const int64_t last = std::min(first + count - 1, m_cursor.nRecords());
    for (int64_t row = first; row <= last; ++row) {
        std::vector<Value> values;
        if (row == current) {
            m_cursor.copyToArray(values);
        } else {
            // With a new record standing at row 3, rows 1 and 2 are the stored ones, row 3 comes
            // from m_cursor, and row 4 is stored row 3.
            const int64_t stored = inserted && row > current ? row - 1 : row;
            if (!view.moveToRecord(stored))
                break;
            view.copyToArray(values);
        }
        out.push_back(std::move(values));
    }
    return out;
}

std::vector<std::string> Binding::fieldNames() const
{
    std::vector<std::string> names;
    m_cursor.enumFieldNames(names);
    return names;
}

// Reaches the direct details. Tables further down catch up when they are next read, since the
// reading methods sync first.
void Binding::moved()
{
    for (Binding* detail : m_details)
        detail->syncWithMaster();
}

// Each side keeps a plain pointer to the other, so both must live as long as either is in use.
// Clearing m_rangeSet makes the next sync apply the new master's key.
void Binding::follow(Binding& master, std::string masterField)
{
    m_master = &master;
    master.m_details.push_back(this);
    m_masterField = std::move(masterField);
    m_rangeSet = false;
}

void Binding::syncWithMaster()
{
    if (!m_master || !m_cursor.isOpen())
        return;
    // A master that did not open has no current row, as an empty one: a blank key.
    Value key = m_master->value(m_masterField);
    // Setting the range again would lose the detail's current row, so an unchanged key leaves it
    // alone.
    if (m_rangeSet && key == m_rangeValue)
        return;
    // The pending record belongs to the old master row and must be settled before the range
    // changes; if it can't be posted it is dropped.
    if (m_cursor.isEdit() && m_cursor.isPending() && !m_cursor.postRecord())
        m_cursor.cancelEdit();
    m_rangeValue = key;
    // If the range can't be set, the flag stays false and the next call tries again.
    m_rangeSet = m_cursor.setRange({key});
}

} // namespace host::ui
