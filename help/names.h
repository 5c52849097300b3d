// The help table's fields and the help viewer's controls, declared once for the viewer
// and the writing of the table.
#pragma once

#include "common/names.h"

#include <string_view>

namespace help {

/// The table the viewer shows, in the :VELTA: directory.
inline constexpr std::string_view HelpTable = ":VELTA:VELTAHLP.DB";

// The help table's fields, in order.
inline constexpr std::string_view FmName = "FmName";
inline constexpr std::string_view ObjName = "ObjName";
inline constexpr std::string_view HelpText = "HelpText";

// Controls.
inline constexpr std::string_view FormNameField = common::HelpViewerKeyField;
inline constexpr std::string_view ObjectNameField = "AN_ObjName";
inline constexpr std::string_view HelpTextField = "AH_HelpText";
inline constexpr std::string_view CloseButton = "AC_CloseButton";

} // namespace help
