// The pictures buttons carry (arrows, triangles, a red cross, a lightning flash, a
// question mark), drawn as vector shapes so they stay sharp at every scale.
#pragma once

#include "host/ui/control.h"

#include <QRectF>

class QPainter;

namespace host::qt {

/// Draws `picture` in the largest square centred in `area`; nothing for Picture::None.
void paintPicture(QPainter& painter, const QRectF& area, host::ui::Picture picture);

} // namespace host::qt
