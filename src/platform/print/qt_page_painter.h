#pragma once
#include "platform/print/page.h"

class QPainter;
class QTransform;

namespace print {

// Draws a laid-out page with Qt, for the print preview and the printer. `pointsToDevice` maps
// the page's points onto the device; the texts are set in qtFont() of their style, sized for
// the device, each at its baseline, never clipped.
void paintPage(QPainter& painter, const Page& page, const QTransform& pointsToDevice);

}   // namespace print
