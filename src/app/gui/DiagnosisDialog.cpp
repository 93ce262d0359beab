/*
 * Builds a dialog that runs the ping checks on a worker thread and lists their findings. Check
 * clears the last result, disables the button and starts the thread. The thread posts its result
 * to the dialog's event loop, where Show joins and deletes the thread, fills the table and emits
 * Finished. FWorker ties the two ends together: it stays set until Show has run, so a run counts
 * as under way for a moment after its checks are done.
 */
#include "app/gui/DiagnosisDialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTableWidget>

#include <exception>

namespace harrowmark::app {

namespace {

QString Text(const std::string& Value)
{
    return QString::fromStdString(Value);
}

// A check that throws (it should not) is a finding like any other.
TDiagnosis DiagnoseSafely(const TDiagnosisRequest& Request)
{
    try {
        return DiagnosePing(Request);
    } catch (const std::exception& Error) {
        // An exception that left the thread's function would end the program, so one derived from
        // std::exception becomes a single Fail finding with a verdict of false.
        return {{{TFindingLevel::Fail, std::string("the checks stopped: ") + Error.what(), "try again"}}, false};
    }
}

}  // namespace

TDiagnosisDialog::TDiagnosisDialog(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("DiagnosisDialog");
    setWindowTitle("Harrowmark - Diagnose Ping Problems");
    resize(1000, 460);
    auto* Layout = new QVBoxLayout(this);
    FHeading = new QLabel;
    FHeading->setObjectName("Label_DiagnosisHost");
    QFont Bold = FHeading->font();
    Bold.setBold(true);
    FHeading->setFont(Bold);
    Layout->addWidget(FHeading);
    FReason = new QLabel;
    FReason->setObjectName("Label_DiagnosisReason");
    FReason->setWordWrap(true);
    Layout->addWidget(FReason);
    FFindings = new QTableWidget(0, 3);
    FFindings->setObjectName("Table_Findings");
    FFindings->setHorizontalHeaderLabels({"Result", "Finding", "What to try"});
    FFindings->verticalHeader()->hide();
    FFindings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFindings->setSelectionBehavior(QAbstractItemView::SelectRows);
    FFindings->setShowGrid(false);
    // Whole sentences, wrapped: a cut remedy would be no help.
    FFindings->setWordWrap(true);
    FFindings->setTextElideMode(Qt::ElideNone);
    FFindings->setColumnWidth(0, 70);
    FFindings->setColumnWidth(1, 470);
    FFindings->horizontalHeader()->setStretchLastSection(true);
    // Lets a row grow to the height of its wrapped sentences; at a fixed height the later lines
    // would be hidden.
    FFindings->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Layout->addWidget(FFindings, 1);
    FVerdict = new QLabel;
    FVerdict->setObjectName("Label_Verdict");
    FVerdict->setFont(Bold);
    Layout->addWidget(FVerdict);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    FCheckAgain = Buttons->addButton("Check Again", QDialogButtonBox::ActionRole);
    FCheckAgain->setObjectName("Button_CheckAgain");
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Request then refers to FRequest itself, so Check assigns it to itself; the reason is read
    // back from its label and stays shown.
    connect(FCheckAgain, &QPushButton::clicked, this, [this] { Check(FRequest, FReason->text()); });
    Layout->addWidget(Buttons);
}

TDiagnosisDialog::~TDiagnosisDialog()
{
    // Null when no run is under way. Otherwise the thread must end before it is deleted, since Qt
    // aborts the program when a running QThread is destroyed. A result still queued for the dialog
    // is dropped with it.
    if (!FWorker) return;
    FWorker->wait();
    delete FWorker;
}

void TDiagnosisDialog::Check(const TDiagnosisRequest& Request, const QString& Reason)
{
    // One run at a time: a call during a run is dropped whole, its Request and Reason included.
    if (FWorker) return;
    FRequest = Request;
    FHeading->setText("Checks for a ping to " + Text(Request.Host));
    FReason->setText(Reason);
    FReason->setVisible(!Reason.isEmpty());
    FFindings->setRowCount(0);
    FVerdict->setText("Checking ...");
    FCheckAgain->setEnabled(false);
    QPointer<TDiagnosisDialog> Self(this);
    FWorker = QThread::create([Self, Request] {
        const TDiagnosis Diagnosis = DiagnoseSafely(Request);
        // Back on the dialog's thread; a dialog gone by then waited for
        // this thread in its destructor, so Self is only read there.
        QMetaObject::invokeMethod(
            Self.data(), [Self, Diagnosis] { if (Self) Self->Show(Diagnosis); },
            Qt::QueuedConnection);
    });
    FWorker->start();
}

void TDiagnosisDialog::Show(const TDiagnosis& Diagnosis)
{
    // The result is posted from inside the thread's function, so the thread may still be ending
    // here; deleting it before it has ended would abort the program.
    FWorker->wait();
    delete FWorker;
    FWorker = nullptr;
    FDiagnosis = Diagnosis;
    // The three arrays are indexed by the number of the finding's level, so they must keep that
    // enum's order and have an entry for each level.
    static const char* const Results[] = {"ok", "note", "FAIL"};
    const QStyle::StandardPixmap Icons[] = {QStyle::SP_DialogApplyButton, QStyle::SP_MessageBoxInformation,
                                            QStyle::SP_MessageBoxCritical};
    const QColor Colours[] = {QColor(0x1b, 0x7a, 0x2e), QColor(0x55, 0x55, 0x55), QColor(0xb0, 0x1c, 0x1c)};
    for (const TFinding& Finding : Diagnosis.Findings) {
        const auto Level = static_cast<std::size_t>(Finding.Level);
        const int Row = FFindings->rowCount();
        FFindings->insertRow(Row);
        auto* Result = new QTableWidgetItem(style()->standardIcon(Icons[Level]), Results[Level]);
        Result->setForeground(Colours[Level]);
        FFindings->setItem(Row, 0, Result);
        FFindings->setItem(Row, 1, new QTableWidgetItem(Text(Finding.Text)));
        FFindings->setItem(Row, 2, new QTableWidgetItem(Text(Finding.Remedy)));
    }
    FVerdict->setText(Diagnosis.Works ? "A ping works." : "A ping cannot be sent or came back with an error: "
                                                          "see the failures above and what to try.");
    FCheckAgain->setEnabled(true);
    // Emitted last, when FWorker is null again, so a slot may call Check at once to start another
    // run.
    emit Finished();
}

}  // namespace harrowmark::app
