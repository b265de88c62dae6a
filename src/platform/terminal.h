#pragma once

namespace platform {

// True when standard error is a terminal (a person watches it), not a file or a pipe.
bool standardErrorIsTerminal();

} // namespace platform
