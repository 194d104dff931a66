// Keeps a write on a connection that the peer has reset from raising a signal in the host.
// platform::SigpipeBlock blocks that signal on the calling thread while it lives and takes
// back one that a write in its scope raised, so the host's signal disposition never sees it.
#pragma once

#ifdef _WIN32
#include "platform/windows/sigpipe_block.h"
#else
#include "platform/linux/sigpipe_block.h"
#endif
