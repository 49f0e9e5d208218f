// Time limits of the HTTP client, for diagnostics and tests that cannot wait
// for the backend's own. The program itself never sets them.
#pragma once

namespace platform::http {

// The longest one exchange may take, from its connection to its last byte,
// whatever the server does: the start fetches on the user-interface thread.
inline constexpr int kExchangeSeconds = 20;

// Applies to clients opened afterwards: how long to wait for a connection, how
// long an answer may stall (headers or body), and how long the whole exchange
// may take before it ends. 0 keeps the backend's own limit.
void OverrideTimeLimits(int connect_seconds, int stall_seconds, int exchange_seconds = 0);

}  // namespace platform::http
