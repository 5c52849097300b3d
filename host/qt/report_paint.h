// Painting one page of a report as the report model gives it: its filled boxes, its
// rules and its texts, scaled from twips to the device.
#pragma once

#include "host/report/page_content.h"

class QPainter;

namespace host::qt {

/// Paints `page` with its top left corner at the painter's origin, at `unitsPerTwip`
/// device units a twip.
void paintReportPage(QPainter& painter, const host::report::PageContent& page, double unitsPerTwip);

} // namespace host::qt
