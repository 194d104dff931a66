// Keeps a write on a connection that the peer has reset from raising SIGPIPE in the host.
#pragma once

#include <signal.h>

namespace emrclient {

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

}  // namespace emrclient
