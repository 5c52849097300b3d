// Long work on the desktop: the work runs on a thread of its own while the event loop
// goes on, so the windows repaint and the wait pointer shows; past half a second a
// progress box shows the rows written so far, with a Cancel button that stops the work.
#pragma once

#include "host/data/long_work.h"

#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>

class QWidget;

namespace host::qt {

/// How long work runs before its progress box shows.
inline constexpr int ProgressBoxDelayMs = 500;

/// Runs `work` to its end (an exception it throws is thrown here). Meanwhile the user's
/// input waits, except in the progress box once it shows; `box` holds the box while it
/// is up.
void runBesideEventLoop(QWidget* parent, const QString& what,
    const std::function<void(host::data::WorkProgress&)>& work, host::data::WorkProgress& progress,
    QPointer<QProgressDialog>& box);

/// The text of the progress box: "Query: 12,345 rows found so far" while rows are found,
/// then "Query: 2,345 of 12,345 rows written so far".
QString progressText(const QString& what, const host::data::WorkProgress& progress);

} // namespace host::qt
