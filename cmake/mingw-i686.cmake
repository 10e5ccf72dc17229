# Cross build of the Windows library (SORREL.dll) with the 32-bit mingw-w64
# tool chain:  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(SORREL_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Target triplet of the mingw-w64 tools")

# The compilers of the POSIX thread model: their run-time has std::mutex and
# the other thread types googletest needs (the win32 model's has not). The DLL
# links that run-time statically like the rest, so it still needs nothing but
# the system's DLLs.
set(CMAKE_C_COMPILER   ${SORREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SORREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${SORREL_MINGW_PREFIX}-windres)

# Headers and libraries come from the cross sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${SORREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
