/*
 * Asks isatty whether standard error is attached to a terminal.
 */
#include "platform/terminal.h"
#include <unistd.h>

namespace platform {

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

} // namespace platform
