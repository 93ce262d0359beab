#include "app/core/AxisRange.h"

namespace harrowmark::app {

void TAxisRange::SetMinimum(double Value)
{
    if (Value > FMaximum) throw EChartError(AxisMinimumRefused);
    FMinimum = Value;
}

void TAxisRange::SetMaximum(double Value)
{
    if (Value < FMinimum) throw EChartError(AxisMaximumRefused);
    FMaximum = Value;
}

void ApplyAxisRanges(TGraphAxes& Axes, const TAxisSettings& Settings)
{
    // The steps before a refused one stay in effect, so the chart redraws
    // whether or not all four went through.
    struct TRedraw {
        TGraphAxes& Axes;
        ~TRedraw() { Axes.AxesChanged(); }
    } Redraw{Axes};
    Axes.BottomAxis().SetMinimum(Settings.XMin);
    Axes.BottomAxis().SetMaximum(Settings.XMax);
    Axes.LeftAxis().SetMinimum(Settings.YMin);
    Axes.LeftAxis().SetMaximum(Settings.YMax);
}

}  // namespace harrowmark::app
