#pragma once
// Checks that a graph selection (line points with their breaks, and marks)
// is the one expected, point by point.

#include "app/core/GraphPoints.h"

#include <gtest/gtest.h>

#include <vector>

namespace harrowmark::app {

inline void ExpectSameSelection(const std::vector<TGraphPoint>& Line, const std::vector<TGraphPoint>& WantLine,
                                const std::vector<TGraphMark>& Marks, const std::vector<TGraphMark>& WantMarks)
{
    ASSERT_EQ(Line.size(), WantLine.size());
    for (std::size_t I = 0; I < Line.size(); ++I) {
        EXPECT_EQ(Line[I].X, WantLine[I].X);
        EXPECT_EQ(Line[I].Y, WantLine[I].Y);
        EXPECT_EQ(Line[I].BreakBefore, WantLine[I].BreakBefore) << Line[I].X;
    }
    ASSERT_EQ(Marks.size(), WantMarks.size());
    for (std::size_t I = 0; I < Marks.size(); ++I) {
        EXPECT_EQ(Marks[I].X, WantMarks[I].X);
        EXPECT_EQ(Marks[I].Kind, WantMarks[I].Kind);
    }
}

}  // namespace harrowmark::app
