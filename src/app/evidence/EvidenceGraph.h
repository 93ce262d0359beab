#pragma once
// The graph of an evidence pack, drawn with a painter into a rectangle (the
// PNG and the PDF report draw the same): per pixel column the range of the
// round-trip times of the replies in it, a blue mark at the top for a column
// with a loss, the outages shaded, the time axis from the range's start to
// its end. Painting text needs a QGuiApplication.

#include "app/evidence/Evidence.h"

#include <QImage>
#include <QRect>

class QPainter;

namespace harrowmark::app {

void DrawEvidenceGraph(QPainter& Painter, const QRect& Area, const TEvidence& Evidence);
QImage EvidenceGraphImage(const TEvidence& Evidence, QSize Size = {1200, 500});

}  // namespace harrowmark::app
