#pragma once
// The ICMP layer, the one header the layers above include for it: the echo
// client and its reply status, the path prober with its rules, hop figures and
// route tracking, reverse names, and the wait that keeps a caller responsive.

#include "icmp/HopStatistics.h"
#include "icmp/NetAntiFreeze.h"
#include "icmp/NetIcmpClient.h"
#include "icmp/NetSocketHandle.h"
#include "icmp/PathProber.h"
#include "icmp/PathRules.h"
#include "icmp/ReplyStatus.h"
#include "icmp/ReverseNames.h"
#include "icmp/RouteTracker.h"
