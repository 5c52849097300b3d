// How an import reads the text of its values: which texts are blank, how dates and
// numbers are written, and the conversion of a text to the value a field stores.
#pragma once

#include "host/data/import/table_import.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"
#include "host/data/values/value_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

struct ImportReading {
    explicit ImportReading(const ImportOptions& options);

    /// True when `text` stands for a blank in a field (`textField`: of type A or M).
    bool isNull(std::string_view text, bool textField) const
    {
        if (text.empty())
            return true;
        // Every default marker starts with an N.
        if (!markersGiven && (textField || text.size() > 4 || (text[0] != 'N' && text[0] != 'n')))
            return false;
        return isMarker(text);
    }
    /// The reading of values under `order`.
    ValueReading values(DateOrder order) const { return {order, true, decimalPoint}; }

    std::vector<std::string> markers;
    bool markersGiven = false; // the markers are blank in text fields too

private:
    bool isMarker(std::string_view text) const;

public:
    std::optional<DateOrder> dateOrder;
    char decimalPoint = '.';
};

/// A whole number as a column of them is written: no sign but '-', no leading zeros (a
/// code such as "0171" is text), within 32 bits.
std::optional<int32_t> readWholeNumber(std::string_view text);
/// True when `text` is a number as a column of them is written: digits with
/// `decimalPoint` between whole part and fraction, or with an exponent ("1e-05"), no
/// leading zeros; a whole number of more digits than a double keeps exactly is a code.
bool isPlainNumber(std::string_view text, char decimalPoint);

/// Reads texts into the values a field stores: a blank or a null marker is blank, and
/// every other text is read as the field's type takes it, in every form the query
/// language accepts for that type and the written forms of ValueReading.
class ValueConverter {
public:
    ValueConverter(const FieldDef& field, DateOrder order, const ImportReading& reading);
    /// The stored value, or nullopt when the text is not one of the type.
    std::optional<Value> operator()(std::string_view text) const;
    /// True when the text is blank in this field.
    bool isNull(std::string_view text) const { return m_reading->isNull(text, m_textField); }
    char decimalPoint() const { return m_values.decimalPoint; }

private:
    FieldDef m_field;
    ValueReading m_values;
    const ImportReading* m_reading;
    bool m_textField;
};

} // namespace host::data
