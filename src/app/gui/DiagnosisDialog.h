#pragma once
// The window's diagnosis: the checks harrowmark-term --diagnose runs
// (PingDiagnosis.h), for the host in the host field, each finding on a row
// with its result (ok, note, FAIL) and, for a failure, the fix to try; the
// verdict below. Offered when monitoring fails for want of permission or a
// socket, and under the ribbon's "Tools" menu.
//
// The checks run on a worker thread of the dialog's own (the echo may wait
// up to its timeout), so the window stays responsive; the thread takes the
// calling thread's network namespace and credentials, as a child thread
// does. The dialog waits for a check under way when it is destroyed.
// User-interface thread only.

#include "app/core/PingDiagnosis.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QThread;
class QTableWidget;

namespace harrowmark::app {

class TDiagnosisDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TDiagnosisDialog(QWidget* Parent = nullptr);
    ~TDiagnosisDialog() override;

    // Runs the checks for Request anew (unless a run is under way); Reason,
    // when given, is the error that led here, shown above the findings.
    void Check(const TDiagnosisRequest& Request, const QString& Reason = {});
    bool Running() const { return FWorker != nullptr; }
    const TDiagnosis& Diagnosis() const { return FDiagnosis; }

signals:
    void Finished();

private:
    void Show(const TDiagnosis& Diagnosis);

    TDiagnosisRequest FRequest;
    TDiagnosis FDiagnosis;
    QThread* FWorker = nullptr;  // the run under way; owned
    QLabel* FHeading;
    QLabel* FReason;
    QTableWidget* FFindings;
    QLabel* FVerdict;
    QPushButton* FCheckAgain;
};

}  // namespace harrowmark::app
