# Project-wide helpers: warnings for our own targets and one way to declare tests.

set(PANEL_WARNINGS -Wall -Wextra -Wshadow -Wmissing-declarations -Werror)

# Apply the project's warning set to one of its own targets.
function(panel_warnings target)
    target_compile_options(${target} PRIVATE ${PANEL_WARNINGS})
endfunction()

# panel_add_test(NAME n SOURCES a.cpp ... [LIBS l ...] [LABELS threaded ...] [ENV K=V ...]
#                [NETNS])
# One GoogleTest binary per module or subsystem; it lands in build/bin like every
# executable. Tests labelled "threaded" are also run under ThreadSanitizer. NETNS runs
# the test in a private network namespace with loopback up (tests/netns-run), for tests
# that serve or connect to ports; where no namespace can be made, the test is skipped
# with the reason in its output.
function(panel_add_test)
    cmake_parse_arguments(T "NETNS" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    panel_warnings(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main
                          Threads::Threads)
    if(T_NETNS)
        add_test(NAME ${T_NAME} COMMAND ${PROJECT_SOURCE_DIR}/tests/netns-run
                                        $<TARGET_FILE:${T_NAME}>)
        set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
    if(T_ENV)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
    endif()
endfunction()
