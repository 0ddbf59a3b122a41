// Allocations that third-party libraries keep for the life of the process (the HEIC encoder
// used to make a test picture, the web engine) are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libx265\nleak:libde265\nleak:libheif\nleak:libQt6WebEngineCore\n";
}
