// The dialog that asks for a file to open or to save to, as the application window's
// menus ask for a selection file.
#pragma once

#include <QFileDialog>
#include <QString>

namespace host::qt {

/// Sets `dialog` up to open an existing file, or to save to any, of the type `filter`
/// describes ("Selections (*.vsel)"). A name typed without an extension gets the filter's
/// ("join3" is join3.vsel), when opening as when saving.
void setUpFileDialog(QFileDialog& dialog, const QString& filter, bool forSaving);

} // namespace host::qt
