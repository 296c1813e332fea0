// The OpenGL driver, the X client library and SDL keep allocations for the life of the process
// (shader caches, the driver's JIT, connection buffers). Leak reports from inside those
// libraries only are set aside; a leak whose stack reaches our code still fails.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libLLVM\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libGLX_mesa.so\n"
         "leak:libglapi.so\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libdbus-1.so\n"
         "leak:libSDL2-2.0.so\n";
}
