// Operating-system layer: sockets, wake-ups, threads, interface enumeration and the loader
// live in this directory behind small C++ types; nothing above it calls the OS directly.
