# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads,
# which std::thread and Qt need). Used to build Qt for Windows
# (scripts/build-qt-windows.sh) and by the "windows" preset, which names that
# Qt in SKELVO_QT_WINDOWS (environment or cache).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(SKELVO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SKELVO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SKELVO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${SKELVO_MINGW}-windres)

if(NOT SKELVO_QT_WINDOWS AND DEFINED ENV{SKELVO_QT_WINDOWS})
    set(SKELVO_QT_WINDOWS "$ENV{SKELVO_QT_WINDOWS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SKELVO_QT_WINDOWS)

# Headers, libraries and packages come from the MinGW tree and the Windows
# Qt only; programs (moc, rcc, uic, lrelease) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${SKELVO_MINGW} ${SKELVO_QT_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(SKELVO_QT_WINDOWS)
    list(APPEND CMAKE_PREFIX_PATH ${SKELVO_QT_WINDOWS})
    # The Windows Qt takes its tools from the host's Qt of the same version.
    set(QT_HOST_PATH /usr CACHE PATH "Host Qt")
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Host Qt's CMake packages")
endif()
