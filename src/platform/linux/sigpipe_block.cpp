#include "platform/sigpipe_block.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace emrclient::platform {

namespace {

bool PipePending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

SigpipeBlock::SigpipeBlock() {
    sigemptyset(&pipeSignal_);
    sigaddset(&pipeSignal_, SIGPIPE);
    wasPending_ = PipePending();
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previousMask_) == 0;
}

SigpipeBlock::~SigpipeBlock() {
    if (!blocked_) {
        return;
    }
    int savedErrno = errno;
    // A SIGPIPE raised by a write is directed at the writing thread; while it is blocked it
    // stays pending and is taken here before the old mask returns.
    if (!wasPending_ && PipePending()) {
        timespec noWait{0, 0};
        while (sigtimedwait(&pipeSignal_, nullptr, &noWait) == -1 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    errno = savedErrno;
}

}  // namespace emrclient::platform
