# Helpers that every folder's CMakeLists.txt uses.

# Makes <target> one of the products that `cmake --install` delivers.
function(kd_install_product target)
  if(WIN32)
    install(TARGETS ${target} RUNTIME DESTINATION bin LIBRARY DESTINATION bin)
  endif()
endfunction()

# Defines the library target <target> from a module-definition file, for the imports from a DLL
# that is not ours. The linker cannot import by ordinal without such a library.
function(kd_add_import_library target definition)
  set(library ${CMAKE_CURRENT_BINARY_DIR}/lib${target}.a)
  get_filename_component(definition ${definition} ABSOLUTE)
  add_custom_command(
    OUTPUT ${library}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${definition} --output-lib ${library}
            --temp-prefix ${target}
    DEPENDS ${definition})
  add_custom_target(${target}_file DEPENDS ${library})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${library})
  add_dependencies(${target} ${target}_file)
endfunction()

# kd_add_test(<name> SOURCES ... [LIBRARIES ...] [DEPENDS ...] [DESKTOP] [SHARDS <count>])
#
# A GoogleTest program whose tests each run in a process of their own. DEPENDS names what it loads
# at run time. DESKTOP tests own the screen, the keyboard focus and the registry while they run.
#
# The program also runs whole, its tests shuffled in the order that GTEST_RANDOM_SEED chooses, so
# that a test which leans on what another one left behind fails. A long program runs whole in
# SHARDS parts side by side.
function(kd_add_test name)
  cmake_parse_arguments(ARG "DESKTOP" "SHARDS" "SOURCES;LIBRARIES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} gmock_main)
  # Optimising GoogleTest's macros takes far longer than running them.
  target_compile_options(${name} PRIVATE -O0)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  set(properties TIMEOUT 300)
  if(ARG_DESKTOP)
    list(APPEND properties RESOURCE_LOCK desktop)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES PROPERTIES ${properties})

  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name}.shuffled.${shard})
    add_test(NAME ${test} COMMAND ${name} --gtest_shuffle)
    # Started first, being the longest.
    set_tests_properties(${test} PROPERTIES ${properties} COST 1000
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
