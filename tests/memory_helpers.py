"""How much memory this process uses, for tests that repeat an action many
times and look for growth."""
import ctypes


def memory_in_use():
    """The sanitizer allocator's count of bytes in use when the process runs
    under one (its quarantine keeps freed memory resident), else the
    resident size."""
    try:
        allocated = ctypes.CDLL(None).__sanitizer_get_current_allocated_bytes
    except AttributeError:
        with open("/proc/self/statm") as f:
            return int(f.read().split()[1]) * 4096
    allocated.restype = ctypes.c_size_t
    return allocated()
