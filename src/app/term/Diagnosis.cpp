/*
 * Passes host, family, timeout and packet size to DiagnosePing, prints its findings and turns
 * Works into the exit status.
 */
#include "app/term/Diagnosis.h"

#include "app/core/PingDiagnosis.h"

namespace harrowmark::app {

int Diagnose(const TTermOptions& Options, std::ostream& Out)
{
    const TDiagnosis Diagnosis =
        DiagnosePing({Options.Host, Options.Family, Options.TimeOut, Options.PacketSize});
    Out << DiagnosisText(Diagnosis);
    Out.flush();
    return Diagnosis.Works ? 0 : 2;
}

}  // namespace harrowmark::app
