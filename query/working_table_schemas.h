// The working tables as every folder names them: the catalogue, the included fields, the
// links, the joins and the stored selections, each with its path, its fields in order (with the
// types table creation takes) and its key. Plain data, so forms and the command line
// can share it without linking anything.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace query {

struct WorkingField {
    std::string_view name;
    std::string_view type; // as table creation takes it: "A12", "+", "I"
};

struct WorkingTable {
    std::string_view path;
    std::span<const WorkingField> fields;
    /// The key fields in key order; none for a table that keeps its rows where they
    /// were inserted.
    std::span<const std::string_view> key;

    /// The file name inside the alias's directory: "VLTTBLS.DB".
    constexpr std::string_view fileName() const { return path.substr(path.rfind(':') + 1); }

    /// The fields and the key in the form table creation takes them.
    std::vector<std::pair<std::string, std::string>> creationFields() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& field : fields)
            out.emplace_back(field.name, field.type);
        return out;
    }
    std::vector<std::string> keyFields() const { return {key.begin(), key.end()}; }
};

/// True when two paths name the same table: letter case does not count.
constexpr bool sameTablePath(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

namespace tables {

// Field names.
inline constexpr std::string_view TblName = "TblName";
inline constexpr std::string_view TblDesc = "TblDesc";
inline constexpr std::string_view FldName = "FldName";
inline constexpr std::string_view FldFilter = "FldFilter";
inline constexpr std::string_view TblName1 = "TblName1";
inline constexpr std::string_view TblName2 = "TblName2";
inline constexpr std::string_view Seq = "Seq";
inline constexpr std::string_view FldLink1 = "FldLink1";
inline constexpr std::string_view FldLink2 = "FldLink2";
inline constexpr std::string_view SelName = "SelName";
inline constexpr std::string_view Version = "Version";
inline constexpr std::string_view Owner = "Owner";
inline constexpr std::string_view Saved = "Saved";
inline constexpr std::string_view Document = "Document";

inline constexpr WorkingField CatalogueFields[] = {{TblName, "A12"}, {TblDesc, "A20"}};
inline constexpr WorkingField IncludedFieldsFields[]
    = {{TblName, "A12"}, {FldName, "A40"}, {FldFilter, "A40"}};
inline constexpr WorkingField LinksFields[] = {{TblName1, "A12"}, {TblName2, "A12"}, {Seq, "+"}};
inline constexpr std::string_view LinksKey[] = {TblName1, TblName2};
inline constexpr WorkingField JoinsFields[] = {{Seq, "I"}, {FldLink1, "A40"}, {FldLink2, "A40"}};
inline constexpr std::string_view JoinsKey[] = {Seq, FldLink1, FldLink2};
inline constexpr WorkingField StoredSelectionsFields[]
    = {{SelName, "A40"}, {Version, "I"}, {Owner, "A40"}, {Saved, "@"}, {Document, "M"}};
inline constexpr std::string_view StoredSelectionsKey[] = {SelName, Version};

/// VLTTBLS: one row per table that may be queried, in the order the main form offers
/// them.
inline constexpr WorkingTable Catalogue {":WORK:VLTTBLS.DB", CatalogueFields, {}};
/// __VLTSRC: the user's current selection, one row per included field, in query order.
inline constexpr WorkingTable IncludedFields {":PRIV:__VLTSRC.DB", IncludedFieldsFields, {}};
/// VLTLINKS: one row per pair of catalogued tables, the name that sorts first in
/// TblName1; Seq numbers the pair and is never reused.
inline constexpr WorkingTable Links {":WORK:VLTLINKS.DB", LinksFields, LinksKey};
/// VLTJOINS: the join field pairs of each links row (by its Seq); FldLink1 is a field of
/// the TblName1 table, FldLink2 of the TblName2 table.
inline constexpr WorkingTable Joins {":WORK:VLTJOINS.DB", JoinsFields, JoinsKey};
/// VLTSELS: the selections stored in the working set for everyone who works on it, every
/// version of each (numbered from 1), with who saved it and when, and its document.
inline constexpr WorkingTable StoredSelections {
    ":WORK:VLTSELS.DB", StoredSelectionsFields, StoredSelectionsKey};

} // namespace tables

} // namespace query
