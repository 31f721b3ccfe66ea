# Every outside library the project calls, found once here so that the
# subsystem folders only name targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The window system under SDL: its error handlers are ours.
pkg_check_modules(XLIB REQUIRED IMPORTED_TARGET x11)
# The sound library under SDL's ALSA driver: its error handler is ours too.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET ogg vorbis)
pkg_check_modules(ODE REQUIRED IMPORTED_TARGET ode)

if(KESTRIX_TESTS OR KESTRIX_BENCH OR KESTRIX_FUZZ)
  # Outside references the tests and benchmarks compare against (zlib also
  # encodes the fuzz targets' DEFLATE seeds).
  find_package(ZLIB REQUIRED)
  pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
  pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
  find_package(Eigen3 REQUIRED NO_MODULE)
  find_package(glm REQUIRED)
endif()
if(KESTRIX_TESTS AND NOT KESTRIX_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(KESTRIX_BENCH AND NOT KESTRIX_FUZZ AND NOT KESTRIX_SANITIZE AND NOT KESTRIX_TSAN)
  find_package(benchmark REQUIRED)
endif()
