#pragma once
// The operating-system layer's core services, the one header the layers above
// include for them: the tick counter, the program's folders, ISO-8859-1 text,
// local time, processes, signals and the terminal. Files and sockets are
// libraries of their own (platform/files/Files.h, platform/net/Net.h).

#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Latin1Text.h"
#include "platform/LocaleTime.h"
#include "platform/Process.h"
#include "platform/SignalPipe.h"
#include "platform/Terminal.h"
