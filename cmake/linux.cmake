# Toolchain of the sanitizer lane: the portable sources as 32-bit Linux code.
# -fno-gnu-unique lets dlclose() really unload a driver, as FreeLibrary() does.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -fsanitize=address,undefined -fno-sanitize-recover=all")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -fsanitize=float-cast-overflow -fno-gnu-unique")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -fno-omit-frame-pointer" CACHE STRING "")
set(CMAKE_CROSSCOMPILING_EMULATOR run32) # see tests/emulation/setup.sh
