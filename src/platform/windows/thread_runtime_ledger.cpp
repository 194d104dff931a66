// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/thread_runtime_ledger.h"

#include <windows.h>
// process.h after windows.h, for _beginthreadex.
#include <process.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/windows/spin_lock.h"

namespace emrclient::platform {

namespace {

// Made at winpthread's first allocation, which comes during the load. Once destroyed it stays
// gone: whatever winpthread would still free afterwards is freed with the heap, and it can
// allocate nothing more.
std::atomic<HANDLE> runtimeHeap{nullptr};
std::atomic<bool> runtimeHeapGone{false};

HANDLE RuntimeHeap() {
    HANDLE heap = runtimeHeap.load(std::memory_order_acquire);
    if (heap != nullptr || runtimeHeapGone.load(std::memory_order_acquire)) {
        return heap;
    }
    HANDLE made = HeapCreate(0, 0, 0);
    if (made == nullptr || runtimeHeap.compare_exchange_strong(heap, made)) {
        return made;
    }
    HeapDestroy(made);
    return heap;
}

void* Allocate(std::size_t bytes, DWORD flags) {
    HANDLE heap = RuntimeHeap();
    return heap == nullptr ? nullptr : HeapAlloc(heap, flags, bytes);
}

// What winpthread made and has not given back, in a list on its heap. An entry that cannot be
// noted (no memory) is not refused: it is only left to the process.
class Notes {
  public:
    constexpr Notes() = default;
    Notes(const Notes&) = delete;
    Notes& operator=(const Notes&) = delete;

    void Add(void* entry) {
        const SpinLockHold lock(busy_);
        if (count_ < capacity_ || Grow()) {
            entries_[count_++] = entry;
        }
    }

    void Remove(void* entry) {
        const SpinLockHold lock(busy_);
        for (std::size_t i = 0; i < count_; ++i) {
            if (entries_[i] == entry) {
                entries_[i] = entries_[--count_];
                return;
            }
        }
    }

    // Hands every entry to `giveBack` and forgets the list, whose memory goes with the heap.
    template <typename GiveBack>
    void TakeAll(GiveBack giveBack) {
        const SpinLockHold lock(busy_);
        for (std::size_t i = 0; i < count_; ++i) {
            giveBack(entries_[i]);
        }
        entries_ = nullptr;
        count_ = capacity_ = 0;
    }

  private:
    bool Grow() {
        const std::size_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
        void* grown = entries_ == nullptr
                          ? Allocate(capacity * sizeof(void*), 0)
                          : HeapReAlloc(RuntimeHeap(), 0, entries_, capacity * sizeof(void*));
        if (grown == nullptr) {
            return false;
        }
        entries_ = static_cast<void**>(grown);
        capacity_ = capacity;
        return true;
    }

    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    void** entries_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

// Constant-initialised: winpthread's first calls come from other files' static initialisers.
Notes handles;
// Its critical sections live in its memory, but the system keeps a record of each (debug
// information on the process's heap, a place in its list of locks) until it is deleted.
Notes criticalSections;

HANDLE Note(HANDLE handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        handles.Add(handle);
    }
    return handle;
}

}  // namespace

void GiveBackThreadRuntime() noexcept {
    handles.TakeAll([](void* handle) { CloseHandle(handle); });
    criticalSections.TakeAll(
        [](void* section) { DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(section)); });
    runtimeHeapGone.store(true, std::memory_order_release);
    if (HANDLE heap = runtimeHeap.exchange(nullptr); heap != nullptr) {
        HeapDestroy(heap);
    }
}

}  // namespace emrclient::platform

// winpthread's C runtime and system calls, as the link's copy of it names them
// (thread_runtime_symbols.txt). The allocation functions keep msvcrt's contracts: realloc of
// null allocates, realloc to zero bytes frees and gives null, free of null does nothing.
namespace {

using emrclient::platform::Allocate;
using emrclient::platform::Note;
using emrclient::platform::RuntimeHeap;

void* Reallocate(void* block, std::size_t bytes) {
    if (block == nullptr) {
        return Allocate(bytes, 0);
    }
    HANDLE heap = RuntimeHeap();
    if (heap == nullptr) {
        return nullptr;
    }
    if (bytes == 0) {
        HeapFree(heap, 0, block);
        return nullptr;
    }
    return HeapReAlloc(heap, 0, block, bytes);
}

HANDLE WINAPI NotedCreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                                const char* name) {
    return Note(CreateEventA(security, manualReset, initialState, name));
}

HANDLE WINAPI NotedCreateSemaphoreA(SECURITY_ATTRIBUTES* security, LONG initialCount,
                                    LONG maximumCount, const char* name) {
    return Note(CreateSemaphoreA(security, initialCount, maximumCount, name));
}

// winpthread duplicates into its own process only; a handle for another process is not ours to
// close.
BOOL WINAPI NotedDuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess,
                                 HANDLE* target, DWORD access, BOOL inherit, DWORD options) {
    const BOOL duplicated =
        DuplicateHandle(sourceProcess, source, targetProcess, target, access, inherit, options);
    if (duplicated && target != nullptr && targetProcess == GetCurrentProcess()) {
        Note(*target);
    }
    return duplicated;
}

HANDLE WINAPI NotedOpenProcess(DWORD access, BOOL inherit, DWORD processId) {
    return Note(OpenProcess(access, inherit, processId));
}

std::uintptr_t __cdecl NotedBeginThreadEx(void* security, unsigned stackSize,
                                          unsigned(__stdcall* start)(void*), void* argument,
                                          unsigned flags, unsigned* threadId) {
    const std::uintptr_t thread =
        _beginthreadex(security, stackSize, start, argument, flags, threadId);
    Note(reinterpret_cast<HANDLE>(thread));
    return thread;
}

BOOL WINAPI NotedCloseHandle(HANDLE handle) {
    emrclient::platform::handles.Remove(handle);
    return CloseHandle(handle);
}

void WINAPI NotedInitializeCriticalSection(CRITICAL_SECTION* section) {
    InitializeCriticalSection(section);
    emrclient::platform::criticalSections.Add(section);
}

void WINAPI NotedDeleteCriticalSection(CRITICAL_SECTION* section) {
    emrclient::platform::criticalSections.Remove(section);
    DeleteCriticalSection(section);
}

}  // namespace

extern "C" {

void* emrclientThreadRuntimeMalloc(std::size_t bytes) {
    return Allocate(bytes, 0);
}

void* emrclientThreadRuntimeCalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    return Allocate(count * size, HEAP_ZERO_MEMORY);
}

void* emrclientThreadRuntimeRealloc(void* block, std::size_t bytes) {
    return Reallocate(block, bytes);
}

void emrclientThreadRuntimeFree(void* block) {
    HANDLE heap = RuntimeHeap();
    if (block != nullptr && heap != nullptr) {
        HeapFree(heap, 0, block);
    }
}

char* emrclientThreadRuntimeStrdup(const char* text) {
    const std::size_t bytes = std::strlen(text) + 1;
    void* copy = Allocate(bytes, 0);
    return copy == nullptr ? nullptr : static_cast<char*>(std::memcpy(copy, text, bytes));
}

// The import pointers the copy's system calls go through.
extern HANDLE(WINAPI* const emrclientThreadRuntimeCreateEventA)(SECURITY_ATTRIBUTES*, BOOL, BOOL,
                                                                const char*);
HANDLE(WINAPI* const emrclientThreadRuntimeCreateEventA)
(SECURITY_ATTRIBUTES*, BOOL, BOOL, const char*) = &NotedCreateEventA;
extern HANDLE(WINAPI* const emrclientThreadRuntimeCreateSemaphoreA)(SECURITY_ATTRIBUTES*, LONG,
                                                                    LONG, const char*);
HANDLE(WINAPI* const emrclientThreadRuntimeCreateSemaphoreA)
(SECURITY_ATTRIBUTES*, LONG, LONG, const char*) = &NotedCreateSemaphoreA;
extern BOOL(WINAPI* const emrclientThreadRuntimeDuplicateHandle)(HANDLE, HANDLE, HANDLE, HANDLE*,
                                                                 DWORD, BOOL, DWORD);
BOOL(WINAPI* const emrclientThreadRuntimeDuplicateHandle)
(HANDLE, HANDLE, HANDLE, HANDLE*, DWORD, BOOL, DWORD) = &NotedDuplicateHandle;
extern HANDLE(WINAPI* const emrclientThreadRuntimeOpenProcess)(DWORD, BOOL, DWORD);
HANDLE(WINAPI* const emrclientThreadRuntimeOpenProcess)(DWORD, BOOL, DWORD) = &NotedOpenProcess;
extern std::uintptr_t(__cdecl* const emrclientThreadRuntimeBeginThreadEx)(
    void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*);
std::uintptr_t(__cdecl* const emrclientThreadRuntimeBeginThreadEx)(void*, unsigned,
                                                                   unsigned(__stdcall*)(void*),
                                                                   void*, unsigned,
                                                                   unsigned*) = &NotedBeginThreadEx;
extern BOOL(WINAPI* const emrclientThreadRuntimeCloseHandle)(HANDLE);
BOOL(WINAPI* const emrclientThreadRuntimeCloseHandle)(HANDLE) = &NotedCloseHandle;
extern void(WINAPI* const emrclientThreadRuntimeInitializeCriticalSection)(CRITICAL_SECTION*);
void(WINAPI* const emrclientThreadRuntimeInitializeCriticalSection)(CRITICAL_SECTION*) =
    &NotedInitializeCriticalSection;
extern void(WINAPI* const emrclientThreadRuntimeDeleteCriticalSection)(CRITICAL_SECTION*);
void(WINAPI* const emrclientThreadRuntimeDeleteCriticalSection)(CRITICAL_SECTION*) =
    &NotedDeleteCriticalSection;
}
