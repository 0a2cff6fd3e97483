// Preloaded (LD_PRELOAD) into a process of a test or the bench: every receive
// buffer it asks for is capped as stock Linux caps it, whatever this machine's
// net.core.rmem_max. A network namespace cannot lower that limit itself: it is
// read-only there.
#include <dlfcn.h>
#include <sys/socket.h>

namespace {

// Stock Linux's net.core.rmem_max (and rmem_default), in bytes.
constexpr int stockLimit = 212992;

using SetSocketOption = int (*)(int, int, int, const void *, socklen_t);

SetSocketOption nextSetSocketOption()
{
    static const auto next = reinterpret_cast<SetSocketOption>(dlsym(RTLD_NEXT, "setsockopt"));
    return next;
}

} // namespace

extern "C" int setsockopt(int fd, int level, int name, const void *value, socklen_t length) noexcept
{
    const SetSocketOption next = nextSetSocketOption();
    // SO_RCVBUFFORCE would let root past the limit; stock Linux programs
    // that ask for it get the limit here too.
    const bool receiveBuffer = level == SOL_SOCKET && (name == SO_RCVBUF || name == SO_RCVBUFFORCE);
    if (receiveBuffer && value && length >= socklen_t(sizeof(int)) && *static_cast<const int *>(value) > stockLimit) {
        const int capped = stockLimit;
        return next(fd, level, SO_RCVBUF, &capped, socklen_t(sizeof capped));
    }
    return next(fd, level, name, value, length);
}
