# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread and std::mutex need). The static Qt, OpenSSL and test libraries built by
# scripts/build-windows lie under VELUMO_WINDOWS_PREFIX; every search is rooted there or in the
# MinGW system root, never in the host's /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

if(NOT VELUMO_WINDOWS_PREFIX AND DEFINED ENV{VELUMO_WINDOWS_PREFIX})
    set(VELUMO_WINDOWS_PREFIX "$ENV{VELUMO_WINDOWS_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELUMO_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${VELUMO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
