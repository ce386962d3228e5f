// temporary: replaced by the library's own sources
extern "C" __attribute__((visibility("default"))) void PMRversion(int* major, int* minor, int* technical) {
  *major = 10; *minor = 0; *technical = 3;
}
