#pragma once

namespace pekemaru::classroom {

// The listening socket systemd passed this process (socket activation: LISTEN_PID is this
// process and LISTEN_FDS at least 1, the socket at descriptor 3), or -1. The variables are
// taken from the environment and the descriptor is closed on exec, so that no game gets
// either.
int takePassedSocket();

}  // namespace pekemaru::classroom
