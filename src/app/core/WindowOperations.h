#pragma once
// The operations the monitoring controller needs of a window. The controller
// sees its front-end only through this table, so the desktop window, the
// terminal front-end and the tests' fake window are interchangeable.
//
// Thread safety: called on the user-interface thread only.

#include "app/core/AlertEvent.h"
#include "app/core/WindowStatistics.h"
#include "icmp/Icmp.h"

#include <cstdint>
#include <string>

namespace harrowmark::app {

enum class TLabel {
    StartTime,    // Label_StartTime
    Sent,         // Label_Sent
    Received,     // Label_Received
    Lost,         // Label_Lost
    LostPercent,  // Label_LostPercent
    Min,          // Label_Min
    Max           // Label_Max
};

enum class TCheckBox {
    UpdateGraph,   // CheckBox_UpdateGraph
    UpdateDB,      // CheckBox_UpdateDB
    UpdateMemo,    // CheckBox_UpdateMemo
    UpdateVerbose  // CheckBox_UpdateVerbose
};

enum class TIntegerSetting {
    TimeOut,     // Edit_TimeOut, ms
    PacketSize,  // Edit_PacketSize, bytes
    Interval     // Edit_Interval, ms
};

class TWindowOperations {
public:
    virtual ~TWindowOperations() = default;

    virtual void SetWindowCaption(const std::string& Text) = 0;
    virtual void SetRibbonCaption(const std::string& Text) = 0;
    virtual void AppendLogMemo(const std::string& Line) = 0;
    virtual void AppendErrorMemo(const std::string& Line) = 0;
    // Appends a Y value to the graph's only series; the series gives it the
    // next X position 0, 1, 2, ...
    virtual void AddGraphPoint(double Y) = 0;
    virtual void SetLabel(TLabel Label, const std::string& Text) = 0;
    virtual bool CheckBoxChecked(TCheckBox Box) const = 0;
    // The box's value by the number-box reading rule (NumberBoxText.h).
    virtual std::int32_t IntegerSetting(TIntegerSetting Setting) const = 0;
    virtual std::string HostText() const = 0;
    virtual void SetBusyIndicator(bool Enabled) = 0;

    // Beside the operations above, for front-ends that show more; each does
    // nothing unless a front-end takes it up.
    // The graph point of one outcome, Lost when it brought no reply; a
    // front-end without loss marks takes it as an ordinary point.
    virtual void AddGraphOutcome(double Y, bool Lost)
    {
        static_cast<void>(Lost);
        AddGraphPoint(Y);
    }
    // The running statistics after each outcome.
    virtual void ShowWindowStatistics(const TWindowSummary&) {}
    // The whole run's statistics, after the running ones.
    virtual void ShowRunStatistics(const TStatisticsSummary&) {}
    // Each outcome whole, for front-ends that write it in their own form:
    // the host its request went to, its status word, and the ordinal of its
    // request among those sent since the controller was made.
    virtual void ShowOutcome(const std::string& /*Host*/, const std::string& /*StatusWord*/,
                             const icmp::TReplyStatus&, std::int32_t /*Sequence*/)
    {
    }
    // Of the lost outcomes so far, those that timed out and those refused,
    // with the statistics labels.
    virtual void ShowLostCounts(std::int32_t /*TimedOut*/, std::int32_t /*Refused*/) {}
    // An alert raised or cleared for Host.
    virtual void ShowAlert(const TAlertEvent&, const std::string& /*Host*/) {}
    // An exchange failed for a reason of the system's (no permission, a
    // socket refused, a host not found): the front-end may offer the
    // diagnosis. Once per Start at most; Error is the error memo's text.
    virtual void OfferDiagnosis(const std::string& /*Error*/) {}
};

}  // namespace harrowmark::app
