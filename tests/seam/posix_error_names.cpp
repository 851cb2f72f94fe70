// The names the fault-injection build gives POSIX errors and signals.
#include <cerrno>
#include <csignal>

#include "seam/fault.hpp"

namespace zelto::platform::fault {

const Named kErrorNames[] = {
    {"ENOENT", ENOENT},       {"EACCES", EACCES},   {"EPERM", EPERM},
    {"EMFILE", EMFILE},       {"ENFILE", ENFILE},   {"ENOSPC", ENOSPC},
    {"EDQUOT", EDQUOT},       {"EFBIG", EFBIG},     {"EIO", EIO},
    {"EROFS", EROFS},         {"ENOTDIR", ENOTDIR}, {"EISDIR", EISDIR},
    {"EBADF", EBADF},         {"ENXIO", ENXIO},     {"ENODEV", ENODEV},
    {"EINTR", EINTR},         {"EEXIST", EEXIST},   {"EXDEV", EXDEV},
    {"EBUSY", EBUSY},         {"ELOOP", ELOOP},     {"ENAMETOOLONG", ENAMETOOLONG},
    {"EOVERFLOW", EOVERFLOW}, {"ETXTBSY", ETXTBSY}, {"EINVAL", EINVAL},
    {"ENOLCK", ENOLCK},       {"ESPIPE", ESPIPE},   {"EWOULDBLOCK", EWOULDBLOCK},
    {"ENOMEM", ENOMEM},       {"ENOTSUP", ENOTSUP}, {nullptr, 0},
};

// SIGSTOP holds a run where it is, a rival that a test lets go of by killing it.
const Named kSignalNames[] = {
    {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGSTOP", SIGSTOP}, {nullptr, 0}};

}  // namespace zelto::platform::fault
