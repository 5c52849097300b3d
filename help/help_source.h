// The rows of the help table as their text sources hold them, and the writing of the
// table. A source is a Markdown file in which a marker line
//     <!-- help FORMKEY OBJECTNAME -->
// opens each row; the row's text runs to the next marker. Text before the first marker
// is a note to the writers and is not stored.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace help {

struct HelpRow {
    std::string formName; // FmName: the form key, "VELTA.FSL"
    std::string objectName; // ObjName: the control name, or "HELPBUTTON"
    std::string text; // HelpText: the formatted text, Markdown
    std::string origin; // "file:line" of the marker, for messages
};

/// Appends the rows of one source to `rows`; each fault goes to `errors` as
/// "SOURCE:LINE: what". False when there was a fault.
bool parseHelpSource(std::string_view text, std::string_view sourceName, std::vector<HelpRow>& rows,
    std::vector<std::string>& errors);

/// Checks what the lookups rely on: both keys in upper case and within their fields'
/// widths, a text in every row, and no pair of keys twice (only the first would ever be
/// shown). False when there was a fault.
bool checkHelpRows(const std::vector<HelpRow>& rows, std::vector<std::string>& errors);

/// Writes the rows, in their order, as a new help table at `file` (FmName A12, ObjName
/// A30, HelpText F, unkeyed), replacing any table there only once the new one is
/// complete. False with the reason in `error`.
bool writeHelpTable(
    const std::filesystem::path& file, const std::vector<HelpRow>& rows, std::string& error);

} // namespace help
