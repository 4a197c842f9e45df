# qwt_add_plugin(<name> SOURCES ... [LIBS ...])
# A plug-in is a MODULE without "lib" prefix that carries the whole kernel and shows
# nothing but its exports (the version script hides every other symbol).
function(qwt_add_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS;EXPORTS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${QWT_APP_DIR}
                        BUILD_RPATH "$ORIGIN;$ORIGIN/.." INSTALL_RPATH "$ORIGIN;$ORIGIN/..")
  set(exports GetServiceClass_50F165E61988 ServicesInit_50F165E61988 ServicesFinal_50F165E61988
              SetAppHandle_50F165E61988 SetServiceFactory_50F165E61988 ${P_EXPORTS})
  set(script "{\n  global:\n")
  foreach(e IN LISTS exports)
    string(APPEND script "    ${e};\n")
  endforeach()
  string(APPEND script "  local: *;\n};\n")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(WRITE ${map} "${script}")
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qwt_kernel>" ${P_LIBS})
  target_link_options(${name} PRIVATE "-Wl,--version-script=${map}" -Wl,--no-undefined -Wl,-Bsymbolic)
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
endfunction()

# qwt_test_code(<target>): the tests' own code (cases, doubles, fixtures) is compiled lightly
# optimised in every configuration (-Og compiles faster than both -O0 and -O1 here); what they test
# keeps the configuration's optimisation. Under the sanitizers the tests' own code is not
# instrumented: the sanitizers watch the code under test (the program links their run-time, which
# also takes over the heap for the tests' allocations), and instrumenting the cases too cost a
# third of that tree's build.
function(qwt_test_code target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE -Og)
  endif()
  if(QWT_SANITIZE)
    # Nor does it carry line tables (-g0): a report's own frames lie in the code under test, which
    # keeps them; without them a batch of the tests' code compiled in a fifth less processor time.
    target_compile_options(${target} PRIVATE -fno-sanitize=all -g0)
    # kernel/tests/support/passes.h: the few cases that run in the Release pass only.
    target_compile_definitions(${target} PRIVATE QWT_SANITIZER_PASS)
  endif()
endfunction()

# qwt_test_support_code(<target>): the support libraries the benchmarks link beside the tests. In a
# tree built optimised for the program and the benchmarks (Release with QWT_VIEW_OPTIMISE, as
# scripts/bench builds it) they keep the configuration's optimisation: compiled as test code, their
# unoptimised copies of library inline functions (string assignment and its kin) were the ones the
# linker kept, and the code under test then ran them in the benchmark, unlike the program. A tree
# that only runs the tests compiles them as test code.
function(qwt_test_support_code target)
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND QWT_VIEW_OPTIMISE)
    return()
  endif()
  qwt_test_code(${target})
endfunction()

# qwt_view_code(<target>): Qt Widgets code (views, windows, dialogs) is compiled at -O1 in the
# release configuration: it waits on the user and the database, and -O2 doubles its compile time.
# A tree that only runs the tests (QWT_VIEW_OPTIMISE=OFF: scripts/test's) compiles it at -O0, in
# less than half the time again; the program a clerk runs (scripts/run) and the benchmarks
# (scripts/bench) are built with it optimised.
# Called for every library whose code is Qt's (AUTOMOC) once every folder is read.
function(qwt_view_code target)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    if(QWT_VIEW_OPTIMISE)
      target_compile_options(${target} PRIVATE -O1)
    else()
      target_compile_options(${target} PRIVATE -O0)
    endif()
  endif()
endfunction()

# The project's targets whose type matches <pattern>, in <out>.
function(_qwt_targets_of_type pattern out)
  _qwt_pch_targets(${CMAKE_SOURCE_DIR} all)
  set(found "")
  foreach(t IN LISTS all)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "${pattern}")
      list(APPEND found ${t})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(qwt_view_code_apply)
  _qwt_targets_of_type("^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$" targets)
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    get_target_property(test ${t} QWT_TEST)
    if(automoc AND NOT test)
      qwt_view_code(${t})
    endif()
  endforeach()
endfunction()

# qwt_moc_apply(): called once every folder is read. Every target's moc runs through moc-alone
# (cmake/moc-alone.in), which leaves out the include paths for the headers that need none.
function(qwt_moc_apply)
  if(NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(real Qt6::moc IMPORTED_LOCATION)
  foreach(config RELEASE NONE)
    if(NOT real)
      get_target_property(real Qt6::moc IMPORTED_LOCATION_${config})
    endif()
  endforeach()
  if(NOT real)
    return()
  endif()
  set(QWT_MOC_REAL ${real})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-alone.in ${CMAKE_BINARY_DIR}/moc-alone @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  _qwt_targets_of_type("^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" targets)
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc-alone)
    endif()
  endforeach()
  if(QWT_BUILD_TESTS)
    add_test(NAME moc_alone
             COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/tests/moc_alone_test.sh ${CMAKE_BINARY_DIR}/moc-alone ${real}
                     ${CMAKE_SOURCE_DIR}/cmake/tests
                     "-I$<JOIN:$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>,;-I>"
             COMMAND_EXPAND_LISTS)
    set_tests_properties(moc_alone PROPERTIES LABELS unit)
  endif()
endfunction()

# qwt_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [ALONE <case> ...]): one GoogleTest
# executable per folder. ALONE names cases (Suite.Name) that need a process no other case ran in
# (what the process has mapped for good): each runs in a process of its own, the shards without it.
# CTest runs it as a few shards (GoogleTest's own sharding), one process per shard, not one per
# case: the cases of a shard share the process's start (plug-ins loaded, databases keyed), which
# otherwise costs more than the cases themselves. Each shard writes its cases' times to
# test-reports/ (scripts/slowest lists them, scripts/skips the skipped cases).
set(QWT_CASES_PER_SHARD 25 CACHE STRING "Test cases per test process")
option(QWT_TEST_REVERSE "Run every shard's cases a second time, in the reverse of the order they ran in" ON)
function(qwt_add_test name)
  if(NOT QWT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ALONE" ${ARGN})
  # One label per executable: "asan" marks those the sanitizer pass runs again.
  set(label unit)
  if(T_LABELS)
    set(label ${T_LABELS})
  endif()
  # The sanitizer tree is configured without the GUI (scripts/test): a program of a folder built
  # only with the GUI (QWT_GUI_ONLY, set where a folder is left out without it) is never defined
  # there, and a Release tree leaves the programs labelled "asan" to that pass.
  if("asan" IN_LIST label AND QWT_GUI_ONLY)
    message(FATAL_ERROR "${name} is labelled asan, but its folder ${CMAKE_CURRENT_SOURCE_DIR} is built only with "
                        "the GUI, which the sanitizer tree leaves out: it would run in neither pass. Label it unit, "
                        "or move it to a folder built without the GUI.")
  endif()
  set(cases 0)
  # Every source, absolute: the Release-only entry reads the marks from all of them.
  set(all_sources "")
  # The sources holding a mark of the Release pass only (QWT_RELEASE_PASS_ONLY), and those holding
  # no case at all (the program's own helpers). The marks themselves are read when the entry runs
  # (cmake/release_cases.py), whatever their form; here a file needs only to hold one.
  set(release_sources "")
  set(has_release OFF)
  foreach(src IN LISTS T_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE)
    if(NOT EXISTS "${abs}")
      list(APPEND release_sources ${src})
      continue()
    endif()
    list(APPEND all_sources "${abs}")
    file(STRINGS "${abs}" heads REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
    file(STRINGS "${abs}" marks REGEX "QWT_RELEASE_PASS_ONLY[ \t]*\\(")
    list(LENGTH heads own_cases)
    math(EXPR cases "${cases} + ${own_cases}")
    if(marks OR own_cases EQUAL 0)
      list(APPEND release_sources ${src})
    endif()
    if(marks AND own_cases GREATER 0)
      set(has_release ON)
    endif()
  endforeach()
  # With the sanitizer pass to follow (QWT_SANITIZED_ELSEWHERE, set by scripts/test), a program it
  # runs is neither built nor run in the Release tree: its cases run once, under the sanitizers,
  # and the Release pass keeps what they cannot run (the Qt programs and views) and the cases of
  # the Release pass only (QWT_RELEASE_PASS_ONLY: sizes that take seconds unoptimised, the report
  # printer that comes with the GUI), which the program holding them runs alone there, built there
  # from the files holding those cases and its files holding none (a case file leans only on
  # those). Built by name, a program left out still runs by hand.
  set(elsewhere OFF)
  if(NOT QWT_SANITIZE AND QWT_SANITIZED_ELSEWHERE AND "asan" IN_LIST label)
    set(elsewhere ON)
    # scripts/test checks that the sanitizer tree defines every program left to it.
    set_property(GLOBAL APPEND PROPERTY QWT_TESTS_ELSEWHERE ${name})
    if(has_release)
      set(T_SOURCES ${release_sources})
    endif()
  elseif(QWT_SANITIZE AND "asan" IN_LIST label)
    set_property(GLOBAL APPEND PROPERTY QWT_TESTS_SANITIZED ${name})
  endif()
  add_executable(${name} ${T_SOURCES})
  # QWT_TEST: the test programs share a precompiled header (cmake/pch.cmake).
  set_target_properties(${name} PROPERTIES QWT_TEST ON QWT_READS_APP ON)
  qwt_test_code(${name})
  # Our main in place of GoogleTest's: it records the order the cases ran in and runs it reversed.
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock qwt_gtest_main)
  target_compile_definitions(${name} PRIVATE QWT_APP_DIR="${QWT_APP_DIR}"
                             QWT_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # The sanitizer tree builds only the programs its pass runs.
  if(QWT_SANITIZE AND NOT "asan" IN_LIST label)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  set(reports ${CMAKE_BINARY_DIR}/test-reports)
  if(elsewhere)
    if(NOT has_release)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    # Runs exactly the marked cases, whatever their kind, and fails when the cases run differ
    # from the marks (counted from the program's report).
    add_test(NAME ${name}/release
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/release_cases.py $<TARGET_FILE:${name}>
                     ${reports}/${name}-release.xml ${all_sources})
    set_tests_properties(${name}/release PROPERTIES LABELS unit ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    set_target_properties(${name} PROPERTIES QWT_TEST_RUN ON)
    return()
  endif()
  math(EXPR shards "(${cases} + ${QWT_CASES_PER_SHARD} - 1) / ${QWT_CASES_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  set(filter "")
  if(T_ALONE)
    list(JOIN T_ALONE ":" alone)
    set(filter "--gtest_filter=-${alone}")
  endif()
  foreach(i RANGE ${last})
    set(order ${reports}/${name}-${i}.order)
    add_test(NAME ${name}/${i}
             COMMAND ${name} --gtest_brief=1 --gtest_output=xml:${reports}/${name}-${i}.xml ${filter})
    set_tests_properties(${name}/${i} PROPERTIES LABELS ${label} FIXTURES_SETUP ${name}-${i}-order
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i};QWT_TEST_ORDER_FILE=${order}")
    # The shard's cases again, in the reverse of the order they just ran in (testing/main): an
    # order dependence between two of them fails one of the two runs, whatever the seed.
    if(QWT_TEST_REVERSE)
      add_test(NAME ${name}/${i}/reverse COMMAND ${name})
      set_tests_properties(${name}/${i}/reverse PROPERTIES LABELS ${label} FIXTURES_REQUIRED ${name}-${i}-order
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QWT_TEST_REVERSE_OF=${order}")
    endif()
  endforeach()
  foreach(case IN LISTS T_ALONE)
    add_test(NAME ${name}/${case}
             COMMAND ${name} --gtest_brief=1 --gtest_output=xml:${reports}/${name}-${case}.xml --gtest_filter=${case})
    # A filter that finds no case (renamed) must not pass.
    set_tests_properties(${name}/${case} PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                         FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
  endforeach()
  set_target_properties(${name} PROPERTIES QWT_TEST_RUN ON)
endfunction()

# qwt_tests_run_apply(): called once every folder is read. Every test program this tree builds
# (one linking GoogleTest, built by "all") has a ctest entry that a pass of scripts/test runs: the
# Release pass runs every entry, the sanitizer pass those labelled "asan" (and "fuzz").
function(qwt_tests_run_apply)
  if(NOT QWT_BUILD_TESTS)
    return()
  endif()
  # A program links a test framework whatever names it: GoogleTest's imported targets, its plain
  # library names or flags, a path to its archive, or a library of ours that links any of them.
  set(framework "^(GTest::.*|gtest|gtest_main|gmock|gmock_main|-lgtest.*|-lgmock.*|.*/libg(test|mock)[^/]*)$")
  # The benchmarks (scripts/bench) may link the tests' fixtures, and with them the framework.
  get_property(benches GLOBAL PROPERTY QWT_BENCHMARKS)
  _qwt_targets_of_type("^EXECUTABLE$" targets)
  set(nowhere "")
  foreach(t IN LISTS targets)
    get_target_property(excluded ${t} EXCLUDE_FROM_ALL)
    if(excluded OR t IN_LIST benches)
      continue()
    endif()
    _qwt_pch_closure(${t} closure)
    set(links OFF)
    foreach(lib IN LISTS closure)
      if(lib MATCHES "${framework}")
        set(links ON)
        break()
      endif()
    endforeach()
    if(NOT links)
      continue()
    endif()
    get_target_property(run ${t} QWT_TEST_RUN)
    if(NOT run)
      list(APPEND nowhere ${t})
    endif()
  endforeach()
  if(nowhere)
    message(FATAL_ERROR "Built, but no pass runs them (register them with qwt_add_test): ${nowhere}")
  endif()
  # The programs a Release tree leaves to the sanitizer pass, and those the sanitizer tree runs:
  # scripts/test fails when the first names one the second lacks (a program built and run nowhere).
  get_property(elsewhere GLOBAL PROPERTY QWT_TESTS_ELSEWHERE)
  get_property(sanitized GLOBAL PROPERTY QWT_TESTS_SANITIZED)
  list(JOIN elsewhere "\n" elsewhere)
  list(JOIN sanitized "\n" sanitized)
  file(WRITE ${CMAKE_BINARY_DIR}/tests-elsewhere.txt "${elsewhere}\n")
  file(WRITE ${CMAKE_BINARY_DIR}/tests-sanitized.txt "${sanitized}\n")
endfunction()

# qwt_add_bench(<name> SOURCES ... LIBS ...): a benchmark program "bench_<name>" that
# scripts/bench finds in the build's bench/ folder. The tests run only its smoke run, if it has one
# (qwt_bench_smoke).
function(qwt_add_bench name)
  if(NOT QWT_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${B_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_compile_definitions(bench_${name} PRIVATE QWT_APP_DIR="${QWT_APP_DIR}")
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench QWT_READS_APP ON)
  qwt_benchmark_program(bench_${name})
endfunction()

# qwt_benchmark_program(<target>): a program of the benchmarks, built by the target "benchmarks"
# (scripts/bench) and, unless QWT_BENCH_IN_ALL is off, by "all".
set_property(GLOBAL PROPERTY QWT_BENCHMARKS "")
function(qwt_benchmark_program target)
  set_property(GLOBAL APPEND PROPERTY QWT_BENCHMARKS ${target})
endfunction()

# qwt_bench_smoke(<name> <arguments>...): the ctest "bench_<name>_smoke" (label bench_smoke) runs
# the benchmark once on a small count, so that the tests see it build and run.
function(qwt_bench_smoke name)
  if(NOT QWT_BUILD_TESTS OR NOT TARGET bench_${name})
    return()
  endif()
  add_test(NAME bench_${name}_smoke COMMAND bench_${name} ${ARGN})
  set_tests_properties(bench_${name}_smoke PROPERTIES LABELS bench_smoke)
  set_target_properties(bench_${name} PROPERTIES QWT_BENCH_SMOKE ON)
endfunction()

# Called once every folder is read: the target "benchmarks" builds them all; with QWT_BENCH_IN_ALL
# off (scripts/test), "all" builds only those with a smoke run.
function(qwt_bench_apply)
  get_property(benches GLOBAL PROPERTY QWT_BENCHMARKS)
  if(NOT benches)
    return()
  endif()
  add_custom_target(benchmarks)
  foreach(b IN LISTS benches)
    add_dependencies(benchmarks ${b})
    get_target_property(smoke ${b} QWT_BENCH_SMOKE)
    if(NOT QWT_BENCH_IN_ALL AND NOT smoke)
      set_target_properties(${b} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endfunction()

set_property(GLOBAL PROPERTY QWT_PROGRAM_DATA "")

# qwt_program_data(<target> ...): targets that write data files into the program folder (templates,
# enciphered data). Every test and benchmark program (property QWT_READS_APP) depends on all of them
# (qwt_program_data_apply): they read the program folder as installed, and a fresh build of some
# tests alone must still make it.
function(qwt_program_data)
  set_property(GLOBAL APPEND PROPERTY QWT_PROGRAM_DATA ${ARGN})
endfunction()

function(qwt_program_data_apply)
  get_property(data GLOBAL PROPERTY QWT_PROGRAM_DATA)
  _qwt_pch_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(reads ${t} QWT_READS_APP)
    if(reads)
      add_dependencies(${t} ${data})
    endif()
  endforeach()
endfunction()

# qwt_encrypt_data(<path in the program folder> SOURCE <readable file> [KEY <key text>])
# Enciphers installation data the program reads enciphered with the file cipher; the key
# defaults to the installation's file key (the FileKey setting's shipped value).
set(QWT_DEFAULT_FILE_KEY "mork7319" CACHE STRING "File key the shipped enciphered data uses")
function(qwt_encrypt_data target_path)
  cmake_parse_arguments(E "" "SOURCE;KEY" "" ${ARGN})
  if(NOT E_KEY)
    set(E_KEY "${QWT_DEFAULT_FILE_KEY}")
  endif()
  get_filename_component(src "${E_SOURCE}" ABSOLUTE)
  set(out "${QWT_APP_DIR}/${target_path}")
  get_filename_component(outdir "${out}" DIRECTORY)
  add_custom_command(OUTPUT "${out}"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${outdir}"
                     COMMAND filecipher enc "${src}" "${out}" "${E_KEY}"
                     DEPENDS "${src}" filecipher VERBATIM)
  string(MAKE_C_IDENTIFIER "enc_${target_path}" tgt)
  add_custom_target(${tgt} ALL DEPENDS "${out}")
  qwt_program_data(${tgt})
endfunction()

# qwt_add_fuzz(<name> SOURCES ... LIBS ...): a libFuzzer target "fuzz_<name>" in the build's fuzz/
# folder (only with QWT_FUZZ: clang and the sanitizer pass), its seed corpus in the folder's
# corpus/<name>/ (a crash found becomes a seed there), and the ctest "fuzz_<name>" (label "fuzz")
# that runs it for QWT_FUZZ_SECONDS on a fresh corpus through scripts/fuzz.
set_property(GLOBAL PROPERTY QWT_FUZZ_TARGETS "")
function(qwt_add_fuzz name)
  if(NOT QWT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${F_SOURCES})
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set(out ${CMAKE_BINARY_DIR}/fuzz)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${out} UNITY_BUILD OFF)
  # scripts/fuzz finds the seeds of a target through this file.
  file(WRITE ${out}/${target}.seeds "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}\n")
  set_property(GLOBAL APPEND PROPERTY QWT_FUZZ_TARGETS ${target})
  add_test(NAME ${target} COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz ${name} ${QWT_FUZZ_SECONDS})
  math(EXPR limit "${QWT_FUZZ_SECONDS} * 4 + 60")
  set_tests_properties(${target} PROPERTIES LABELS fuzz TIMEOUT ${limit}
                       ENVIRONMENT "FUZZ_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# Called once every folder is read: the libraries a fuzz target links are compiled with libFuzzer's
# coverage counters, so that its search sees their branches. Only those: the counters cost the
# rest of the sanitizer tree compile time and test time for nothing.
function(qwt_fuzz_apply)
  get_property(fuzzers GLOBAL PROPERTY QWT_FUZZ_TARGETS)
  set(done "")
  foreach(f IN LISTS fuzzers)
    _qwt_pch_closure(${f} closure)
    foreach(t IN LISTS closure)
      if(t STREQUAL f OR t IN_LIST done OR NOT TARGET ${t})
        continue()
      endif()
      get_target_property(imported ${t} IMPORTED)
      get_target_property(type ${t} TYPE)
      if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link)
      list(APPEND done ${t})
    endforeach()
  endforeach()
endfunction()

# qwt_sanitizer_pass_apply(): called once every folder is read. The sanitizer tree (without the Qt
# programs), and a Release tree whose sanitized tests run elsewhere, build only what their programs
# and plug-ins link: a library that none of them links (one the Qt code alone uses, a test support
# only the sanitizer pass's programs use) leaves "all" there; whatever depends on it still builds it.
function(qwt_sanitizer_pass_apply)
  if(NOT QWT_SANITIZE AND NOT QWT_SANITIZED_ELSEWHERE)
    return()
  endif()
  _qwt_targets_of_type("^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$" targets)
  set(used "")
  set(libraries "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(excluded ${t} EXCLUDE_FROM_ALL)
    if(type MATCHES "^(STATIC|OBJECT)_LIBRARY$")
      list(APPEND libraries ${t})
    elseif(NOT excluded)
      _qwt_pch_closure(${t} closure)
      get_target_property(manual ${t} MANUALLY_ADDED_DEPENDENCIES)
      if(manual)
        list(APPEND closure ${manual})
      endif()
      list(APPEND used ${closure})
    endif()
  endforeach()
  foreach(t IN LISTS libraries)
    if(NOT t IN_LIST used)
      set_target_properties(${t} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endfunction()
