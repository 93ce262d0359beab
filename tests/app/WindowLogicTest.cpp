// The pieces of window logic that need no window: reading number boxes,
// the axis handler, the graph's point selection and the percentage text.

#include "app/core/AxisRange.h"
#include "app/core/GraphPoints.h"
#include "app/core/NumberBoxText.h"
#include "app/core/OutcomeText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harrowmark::app {
namespace {

// Each piece is driven with plain values and its results are compared with tables worked out
// beforehand. Texts go through the number box reader with a fallback, and four axis limits are
// applied one after the other to a small axes model that keeps what was accepted. Outcomes are
// appended to a point series by index, then read back through index spans, either whole or reduced
// to a point budget, as line points and as marks. The tests share no state, since each builds its
// own model or series.
TEST(NumberBoxText, ReadsTrimmedWholeNumbersEmptyAsZeroAndJunkAsTheMinimum)
{
    struct TCase {
        const char* Text;
        std::int32_t Expected;
    };
    // The smallest 32-bit value is spelled as a subtraction because 2147483648 alone does not fit
    // the type, so a plain negated literal would be wider than the field.
    const TCase Cases[] = {
        {"5000", 5000},
        {"  250 ", 250},
        {"", 0},
        {"   ", 0},
        {"-40", -40},
        {"+7", 7},
        {"150000", 150000},  // no clamping to the offered range
        {"12ab", 1000},
        {"1.5", 1000},
        {"abc", 1000},
        {"--3", 1000},
        {"+-3", 1000},
        {"+", 1000},
        {"2147483647", 2147483647},
        {"2147483648", 1000},
        {"-2147483648", -2147483647 - 1},
        {"1 2", 1000},
    };
    for (const TCase& Case : Cases) {
        // No text in the table reads as the number 1000, so an expected 1000 can only be the
        // fallback passed here.
        EXPECT_EQ(ReadNumberBoxText(Case.Text, 1000), Case.Expected) << '"' << Case.Text << '"';
    }
}

// Hands out its two ranges by reference, so whatever ApplyAxisRanges sets stays in the model and
// can be read afterwards, even when the call ends in an exception.
class TAxesModel final : public TGraphAxes {
public:
    TAxisRange& BottomAxis() override { return Bottom; }
    TAxisRange& LeftAxis() override { return Left; }
    void AxesChanged() override { ++Redraws; }
    TAxisRange Bottom{0, 600};
    TAxisRange Left{0, 200};
    int Redraws = 0;
};

TEST(AxisRanges, ApplyAllFourValuesInOrderAndStopAtARefusedStep)
{
    TAxesModel Axes;
    try {
        // The bottom minimum is set first, and 700 lies above the maximum of 600 still in force,
        // so the call is refused before 1300 is tried.
        ApplyAxisRanges(Axes, {700, 1300, 0, 200});
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test at
        // once.
        FAIL() << "moving 0..600 to 700..1300 in one click must be refused";
    } catch (const EChartError& Error) {
        EXPECT_STREQ(Error.what(), "Axis Minimum Value must be <= Maximum");
    }
    EXPECT_EQ(Axes.Bottom.Minimum(), 0);
    EXPECT_EQ(Axes.Bottom.Maximum(), 600);
    // The refused call still announces a change once, although the bottom range kept both its
    // limits.
    EXPECT_EQ(Axes.Redraws, 1);

    // The way to move a range past its old end takes two calls: the first raises the maximum to
    // 1300 while the minimum stays at 0, after which 700 fits beneath it.
    ApplyAxisRanges(Axes, {0, 1300, 10, 300});
    ApplyAxisRanges(Axes, {700, 1300, 10, 300});
    EXPECT_EQ(Axes.Bottom.Minimum(), 700);
    EXPECT_EQ(Axes.Bottom.Maximum(), 1300);
    EXPECT_EQ(Axes.Left.Minimum(), 10);
    EXPECT_EQ(Axes.Left.Maximum(), 300);

    // Step 1 goes through, step 2 is refused; the left axis is never reached.
    try {
        ApplyAxisRanges(Axes, {800, 750, 0, 50});
        FAIL();
    } catch (const EChartError& Error) {
        EXPECT_STREQ(Error.what(), "Axis Maximum Value must be >= Minimum");
    }
    // Nothing is rolled back: the accepted 800 stays beside the old maximum of 1300, and the left
    // axis keeps the 10 from the earlier calls.
    EXPECT_EQ(Axes.Bottom.Minimum(), 800);
    EXPECT_EQ(Axes.Bottom.Maximum(), 1300);
    EXPECT_EQ(Axes.Left.Minimum(), 10);
}

TEST(AxisRanges, AnEmptyMaximumBoxGivesAnEmptyRange)
{
    TAxesModel Axes;
    // The empty text reads as 0 and not as the fallback. A maximum of 0 over a minimum of 0 is
    // accepted because equal limits are allowed, whereas the fallback would lie below the minimum
    // and be refused.
    ApplyAxisRanges(Axes, {0, 600, 0, static_cast<double>(ReadNumberBoxText("", -2147483647))});
    EXPECT_EQ(Axes.Left.Minimum(), 0);
    EXPECT_EQ(Axes.Left.Maximum(), 0);
}

TEST(GraphPoints, SpanCoversTheRangeAndOneNeighbourEachSide)
{
    struct TCase {
        double XMin, XMax;
        std::size_t First, Last;
    };
    // Last is one past the final index: for 0..600 the neighbour is 601, so the span ends at 602.
    // Fractions widen the span: 9.5 rounds up to 10, its neighbour is 11 and the end is 12. First
    // stops at 0, and a range wholly below 0 or turned round gives the empty span 0..0.
    const TCase Cases[] = {
        {0, 600, 0, 602},
        {700, 1300, 699, 1302},
        {0.5, 9.5, 0, 12},
        {-50, -10, 0, 0},
        {-5, 3, 0, 5},
        {5, 4, 0, 0},
    };
    for (const TCase& Case : Cases) {
        const TIndexSpan Span = TGraphPoints::SpanFor(Case.XMin, Case.XMax);
        EXPECT_EQ(Span.First, Case.First) << Case.XMin << ".." << Case.XMax;
        EXPECT_EQ(Span.Last, Case.Last) << Case.XMin << ".." << Case.XMax;
    }
}

TEST(GraphPoints, SelectGivesEveryPointWithinBudgetAndPeaksBeyondIt)
{
    TGraphPoints Points;
    // The ordinary values run from 20 to 26, with one peak at 517 and one dip at 321. Thinning by
    // averages or by every tenth point would lose them. The -1 is an ordinary value here, as no
    // lost flag is passed.
    for (int I = 0; I < 1000; ++I) Points.Append(I == 517 ? 4000 : (I == 321 ? -1 : 20 + I % 7));

    // The 602 points fit the budget of 1000, so none is dropped and the position in the result
    // equals X.
    const auto Window = Points.Select(TGraphPoints::SpanFor(0, 600), 1000);
    ASSERT_EQ(Window.size(), 602u) << "points beyond the series' end do not exist yet";
    EXPECT_EQ(Window[517].X, 517);
    EXPECT_EQ(Window[517].Y, 4000);

    const auto Reduced = Points.Select({0, 1000}, 100);
    ASSERT_LE(Reduced.size(), 100u);
    bool SawPeak = false, SawDip = false;
    for (std::size_t I = 0; I < Reduced.size(); ++I) {
        if (I > 0) {
            EXPECT_LT(Reduced[I - 1].X, Reduced[I].X) << "X stays ascending";
        }
        // X doubles as the index in the series, which proves that each reduced point is a stored
        // one and not a blend of its slice.
        EXPECT_EQ(Reduced[I].Y, Points.At(static_cast<std::size_t>(Reduced[I].X)));
        SawPeak |= Reduced[I].Y == 4000;
        SawDip |= Reduced[I].Y == -1;
    }
    EXPECT_TRUE(SawPeak && SawDip) << "the slices keep the extremes";
    // A span that starts past the 1000 stored points gives an empty result.
    EXPECT_TRUE(Points.Select({2000, 3000}, 100).empty());
}

// Timeouts leave the line and come back as marks at the top edge, like
// replies slower than the visible range; reducing keeps one of each per slice.
TEST(GraphPoints, LostOutcomesAndSlowRepliesBecomeMarksAtTheTop)
{
    TGraphPoints Points;
    const struct {
        double Y;
        bool Lost;
    } Outcomes[] = {{20, false}, {4000, true}, {25, false}, {350, false}, {4001, true}, {30, false}};
    for (const auto& O : Outcomes) Points.Append(O.Y, O.Lost);

    std::vector<double> LineX;
    for (const TGraphPoint& P : Points.Select({0, 6}, 100)) LineX.push_back(P.X);
    // The reply of 350 at index 3 stays on the line although it also gets a mark below; only the
    // lost outcomes are left out.
    EXPECT_EQ(LineX, (std::vector<double>{0, 2, 3, 5})) << "no line point at the timeouts' 4000 ms";

    // The last argument is the visible top. Of the replies only 350 exceeds 200, and the marks
    // come in order of X with both kinds mixed.
    const auto Marks = Points.SelectMarks({0, 6}, 100, 200);
    ASSERT_EQ(Marks.size(), 3u);
    EXPECT_EQ(Marks[0].X, 1);
    EXPECT_EQ(Marks[0].Kind, TGraphMarkKind::Lost);
    EXPECT_EQ(Marks[1].X, 3);
    EXPECT_EQ(Marks[1].Kind, TGraphMarkKind::Clipped);
    EXPECT_EQ(Marks[2].X, 4);
    EXPECT_EQ(Marks[2].Kind, TGraphMarkKind::Lost);
    // Both timeouts still count under a top of 5000, above their 4000 and 4001, so it is the lost
    // flag that makes the mark and not the height.
    EXPECT_TRUE(Points.SelectMarks({0, 6}, 100, 5000).size() == 2) << "nothing clipped under a high top";

    TGraphPoints Day;
    // One loss ends each run of 1000 outcomes, so every slice of 1000 holds exactly one.
    for (int I = 0; I < 100000; ++I) Day.Append(I % 1000 == 999 ? 4000 : 20, I % 1000 == 999);
    const auto Reduced = Day.SelectMarks({0, 100000}, 200, 200);
    EXPECT_EQ(Reduced.size(), 100u) << "one loss mark for each of the 100 slices";
    const auto Line = Day.Select({0, 100000}, 200);
    EXPECT_LE(Line.size(), 200u);
    for (const TGraphPoint& P : Line) EXPECT_EQ(P.Y, 20);
}

// A lost outcome breaks the line: the points either side of it are not
// joined, in a window drawn point by point and in one reduced to slices.
TEST(GraphPoints, TheLineBreaksAtEveryLostOutcome)
{
    TGraphPoints Points;
    // A negative number in the list stands for a loss and is stored as 4000 with the flag set. The
    // two losses in a row at 4 and 5 give a single break, at point 6.
    for (const double Y : {20.0, -1.0, 25.0, 26.0, -1.0, -1.0, 30.0}) Points.Append(Y < 0 ? 4000 : Y, Y < 0);
    std::vector<std::pair<double, bool>> Line;
    for (const TGraphPoint& P : Points.Select({0, 7}, 100)) Line.emplace_back(P.X, P.BreakBefore);
    EXPECT_EQ(Line, (std::vector<std::pair<double, bool>>{{0, false}, {2, true}, {3, false}, {6, true}}));
    // The loss at index 1 lies just outside this span and has no effect on its first point.
    EXPECT_FALSE(Points.Select({2, 7}, 100).front().BreakBefore) << "the first point starts the line";

    // 100 slices of 1000 outcomes, every 4000th outcome lost: a point breaks
    // exactly when a lost outcome lies between it and the point before.
    TGraphPoints Day;
    // The losses fall at 2500, 6500 and so on up to 98500, in the middle of a slice, so the break
    // may have to come between two points of the same slice.
    const auto Lost = [](int I) { return I % 4000 == 2500; };
    for (int I = 0; I < 100000; ++I) Day.Append(Lost(I) ? 4000 : 20 + I % 7, Lost(I));
    std::size_t Breaks = 0;
    int Previous = -1;
    for (const TGraphPoint& P : Day.Select({0, 100000}, 200)) {
        bool LossBetween = false;
        // Looks only at the outcomes strictly between the two points. While Previous is -1 there
        // is no earlier point, the loop does not run, and no break is expected.
        for (int I = Previous + 1; Previous >= 0 && I < static_cast<int>(P.X); ++I) LossBetween |= Lost(I);
        EXPECT_EQ(P.BreakBefore, LossBetween) << P.X << " after " << Previous;
        Breaks += P.BreakBefore;
        Previous = static_cast<int>(P.X);
    }
    // Losses are 4000 outcomes apart and slices only 1000 long, so points always lie between two
    // losses and no two of them share a break.
    EXPECT_EQ(Breaks, 25u) << "one break for each lost outcome";
}

TEST(LostPercentText, RoundsHalvesAwayFromZeroWithTheUsersSeparator)
{
    struct TCase {
        std::int32_t Lost, Sent;
        const char* Separator;
        const char* Expected;
    };
    // 1 of 32 is exactly 3.125 %, a true half, which rounding to even would turn into 3.12. With
    // nothing sent the text is 0.00% and there is no division by zero. The last row needs
    // arithmetic wider than 32 bits, as the lost count times 100 no longer fits.
    const TCase Cases[] = {
        {1, 3, ".", "33.33%"},
        {2, 3, ".", "66.67%"},
        {0, 1, ".", "0.00%"},
        {1, 1, ",", "100,00%"},
        {1, 32, ".", "3.13%"},
        {1, 8, ".", "12.50%"},
        {0, 0, ".", "0.00%"},
        {2147483647, 2147483647, ".", "100.00%"},
    };
    for (const TCase& Case : Cases) {
        EXPECT_EQ(LostPercentText(Case.Lost, Case.Sent, Case.Separator), Case.Expected)
            << Case.Lost << "/" << Case.Sent;
    }
}

}  // namespace
}  // namespace harrowmark::app
