/*
 * Builds system-error exceptions: code 2 gives "System Error.  Code: 2." above the text from
 * strerror.
 */
#include "platform/failures/failures.h"

#include <cstring>

EOSError::EOSError(int code, const std::string& text)
    : Exception("System Error.  Code: " + std::to_string(code) + ".\r\n" + text) {}

void RaiseLastOSError(int code) {
    throw EOSError(code, std::strerror(code));
}
