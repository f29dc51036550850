# Toolchain of the fuzzing build: the sanitizer lane's sources under clang, which has libFuzzer.
# Everything is instrumented for its coverage; only the targets in tests/fuzz link it.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
# A host calls a slot through its own type, with words that the handler narrows itself, so clang's
# check of function types would report every call; the sanitizer lane's gcc has no such check.
set(CMAKE_C_FLAGS_INIT "-m32 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function")
string(APPEND CMAKE_C_FLAGS_INIT " -fno-sanitize-recover=all")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -fsanitize=float-cast-overflow")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -fno-omit-frame-pointer" CACHE STRING "")
set(CMAKE_CROSSCOMPILING_EMULATOR run32) # see tests/emulation/setup.sh
set(KD_FUZZING ON CACHE BOOL "" FORCE)
