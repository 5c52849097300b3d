// The link forms' constants and the names of their controls: VELTALK1, the link
// maintenance form, and VELTALK2, the link field picker.
#pragma once

#include "query/working_table_schemas.h"

#include <string_view>

namespace links {

namespace tables = query::tables;

/// The paths on which the maintenance form's handlers open their own cursors, spelled
/// as its messages show them.
inline constexpr std::string_view LinksTableName = ":work:vltlinks.db";
inline constexpr std::string_view JoinsTableName = ":work:vltjoins.db";
static_assert(query::sameTablePath(LinksTableName, tables::Links.path));
static_assert(query::sameTablePath(JoinsTableName, tables::Joins.path));

inline constexpr std::string_view SlotLibraryPath = ":VELTA:SLOTLIB";
inline constexpr std::string_view PickerForm = ":VELTA:VELTALK2";

// VELTALK1's controls.
inline constexpr std::string_view LinksFrame = "VLTLINKS";
inline constexpr std::string_view RowPointerColumn = "AP_RowPointer";
inline constexpr std::string_view TblName1Column = "TblName1";
inline constexpr std::string_view TblName2Column = "TblName2";
inline constexpr std::string_view JoinsFrame = "VLTJOINS";
inline constexpr std::string_view FldLink1Column = "FldLink1";
inline constexpr std::string_view FldLink2Column = "FldLink2";
inline constexpr std::string_view LinkButton = "AL_LinkButton";
inline constexpr std::string_view UnLinkButton = "AU_UnLinkButton";
inline constexpr std::string_view CloseButton = "VE_CloseButton";

// VELTALK2's controls (its Close button is named as VELTALK1's).
inline constexpr std::string_view LeftTableName = "LeftTableName";
inline constexpr std::string_view LeftListBox = "AL_LeftListBox";
inline constexpr std::string_view LeftList = "LeftList";
inline constexpr std::string_view RightTableName = "RightTableName";
inline constexpr std::string_view RightListBox = "AR_RightListBox";
inline constexpr std::string_view RightList = "RightList";
inline constexpr std::string_view OkButton = "AO_OKButton";

} // namespace links
