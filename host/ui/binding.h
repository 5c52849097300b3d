// A table bound to a table frame or to a single-record form: its cursor, edit mode,
// the current row, and the master row a detail table follows.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/data/session.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host::ui {

class Binding {
public:
    Binding(host::data::Session& session, std::string tablePath);

    const std::string& tablePath() const { return m_tablePath; }
    /// Opens the table; false when it is missing or no table.
    bool open();
    bool isOpen() const { return m_cursor.isOpen(); }
    void close();
    host::data::TCursor& cursor() { return m_cursor; }

    bool isEdit() const { return m_cursor.isOpen() && m_cursor.isEdit(); }
    bool edit();
    /// Posts the record being edited and leaves edit mode.
    bool endEdit();

    int64_t rowCount();
    /// 1-based current row; 0 when the table (or the master's range) is empty.
    int64_t currentRow();
    bool moveToRow(int64_t row);
    bool nextRow();
    bool priorRow();
    /// Stands on the row the other cursor stands on (same table).
    bool resync(host::data::TCursor& other);

    host::data::Value value(const std::string& column);
    /// Sets the column in the record being edited; false outside edit mode.
    bool setValue(const std::string& column, const host::data::Value& value);
    bool post();
    bool insertRecord();
    bool deleteRecord();
    void cancelRecord();
    bool isPending() const { return m_cursor.isOpen() && m_cursor.isPending(); }

    /// Rows first..first+count-1 (1-based), each in field order, for the drivers.
    std::vector<std::vector<host::data::Value>> rows(int64_t first, int64_t count);
    std::vector<std::string> fieldNames() const;

    /// This table shows only the rows whose leading key field equals `masterField` of the
    /// master's current row.
    void follow(Binding& master, std::string masterField);
    Binding* master() const { return m_master; }
    /// The tables that follow this one.
    const std::vector<Binding*>& details() const { return m_details; }
    /// Re-applies the master's range when the master stands on another row now.
    void syncWithMaster();

private:
    host::data::Session& m_session;
    std::string m_tablePath;
    host::data::TCursor m_cursor;
    /// Brings the detail tables in step after this table moved.
    void moved();

    Binding* m_master = nullptr;
    std::vector<Binding*> m_details;
    std::string m_masterField;
    host::data::Value m_rangeValue;
    bool m_rangeSet = false;
};

} // namespace host::ui
