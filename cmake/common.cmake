# One helper per kind of target, so that every target gets the same flags.

function(wx_target_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wno-missing-field-initializers)
  if(WX_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER
   )
endfunction()

if(WX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# wx_add_library(name SHARED|STATIC|MODULE|OBJECT SOURCES ... LIBS ...)
function(wx_add_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  wx_target_flags(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# wx_add_test(name SOURCES ... LIBS ... [LABELS ...] [DATABASE | POSTGRES_ONLY])
# DATABASE registers the same binary twice: once on SQLite and once on a throwaway PostgreSQL
# cluster that the pg_cluster fixture starts (label "postgres"; the test reads the cluster's port in
# WX_PG_DIR); POSTGRES_ONLY only the second, for
# what SQLite has no counterpart of (logins, roles, servers).
function(wx_add_test name)
  cmake_parse_arguments(ARG "DATABASE;POSTGRES_ONLY" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  wx_target_flags(${name})
  target_link_libraries(${name} PRIVATE wxtestsupport ${ARG_LIBS})
  set(env "QT_QPA_PLATFORM=offscreen" "WX_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      "WX_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_DATABASE OR ARG_POSTGRES_ONLY)
    if(ARG_DATABASE)
      add_test(NAME ${name}_sqlite COMMAND ${name})
      set_tests_properties(${name}_sqlite PROPERTIES LABELS "sqlite;${ARG_LABELS}"
        ENVIRONMENT "${env};WX_TEST_BACKEND=sqlite")
    endif()
    add_test(NAME ${name}_postgres COMMAND ${name})
    set_tests_properties(${name}_postgres PROPERTIES LABELS "postgres;${ARG_LABELS}"
      FIXTURES_REQUIRED pg_cluster RESOURCE_LOCK pg_cluster_db
      ENVIRONMENT "${env};WX_TEST_BACKEND=postgresql;WX_PG_HOST=127.0.0.1;WX_PG_DIR=${WX_PG_DIR};WX_PG_USER=wxtest;WX_PG_PASSWORD=wxtest-only;WX_PG_DB=wxtest;WX_ALLOW_SUPERUSER=1")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${env}")
  endif()
endfunction()

# wx_add_benchmark(name SOURCES ... LIBS ...)
function(wx_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  wx_target_flags(${name})
  # wxbenchmain gives a main to the benchmarks that define none.
  target_link_libraries(${name} PRIVATE wxbenchmain benchmark::benchmark ${ARG_LIBS})
endfunction()
