#pragma once
// The rows of an evidence pack as text: CSV (a header line, then one line a
// row, RFC 4180 quoting, CR LF) and JSON (the host, the range and the rows).
// Each time is given twice in ISO-8601: in UTC ("...Z") and as the local
// time the table keeps with the zone's offset at that moment ("...+01:00").

#include "app/evidence/Evidence.h"

#include <string>

namespace harrowmark::app {

struct TIsoTimes {
    std::string Local, Utc;
};
TIsoTimes IsoTimes(double Stamp);

std::string EvidenceCsv(const TEvidence& Evidence);
std::string EvidenceJson(const TEvidence& Evidence);

}  // namespace harrowmark::app
