/*
 * Replaces the C allocation functions so that each request is reported to the probe before the C
 * library serves it. Failed requests therefore count too, and the hook itself must not allocate,
 * or it would call itself again. free is not replaced, as the blocks are the C library's own.
 */
#include "heap_count.h"

#include <cstddef>

namespace bench::heap {

std::uint64_t outsideWindows = 0;

#if defined(SORREL_BENCH_COUNT_HEAP)
const bool kCounting = true;
#else
const bool kCounting = false;
#endif

}  // namespace bench::heap

#if defined(SORREL_BENCH_COUNT_HEAP)
// The C library's own entry points, which these replacements hand on to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) {
    bench::heap::OnModuleSideAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    bench::heap::OnModuleSideAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
    bench::heap::OnModuleSideAllocation();
    return __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    bench::heap::OnModuleSideAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    bench::heap::OnModuleSideAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    // Rejected before counting. The mask test finds powers of two: 24 & 23 is 16, so 24 fails.
    if (!out || alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    bench::heap::OnModuleSideAllocation();
    void* block = __libc_memalign(alignment, size);
    // On failure the caller's pointer stays untouched; a null block for size 0 is a success.
    if (!block && size) return 12;  // ENOMEM
    *out = block;
    return 0;
}
}  // extern "C"
#endif
