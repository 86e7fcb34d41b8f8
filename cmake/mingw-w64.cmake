# Cross-compiling for 64-bit Windows with Debian's MinGW-w64. The posix-threads
# flavour of the compilers, because std::thread and std::mutex need it.
# The libraries built for Windows are found through CMAKE_PREFIX_PATH (scripts/windows
# passes one folder per package); they and the MinGW runtime are the only places
# searched for libraries, headers and packages, so nothing of the Linux system leaks in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VENDREL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VENDREL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VENDREL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VENDREL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VENDREL_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the Windows packages' .pc files alone.
set(vendrel_pc_dirs "")
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND vendrel_pc_dirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" vendrel_pc_dirs "${vendrel_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${vendrel_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")

# Tests and tools built here run under Wine, through a wrapper that retries a run
# Wine gave up on before the program started.
find_program(VENDREL_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(VENDREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${VENDREL_WINE})
endif()
