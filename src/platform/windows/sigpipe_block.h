// Windows sockets raise no signal for a write on a connection the peer has reset: the send
// fails with an error code. Nothing needs blocking.
#pragma once

namespace emrclient::platform {

class SigpipeBlock {
  public:
    SigpipeBlock() = default;
    ~SigpipeBlock() {}
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;
};

}  // namespace emrclient::platform
