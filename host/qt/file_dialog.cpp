// The file dialog's modes and the extension it adds.
#include "host/qt/file_dialog.h"

#include <QRegularExpression>

namespace host::qt {

void setUpFileDialog(QFileDialog& dialog, const QString& filter, bool forSaving)
{
    dialog.setNameFilter(filter);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialog adds it before it looks for the file, so that opening finds it too.
    const auto extension = QRegularExpression(QStringLiteral("\\*\\.([A-Za-z0-9]+)")).match(filter);
    if (extension.hasMatch())
        dialog.setDefaultSuffix(extension.captured(1));
}

} // namespace host::qt
