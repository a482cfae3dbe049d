#pragma once

#include "support/JackDummyServer.h"

namespace mvs::test
{
// For a test that expects JACK to offer no device: a server name that nothing runs, JACK's
// server autostart off and, where the process may mount, a /dev/shm of its own. A machine
// where JACK servers ran and were killed before (stale locks in /dev/shm make libjack wait
// forever) or where a JACK server runs then cannot change what the test sees.
struct NoJackServer
{
    bool privateSharedMemory = JackDummyServer::enterPrivateSharedMemory();
    ScopedEnvironmentVariable server { "JACK_DEFAULT_SERVER", JackDummyServer::unusedName() };
    ScopedEnvironmentVariable noAutostart { "JACK_NO_START_SERVER", "1" };
};
} // namespace mvs::test
