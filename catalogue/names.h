// The catalogue form's constants and the names of its controls, declared once for the
// form and its handlers.
#pragma once

#include "query/working_table_schemas.h"

#include <string_view>

namespace catalogue {

namespace tables = query::tables;

// Form constants.
inline constexpr std::string_view LinksTable = tables::Links.path;
// Twelve characters, exactly the width of the help table's form key column.
inline constexpr std::string_view ThisFormName = "VELTATBS.FSL";
// Page constant.
inline constexpr std::string_view VeltaSelectedTables = tables::Catalogue.path;

inline constexpr std::string_view LinkMaintenanceForm = ":VELTA:VELTALK1";

// Controls.
inline constexpr std::string_view IncludedBox = "IncludedBox";
inline constexpr std::string_view SourceAddAllBtn = "SourceAddAllBtn";
inline constexpr std::string_view SourceAddBtn = "SourceAddBtn";
// The prefix is behaviour, not decoration: hotKeyL reads "AT_" as Alt+T, so changing the first
// three characters changes or removes the accelerator.
inline constexpr std::string_view TableListBox = "AT_TableListbox";
inline constexpr std::string_view TableList = "TableList";
// The third character is not an underscore, so this name gives no accelerator; the same holds for
// the down button.
inline constexpr std::string_view UpButton = "btnUp";
inline constexpr std::string_view DownButton = "btnDown";
// Answers Alt+D.
inline constexpr std::string_view DescListBox = "AD_DescListBox";
inline constexpr std::string_view DescList = "DescList";
// Answers Alt+M.
inline constexpr std::string_view ModifyDescButton = "AM_ModifyDescButton";
// Answers Alt+L.
inline constexpr std::string_view LinkTablesButton = "AL_LinkTablesButton";
inline constexpr std::string_view SourceBox = "SourceBox";
// Answers Alt+S. A second "AS_" name on the page would compete with it, and the first one
// enumerated wins.
inline constexpr std::string_view SourceListBox = "AS_SourceListBox";
inline constexpr std::string_view SourceList = "SourceList";
inline constexpr std::string_view IncludeAddAllBtn = "IncludeAddAllBtn";
inline constexpr std::string_view IncludeAddBtn = "IncludeAddBtn";
// "VE_" ties this control to Enter.
inline constexpr std::string_view CloseButton = "VE_CloseButton";
// In upper case this is the general entry that HelpMe falls back to.
inline constexpr std::string_view HelpButton = "HelpButton";

} // namespace catalogue
