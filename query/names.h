// The main form's constants and the names of its controls, declared once for the form,
// its handlers and the query composition.
#pragma once

#include "query/working_table_schemas.h"

#include <string_view>

namespace query {

// Form constants.
inline constexpr std::string_view ThisFormName = "VELTA.FSL";
// The table paths are taken from the schemas, so the form and the code that opens its own cursors
// name the same tables.
inline constexpr std::string_view IncludedSourceTable = tables::IncludedFields.path;
inline constexpr std::string_view VeltaTablesName = tables::Catalogue.path;
// The links namespace spells this path and the joins path out for itself, and its static_asserts
// check them against the same schema entries.
inline constexpr std::string_view LinksTableName = tables::Links.path;
inline constexpr std::string_view JoinsTableName = tables::Joins.path;
// The number of included rows that applyScrollRule keeps in view: with more rows than this, it
// starts at the last eight.
inline constexpr int MaxFieldToShow = 8;

/// The help key of the description field.
inline constexpr std::string_view DescriptionHelpKey = "VELTA3";
/// The drop-down's data source: every catalogue description, in catalogue order.
inline constexpr std::string_view TableDescriptionSource = "[:work:vlttbls.TblDesc]";
// Where runQuery has the answer written. It must name the same table as ReportTableName, which the
// report reads; the two differ only in letter case.
inline constexpr std::string_view AnswerTable = ":PRIV:__VELTA.DB";
inline constexpr std::string_view ReportLayout = ":VELTA:VELTARP";
inline constexpr std::string_view ReportTableName = ":priv:__velta.db";
inline constexpr std::string_view CatalogueForm = ":VELTA:VELTATBS";

// Controls.
inline constexpr std::string_view TableDescription = "AT_TableDescription";
inline constexpr std::string_view TableDescriptionList = "TblDescList";
inline constexpr std::string_view SourceTableNameFld = "SourceTableNameFld";
inline constexpr std::string_view TableMaintenanceButton = "AM_TableMaintenanceButton";
inline constexpr std::string_view HelpButton = "HelpButton";
inline constexpr std::string_view SourceBox = "SourceBox";
// The box around the list has a value of its own, which includeAllFields blanks separately from
// the list's selection.
inline constexpr std::string_view SourceListBox = "AS_SourceListBox";
inline constexpr std::string_view SourceList = "AS_SourceList";
inline constexpr std::string_view IncludeAddAllBtn = "IncludeAddAllBtn";
inline constexpr std::string_view IncludeAddBtn = "IncludeAddBtn";
inline constexpr std::string_view SourceAddBtn = "SourceAddBtn";
inline constexpr std::string_view SourceAddAllBtn = "SourceAddAllBtn";
inline constexpr std::string_view IncludedBox = "IncludedBox";
inline constexpr std::string_view IncludedFrame = "VELTASRC";
// This and the next two name controls in the frame; cursors reach the stored columns through the
// constants in tables instead.
inline constexpr std::string_view TblNameColumn = "TblName";
inline constexpr std::string_view FldNameColumn = "FldName";
// Moving a row up or down ends with the focus on this column.
inline constexpr std::string_view FldFilterColumn = "AI_FldFilter";
inline constexpr std::string_view ClearButton = "ClearButton";
inline constexpr std::string_view UpButton = "btnUp";
inline constexpr std::string_view DownButton = "btnDown";
inline constexpr std::string_view QueryButton = "AQ_QueryButton";
inline constexpr std::string_view CloseButton = "VE_CloseButton";

} // namespace query
