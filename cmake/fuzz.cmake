# Toolchain of the fuzzing build: the sanitizer lane's sources under clang, which has libFuzzer.
# Only the targets in tests/fuzz link libFuzzer.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
# A host calls a slot through its own type, with words that the handler narrows itself, so clang's
# check of function types would report every call; the sanitizer lane's gcc has no such check.
set(CMAKE_C_FLAGS_INIT "-m32 -fsanitize=address,undefined -fno-sanitize=function")
string(APPEND CMAKE_C_FLAGS_INIT " -fno-sanitize-recover=all")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -fsanitize=float-cast-overflow")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -fno-omit-frame-pointer" CACHE STRING "")
set(CMAKE_CROSSCOMPILING_EMULATOR run32) # see tests/emulation/setup.sh
set(KD_FUZZING ON CACHE BOOL "" FORCE)

# Only the products count coverage, in driver/ and plugins/: the model, the host support and the
# harness are not what is fuzzed, and their counters would slow every run and swell the figures.
# The drivers run each input in a server process, whose comparisons never reach libFuzzer, so they
# count edges only.
set(KD_FUZZ_DRIVER_COVERAGE -fsanitize-coverage=inline-8bit-counters,pc-table CACHE STRING "")
set(KD_FUZZ_PLUGIN_COVERAGE -fsanitize=fuzzer-no-link CACHE STRING "")
