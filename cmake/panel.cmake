# Project-wide helpers: warnings for our own targets and one way to declare tests.

set(PANEL_WARNINGS -Wall -Wextra -Wshadow -Wmissing-declarations -Werror)

# Apply the project's warning set to one of its own targets.
function(panel_warnings target)
    target_compile_options(${target} PRIVATE ${PANEL_WARNINGS})
endfunction()

# A folder of the build: each of its modules declares its targets and sources in a
# <module>.cmake file beside the folder's CMakeLists.txt, and every subfolder with a
# CMakeLists.txt of its own joins too. A subfolder holding .cmake files but no
# CMakeLists.txt stops the configuration: no folder is left out of the build unseen.
# A module file or folder added later makes the next build configure again.
macro(panel_add_folder)
    file(GLOB panel_module_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
    list(SORT panel_module_files)
    foreach(panel_module_file ${panel_module_files})
        include(${panel_module_file})
    endforeach()
    file(GLOB panel_subfolders LIST_DIRECTORIES true CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT panel_subfolders)
    foreach(panel_subfolder ${panel_subfolders})
        if(EXISTS ${panel_subfolder}/CMakeLists.txt)
            add_subdirectory(${panel_subfolder})
        elseif(IS_DIRECTORY ${panel_subfolder})
            file(GLOB_RECURSE panel_stray_modules CONFIGURE_DEPENDS ${panel_subfolder}/*.cmake)
            if(panel_stray_modules)
                message(FATAL_ERROR "${panel_subfolder} declares targets but has no "
                                    "CMakeLists.txt to join the build")
            endif()
        endif()
    endforeach()
endmacro()

# The test program `NAME` run by CTest (through the emulator when the build has one),
# with its time limit in seconds, its labels and its environment. NETNS runs it in a
# private network namespace with loopback up (tests/netns-run), for tests that serve or
# connect to ports; where no namespace can be made, the test is skipped with the reason
# in its output.
function(panel_register_test)
    cmake_parse_arguments(T "NETNS" "NAME;TIMEOUT" "LABELS;ENV" ${ARGN})
    if(T_NETNS)
        add_test(NAME ${T_NAME} COMMAND ${PROJECT_SOURCE_DIR}/tests/netns-run
                                        ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${T_NAME}>)
        set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
    if(T_ENV)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
    endif()
endfunction()

# panel_add_test(NAME n SOURCES a.cpp ... [LIBS l ...] [LABELS threaded ...] [ENV K=V ...]
#                [NETNS])
# One GoogleTest binary per module or subsystem; it lands in build/bin like every
# executable. Tests labelled "threaded" are also run under ThreadSanitizer.
function(panel_add_test)
    cmake_parse_arguments(T "NETNS" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES PANEL_TEST TRUE)
    panel_warnings(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main
                          Threads::Threads)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(netns)
    if(T_NETNS)
        set(netns NETNS)
    endif()
    panel_register_test(NAME ${T_NAME} TIMEOUT ${T_TIMEOUT} LABELS ${T_LABELS} ENV ${T_ENV}
                        ${netns})
endfunction()

# panel_add_benchmark(NAME n SOURCES a.cpp ... [LIBS l ...])
# A Google Benchmark program, run by hand (never by CTest), built where the library
# is installed. It starts through bench_initialize (tests/support/bench_args.h), so it
# answers --help like every program of the project; tools_help_test checks each one
# declared here.
function(panel_add_benchmark)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    panel_warnings(${B_NAME})
    target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
    set_property(GLOBAL APPEND PROPERTY PANEL_BENCHMARKS ${B_NAME})
endfunction()

# panel_add_c_test(NAME n SOURCES a.c ... LIBS l ... [LABELS threaded ...] [ENV K=V ...])
# A C program that uses a delivered module through its public header, as the module's
# C users do: compiled as C, so the build fails when the header is not C or a function
# cannot be linked by its plain name; run by CTest, where a failed check ends it with a
# non-zero status (tests/support/c_check.h).
function(panel_add_c_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES PANEL_TEST TRUE C_STANDARD 11
                          C_STANDARD_REQUIRED ON)
    panel_warnings(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} panel_c_check)
    panel_register_test(NAME ${T_NAME} TIMEOUT 120 LABELS ${T_LABELS} ENV ${T_ENV})
endfunction()

# The path by which tests and scripts start one of the project's programs: the
# program in bin/, or there its launcher when the build runs under an emulator (see
# panel_emulate_programs).
function(panel_program_path var target)
    set(${var} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/$<TARGET_FILE_NAME:${target}> PARENT_SCOPE)
endfunction()

# Every executable target defined in `dir` and the directories below it.
function(panel_executables_below var dir)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        panel_executables_below(below ${subdir})
        list(APPEND found ${below})
    endforeach()
    set(${var} ${found} PARENT_SCOPE)
endfunction()

# Under an emulator (CMAKE_CROSSCOMPILING_EMULATOR: the armhf build on qemu-user) the
# kernel cannot start a program of this build by itself, yet tests and scripts start
# them from bin/ (the end-to-end tests, the tools' tests, run-panel --bin). So each
# program's binary goes to bin/emulated/, and bin/<name> becomes a script that runs it
# through the emulator, under the same process id (signals reach the program).
# Test binaries stay where they are: CTest itself puts the emulator in front of them.
# Call once, after every target is defined.
function(panel_emulate_programs)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        return()
    endif()
    set(emulator)
    foreach(word ${CMAKE_CROSSCOMPILING_EMULATOR})
        string(APPEND emulator " \"${word}\"")
    endforeach()
    panel_executables_below(programs ${PROJECT_SOURCE_DIR})
    foreach(program ${programs})
        get_target_property(is_test ${program} PANEL_TEST)
        if(is_test)
            continue()
        endif()
        set_target_properties(${program} PROPERTIES
                              RUNTIME_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/emulated)
        file(GENERATE OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/$<TARGET_FILE_NAME:${program}>
             CONTENT "#!/bin/sh\nexec${emulator} \"$<TARGET_FILE:${program}>\" \"$@\"\n"
             FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)
    endforeach()
endfunction()
