# Precompiled headers, one per family of targets that compile with the same flags:
#   core_lib   libraries and plug-ins            the standard library, the kernel's interfaces
#   qt_lib     Qt Widgets libraries (AUTOMOC)    the above and the common Qt Widgets classes
#   test       test programs                     core_lib's headers, GoogleTest and the JSON library
#   qttest     Qt Widgets test programs (AUTOMOC) qt_lib's headers and GoogleTest
#   test_lib   the tests' support libraries      test's headers
# Each family's header (cmake/pch/) is compiled once by a small owner target and read by every
# batch of the family's targets. Libraries (-fPIC) and programs (-fPIE) cannot share one: the
# compiler refuses a header compiled for the other. Nor can code of two optimisation levels:
# g++ 12 crashes (in its interprocedural passes) compiling -O2 code against a header compiled at
# -Og. So a target that sets its own -O or code-generation options (the tests' code: -Og) gets a
# family of its own, named after them ("test_og") and compiled with them. Programs that are not
# tests (the tools and the benchmarks: one or two sources each) read no precompiled header.
# A source still includes what it uses: the headers here only make that cheap.
# With ccache, precompiled headers are cached only with sloppiness pch_defines,time_macros
# (scripts/build sets it); CI builds cold without the cache.
option(QWT_PCH "Precompile the common headers per family of targets" ON)

# Collects the link closure of <target> (project targets and the names of imported ones) in <out>.
function(_qwt_pch_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    set(libs "")
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(lib IN LISTS libs)
      # $<LINK_LIBRARY:WHOLE_ARCHIVE,x> and $<LINK_ONLY:x> name the library after the comma/colon.
      string(REGEX REPLACE "^\\$<[A-Z_]+:([A-Z_]+,)?([^>]+)>$" "\\2" lib "${lib}")
      list(APPEND todo ${lib})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_qwt_pch_targets dir out)
  get_property(list DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _qwt_pch_targets(${sub} more)
    list(APPEND list ${more})
  endforeach()
  set(${out} ${list} PARENT_SCOPE)
endfunction()

# The owner of a family: a target of the family's kind (library or program) that compiles only
# cmake/pch/<header>.h, with the family's own options <opts> (its optimisation and code generation,
# where they differ from the configuration's). A family of Qt programs that are not Qt code
# ("..._qtflags") reads the plain header with Qt's flags: Qt makes every program that links it
# compile with -fPIC, which a header compiled with -fPIE does not match.
function(_qwt_pch_owner family header kind qt gtest opts)
  set(owner qwt_pch_${family})
  if(TARGET ${owner})
    return()
  endif()
  if(kind STREQUAL "EXECUTABLE")
    add_executable(${owner} EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/pch/main.cpp)
  else()
    add_library(${owner} STATIC EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/pch/empty.cpp)
  endif()
  if(gtest)
    target_link_libraries(${owner} PRIVATE GTest::gtest)
  endif()
  if(qt)
    target_link_libraries(${owner} PRIVATE Qt6::Widgets)
  endif()
  if(opts)
    target_compile_options(${owner} PRIVATE ${opts})
  endif()
  # Never through the compiler cache: a compiled header holds the absolute paths of the headers
  # it read, and the cache (whose base_dir makes paths relative) would hand one tree's header to
  # another checkout, where every header then counts as a second copy ("redefinition").
  set_target_properties(${owner} PROPERTIES UNITY_BUILD OFF CXX_COMPILER_LAUNCHER "")
  target_precompile_headers(${owner} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${header}.h)
endfunction()

# The optimisation, code-generation and debug options (-O..., -f..., -g...) a target sets for itself beyond the
# project's and its configuration's, in <out>: a precompiled header is read only with the options
# it was compiled with.
function(_qwt_pch_own_options target out)
  get_directory_property(base DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(config_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  set(config_opt "")
  foreach(f IN LISTS config_flags)
    if(f MATCHES "^-O")
      set(config_opt ${f})
    endif()
  endforeach()
  get_target_property(opts ${target} COMPILE_OPTIONS)
  set(own "")
  set(opt "")
  if(opts)
    foreach(o IN LISTS opts)
      if(o MATCHES "^-O")
        set(opt ${o})  # the last one counts
      elseif(o MATCHES "^-[fg]" AND NOT o IN_LIST base AND NOT o IN_LIST config_flags)
        list(APPEND own ${o})
      endif()
    endforeach()
  endif()
  if(opt AND NOT opt STREQUAL config_opt)
    list(PREPEND own ${opt})
  endif()
  list(REMOVE_DUPLICATES own)
  set(${out} "${own}" PARENT_SCOPE)
endfunction()

# Called once every folder is read (and their late link additions made): each C++ target joins
# the family its kind and its link closure say.
function(qwt_pch_apply)
  if(NOT QWT_PCH)
    return()
  endif()
  find_package(Qt6 QUIET COMPONENTS Widgets)
  _qwt_pch_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$" OR t MATCHES "^qwt_pch_")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reuse)
      continue()
    endif()
    _qwt_pch_closure(${t} closure)
    set(qt OFF)
    set(gtest OFF)
    foreach(lib IN LISTS closure)
      if(lib MATCHES "^Qt6::(Widgets|Gui)$")
        set(qt ON)
      elseif(lib MATCHES "^GTest::")
        set(gtest ON)
      endif()
    endforeach()
    if(qt AND NOT TARGET Qt6::Widgets)
      continue()
    endif()
    # Only Qt's own code (AUTOMOC) reads Qt's headers first: elsewhere its keyword macros
    # ("slots", "signals", "emit") would rewrite plain names of code that never included Qt.
    get_target_property(automoc ${t} AUTOMOC)
    set(qtflags OFF)
    if(qt AND NOT automoc)
      set(qt OFF)
      set(qtflags ON)
    endif()
    if(type STREQUAL "EXECUTABLE")
      get_target_property(test ${t} QWT_TEST)
      if(NOT test OR NOT gtest)
        continue()  # the programs, tools and benchmarks: one or two sources each
      endif()
      set(kind EXECUTABLE)
      set(family test)
    else()
      set(kind LIBRARY)
      if(gtest)
        set(family test_lib)  # the tests' support libraries
      else()
        set(family core_lib)
      endif()
    endif()
    # The header: core, test, qt or qttest.
    string(REGEX REPLACE "_lib$" "" header ${family})
    if(qt)
      string(REPLACE "core" "" header ${header})
      set(header qt${header})
      set(family qt${family})
      string(REPLACE "qtcore_lib" "qt_lib" family ${family})
    elseif(qtflags AND kind STREQUAL "EXECUTABLE")
      string(APPEND family _qtflags)
    endif()
    _qwt_pch_own_options(${t} opts)
    if(opts)
      string(JOIN "_" suffix ${opts})
      string(MAKE_C_IDENTIFIER "${suffix}" suffix)
      string(TOLOWER "${suffix}" suffix)
      string(REGEX REPLACE "_+" "_" suffix "_${suffix}")
      string(APPEND family ${suffix})
    endif()
    set(owner_qt OFF)
    if(qt OR family MATCHES "_qtflags")
      set(owner_qt ON)
    endif()
    _qwt_pch_owner(${family} ${header} ${kind} ${owner_qt} ${gtest} "${opts}")
    target_precompile_headers(${t} REUSE_FROM qwt_pch_${family})
    # g++ 12 loses the system-header mark of standard library code inlined from a precompiled
    # header and then reports std::string's known false bounds and overflow warnings inside our
    # concatenations.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${t} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
  endforeach()
endfunction()
