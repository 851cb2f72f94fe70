// The names the fault-injection build gives Windows errors and signals.
#include <csignal>

#include "platform/windows/win32.hpp"
#include "seam/fault.hpp"

namespace zelto::platform::fault {

constexpr int Code(DWORD error) { return static_cast<int>(error); }

const Named kErrorNames[] = {
    {"ERROR_FILE_NOT_FOUND", Code(ERROR_FILE_NOT_FOUND)},
    {"ERROR_PATH_NOT_FOUND", Code(ERROR_PATH_NOT_FOUND)},
    {"ERROR_TOO_MANY_OPEN_FILES", Code(ERROR_TOO_MANY_OPEN_FILES)},
    {"ERROR_ACCESS_DENIED", Code(ERROR_ACCESS_DENIED)},
    {"ERROR_INVALID_HANDLE", Code(ERROR_INVALID_HANDLE)},
    {"ERROR_WRITE_PROTECT", Code(ERROR_WRITE_PROTECT)},
    {"ERROR_NOT_READY", Code(ERROR_NOT_READY)},
    {"ERROR_GEN_FAILURE", Code(ERROR_GEN_FAILURE)},
    {"ERROR_SHARING_VIOLATION", Code(ERROR_SHARING_VIOLATION)},
    {"ERROR_LOCK_VIOLATION", Code(ERROR_LOCK_VIOLATION)},
    {"ERROR_HANDLE_DISK_FULL", Code(ERROR_HANDLE_DISK_FULL)},
    {"ERROR_DISK_FULL", Code(ERROR_DISK_FULL)},
    {"ERROR_FILE_EXISTS", Code(ERROR_FILE_EXISTS)},
    {"ERROR_ALREADY_EXISTS", Code(ERROR_ALREADY_EXISTS)},
    {"ERROR_NOT_SAME_DEVICE", Code(ERROR_NOT_SAME_DEVICE)},
    {"ERROR_FILENAME_EXCED_RANGE", Code(ERROR_FILENAME_EXCED_RANGE)},
    {"ERROR_ARITHMETIC_OVERFLOW", Code(ERROR_ARITHMETIC_OVERFLOW)},
    {"ERROR_IO_DEVICE", Code(ERROR_IO_DEVICE)},
    // The name every system's tests give a device error, as Windows says it.
    {"EIO", Code(ERROR_GEN_FAILURE)},
    {nullptr, 0},
};

// Windows has no hangup signal; a console closed is its own event.
const Named kSignalNames[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {nullptr, 0}};

}  // namespace zelto::platform::fault
