#pragma once
// Writes an evidence pack into a folder (made when missing): rows.csv and
// rows.json (EvidenceRows), graph.png (EvidenceGraph) and report.pdf, one
// A4 page: the target host and address, the monitoring host, the range, the
// statistics of the range, the outages (as many as the page holds, then how
// many more) and the graph. Existing files of those names are replaced; each
// is written to a temporary name first, so none is left half written.
// Raises EEvidenceError naming the file that could not be written.
// Needs a QGuiApplication (fonts).

#include "app/evidence/Evidence.h"

#include <QRect>

#include <stdexcept>
#include <string>

class QPainter;

namespace harrowmark::app {

class EEvidenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void WriteEvidencePack(const std::string& Folder, const TEvidence& Evidence);
// The report's page, drawn into Page (the PDF's paint rectangle at 150 dpi).
void DrawEvidenceReport(QPainter& Painter, const QRect& Page, const TEvidence& Evidence);

}  // namespace harrowmark::app
