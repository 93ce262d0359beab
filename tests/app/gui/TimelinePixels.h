#pragma once
// Reading the history timeline's picture back: pixels of its colours in
// columns, for the tests that look at what it drew.

#include "app/gui/HistoryTimeline.h"

#include <QImage>

#include <algorithm>
#include <functional>

namespace harrowmark::app::test {

inline int PixelsIn(const QImage& Image, const QRect& Area, const std::function<bool(const QColor&)>& Is)
{
    int Count = 0;
    const QRect Inside = Area.intersected(Image.rect());
    for (int Y = Inside.top(); Y <= Inside.bottom(); ++Y) {
        for (int X = Inside.left(); X <= Inside.right(); ++X) Count += Is(Image.pixelColor(X, Y));
    }
    return Count;
}

inline bool IsMedian(const QColor& C) { return C.red() < 90 && C.green() < 90 && C.blue() > 80 && C.blue() < 200; }
inline bool IsLoss(const QColor& C) { return C.red() > 190 && C.green() < 60 && C.blue() < 60; }
inline bool IsGap(const QColor& C) { return C == THistoryTimeline::GapColor; }
inline bool IsRoute(const QColor& C) { return C.red() > 110 && C.green() < 60 && C.blue() > 150; }
inline bool IsThreshold(const QColor& C) { return C.red() > 200 && C.green() > 90 && C.green() < 150 && C.blue() < 60; }

// The plot's columns [Left, Right] of the timeline, all its height; Strip:
// the loss strip above it instead.
inline QRect Columns(const THistoryTimeline& Timeline, int Left, int Right, bool Strip = false)
{
    const QRect Plot = Timeline.PlotArea();
    return Strip ? QRect(Left, Plot.top() - 10, Right - Left + 1, 10)
                 : QRect(Left, Plot.top(), Right - Left + 1, Plot.height());
}

}  // namespace harrowmark::app::test
