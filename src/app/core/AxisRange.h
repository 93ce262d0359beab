#pragma once
// The graph's two manual axes and the window's one piece of logic over them:
// applying the four axis values of the number boxes (the handler of both the
// "X Asis" and the "Y Asis" buttons).

#include <stdexcept>
#include <string>

namespace harrowmark::app {

// A refused axis value; the message is the text the operator sees.
class EChartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* AxisMinimumRefused = "Axis Minimum Value must be <= Maximum";
inline constexpr const char* AxisMaximumRefused = "Axis Maximum Value must be >= Minimum";

// One manual axis. Setting a minimum above the current maximum, or a maximum
// below the current minimum, raises EChartError and changes nothing.
class TAxisRange {
public:
    TAxisRange(double Minimum, double Maximum) : FMinimum(Minimum), FMaximum(Maximum) {}

    double Minimum() const { return FMinimum; }
    double Maximum() const { return FMaximum; }
    void SetMinimum(double Value);
    void SetMaximum(double Value);

private:
    double FMinimum;
    double FMaximum;
};

// What the axis handler needs of a chart: each axis's range, by reference, so
// a refused step leaves the earlier steps in effect.
class TGraphAxes {
public:
    virtual ~TGraphAxes() = default;
    virtual TAxisRange& BottomAxis() = 0;
    virtual TAxisRange& LeftAxis() = 0;
    // Called once the ranges are final (or a step was refused) to redraw;
    // must not throw.
    virtual void AxesChanged() = 0;
};

struct TAxisSettings {
    double XMin, XMax, YMin, YMax;
};

// Bottom minimum, bottom maximum, left minimum, left maximum, in this order;
// a refused step raises EChartError and the steps after it do not happen.
void ApplyAxisRanges(TGraphAxes& Axes, const TAxisSettings& Settings);

}  // namespace harrowmark::app
