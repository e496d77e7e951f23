// The C allocator's arenas. glibc gives each thread that allocates an arena of its own, up to
// eight per processor, and an arena keeps what is freed in it for later use; where threads hand
// large buffers to one another (texts formatted on one thread and written on another, blocks
// compressed on one and freed on another), the arenas' peaks add up to far more than the memory in
// use at any moment. Fewer arenas share that memory, at the price of a lock that threads take only
// for allocations their own small-object cache cannot serve.
#pragma once

namespace platform {

// Lets the process's threads share at most `arenas` allocator arenas. Call it before any thread
// starts; threads that already allocated keep their arenas.
void limit_malloc_arenas(int arenas);

}  // namespace platform
