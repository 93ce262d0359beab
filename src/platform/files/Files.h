#pragma once
// The operating system's file services, the one header the layers above
// include for them: the file-system interface and the wrappers that tests put
// between the engine and the disk (faults, power cuts).

#include "platform/files/FaultInjectingFileSystem.h"
#include "platform/files/FileSystem.h"
#include "platform/files/ForwardingFileSystem.h"
#include "platform/files/PowerCutFileSystem.h"
