#pragma once

// Loopback ports for the helper servers tests and benchmarks start (nginx, the delaying proxy).
namespace support {

// A loopback port free at the moment of asking (0 when none could be had).
int freeLoopbackPort();

// A connection to a loopback port, or -1 when nothing accepts there.
int connectToLoopback(int port);

// Whether something accepts connections on a loopback port now.
bool acceptsOnLoopback(int port);

// Whether process `pid` itself holds a socket listening on the loopback port: tests that start
// servers side by side can be handed the same free port, and then another test's server
// accepts there while this one fails to bind.
bool listensOnLoopback(int pid, int port);

}  // namespace support
