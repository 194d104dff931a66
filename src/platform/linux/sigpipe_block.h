// Linux raises SIGPIPE in the writing thread when a write meets a connection the peer has
// reset; its default action would end the host program.
#pragma once

#include <signal.h>

namespace emrclient::platform {

// Blocks SIGPIPE on the calling thread while it lives, and takes back a SIGPIPE that a write in
// its scope raised, so the host program's signal disposition never sees it. A SIGPIPE that was
// already pending when the scope began is left pending.
class SigpipeBlock {
  public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

  private:
    sigset_t pipeSignal_;
    sigset_t previousMask_;
    bool blocked_ = false;
    bool wasPending_ = false;
};

}  // namespace emrclient::platform
